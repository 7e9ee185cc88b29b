#pragma once
// PlanarCamera: watches a tracked object from a fixed plane of the world. Every tick it casts
// a segment from the object (plus an offset) along a fixed ray, stands where the segment
// crosses the plane and looks back at the object; a segment that misses leaves it in place.
// It places itself on both sides and sends its position in ghost updates and, to the
// controlling client, in the packet data; ghosts interpolate between ticks.
//
// Main thread only.

#include "game/camera/trackingCamera.h"
#include "math/mPlane.h"

#include <cstdint>

class PlanarCameraData : public TrackingCameraData {
   typedef TrackingCameraData Parent;

public:
   PlanarCameraData();
   DECLARE_CONOBJECT(PlanarCameraData);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // By default z = 10.
   PlaneF plane{0.0f, 0.0f, -1.0f, 10.0f};
};

class PlanarCamera : public TrackingCamera {
   typedef TrackingCamera Parent;

public:
   static constexpr std::uint32_t PlanarPositionMask = 1u << 18;
   static constexpr float kRayReach = 1000.0f;
   static constexpr std::uint32_t kGhostIndexBits = 12;

   PlanarCamera() = default;
   DECLARE_CONOBJECT(PlanarCamera);

   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void interpolateTick(float delta) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void writePacketData(GameConnection* conn, BitStream* stream) override;
   void readPacketData(GameConnection* conn, BitStream* stream) override;

   // Also keeps the rotation the ghost updates carry.
   void setRenderPosition(const Point3F& position, const Point3F& rotation) override;

   const Point3F& getNewPosition() const { return mNewPosition; }
   const Point3F& getPositionDelta() const { return mPositionDelta; }
   const Point3F& getRotation() const { return mRotation; }

private:
   Point3F mNewPosition{0.0f, 0.0f, 0.0f};
   Point3F mPositionDelta{0.0f, 0.0f, 0.0f};
   Point3F mRotation{0.0f, 0.0f, 0.0f};
   PlanarCameraData* mPlanarData = nullptr;
};
