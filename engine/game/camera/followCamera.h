#pragma once
// FollowCamera: keeps a fixed offset from a tracked object and looks back at it, optionally
// held inside a box of the world; while the box holds it back it keeps the view direction it
// had before. The follow step runs at frame time: the client ghost steps its server camera
// and copies its transform (no camera state travels in ghost updates), and the presentation
// manager steps the connection's camera directly.
//
// Main thread only.

#include "game/camera/trackingCamera.h"

class FollowCameraData : public TrackingCameraData {
   typedef TrackingCameraData Parent;

public:
   FollowCameraData();
   DECLARE_CONOBJECT(FollowCameraData);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   bool hasExtents = false;
   Point3F minExtent{-1000.0f, -1000.0f, -1000.0f};
   Point3F maxExtent{1000.0f, 1000.0f, 1000.0f};
};

class FollowCamera : public TrackingCamera {
   typedef TrackingCamera Parent;

public:
   FollowCamera() = default;
   DECLARE_CONOBJECT(FollowCamera);

   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void advanceTime(float seconds) override;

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

   FollowCameraData* mFollowData = nullptr;
   Point3F mFacingDirection{0.0f, 1.0f, 0.0f};
   bool mFacingAcquired = false;
};
