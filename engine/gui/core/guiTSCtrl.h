#pragma once
// GuiTSCtrl: the base of every control that shows a 3-D scene. Each render asks the subclass
// for a camera, sets the projection for exactly the part being redrawn, lets the subclass draw
// and keeps the matrices and viewport it used for projecting and unprojecting points.
// Main thread only.

#include "gui/core/guiControl.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstdint>

struct CameraQuery {
   SimObject* object = nullptr;
   float nearPlane = 0.1f;
   float farPlane = 1000.0f;
   float fov = 1.5707964f; // radians
   MatrixF cameraMatrix;
   float orthoHalfWidth = 0.0f;
   float orthoHalfHeight = 0.0f;
   bool ortho = false;
};

class GuiTSCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiTSCtrl);
   static void initPersistFields();

   virtual bool processCameraQuery(CameraQuery&) { return false; }
   virtual void renderWorld(const RectF&) {}

   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onPreRender() override { setUpdate(); }

   // World point to window pixels and depth 0..1 with the last render's matrices; false when
   // it cannot be projected. Virtual so a test can stand in a fixed projection.
   virtual bool projectPoint(const Point3F& world, Point3F* screen) const;
   bool unprojectPoint(const Point3F& screen, Point3F* world) const;

   // left, right, bottom, top of the frustum for an update rectangle of the control at offset.
   bool getApplyFilterToChildren() const { return mRenderChildren; }

   static void computeFrustum(const CameraQuery& query, const Point2F& offset, const Point2F& extent,
                              const RectF& update, float out[4]);

private:
   MatrixF mSavedWorld;
   MatrixF mSavedView;
   MatrixF mSavedProjection;
   RectF mSavedViewport{Point2F(0.0f, 0.0f), Point2F(2.0f, 2.0f)};
   float mCameraZRot = 0.0f;
   float mForceFOV = 0.0f;
   bool mRenderChildren = true;
   // Without a camera from the subclass: near 0.1, far 1000, 90 degrees (never singular).
   CameraQuery mLastCameraQuery;
};
