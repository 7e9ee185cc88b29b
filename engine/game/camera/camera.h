#pragma once
// Camera: the scripted scene camera of presentations. It is stationary (placed by script or
// set to look at an object) or follows a Path of markers at frame time, optionally holding
// the player still until the path ends. Its state lives on the server object: each frame the
// client ghost advances its server camera along the path and copies its transform, so no
// camera state travels in ghost updates. CameraData adds nothing to ShapeBaseData.
//
// Placement acts on server objects only. A path index the manager no longer holds (after
// its paths were cleared) is resolved again, never read. Main thread only.

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

#include <cstdint>

class CameraData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(CameraData);
};

class Camera : public ShapeBase {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kCameraTypeBit = 0x1000;
   enum PathMode : std::uint32_t { StationaryMode = 0, PathFollowMode = 1 };

   Camera();
   DECLARE_CONOBJECT(Camera);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onEditorEnable() override { setGhostable(true); }
   void onEditorDisable() override { setGhostable(false); }
   void setWorldTransform(const MatrixF& transform) override;
   void setRenderTransform(const MatrixF& transform) override;
   void advanceTime(float seconds) override;
   void getCameraTransform(float* position, MatrixF* out) override;
   using ShapeBase::getCameraTransform;
   void renderObject(const SceneRenderImage& image) override;

   // --- placement (server objects only) -------------------------------------------------
   void setPosition(const Point3F& position, const Point3F& rotation);
   void setRenderPosition(const Point3F& position, const Point3F& rotation);
   void setStationaryMode();
   // In front of the object along its forward axis, raised by height, looking back at it.
   void lookAtObject(SceneObject* object, float distance, float height);

   // --- path following ------------------------------------------------------------------
   void startPathFollow(std::int32_t pathObjectId);
   void resetToPathStart();
   void setPathPaused(bool paused) { mPathPaused = paused; }
   bool hasReachedEndOfPath() const { return mEndOfPathReached; }
   void lockPlayerForPath();
   // Moves pathTime on by the seconds and places the camera on the path.
   void advanceAlongPath(float seconds);

   std::uint32_t getPathMode() const { return mPathMode; }
   std::int32_t getPathIndex() const { return mPathIndex; }
   // "Camera::movementSpeed", the fly camera's speed (40 by default).
   static float& movementSpeed();
   std::int32_t getPathTime() const { return mPathTime; }
   bool isPathLockArmed() const { return mPathLockArmed; }
   const Point3F& getRotation() const { return mRotation; }
   const Point3F& getLastPathPosition() const { return mLastPathPosition; }

private:
   // The answer of one path evaluation.
   struct PathSample {
      bool hasPosition = false;
      bool ended = false;
      Point3F position;
      Point3F forward;
   };
   bool resolvePath();
   PathSample samplePath();
   void placeOnPath(const PathSample& sample);

   Point3F mRotation{0.0f, 0.0f, 0.0f};
   std::uint32_t mPathMode = StationaryMode;
   std::int32_t mPathIndex = -1;
   std::uint32_t mPathGeneration = 0;
   std::int32_t mPathTime = 0;
   std::int32_t mPathObjectId = -1;
   bool mPathLooping = false;
   bool mEndOfPathReached = true;
   bool mPathPaused = false;
   bool mCutCamOnRangedAttack = false;
   bool mPathLockArmed = false;
   Point3F mLastPathPosition{0.0f, 0.0f, 0.0f};
};
