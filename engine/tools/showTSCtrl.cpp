/*
 * Turns mouse input into changes of the shared ShapeViewer state and draws from that same state.
 * The control itself keeps just the last mouse point; angles, orbit distance, pan centre, zoom
 * amounts and light all live in the viewer. Drag handlers write there, and processCameraQuery and
 * renderWorld read the result back through viewerCameraOrientation. Zooming is indirect: handlers
 * add to forwardAmount or backAmount, and a plain mouse move sets both back to zero. onWake and
 * onSleep must stay paired, since they add and remove the viewer's light.
 */
#include "tools/showTSCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "services/scriptNumbers.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/lightManager.h"
#include "gui/core/guiTypes.h"
#include "sceneGraph/sceneGraph.h"
#include "tools/shapeViewer.h"
#include "tools/showTSShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

IMPLEMENT_CONOBJECT(ShowTSCtrl);


void ShowTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
}

bool ShowTSCtrl::processCameraQuery(CameraQuery& query)
{
   const ShapeViewer& v = ShapeViewer::get();
   MatrixF camera = viewerCameraOrientation();
   // The orientation and the position are kept apart in the viewer, so the position is written
   // into the matrix here.
   camera.setPosition(v.cameraPosition);
   query.cameraMatrix = camera;
   query.nearPlane = 0.1f;
   query.farPlane = 2100.0f;
   // The field of view is in radians; pi / 3 is 60 degrees.
   query.fov = std::numbers::pi_v<float> / 3.0f;
   return true;
}

void ShowTSCtrl::renderWorld(const RectF& updateRect)
{
   ShapeViewer& v = ShapeViewer::get();
   gfxPushState();
   gfxClear(2, 0, 0, 0, 0);
   gfxSetCullMode(0);
   gfxSetDepthFunc(4);
   gfxSetDepthWrite(1);
   // The viewer light shines along the camera's axes.
   MatrixF camera = viewerCameraOrientation();
   for (int axis = 0; axis < 3; ++axis) {
      // Each column of the camera matrix is one of its axes, brought to unit length before it
      // becomes a light axis.
      Point3F a = camera.getColumn(axis);
      a.normalize();
      v.light.basis[std::size_t(axis)] = a;
   }
   if (gClientSceneGraph) {
      gClientSceneGraph->getLightManager().selectLights(Point3F(0, 0, 0), 100.0f, 2048);
      gClientSceneGraph->renderScene(0xFFFFFFFFu);
   }
   gfxPopState();
   GSurface::setClipRect(updateRect, false);
}

void ShowTSCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   const ShapeViewer& v = ShapeViewer::get();
   gfxPushState();
   gfxSetDepthFunc(0);
   // The alpha picks a table entry: 0.5 gives 128, while 1.0 gives 256, which is why the upper
   // limit of 255 is passed along.
   const std::int32_t entry = std::int32_t(ScriptNumbers::numberToInt(std::floor(v.emapAlpha * 256.0f), 0, 255));
   const Point3F& c = v.colours[std::size_t(entry)];
   auto byte = [](float f) { return ScriptNumbers::unitToByte(f); };
   GSurface::fillRect(updateRect, ColorI(byte(c.x), byte(c.y), byte(c.z), 255));
   if (GFont* font = mProfile ? mProfile->getFont() : nullptr) {
      char text[128];
      std::snprintf(text, sizeof(text), "fps: %s", Con::getVariable("fps::real"));
      const ColorI green(25, 204, 25, 255);
      GSurface::drawText(font, offset + Point2F(10, 30), text, &green);
      // A shape object can exist without an instance when its file did not load, so both pointers
      // are tested.
      if (v.currentShape && v.currentShape->getInstance()) {
         std::snprintf(text, sizeof(text), "PolyCount: %d ", shapePolyCount(*v.currentShape->getInstance()->getShape(), 0));
         GSurface::drawText(font, offset + Point2F(10, 50), text, &green);
      }
   }
   // The parent renders after the opaque fill, which would otherwise cover what it draws.
   Parent::onRender(offset, updateRect);
   gfxPopState();
}

bool ShowTSCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().addLight(&ShapeViewer::get().light);
   return true;
}

void ShowTSCtrl::onSleep()
{
   // The light manager was handed a pointer to the viewer's light in onWake; it is taken back
   // before the parent goes to sleep.
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().removeLight(&ShapeViewer::get().light);
   Parent::onSleep();
}

void ShowTSCtrl::zoom(float z)
{
   ShapeViewer& v = ShapeViewer::get();
   // Both amounts grow upwards: 0.5 adds 5 to forwardAmount, and -0.5 adds 5 to backAmount.
   if (z > 0.0f)
      v.forwardAmount += 10.0f * z;
   else
      v.backAmount += -10.0f * z;
}

void ShowTSCtrl::onMouseMove(const GuiEvent& event)
{
   mLastPoint = event.mousePoint;
   ShapeViewer& v = ShapeViewer::get();
   v.forwardAmount = v.backAmount = 0.0f;
   Con::callMethod(this, "onMouseMove");
}

void ShowTSCtrl::onMouseDown(const GuiEvent& event)
{
   if (altHeld(event))
      mLastPoint = event.mousePoint;
}

void ShowTSCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!altHeld(event))
      return;
   ShapeViewer& v = ShapeViewer::get();
   // Each unit of mouse travel turns by 0.01: moving down by 50 raises rotX by 0.5.
   v.rotX -= (mLastPoint.y - event.mousePoint.y) * 0.01f;
   v.rotZ -= (mLastPoint.x - event.mousePoint.x) * 0.01f;
   mLastPoint = event.mousePoint;
}

void ShowTSCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (altHeld(event))
      mLastPoint = event.mousePoint;
}

void ShowTSCtrl::onRightMouseDragged(const GuiEvent& event)
{
   if (!altHeld(event))
      return;
   // Scaling by the orbit distance keeps the zoom step in proportion: moving up by 8 at distance
   // 10 calls zoom(2).
   zoom((mLastPoint.y - event.mousePoint.y) * 0.5f * 0.05f * ShapeViewer::get().orbitDistance);
   mLastPoint = event.mousePoint;
}

void ShowTSCtrl::onMiddleMouseDown(const GuiEvent& event)
{
   if (altHeld(event))
      mLastPoint = event.mousePoint;
}

void ShowTSCtrl::onMiddleMouseDragged(const GuiEvent& event)
{
   if (!altHeld(event))
      return;
   ShapeViewer& v = ShapeViewer::get();
   Point3F d(mLastPoint.x - event.mousePoint.x, mLastPoint.y - event.mousePoint.y, 0.0f);
   // 22.5 taken in radians, as the tool always did.
   const float scale = std::tan(22.5f) * v.orbitDistance / 200.0f * d.len();
   // Without mouse travel there is no direction, and normalizing a zero vector would divide by
   // zero.
   if (d.len() > 0.0f) {
      d.normalize();
      // Screen x runs along the camera's x axis and screen y against its z axis, so the pan stays
      // in the view plane; scale puts the drag's length back after normalizing.
      v.orbitCentre += viewerCameraOrientation().transformVector(Point3F(d.x * scale, 0.0f, -d.y * scale));
   }
   mLastPoint = event.mousePoint;
}

bool ShowTSCtrl::onMouseWheelUp(const GuiEvent& event)
{
   if (!altHeld(event))
      return Parent::onMouseWheelUp(event);
   // At orbit distance 10 one step calls zoom(0.5), so a wheel step shrinks as the camera gets
   // closer.
   zoom(ShapeViewer::get().orbitDistance * 0.05f);
   return true;
}

bool ShowTSCtrl::onMouseWheelDown(const GuiEvent& event)
{
   if (!altHeld(event))
      return Parent::onMouseWheelDown(event);
   zoom(-ShapeViewer::get().orbitDistance * 0.05f);
   return true;
}
