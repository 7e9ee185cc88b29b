#pragma once
// TSShapeInstance: one drawable, animated copy of a TSShape. It holds the node transforms of
// the current pose (shape space, parents applied), one mesh object per shape object, the
// material list in use (the shape's, shared, or a copy of its own), the selected detail level,
// the animation threads (TSAnimThread) with their transitions, the named-trigger bits the
// threads set, the ground motion of the threads and up to 128 motion trails.
//
// Lifetime: the instance retains its shape and releases it when destroyed; threads and mesh
// objects belong to the instance and die with it. Pointers to threads stay valid until
// destroyThread or the instance goes. The render context, the pass switches and the node
// transform pushed onto the world stack are process-wide while one instance draws.
// Thread: main thread only.
// Failure: operations on a null thread or an index out of range do nothing (queries answer
// -1, 0 or false); addMotionTrail answers -1 when it cannot add a trail.

#include "dgl/device/gfxDevice.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "math/mQuat.h"
#include "ts/tsShape.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

class GBitmap;
class Shader;
class TSMaterialList;
class TSMesh;
class TSShapeInstance;

// One sequence played on one instance: position 0..1, time scale, the keyframe pair and the
// transition it may be in. Changed only through its instance's operations.
class TSAnimThread {
public:
   explicit TSAnimThread(TSShapeInstance& owner) : mOwner(&owner) {}

   TSShapeInstance& getOwner() const { return *mOwner; }
   std::int32_t getSequence() const { return mSequence; }
   std::int32_t getPriority() const { return mPriority; }
   // The position on the sequence (not the transition position).
   float getSequencePos() const { return mPos; }
   float getTimeScale() const { return mTimeScale; }
   bool isInTransition() const { return mInTransition; }
   // The transition's duration while in transition, else the sequence's, in seconds.
   float getDuration() const;
   // The keyframe pair of the current position and the blend between them.
   std::int32_t getKeyFrame1() const { return mKey1; }
   std::int32_t getKeyFrame2() const { return mKey2; }
   float getKeyBlend() const { return mKeyBlend; }

private:
   friend class TSShapeInstance;

   TSShapeInstance* mOwner;
   std::int32_t mSequence = 0;
   std::int32_t mPriority = 0;
   float mPos = 0.0f;
   float mTimeScale = 1.0f;
   std::int32_t mKey1 = 0;
   std::int32_t mKey2 = 0;
   float mKeyBlend = 0.0f;

   // Transition.
   bool mInTransition = false;
   std::int32_t mOldSequence = 0;
   float mOldPos = 0.0f;
   float mTransitionDuration = 0.0f;
   float mTransitionPos = 0.0f;
   float mDirection = 1.0f;
   float mTargetScale = 1.0f;
   // The local pose of every node when the transition began.
   std::vector<QuatF> mFromRotations;
   std::vector<Point3F> mFromTranslations;
   std::vector<Point3F> mFromScales;

   // Path of the last advance (kept when the sequence has named triggers).
   bool mMakePath = false;
   float mPathStart = 0.0f;
   float mPathEnd = 0.0f;
   std::int32_t mPathLoop = 0;

   // Ground motion gathered since the instance's last updateGroundTransform.
   MatrixF mGroundDelta;
};

class TSShapeInstance {
public:
   static constexpr std::int32_t kTriggerBits = 256;
   static constexpr std::int32_t kMaxMotionTrails = 128;
   static constexpr std::int32_t kMaxLightsPerMesh = 8;

   // Node handling flags (setNodeHandling).
   enum NodeHandling : std::uint32_t {
      NodeFree = 0,
      NodeLocked = 1,    // the node keeps its default rotation (a mount that holds still)
      NodeCallback = 64, // the node callback may change the node's transform as it animates
   };
   // Called while the instance animates, for every node with NodeCallback, with the node's
   // shape-space transform, before its children are placed.
   using NodeCallbackFn = void (*)(TSShapeInstance& instance, std::int32_t node, MatrixF& transform, void* userData);

   // Per-object state of drawing: visibility, shown flag and the vertex buffer cached for the
   // device frame. Points into the shape, valid while the instance lives.
   class ObjectInstance {
   public:
      virtual ~ObjectInstance() = default;
      virtual void render(std::int32_t objectDetail, const TSMaterialList* materials) = 0;

      std::int32_t nodeIndex = -1;
      const TSShape::Object* object = nullptr;
      float visibility = 1.0f;
   };
   class MeshObjectInstance : public ObjectInstance {
   public:
      // The mesh at an object detail; null when none.
      TSMesh* getMesh(std::int32_t objectDetail) const;
      void render(std::int32_t objectDetail, const TSMaterialList* materials) override;

      std::vector<TSMesh*> meshes; // per object detail; null for none
      std::int32_t frame = 0;
      std::int32_t matFrame = 0;
      bool shown = true;
      std::uint32_t cachedFrame = ~0u;
      GfxHandle cachedBuffer = 0;
      // The instance's node transforms (for the object's node).
      const std::vector<MatrixF>* nodeTransforms = nullptr;
   };

   struct MotionTrailSample {
      Point3F pointA;
      Point3F pointB;
      float life = 1.0f;
   };
   struct MotionTrail {
      std::int32_t nodeA = -1;
      std::int32_t nodeB = -1;
      ColorF color{1, 1, 1, 1};
      TextureRef texture;
      float decay = 1.0f; // per second: 1 / life
      std::vector<MotionTrailSample> samples;
   };

   // Pass switches: an owner sets one while it draws an opaque or a translucent image.
   static bool smDrawOpaqueOnly;
   static bool smDrawTranslucentOnly;
   // The count of finest details skipped by every instance (a quality setting).
   static std::int32_t smNumSkipRenderDetails;

   // Retains the shape and builds the instance; with loadMaterials the shape's material list
   // is adopted and loaded.
   explicit TSShapeInstance(TSShape* shape, bool loadMaterials = true);
   virtual ~TSShapeInstance();
   TSShapeInstance(const TSShapeInstance&) = delete;
   TSShapeInstance& operator=(const TSShapeInstance&) = delete;

   TSShape* getShape() const { return mShape; }

   // --- set-up -------------------------------------------------------------------------------
   // Node transforms, mesh objects, cleared trigger bits, materials, the collision-name check.
   void buildInstanceData(bool loadMaterials);
   // Uses the list (the shape's own or one this instance owns already) and loads it.
   void setMaterialList(TSMaterialList* list);
   // Gives the instance a copy of the shape's list when it still shares it.
   void cloneMaterialList();
   TSMaterialList* getMaterialList() const { return mMaterialList; }
   bool ownsMaterialList() const { return mOwnedMaterialList != nullptr; }
   // Extra owners sharing the instance: 0 at construction.
   std::int32_t getShareCount() const { return mShareCount; }
   void addShare() { ++mShareCount; }
   void releaseShare()
   {
      if (mShareCount > 0)
         --mShareCount;
   }

   // --- drawing --------------------------------------------------------------------------------
   // Draws one detail level (nothing for -1); scale may be null.
   virtual void render(std::int32_t detail, float intraDetail, const Point3F* scale = nullptr);
   // Draws the current detail level with an intra-detail value of 0.
   virtual void render(const Point3F* scale = nullptr);
   // Whether detail 0's subshape has objects before, or from, its first translucent object.
   bool hasOpaqueObjects() const;
   bool hasTranslucentObjects() const;
   void setRenderContext(std::int32_t detail, float intraDetail, const Point3F* scale) const;
   static void clearRenderContext();
   // The shaders of the materials in material order (only of the type when typeId is not 0),
   // at most max; their count.
   std::int32_t getMaterialShaders(Shader** out, std::int32_t max, std::uint32_t typeId) const;
   // The distinct shaders of an object's mesh at the current detail, in primitive order, at
   // most max; 0 without a list, an array, a maximum or for a bad object.
   std::int32_t getObjectShaders(Shader** out, std::int32_t max, std::int32_t objectIndex) const;
   // Debug drawing of the skeleton at transform with the node translations scaled.
   void renderNodeAxes(const MatrixF& transform, const Point3F& scale) const;
   // Draws the instance into a width x height image seen through camera (orthographic, sized
   // by the shape's radius) and reads it back; null without a device. The caller owns it.
   GBitmap* snapshot(std::int32_t width, std::int32_t height, bool mipmap, const MatrixF& camera, std::int32_t detail,
                     float intraDetail, bool antialias);
   static GBitmap* snapshot(TSShape* shape, std::int32_t width, std::int32_t height, bool mipmap, const MatrixF& camera,
                            std::int32_t detail, float intraDetail, bool antialias);

   // --- detail levels --------------------------------------------------------------------------
   // Clamps intraDetail to 0..1; a level finer than the cut-off becomes the cut-off at 1.
   void setCurrentDetail(std::int32_t detail, float intraDetail = 1.0f);
   // By the projected size of the shape's radius in the current view.
   std::int32_t selectCurrentDetail(bool ignoreScale = false);
   // By the projected size at a distance, never dropping out for being too small.
   std::int32_t selectDetailBySize(float distance);
   // By a projected size in pixels (what the two above compute).
   std::int32_t selectCurrentDetailByPixelSize(float pixelSize);
   // The projected radius in pixels at a distance in the current view.
   float projectedPixelSize(float distance) const;
   std::int32_t getCurrentDetail() const { return mCurrentDetail; }
   float getCurrentIntraDetail() const { return mCurrentIntraDetail; }

   // --- threads --------------------------------------------------------------------------------
   // A new thread on sequence 0 at 0; null when the shape has no sequences.
   TSAnimThread* addThread();
   void destroyThread(TSAnimThread* thread);
   std::int32_t getThreadCount() const { return std::int32_t(mThreads.size()); }
   TSAnimThread* getThread(std::int32_t index) const;
   // Plays the sequence from pos (a cyclic one at most 0.9999); ends any transition.
   void setSequence(TSAnimThread* thread, std::int32_t sequence, float pos);
   // Blends into the sequence at pos over duration seconds; keepPlaying lets the new sequence
   // advance meanwhile. A duration of 0 or less switches at once.
   void transitionToSequence(TSAnimThread* thread, std::int32_t sequence, float pos, float duration,
                             bool keepPlaying);
   std::int32_t getSequence(const TSAnimThread* thread) const;
   // The position; the transition position while in transition.
   float getPos(const TSAnimThread* thread) const;
   // Advances by the difference, so named triggers in between fire.
   void setPos(TSAnimThread* thread, float pos);
   float getTimeScale(const TSAnimThread* thread) const;
   void setTimeScale(TSAnimThread* thread, float scale);
   bool isInTransition(const TSAnimThread* thread) const;
   // The number of threads in a transition.
   std::int32_t getTransitionThreadCount() const;
   // Advances by seconds x time scale / duration (nothing for a duration of 0 or less).
   void advanceThreadTime(TSAnimThread* thread, float seconds);
   void advanceThreadTime(float seconds, TSAnimThread* thread) { advanceThreadTime(thread, seconds); }
   // Advances the position by a delta (the step all of the above use).
   void advanceThreadPos(TSAnimThread* thread, float delta);
   void advanceAllThreads(float seconds);

   // --- nodes ----------------------------------------------------------------------------------
   // Poses every node from the threads (the current detail's nodes are all nodes here).
   void animateCurrentDetail();
   void animate() { animateCurrentDetail(); }
   // Composes the ground motion the threads made since the previous call into the ground
   // transform (identity when nothing moved).
   void updateGroundTransform();
   // The displacement computed by the last updateGroundTransform.
   const MatrixF& getGroundTransform() const { return mGroundTransform; }
   // The ground transform of a sequence at a position (identity at 0).
   MatrixF getSequenceGround(std::int32_t sequence, float pos) const;
   void setNodeHandling(std::int32_t node, std::uint32_t flags);
   std::uint32_t getNodeHandling(std::int32_t node) const;
   void setNodeCallback(NodeCallbackFn callback, void* userData);
   // A stationary node keeps the transform it had when it stopped; its children follow it.
   void setStationaryNode(std::int32_t node, bool stationary);
   bool isNodeStationary(std::int32_t node) const;
   // One byte per node (1 = stationary).
   std::vector<std::uint8_t>& getStationaryNodeFlags() { return mStationaryNodeFlags; }
   const std::vector<std::uint8_t>& getStationaryNodeFlags() const { return mStationaryNodeFlags; }

   std::int32_t getNodeCount() const { return std::int32_t(mNodeTransforms.size()); }
   const std::vector<MatrixF>& getNodeTransforms() const { return mNodeTransforms; }
   // False (out unchanged) for a bad node.
   bool getNodeTransform(MatrixF& out, std::int32_t node) const;
   // The translation of object x (node with its translation scaled).
   static Point3F getNodeWorldPosition(const MatrixF& object, const MatrixF& node, const Point3F& scale);
   // The nearest node to point (the first of equal distances); 0 without nodes.
   std::int32_t findClosestNode(const Point3F& point) const;
   // The first mesh object with exactly that name; null when none.
   MeshObjectInstance* findMeshObject(const char* name);
   std::int32_t getMeshObjectCount() const { return std::int32_t(mMeshObjects.size()); }
   MeshObjectInstance* getMeshObject(std::int32_t index);

   // --- named triggers ---------------------------------------------------------------------------
   // Whether a trigger of that name fired: the first of its slots whose bit is set (cleared
   // with clear); fills the arguments then. False leaves them as they were.
   bool testNamedTrigger(const char* name, bool clear, const char** firstArgument = nullptr,
                         const char** secondArgument = nullptr);
   void setNamedTriggerBit(std::int32_t slot, bool on);
   bool testNamedTriggerBit(std::int32_t slot, bool clear);
   void clearNamedTriggers() { mTriggerBits.reset(); }
   // Prints what trigger activation does (stays on once set by game code).
   void setTriggerDebug(bool on) { mTriggerDebug = on; }
   bool getTriggerDebug() const { return mTriggerDebug; }

   // --- motion trails --------------------------------------------------------------------------
   // The slot used, or -1 for a bad node, a life not above 0 or no free slot.
   std::int32_t addMotionTrail(std::int32_t nodeA, std::int32_t nodeB, const ColorF& color, const TextureRef& texture,
                               float lifeSeconds);
   std::int32_t addMotionTrailByName(std::int32_t nodeA, std::int32_t nodeB, const ColorF& color,
                                     const char* textureName, float lifeSeconds);
   void removeMotionTrail(std::int32_t slot);
   void updateMotionTrails(float seconds, const MatrixF& object, const Point3F& scale);
   void renderMotionTrails() const;
   const MotionTrail* getMotionTrail(std::int32_t slot) const;

private:
   void activateTriggers(const TSAnimThread& thread, float a, float b);
   void activateTriggerPath(const TSAnimThread& thread);
   void selectKeyframes(TSAnimThread& thread) const;
   void addGroundDelta(TSAnimThread& thread, float start, float end, std::int32_t loops) const;
   void snapshotPose(TSAnimThread& thread) const;
   void checkCollisionNames() const;

   TSShape* mShape = nullptr;
   TSMaterialList* mMaterialList = nullptr;
   std::unique_ptr<TSMaterialList> mOwnedMaterialList;
   std::vector<std::unique_ptr<MeshObjectInstance>> mMeshObjects;
   std::vector<MatrixF> mNodeTransforms;
   // The local pose of the last animation (for transitions).
   std::vector<QuatF> mNodeRotations;
   std::vector<Point3F> mNodeTranslations;
   std::vector<Point3F> mNodeScales;
   std::vector<std::uint32_t> mNodeHandling;
   std::vector<std::uint8_t> mStationaryNodeFlags;
   NodeCallbackFn mNodeCallback = nullptr;
   void* mNodeCallbackData = nullptr;
   bool mAnimated = false;

   std::int32_t mCurrentDetail = 0;
   float mCurrentIntraDetail = 1.0f;
   std::int32_t mShareCount = 0;

   std::vector<std::unique_ptr<TSAnimThread>> mThreads;
   MatrixF mGroundTransform;

   std::bitset<kTriggerBits> mTriggerBits;
   bool mTriggerDebug = false;

   std::array<std::unique_ptr<MotionTrail>, kMaxMotionTrails> mTrails{};
};
