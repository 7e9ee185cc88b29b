#pragma once
// StatePropInstance: the placed object that runs a StateProp. It shows the prop's shape, plays
// the sequence of its current state, moves from state to state by time, by the end of the
// state's range or by a collision, and fires the prop's timed events.
//
// The server object decides every state change; its ghost adopts each state it receives and
// runs the same clock for its own effects. A server object waits until its current state's
// name has gone out before it follows the state's nextStateName, so the ghost sees every state.
//
// Physics lives on the server object only, as one of three kinds chosen from the prop and its
// shape: static triangle meshes from a "collision-" detail, a rigid body (sphere, box or
// capsule of mass 1) whose pose drives the object, or the plain geometry of every scene
// object. The ghost reads the server object's body. A prop mounted on an owner follows the
// owner's mount node and its body sleeps until it is unmounted.
//
// Drawing happens on the ghost: its shape, its fired billboards, the debug views and, for a
// prop mounted on a shape object, a planar shadow. The server object can force the outline of
// the ghost's toon shaders for highlighting and restore the recorded values.
//
// Lifetimes: the Sim's; the shape instance is owned. A queued removal (the delete timer) deletes
// the object at the next advance of the tick lists. Main thread only. Failures are reported on
// the console and leave the instance running with what it has (no state, or a state without a
// thread).

#include "console/sim/simWatchList.h"
#include "game/world/contextSlots.h"
#include "game/stateProp/stateProp.h"
#include "sim/tickable.h"
#include "physics/odeCollisionShape.h"
#include "physics/odeMeshShape.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shader;
class StatePropMountOwner;
class TSAnimThread;
class TSCollisionMeshSource;

class StatePropInstance : public SceneObject, public ITickable, public StatePropEventHost {
   typedef SceneObject Parent;

public:
   // Ghost update bits.
   static constexpr std::uint32_t HiddenMask = 0x4;
   static constexpr std::uint32_t PropMask = 0x8;
   static constexpr std::uint32_t StateMask = 0x10;
   static constexpr std::uint32_t TransformMask = 0x20;
   static constexpr std::uint32_t JointDisplayMask = 0x40;
   static constexpr std::uint32_t LightsMask = 0x80;
   static constexpr std::uint32_t ContextMask = 0x100;
   static constexpr std::uint32_t ColorMask = 0x200;
   static constexpr std::uint32_t MountMask = 0x400;
   static constexpr std::uint32_t kTypeBit = 2;
   static constexpr std::uint32_t kCollisionCategory = 0x122000;
   static constexpr int kMaxColors = 6;
   // The collide bits the states add; a destroyed body takes them away.
   static constexpr std::uint32_t kStateCollideBits = 31999;
   static constexpr float kBodyMass = 1.0f;
   static constexpr float kRollingResistance = 0.1f;
   static constexpr float kImpactInterval = 0.5f;
   static constexpr float kDecalLift = 0.1f;
   // An owner category bit that lets a mounted prop cast a planar shadow.
   static constexpr std::uint32_t kShadowOwnerCategory = 0x800;
   static constexpr int kMaxToonShaders = 256;

   enum class PhysicsKind { None, StaticMesh, RigidBody, BaseGeometry };
   enum GeometryType : std::int32_t { NoGeometry = -1, SphereGeometry = 0, BoxGeometry = 1, CapsuleGeometry = 2 };

   StatePropInstance();
   ~StatePropInstance() override;
   DECLARE_CONOBJECT(StatePropInstance);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void applyHidden(bool hidden) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void onWatchedObjectDeleted(SimObject* object) override;
   bool hasContexts() const override { return true; }
   ContextSlots* getContexts() override { return &mContexts; }

   // The server object (this one on the server) and the ghost (this one on a ghost); null
   // when the other side does not exist.
   StatePropInstance* getServerObject() const;
   StatePropInstance* getClientObject() const;

   // ITickable: only the per-frame advance does anything.
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float seconds) override;
   void onDeferredRemove() override;

   // StatePropEventHost.
   bool isGhostInstance() const override { return isGhost(); }
   const MatrixF& getInstanceTransform() const override { return getTransform(); }
   const MatrixF& getInstanceRenderTransform() const override { return getRenderTransform(); }
   const Point3F& getInstanceScale() const override { return getScale(); }
   Point3F getInstanceVelocity() const override { return getLinearVelocity(); }
   TSShapeInstance* getInstanceShape() const override { return mShapeInstance.get(); }
   bool takeSilentOnce() override;
   void callInstanceMethod(const char* method, const char* argument) override;

   void setProp(StateProp* prop);
   void setStateName(const char* name);
   void setDeleteTimer(float seconds) { mDeleteTimer = seconds; }
   void setContactGrace(float seconds) { mContactGrace = seconds; }
   void setSilentOnce() { mSilentOnce = true; }
   // Hands the emitter's particle colours on to the emitters of the event slots.
   void setParticleColors(const NewParticleEmitter& emitter);
   std::uint32_t getColorCount() const { return mColorCount; }
   const ColorF& getColor(std::uint32_t i) const { return mColors[i]; }
   bool isSilentOnce() const { return mSilentOnce; }
   bool isJointDisplay() const { return mJointDisplay; }
   void toggleJointDisplay();

   // A non-zero id finds the prop; 0 keeps the current one. Then clears and rebuilds.
   void setPropById(SimObjectId id);
   void clearProp();
   void buildFromProp();
   // Resets the clock and looks up stateName in the prop.
   void adoptState();
   void resetStateClock();
   void applyState();
   void advanceStateClock(float seconds);
   bool shouldFireEvent(int slot) const;
   void pumpEvents(float seconds);

   // --- physics (statePropPhysics.cpp) ----------------------------------------------------
   void createPhysics() override;
   void destroyPhysics() override;
   void syncPhysicsTransform() override;
   void onPhysicsScaleChanged() override;
   void applyCollisionCategory() override;
   void applyCollisionMask() override;
   void onPhysicsStep(float) override {}
   void onPhysicsPostStep(float) override {}
   bool onPhysicsContact(dContact& contact, dGeomID other, bool isFirst) override;
   dGeomID getPhysicsGeom() const override;
   // On the ghost: the server object's physics for the collision view.
   void renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour) override;
   // A ghost reads its server object; zero without a rigid body.
   Point3F getLinearVelocity() const override;
   Point3F getAngularVelocity() const;
   void setLinearVelocity(const Point3F& velocity) override;
   void setAngularVelocity(const Point3F& velocity);
   PhysicsKind getPhysicsKind() const { return mPhysicsKind; }
   bool isStaticMesh() const { return mPhysicsKind == PhysicsKind::StaticMesh; }
   GeometryType getGeometryType() const { return mGeometryType; }
   // The rigid body of the server object (this one on the server); null without one.
   dBodyID getServerBody() const;
   const OdeMeshShape& getMeshShape() const { return mMeshShape; }
   float getSecondsSincePhysics() const { return mSecondsSincePhysics; }
   float getSecondsSinceImpact() const { return mSecondsSinceImpact; }
   bool isCollisionPending() const { return mCollisionPending; }

   // --- mounting (statePropPhysics.cpp) ---------------------------------------------------
   // Unmounts first when mounted; stores owner and node and puts the body to sleep. The owner
   // links the prop at the front of its list (setNextMounted).
   void mountTo(StatePropMountOwner* owner, std::int32_t node);
   // The owner's removal, then the links cleared and the body woken.
   void unmount();
   StatePropMountOwner* getMountOwner() const { return mMountOwner; }
   StatePropInstance* getNextMounted() const { return mNextMounted; }
   void setNextMounted(StatePropInstance* next) { mNextMounted = next; }
   std::int32_t getMountNode() const { return mMountNode; }
   // Places this object (and, from a ghost, its server object) at the owner's mount node.
   void followMount();

   // --- drawing (statePropRender.cpp) -----------------------------------------------------
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   bool prepSpecialRenderImage(SceneRenderQueue& queue, LightRecord* light) override;
   void renderObject(const SceneRenderImage& image) override;
   // The matrix the shape and billboards are drawn with (turned along the velocity with
   // orientOnVelocity).
   MatrixF getDrawMatrix() const;
   // The shadow's darkness seen from viewer; 0 when the light casts none.
   float planarShadowDarkness(const LightRecord& light, const Point3F& viewer) const;
   void collectToonShaders();
   void clearToonShaders();
   // Server only: forces the ghost's outline, or gives it back its recorded values.
   void setOutline(const ColorF& colour, float width);
   void restoreOutline();
   struct ToonRecord {
      Shader* shader = nullptr;
      ColorF lineColor;
      float lineWidth = 0.0f;
   };
   const std::vector<ToonRecord>& getToonRecords() const { return mToonRecords; }
   bool isOutlineForced() const { return mOutlineForced; }
   const ColorF& getOutlineColor() const { return mOutlineColor; }
   float getOutlineWidth() const { return mOutlineWidth; }
   bool getIgnoreLights() const { return mIgnoreLights; }

   StateProp* getProp() const { return mProp; }
   StringTableEntry getStateName() const { return mStateName; }
   const StatePropState* getState() const { return mState; }
   const StatePropEventSlot& getSlot(int slot) const { return mSlots[slot]; }
   std::uint32_t getFiredMask() const { return mFiredMask; }
   TSAnimThread* getThread() const { return mThread; }
   std::int32_t getKeyframeCount() const { return mKeyframes; }
   float getStartPos() const { return mStartPos; }
   float getEndPos() const { return mEndPos; }
   float getPos() const { return mPos; }
   std::int32_t getDirection() const { return mDirection; }
   float getElapsedMs() const { return mElapsedMs; }
   bool isStateDone() const { return mStateDone; }
   bool isStateSent() const { return mStateSent; }
   void markStateSent() { mStateSent = true; }
   void setCollisionPending() { mCollisionPending = true; }
   float getDeleteTimer() const { return mDeleteTimer; }
   float getContactGrace() const { return mContactGrace; }

private:
   void raiseFieldChange(const char* field);
   // Watches the prop, the state and the slots' events, so that a deletion of any of them
   // empties what names it (onWatchedObjectDeleted) before it is gone.
   void watchDataBlocks();
   void dropDeletedDataBlock(SimObject* object);
   // Every slot emitter's colour list becomes the instance's.
   void passColorsToSlots();
   void createRigidBody();
   void setBodyEnabled(bool enabled);
   // Sound and decal of an impact that counts.
   void playImpact(const dContact& contact, const Point3F& normal);
   // The mount or body following of a frame; false while the mission is edited (the body
   // sleeps and the frame's events wait).
   bool followBody(float seconds);
   void renderPlanarShadow(const SceneRenderImage& image);
   void renderShape(const SceneRenderImage& image, const MatrixF& draw);

   StateProp* mProp = nullptr;
   StringTableEntry mStateName = nullptr;
   bool mIgnoreLights = false;
   bool mContextCollisionDisabled = false;
   bool mContextIconsOnMouse = false;

   std::unique_ptr<TSShapeInstance> mShapeInstance;

   // The state clock.
   StatePropState* mState = nullptr;
   TSAnimThread* mThread = nullptr;
   std::int32_t mKeyframes = 1;
   float mStartPos = 0.0f;
   float mEndPos = 1.0f;
   std::int32_t mDirection = 1;
   float mPos = 0.0f;
   float mElapsedMs = 0.0f;
   std::int32_t mExtraLifeMs = 0;
   bool mStateDone = false;
   bool mCollisionPending = false;
   bool mStateSent = true;

   StatePropEventSlot mSlots[StateProp::kEvents];
   std::uint32_t mFiredMask = 0;

   bool mSilentOnce = false;
   bool mJointDisplay = false;
   ColorF mColors[kMaxColors];
   std::uint32_t mColorCount = 0;
   ContextSlots mContexts{this};
   SimWatchList mWatchedBlocks{this};
   SimObjectPtr<StatePropInstance> mClientObject; // on the server: its ghost
   float mDeleteTimer = 0.0f;
   float mContactGrace = 0.0f;

   // Physics (server object).
   PhysicsKind mPhysicsKind = PhysicsKind::None;
   GeometryType mGeometryType = NoGeometry;
   OdeMeshShape mMeshShape;
   std::unique_ptr<TSCollisionMeshSource> mCollisionSource;
   OdeCollisionShape mBodyShape;
   float mSecondsSincePhysics = 0.0f;
   // Long ago at first, so that the first hard impact counts.
   float mSecondsSinceImpact = 1.0e9f;
   std::uint32_t mLastStaticContactMs = 0;
   bool mHadStaticContact = false;

   // Mounting (server object).
   StatePropMountOwner* mMountOwner = nullptr;
   StatePropInstance* mNextMounted = nullptr;
   std::int32_t mMountNode = -1;

   // Drawing.
   std::vector<ToonRecord> mToonRecords; // the ghost's
   ColorF mOutlineColor{0, 0, 0, 1};     // the server object's
   float mOutlineWidth = 3.0f;
   bool mOutlineForced = false;
   const SceneRenderQueue* mLastQueue = nullptr;
};
