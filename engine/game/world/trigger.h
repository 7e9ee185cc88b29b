#pragma once
// Triggers: invisible polyhedral zones on the server that tell the scripts when characters
// enter and leave. A character's physics contact with the trigger's shape reports the entry
// (potentialEnterObject); the entry is announced on the trigger's next tick, and every
// "tickPeriodMS" the trigger re-tests the overlap of the two physics shapes to find who left.
// A watched object that is deleted leaves at once. TriggerData receives the callbacks; its
// default handlers pass them to the members of the trigger's group.
//
// Callbacks may delete objects or the trigger itself: the walks re-check their bounds after
// every call and stop once the trigger is gone.
// Lifetimes: the Sim layer's; the trigger holds no ownership of what is inside (it watches
// it for deletion). Main thread only.

#include "game/world/gameBase.h"
#include "game/world/polyhedronRegion.h"

#include <vector>

class TriggerData : public GameBaseData {
   typedef GameBaseData Parent;

public:
   DECLARE_CONOBJECT(TriggerData);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   std::int32_t mTickPeriodMs = 100;
};

class Trigger : public GameBase {
   typedef GameBase Parent;

public:
   static constexpr std::uint32_t kTriggerTypeBit = 0x20;
   static constexpr std::uint32_t kTriggerCategory = 0x8000;
   static constexpr std::uint32_t kShapeMask = 1u << 0;

   Trigger();
   DECLARE_CONOBJECT(Trigger);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onEditorEnable() override;
   void onEditorDisable() override;
   void setWorldTransform(const MatrixF& transform) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void onWatchedObjectDeleted(SimObject* object) override;

   // A physics contact with object's shape; touching false makes the trigger test the overlap.
   void potentialEnterObject(GameBase* object, bool touching);
   // True when the two physics shapes touch (one contact asked for); false when either has none.
   bool testObject(const GameBase* object) const;
   void processTick(const Move* move) override;

   std::uint32_t getNumObjects() const { return std::uint32_t(mInsideObjects.size()); }
   // The object at index; null outside 0 .. count - 1.
   GameBase* getObject(std::int32_t index) const;
   bool isPending(const GameBase* object) const;
   std::uint32_t getTickAccumulator() const { return mTickAccumulator; }

   void setPolyhedron(const TriggerPolyhedron& polyhedron);
   const TriggerPolyhedron& getPolyhedron() const { return mPolyhedron; }
   const PolyhedronRegion& getRegion() const { return mRegion; }
   void buildConvex(const Box3F& queryBox, ConvexWorkingList& list);
   // The slab test against the object box (object space, scale removed).
   bool castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit) override;

   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;

private:
   // Follows the collision-render switch: ghostable and always in scope while it is on.
   void followCollisionRender();
   // Both walks answer false once the trigger is gone (deleted or removed by a callback).
   bool announceEntries();
   bool testLeaves();
   void callDataBlock(const char* callback, const GameBase* object);
   void forget(GameBase* object);

   TriggerPolyhedron mPolyhedron;
   PolyhedronRegion mRegion{mPolyhedron};
   std::vector<GameBase*> mInsideObjects;
   TriggerData* mTriggerData = nullptr;
   std::uint32_t mTickAccumulator = 0;
   std::vector<GameBase*> mPendingEnters;
   bool mShown = false;
};
