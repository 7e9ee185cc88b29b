#pragma once
// FollowCamera: keeps a fixed offset from a tracked object and looks back at it, optionally
// held inside a box of the world; while the box holds it back it keeps the view direction it
// had before. The follow step runs at frame time: the client ghost steps its server camera
// and copies its transform (no camera state travels in ghost updates), and the presentation
// manager steps the connection's camera directly.
//
// Main thread only.

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

#include <cstdint>

class FollowCameraData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   FollowCameraData();
   DECLARE_CONOBJECT(FollowCameraData);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   Point3F targetOffset{0.0f, 0.0f, 0.0f};
   Point3F ray{0.0f, 1.0f, 1.0f};
   bool hasExtents = false;
   Point3F minExtent{-1000.0f, -1000.0f, -1000.0f};
   Point3F maxExtent{1000.0f, 1000.0f, 1000.0f};
};

class FollowCamera : public ShapeBase {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kCameraTypeBit = 0x1000;

   FollowCamera();
   DECLARE_CONOBJECT(FollowCamera);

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
   void advanceTime(float seconds) override;
   void renderObject(const SceneRenderImage& image) override;

   void setPosition(const Point3F& position, const Point3F& rotation);
   void setRenderPosition(const Point3F& position, const Point3F& rotation);
   // None stops tracking.
   void setTrackingObject(GameBase* object);
   GameBase* getTrackingObject() const { return mTrackedObject; }
   // One follow step; nothing without a tracked object.
   void updateFollow();
   // One follow step on the server camera, its local ghost taking the result at once.
   void snapToTarget();
   // Marks the facing acquired, here and on the local client's ghost of this camera.
   void forceAcquiredOnLoad();

   const Point3F& getFacingDirection() const { return mFacingDirection; }
   void setFacingDirection(const Point3F& direction) { mFacingDirection = direction; }
   bool isFacingAcquired() const { return mFacingAcquired; }

private:
   FollowCamera* findLocalGhost() const;

   SimObjectPtr<GameBase> mTrackedObject;
   FollowCameraData* mFollowData = nullptr;
   Point3F mFacingDirection{0.0f, 1.0f, 0.0f};
   bool mFacingAcquired = false;
};
