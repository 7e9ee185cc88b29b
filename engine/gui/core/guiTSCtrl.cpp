/*
 * Turns a camera description into projection and view matrices, lets the subclass draw its scene
 * with them, and converts points between world and window. A render asks for the camera, applies
 * the field overrides, loads the matrices, saves copies and then draws the world and the child
 * controls. The projecting methods and their script versions read those saved copies, so their
 * answers belong to the last render, not to a camera that has moved since.
 */
#include "gui/core/guiTSCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "gui/core/guiCanvas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

IMPLEMENT_CONOBJECT(GuiTSCtrl);

void GuiTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
   // Switching this off stops onRender from drawing the child controls. The next two fields are in
   // degrees, and 0 leaves the subclass's camera as it is.
   addField("applyFilterToChildren", TypeBool, FieldOf(GuiTSCtrl, mRenderChildren));
   addField("cameraZRot", TypeF32, FieldOf(GuiTSCtrl, mCameraZRot));
   addField("forceFOV", TypeF32, FieldOf(GuiTSCtrl, mForceFOV));
}

void GuiTSCtrl::computeFrustum(const CameraQuery& q, const Point2F& o, const Point2F& extent, const RectF& u,
                               float out[4])
{
   if (q.ortho) {
      out[0] = -q.orthoHalfWidth;
      out[1] = q.orthoHalfWidth;
      out[2] = -q.orthoHalfHeight;
      out[3] = q.orthoHalfHeight;
      return;
   }
   // fov is the vertical angle, and the width follows from the aspect ratio. At 90 degrees, near
   // 0.1 and 800 by 600, halfH is 0.1 and halfW about 0.133. An update rectangle over the right
   // half then gets left 0 and right 0.133. The extent is a divisor, so both its sides must be
   // non-zero.
   const float halfH = std::tan(q.fov * 0.5f) * q.nearPlane;
   const float halfW = halfH * (extent.x / extent.y);
   const float sx = 2.0f * halfW / extent.x;
   const float sy = 2.0f * halfH / extent.y;
   out[0] = (u.point.x - o.x) * sx - halfW;
   out[1] = (u.point.x + u.extent.x - o.x) * sx - halfW;
   // GUI y grows downwards and frustum y upwards, so the rectangle's upper edge gives the top
   // value.
   out[3] = halfH - (u.point.y - o.y) * sy;
   out[2] = halfH - (u.point.y + u.extent.y - o.y) * sy;
}

void GuiTSCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   // Work on a copy. When the subclass has no camera this time, the last good one is used again.
   CameraQuery query = mLastCameraQuery;
   if (processCameraQuery(query))
      mLastCameraQuery = query;
   // The overrides come after the query is stored and change the copy alone; otherwise the
   // rotation would add up from frame to frame.
   if (mForceFOV != 0.0f)
      query.fov = mForceFOV * std::numbers::pi_v<float> / 180.0f;
   if (mCameraZRot != 0.0f) {
      MatrixF rotation;
      rotation.set(EulerF(0.0f, 0.0f, mCameraZRot * std::numbers::pi_v<float> / 180.0f));
      query.cameraMatrix.mul(rotation);
   }
   float f[4];
   computeFrustum(query, offset, mExtent, updateRect, f);
   // The client scene graph's visible distance comes with the scene graph.
   gfxPushMatrix(0);
   GSurface::setFrustum(f[0], f[1], f[2], f[3], query.nearPlane, query.farPlane, query.ortho);
   GSurface::setViewport(updateRect);
   // The camera matrix places the camera in the world, while drawing needs the opposite mapping,
   // hence the inverse.
   MatrixF view = query.cameraMatrix;
   view.inverse();
   gfxPushMatrix(1);
   gfxLoadMatrix(1, &view);
   gfxPushMatrix(2);
   gfxLoadIdentity(2);
   // Saved before renderWorld, which may change the matrices while it draws.
   gfxGetMatrix(2, &mSavedWorld);
   gfxGetMatrix(1, &mSavedView);
   gfxGetMatrix(0, &mSavedProjection);
   mSavedViewport = gfxGetViewportRect();
   renderWorld(updateRect);
   // The previous matrices must be back before the child controls draw.
   gfxPopMatrix(2);
   gfxPopMatrix(1);
   gfxPopMatrix(0);
   if (mRenderChildren)
      renderChildControls(offset, updateRect);
   Con::setIntVariable("$TSControl::frameCount", Con::getIntVariable("$TSControl::frameCount") + 1);
}

bool GuiTSCtrl::projectPoint(const Point3F& world, Point3F* screen) const
{
   Point3F out;
   if (!gfxProjectPointWith(world, mSavedWorld, mSavedView, mSavedProjection, mSavedViewport, &out))
      return false;
   // Points outside the depth range 0 to 1 are refused, and screen is left untouched on failure.
   if (out.z < 0.0f || out.z > 1.0f)
      return false;
   *screen = out;
   return true;
}

bool GuiTSCtrl::unprojectPoint(const Point3F& screen, Point3F* world) const
{
   return gfxUnprojectPoint(screen, mSavedWorld, mSavedView, mSavedProjection, mSavedViewport, world);
}

ConsoleMethod(GuiTSCtrl, project, const char*, 5, 5, "")
{
   const Point3F world(float(std::atof(argv[2])), float(std::atof(argv[3])), float(std::atof(argv[4])));
   Point3F screen;
   Point2F gui;
   // A depth of -1 tells the script that the point could not be projected; x and y then come from
   // window position 0 0.
   float depth = -1.0f;
   if (object->projectPoint(world, &screen)) {
      screenToGlobalPoint(gui, Point2F(screen.x, screen.y));
      depth = screen.z;
   } else {
      screenToGlobalPoint(gui, Point2F(0.0f, 0.0f));
   }
   char* buf = Con::getReturnBuffer(256);
   std::snprintf(buf, 256, "%f %f %f", double(gui.x), double(gui.y), double(depth));
   return buf;
}

ConsoleMethod(GuiTSCtrl, unproject, const char*, 4, 4, "")
{
   // Depth 0 is the near end of the range, so the result lies on the near plane.
   const Point3F screen(float(std::atof(argv[2])), float(std::atof(argv[3])), 0.0f);
   Point3F world(0.0f, 0.0f, 0.0f);
   object->unprojectPoint(screen, &world);
   char* buf = Con::getReturnBuffer(256);
   std::snprintf(buf, 256, "%f %f %f", double(world.x), double(world.y), double(world.z));
   return buf;
}
