#pragma once
// TrackingCamera and its data block: what the cameras that place themselves from a tracked
// object share (the follow and the planar camera): the target offset and ray of the data
// block, the placement from a position and a (pitch, 0, yaw) rotation, the container
// registration, the editor's wire box and the tracked object, which the camera processes
// after and whose deletion it watches.
//
// Neither is a registered class: scripts see each derived camera and data block directly
// under ShapeBase and ShapeBaseData, with these fields first after the parent's.
// Main thread only.

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

#include <cstdint>

class TrackingCameraData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   Point3F targetOffset{0.0f, 0.0f, 0.0f};
   Point3F ray{0.0f, 1.0f, 1.0f};

protected:
   TrackingCameraData() = default;
};

class TrackingCamera : public ShapeBase {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kCameraTypeBit = 0x1000;

   bool onAdd() override;
   void onRemove() override;
   void onWatchedObjectDeleted(SimObject* object) override;
   void onEditorEnable() override { setGhostable(true); }
   void onEditorDisable() override { setGhostable(false); }
   void setWorldTransform(const MatrixF& transform) override;
   void setRenderTransform(const MatrixF& transform) override;
   void getCameraTransform(float* position, MatrixF* out) override;
   using ShapeBase::getCameraTransform;
   void renderObject(const SceneRenderImage& image) override;

   void setPosition(const Point3F& position, const Point3F& rotation);
   virtual void setRenderPosition(const Point3F& position, const Point3F& rotation);
   // None stops tracking.
   void setTrackingObject(GameBase* object);
   GameBase* getTrackingObject() const { return mTrackedObject; }

protected:
   // Ghostable, always in scope, of the camera type.
   TrackingCamera();

private:
   SimObjectPtr<GameBase> mTrackedObject;
};
