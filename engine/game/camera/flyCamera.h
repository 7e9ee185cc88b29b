#pragma once
// FlyCamera: a free camera steered by its controlling connection's moves. It flies (fly mode)
// or circles a point at a zoomable distance (orbit mode). A client ghost copies its server
// object's transform each interpolation step; the packet data is one flag bit.
//
// Mode changes act on server objects only. Main thread only.

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

#include <cstdint>

class FlyCameraData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(FlyCameraData);
};

class FlyCamera : public ShapeBase {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kCameraTypeBit = 0x1000;
   static constexpr float kMaxPitch = 1.3962f;
   enum Mode : std::uint32_t { FlyMode = 0, OrbitMode = 1 };

   FlyCamera();
   DECLARE_CONOBJECT(FlyCamera);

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
   void writePacketData(GameConnection* conn, BitStream* stream) override;
   void readPacketData(GameConnection* conn, BitStream* stream) override;

   void setPosition(const Point3F& position, const Point3F& rotation);
   void setRenderPosition(const Point3F& position, const Point3F& rotation);
   // Server objects only.
   void setOrbitMode(SceneObject* object, float minDistance);
   void setFlyMode();

   std::uint32_t getMode() const { return mOrbitMode; }
   const Point3F& getRotation() const { return mRotation; }
   float getOrbitDistance() const { return mOrbitDistance; }
   float getMinOrbitDistance() const { return mMinOrbitDistance; }
   const Point3F& getOrbitPosition() const { return mOrbitPosition; }
   SceneObject* getOrbitObject() const { return mOrbitObject; }

private:
   FlyCameraData* mFlyData = nullptr;
   std::uint32_t mOrbitMode = FlyMode;
   Point3F mRotation{0.0f, 0.0f, 0.0f};
   SimObjectPtr<SceneObject> mOrbitObject;
   // The object watched for deletion, for recognising the notice only (never read).
   const SimObject* mOrbitWatch = nullptr;
   float mMinOrbitDistance = 0.0f;
   float mOrbitDistance = 0.0f;
   Point3F mOrbitPosition{0.0f, 0.0f, 0.0f};
};
