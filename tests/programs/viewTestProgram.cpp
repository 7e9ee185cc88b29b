// The game program with test objects for the camera view's whole-program tests:
// "useTestModes", which gives the video layer a mode list of its own (an X server offers
// only its screen size, which the window would take),
// TestViewObject, a scene object that answers the view queries from its own transform and
// fields (as cameras and characters do), and TestWorldView, a 3-D view that renders from the
// game's camera query by clearing to a red that grows with the camera's heading and printing
// that heading.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "game/view/gameView.h"
#include "gui/core/guiTSCtrl.h"
#include "platformSDL/sdlDevice.h"
#include "sim/sceneObject.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

ConsoleFunction(useTestModes, void, 1, 1, "useTestModes() - windows of 640 x 480 to 1280 x 1024, before createCanvas.")
{
   SDLDevice::backend().listModes = [] {
      return std::vector<std::pair<int, int>>{{640, 480}, {800, 600}, {1024, 768}, {1280, 800}, {1280, 1024}};
   };
}

class TestViewObject : public SceneObject {
   typedef SceneObject Parent;

public:
   DECLARE_CONOBJECT(TestViewObject);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      addField("viewFov", TypeF32, FieldOf(TestViewObject, mFov), "Field of view (degrees).");
   }
   bool getCameraTransform(float, MatrixF* transform) override
   {
      *transform = mObjToWorld;
      return true;
   }
   float getCameraFov() const override { return mFov; }

private:
   float mFov = 90.0f;
};
IMPLEMENT_CONOBJECT(TestViewObject);

class TestWorldView : public GuiTSCtrl {
   typedef GuiTSCtrl Parent;

public:
   DECLARE_CONOBJECT(TestWorldView);
   bool processCameraQuery(CameraQuery& query) override
   {
      if (!GameFillCameraQuery(&query))
         return false;
      mQuery = query;
      return true;
   }
   void renderWorld(const RectF&) override
   {
      // Heading of the forward (y) axis from +y toward +x, in whole degrees.
      const Point3F forward = mQuery.cameraMatrix.getColumn(1);
      const float heading = std::atan2(forward.x, forward.y) * 180.0f / std::numbers::pi_v<float>;
      Con::printMessage("view heading=%ld", std::lround(heading));
      gfxClear(kGfxClearColor, (heading + 180.0f) / 360.0f, 0.0f, 0.0f, 1.0f);
   }

private:
   CameraQuery mQuery;
};
IMPLEMENT_CONOBJECT(TestWorldView);
