#pragma once
// PlanarCamera: watches a tracked object from a fixed plane of the world. Every tick it casts
// a segment from the object (plus an offset) along a fixed ray, stands where the segment
// crosses the plane and looks back at the object; a segment that misses leaves it in place.
// It places itself on both sides and sends its position in ghost updates and, to the
// controlling client, in the packet data; ghosts interpolate between ticks.
//
// Main thread only.

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "math/mPlane.h"

#include <cstdint>

class PlanarCameraData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   PlanarCameraData();
   DECLARE_CONOBJECT(PlanarCameraData);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   Point3F targetOffset{0.0f, 0.0f, 0.0f};
   Point3F ray{0.0f, 1.0f, 1.0f};
   // By default z = 10.
   PlaneF plane{0.0f, 0.0f, -1.0f, 10.0f};
};

class PlanarCamera : public ShapeBase {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kCameraTypeBit = 0x1000;
   static constexpr std::uint32_t PlanarPositionMask = 1u << 18;
   static constexpr float kRayReach = 1000.0f;
   static constexpr std::uint32_t kGhostIndexBits = 12;

   PlanarCamera();
   DECLARE_CONOBJECT(PlanarCamera);

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void onWatchedObjectDeleted(SimObject* object) override;
   void onEditorEnable() override { setGhostable(true); }
   void onEditorDisable() override { setGhostable(false); }
   void setWorldTransform(const MatrixF& transform) override;
   void setRenderTransform(const MatrixF& transform) override;
   void getCameraTransform(float* position, MatrixF* out) override;
   using ShapeBase::getCameraTransform;
   void processTick(const Move* move) override;
   void interpolateTick(float delta) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void writePacketData(GameConnection* conn, BitStream* stream) override;
   void readPacketData(GameConnection* conn, BitStream* stream) override;
   void renderObject(const SceneRenderImage& image) override;

   void setPosition(const Point3F& position, const Point3F& rotation);
   void setRenderPosition(const Point3F& position, const Point3F& rotation);
   void setTrackingObject(GameBase* object);
   GameBase* getTrackingObject() const { return mTrackedObject; }

   const Point3F& getNewPosition() const { return mNewPosition; }
   const Point3F& getPositionDelta() const { return mPositionDelta; }
   const Point3F& getRotation() const { return mRotation; }

private:
   Point3F mNewPosition{0.0f, 0.0f, 0.0f};
   Point3F mPositionDelta{0.0f, 0.0f, 0.0f};
   SimObjectPtr<GameBase> mTrackedObject;
   Point3F mRotation{0.0f, 0.0f, 0.0f};
   PlanarCameraData* mPlanarData = nullptr;
};
