#pragma once
// SceneObject: the base of everything placed in a scene. It holds the object-to-world
// transform and its inverse, the render transform, the object scale, the object box, the
// world box and sphere, the type mask and the links of the scene container it is filed in;
// scene-graph membership goes through the scene-graph seam (sceneGraphSeam.h).
//
// Physics: a SceneObject is the PhysicsOwner of its geometries. Server objects get a
// geometry-only box the size of their scaled object box when they enter the scene (ghosts
// keep their bits but build nothing); the 24 virtual operations below let classes with better
// shapes replace it. A transform change passes sanitizePosition (coordinates outside
// (-5000, 5000) or NaN become 0) before the physics sees it.
//
// Lifetimes: registered with the Sim; a scene class calls enterScene from its onAdd and
// leaveScene from its onRemove. The destructor unregisters and releases what physics is
// left, whatever mPhysicsEnabled says; a class that overrides createPhysics releases its own
// representation in its own destructor (virtual calls do not reach it from here).
// Main thread only.

#include "math/mBox.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mSphere.h"
#include "net/netObject.h"
#include "physics/odeGeomShape.h"
#include "physics/physicsOwner.h"

#include <cstdint>

class SceneContainer;
class SceneObject;
class SceneGraphSeam;
class SceneRenderQueue;
class ContextSlots;
struct LightRecord;
struct SceneRenderImage;
struct SceneRayHit;

// Receives the polygons of a polygon query; done() lets a query stop early.
class ScenePolyList {
public:
   virtual ~ScenePolyList() = default;
   virtual void addPolygon(const SceneObject* object, const Point3F* points, std::uint32_t count) = 0;
   virtual bool done() const { return false; }
};

class SceneObject : public NetObject, public PhysicsOwner {
   typedef NetObject Parent;

public:
   // Network dirty bits the scene layer sets.
   static constexpr std::uint32_t kScaleMask = 1u << 2;
   static constexpr std::uint32_t kHiddenMask = 1u << 4;
   // Coordinates at or beyond this distance from the origin become 0.
   static constexpr float kPositionLimit = 5000.0f;

   SceneObject();
   ~SceneObject() override;
   DECLARE_CONOBJECT(SceneObject);
   static void initPersistFields();

   // Applies the fields' transform (inverse, boxes); scene classes then call enterScene.
   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   void onInspectApplied() override;

   // --- placement ------------------------------------------------------------------------
   const MatrixF& getTransform() const { return mObjToWorld; }
   const MatrixF& getWorldTransform() const { return mWorldToObj; }
   const MatrixF& getRenderTransform() const { return mRenderObjToWorld; }
   const MatrixF& getRenderWorldTransform() const { return mRenderWorldToObj; }
   Point3F getWorldPosition() const { return mObjToWorld.getPosition(); }
   Point3F getRenderPosition() const { return mRenderObjToWorld.getPosition(); }
   const Point3F& getScale() const { return mObjScale; }
   const Box3F& getObjBox() const { return mObjBox; }
   const Box3F& getWorldBox() const { return mWorldBox; }
   const Box3F& getRenderWorldBox() const { return mRenderWorldBox; }
   const SphereF& getWorldSphere() const { return mWorldSphere; }
   Point3F getBoxCenter() const { return mWorldBox.getCenter(); }
   // Bounds that cover the whole world (filed in the container's overflow list).
   bool isGlobalBounds() const { return mGlobalBounds; }
   void setGlobalBounds(bool on);

   // Stores the transform (sanitised), its inverse, the boxes; re-zones and re-bins; then
   // the render transform and the physics pose (see the header comment).
   virtual void setWorldTransform(const MatrixF& transform);
   // Copies transform into the render transform and its inverse; recomputes the render box.
   virtual void setRenderTransform(const MatrixF& transform);
   // Stores the scale and re-applies the transform so the boxes follow; dirty bit 2.
   virtual void setObjectScale(const Point3F& scale);
   // Replaces the translation, keeping the rotation, and applies the transform.
   void setWorldPosition(const Point3F& position);
   // The object box (object space, unscaled); the world box follows.
   void setObjectBox(const Box3F& box);
   // Recomputes the world box and sphere from the object box, the scale and the transform.
   void updateWorldBox();
   // Each translation coordinate that is NaN or not strictly inside (-5000, 5000) becomes 0.
   static void sanitizePosition(MatrixF& transform);

   // --- scene membership -----------------------------------------------------------------
   // Joins the client or server container and scene graph (by the ghost flag), then
   // creates physics when enabled and not yet created.
   void enterScene();
   // Leaves the scene graph and container, then destroys physics when enabled and created.
   void leaveScene();
   SceneContainer* getContainer() const { return mContainer; }
   SceneGraphSeam* getSceneGraph() const { return mSceneGraph; }
   // The graph's calls while adding and removing this object: remember the graph and take
   // zones, or drop both. True when done.
   virtual bool onSceneAdd(SceneGraphSeam* graph);
   virtual bool onSceneRemove();
   bool isInScene() const { return mSceneGraph != nullptr; }

   // --- collision queries ----------------------------------------------------------------
   // Segment in object space (scale removed); the base has nothing to hit.
   virtual bool castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit);
   // Polygons inside box (world space) handed to list; false when none. The base has none.
   virtual bool buildPolyList(ScenePolyList* list, const Box3F& box, const SphereF& sphere);
   // Container queries skip an object while its collision is disabled (counted).
   void disableCollision() { ++mCollisionDisabled; }
   void enableCollision()
   {
      if (mCollisionDisabled > 0)
         --mCollisionDisabled;
   }
   bool isCollisionEnabled() const { return mCollisionDisabled == 0; }

   // --- velocity -------------------------------------------------------------------------
   virtual Point3F getLinearVelocity() const { return Point3F(); }
   virtual void setLinearVelocity(const Point3F&) {}

   // --- rendering ------------------------------------------------------------------------
   // Queues this object's render images for one scene traversal; the base queues nothing.
   virtual bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey);
   // The shadow pass: may queue the image of this object's shadow cast by light; the base
   // queues nothing.
   virtual bool prepSpecialRenderImage(SceneRenderQueue& state, LightRecord* light);
   // Draws one queued image; the base draws nothing.
   virtual void renderObject(const SceneRenderImage& image);
   // True when stateKey is the traversal this object already prepared for.
   bool isLastState(std::uint32_t stateKey) const { return mLastStateKey == stateKey; }
   void setLastState(std::uint32_t stateKey) { mLastStateKey = stateKey; }

   // --- editor ---------------------------------------------------------------------------
   void onEditorEnable() override {}
   void onEditorDisable() override {}

   // --- hidden flag ----------------------------------------------------------------------
   bool readHiddenField() const override { return mHidden; }
   bool isHidden() const { return mHidden; }
   void applyHidden(bool hidden) override;

   // --- physics interface, in slot order -------------------------------------------------
   virtual void setCollisionCategory(std::uint32_t bits);
   virtual void addCollisionCategory(std::uint32_t bits);
   virtual void removeCollisionCategory(std::uint32_t bits);
   std::uint32_t getCollisionCategory() const override { return mCollisionCategory; }
   virtual void setCollisionMask(std::uint32_t bits);
   virtual void addCollisionMask(std::uint32_t bits);
   virtual void removeCollisionMask(std::uint32_t bits);
   std::uint32_t getCollisionMask() const override { return mCollisionMask; }
   // The default representation: a body-less box, on server objects only.
   virtual void createPhysics();
   virtual void destroyPhysics();
   virtual void syncPhysicsTransform();
   virtual void onPhysicsScaleChanged();
   virtual void applyCollisionCategory();
   virtual void applyCollisionMask();
   void onPhysicsStep(float) override {}
   void onPhysicsPostStep(float) override {}
   bool onPhysicsContact(dContact&, dGeomID, bool) override { return true; }
   virtual dGeomID getPhysicsGeom() const { return mGeomShape.getGeom(); }
   // On a ghost with a server object: that object's default shape; otherwise nothing.
   virtual void renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour);
   virtual bool hasContexts() const { return false; }
   virtual ContextSlots* getContexts() { return nullptr; }
   // A registered server object offering contexts was hidden or shown: the context layer
   // takes it off the list of context holders or puts it back.
   virtual void onContextHolderHidden(bool hidden) {}
   virtual bool isCharacter() const { return false; }
   virtual const void* getParticleForceData() const { return nullptr; }
   // The world position; characters may answer another point.
   virtual Point3F& getCombatProxyPosition(Point3F& out, bool allowSubstitute);

   bool isPhysicsEnabled() const override { return mPhysicsEnabled; }
   void setPhysicsEnabled(bool on) { mPhysicsEnabled = on; }
   bool isPhysicsCreated() const { return mPhysicsCreated; }
   bool isPhysicsRegistered() const override { return mPhysicsRegistered; }
   void setPhysicsRegistered(bool on) override { mPhysicsRegistered = on; }
   const OdeGeomShape& getGeomShape() const { return mGeomShape; }

   // PhysicsOwner's view of the placement and names.
   const MatrixF& getPhysicsTransform() const override { return mObjToWorld; }
   const Point3F& getPhysicsScale() const override { return mObjScale; }
   const Box3F& getPhysicsObjectBox() const override { return mObjBox; }
   const Box3F& getPhysicsWorldBox() const override { return mWorldBox; }
   const char* getPhysicsName() const override { return getDeclaredName(); }
   const char* getPhysicsClassName() const override { return getClassName(); }
   std::uint32_t getPhysicsId() const override { return getId(); }
   bool isPhysicsClientGhost() const override { return isGhost(); }

   // The type-mask bits a class sets (the marker type, cameras, ...).
   void setTypeMask(std::uint32_t bits) { mTypeMask = bits; }
   void addTypeMask(std::uint32_t bits) { mTypeMask |= bits; }

   // True once setWorldTransform ran on a ghost and until the flag is taken.
   bool takeTransformChanged()
   {
      const bool was = mTransformChanged;
      mTransformChanged = false;
      return was;
   }

protected:
   // The engine's hook after a scale change; empty in the base.
   virtual void onScaleChanged() {}

   std::uint32_t mCollisionCategory = 0;
   std::uint32_t mCollisionMask = 0;
   OdeGeomShape mGeomShape;
   bool mPhysicsCreated = false;
   bool mPhysicsEnabled = true;
   bool mPhysicsRegistered = false;
   bool mHidden = false;

   MatrixF mObjToWorld;
   MatrixF mWorldToObj;
   MatrixF mRenderObjToWorld;
   MatrixF mRenderWorldToObj;
   Point3F mObjScale{1.0f, 1.0f, 1.0f};
   Box3F mObjBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
   Box3F mWorldBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
   Box3F mRenderWorldBox{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
   SphereF mWorldSphere;

private:
   friend class SceneContainer;

   static Box3F transformedBox(const Box3F& objBox, const Point3F& scale, const MatrixF& transform);

   // Container links (kept by SceneContainer).
   SceneContainer* mContainer = nullptr;
   SceneObject* mNextContainerObject = nullptr;
   SceneObject* mPrevContainerObject = nullptr;
   struct BinRef* mBinRefs = nullptr;
   std::uint32_t mBinMinX = 0xFFFFFFFFu, mBinMaxX = 0xFFFFFFFFu;
   std::uint32_t mBinMinY = 0xFFFFFFFFu, mBinMaxY = 0xFFFFFFFFu;
   std::uint32_t mQueryStamp = 0;
   std::uint32_t mCollisionDisabled = 0;

   SceneGraphSeam* mSceneGraph = nullptr;
   std::uint32_t mLastStateKey = 0;
   bool mGlobalBounds = false;
   bool mTransformChanged = false;
};

// A container ray cast's answer; castRay fills t, point and normal in the object's space,
// the container turns them into world space.
struct SceneRayHit {
   SceneObject* object = nullptr;
   float t = 2.0f;   // fraction along the segment
   Point3F point;    // world space once the container returns
   Point3F normal;
};
