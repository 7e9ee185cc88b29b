// The canvas on the recorder: GUI-space mapping, dialog layers, the frame's draw order, click
// counting, tab order, routing of keys, wheel and capture, and the canvas's script interface.
#include "guiFixture.h"

#include "gui/core/guiCanvas.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/platform.h"
#include "platformSDL/video.h"
#include "services/subsystems.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace guitest;

std::vector<std::string>& journal()
{
   static std::vector<std::string> lines;
   return lines;
}

// Logs what reaches it by object name.
class GuiLogCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiLogCtrl);
   void onRender(const Point2F& offset, const RectF& update) override
   {
      journal().push_back(std::string("render ") + getName());
      Parent::onRender(offset, update);
   }
   void onMouseDown(const GuiEvent& event) override
   {
      clicks.push_back(event.mouseClickCount);
      journal().push_back(std::string("down ") + getName());
   }
   void onRightMouseDown(const GuiEvent& event) override { clicks.push_back(event.mouseClickCount); }
   void onMouseMove(const GuiEvent&) override { journal().push_back(std::string("move ") + getName()); }
   void onMouseEnter(const GuiEvent&) override { journal().push_back(std::string("enter ") + getName()); }
   void onMouseLeave(const GuiEvent&) override { journal().push_back(std::string("leave ") + getName()); }
   bool onMouseWheelUp(const GuiEvent&) override
   {
      journal().push_back(std::string("wheel ") + getName());
      return true;
   }
   std::vector<int> clicks;
};
IMPLEMENT_CONOBJECT(GuiLogCtrl);

class GuiCanvasTest : public GuiTest {
protected:
   void startCanvas(std::int32_t w = 1280, std::int32_t h = 800)
   {
      start({});
      journal().clear();
      Video::setCurrentMode(Resolution{w, h, 32}, false);
      Video::setSafeFrame(1.0f);
      Video::setAspectRatio(1.6f);
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(TabProfile) { modal = true; tab = true; canKeyFocus = true; };");
      auto* canvas = new GuiCanvas;
      ASSERT_TRUE(canvas->registerObjectWithName("Canvas"));
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      // Without any cursor the filter would drop every mouse control.
      canvas->setFilterHiddenCursorEvents(false);
   }
   void TearDown() override
   {
      if (gCanvas)
         gCanvas->deleteObject();
      Video::setCurrentMode(Resolution{}, false);
      GuiTest::TearDown();
   }
   static InputEvent mouseButton(std::uint16_t button, std::uint8_t action)
   {
      InputEvent e;
      e.deviceType = 1;
      e.objType = 2;
      e.objInst = button;
      e.action = action;
      return e;
   }
   static InputEvent key(std::uint16_t code, std::uint8_t action, std::uint16_t modifier = 0)
   {
      InputEvent e;
      e.deviceType = 2;
      e.objInst = code;
      e.action = action;
      e.modifier = modifier;
      return e;
   }
   static void moveTo(std::int32_t x, std::int32_t y)
   {
      MouseMoveEvent e;
      e.xPos = x;
      e.yPos = y;
      gCanvas->processMouseMoveEvent(e);
   }
   static std::string childNames()
   {
      std::string out;
      for (SimObject* child : *gCanvas)
         out += std::string(child->getName() ? child->getName() : "?") + " ";
      return out;
   }
};

TEST(GuiViewport, LetterboxesTheGuiAspectInsideTheSafeFrame)
{
   struct Case {
      float w, h, safe;
      RectF expected;
   };
   for (const Case c : {Case{1920, 1080, 1.0f, RectF(Point2F(96, 0), Point2F(1728, 1080))},
                        Case{1024, 768, 1.0f, RectF(Point2F(0, 64), Point2F(1024, 640))},
                        Case{1280, 800, 0.9f, RectF(Point2F(64, 40), Point2F(1152, 720))},
                        Case{800, 600, 1.0f, RectF(Point2F(0, 50), Point2F(800, 500))}}) {
      const RectF v = computeGuiViewport(c.w, c.h, c.safe, 1.6f);
      EXPECT_EQ(v.point, c.expected.point) << c.w << "x" << c.h;
      EXPECT_EQ(v.extent, c.expected.extent) << c.w << "x" << c.h;
   }
}

TEST_F(GuiCanvasTest, ConvertsBetweenWindowAndGuiSpaceOfTheCurrentMode)
{
   startCanvas(1920, 1080);
   EXPECT_EQ(std::string(Con::evaluate("return screenToGlobalCoord(\"96 0\");", false, "test")), "0 0");
   EXPECT_EQ(std::string(Con::evaluate("return screenToGlobalCoord(\"1824 1080\");", false, "test")), "1280 800");
   Point2F window;
   globalToScreenPoint(window, Point2F(640, 400));
   EXPECT_EQ(window, Point2F(960, 540));
   float vp[4] = {};
   ASSERT_TRUE(Subsystems::current().canvas().computeGuiViewport(vp));
   EXPECT_EQ(vp[0], 96.0f);
   EXPECT_EQ(vp[2], 1728.0f);
}

TEST_F(GuiCanvasTest, DialogsKeepLayerOrderAndAFrameDrawsTheTopLayerZeroDialogAndTheLayers)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); new GuiLogCtrl(A); new GuiLogCtrl(B); new GuiLogCtrl(C); new GuiLogCtrl(D);"
        "Canvas.setContent(Content); Canvas.pushDialog(A); Canvas.pushDialog(B, 2); Canvas.pushDialog(C, 0);"
        "Canvas.pushDialog(D, 1);");
   EXPECT_EQ(childNames(), "Content A C D B ");
   journal().clear();
   gCanvas->renderFrame(false, false);
   EXPECT_EQ(named("A")->getExtent(), Point2F(1280, 800));
   EXPECT_EQ(journal(), (std::vector<std::string>{"render Content", "render C", "render D", "render B"}));

   eval("Canvas.popLayer(3);");
   EXPECT_EQ(childNames(), "Content A C D B ");
   eval("Canvas.popDialog();");
   EXPECT_EQ(childNames(), "Content A D B ");
   eval("Canvas.popDialog(B); Canvas.popLayer(0); Canvas.popLayer(0);");
   EXPECT_EQ(childNames(), "D ");
   EXPECT_EQ(named("A")->getGroup(), Sim::getGuiGroup());
   EXPECT_EQ(std::string(Con::evaluate("return Canvas.getContent() == D.getId();", false, "test")), "1");
}

TEST_F(GuiCanvasTest, ScriptMistakesPrintTheirLinesAndChangeNothing)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); Canvas.setContent(Content);");
   mConsole.clear();
   eval("Canvas.setContent(NoSuch); Canvas.pushDialog(NoSuch); Canvas.setCursor(Content);"
        "Canvas.setAdjacentResult = Content.setAdjacent(4, Content.getId());");
   EXPECT_TRUE(mConsole.contains("setContent(): Invalid control: NoSuch"));
   EXPECT_TRUE(mConsole.contains("pushDialog(): Invalid control: NoSuch"));
   EXPECT_TRUE(mConsole.contains("Content is not a valid cursor."));
   EXPECT_TRUE(mConsole.contains("setAdjacent - adjacencyID is out of range!"));
   EXPECT_EQ(childNames(), "Content ");
   eval("createCanvas(\"again\");");
   EXPECT_TRUE(mConsole.contains("CreateCanvas: canvas has already been instantiated"));
   EXPECT_EQ(gCanvas, named<GuiCanvas>("Canvas"));
   eval("Canvas.setCursorPos(\"7\");");
   EXPECT_EQ(gCanvas->getCursorPos(), Point2F(7, 0));
   eval("Canvas.showCursor(); Canvas.hideCursor();");
   EXPECT_TRUE(gCanvas->isCursorShown());
}

TEST_F(GuiCanvasTest, WithNoCursorAnywhereARedPointMarksTheCursor)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); Canvas.setContent(Content); Canvas.setCursorPos(10, 20);");
   mGL->clear();
   gCanvas->renderFrame(false, false);
   const auto sizes = mGL->named("glPointSize");
   ASSERT_FALSE(sizes.empty()) << mGL->dump();
   EXPECT_EQ(sizes.front().args.at(0), 5.0);
}

TEST_F(GuiCanvasTest, ClickCountsFollowGameTimeAndTheButton)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); Canvas.setContent(Content);");
   auto* content = named<GuiLogCtrl>("Content");
   moveTo(100, 100);
   auto press = [](std::uint16_t button, std::uint32_t afterMs) {
      Platform::advanceGameTime(afterMs);
      gCanvas->processInputEvent(mouseButton(button, 1));
      gCanvas->processInputEvent(mouseButton(button, 2));
   };
   press(256, 1000);
   press(256, 500);
   press(256, 501);
   press(257, 40);
   press(257, 40);
   press(257, 60);
   EXPECT_EQ(content->clicks, (std::vector<int>{1, 2, 1, 1, 2, 1}));
}

TEST_F(GuiCanvasTest, KeysWheelAndTabAreRoutedAsTheActionMapsExpect)
{
   startCanvas();
   eval("new GuiLogCtrl(Content) { new GuiLogCtrl(First) { profile = TabProfile; position = \"0 0\"; };"
        "new GuiLogCtrl(Second) { profile = TabProfile; position = \"100 0\"; }; };"
        "First.setActive(true); Second.setActive(true); Canvas.setContent(Content);");
   // The last tabbable to wake holds key focus; Tab wraps to the first, Shift+Tab back to the last.
   EXPECT_EQ(gCanvas->getFirstResponder(), named("Second"));
   EXPECT_TRUE(gCanvas->processInputEvent(key(2, 1)));
   EXPECT_EQ(gCanvas->getFirstResponder(), named("First"));
   EXPECT_TRUE(gCanvas->processInputEvent(key(2, 1, 0x01)));
   EXPECT_EQ(gCanvas->getFirstResponder(), named("Second"));
   EXPECT_FALSE(gCanvas->processInputEvent(key(2, 1, 0x04))); // Ctrl+Tab goes on
   EXPECT_TRUE(gCanvas->processInputEvent(key(30, 4)));       // a repeat never reaches the maps
   EXPECT_FALSE(gCanvas->processInputEvent(key(30, 1)));

   moveTo(10, 10);
   journal().clear();
   InputEvent wheel;
   wheel.deviceType = 1;
   wheel.objType = 525;
   wheel.fValue = 1.0f;
   EXPECT_FALSE(gCanvas->processInputEvent(wheel));
   EXPECT_EQ(journal(), std::vector<std::string>{"wheel First"});
   gCanvas->setCursorEnabled(false);
   EXPECT_FALSE(gCanvas->processInputEvent(mouseButton(256, 1)));
}

TEST_F(GuiCanvasTest, ACapturedControlHearsLeaveAndEnterAndKeepsTheMoves)
{
   startCanvas();
   eval("new GuiLogCtrl(Content) { new GuiLogCtrl(Box) { position = \"0 0\"; extent = \"100 100\"; }; };"
        "Canvas.setContent(Content);");
   moveTo(10, 10);
   named("Box")->lockMouse();
   journal().clear();
   moveTo(500, 500);
   moveTo(600, 500);
   moveTo(10, 10);
   EXPECT_EQ(journal(), (std::vector<std::string>{"leave Box", "move Box", "move Box", "enter Box", "move Box"}));
   named("Box")->unlockMouse();
   EXPECT_FALSE(named("Box")->isMouseLocked());
}

TEST_F(GuiCanvasTest, HiddenCursorFilterDropsTheMouseControl)
{
   startCanvas();
   eval("new GuiCursor(Arrow); Canvas.setCursor(Arrow); Arrow.color = \"255 255 255 0\";"
        "new GuiLogCtrl(Content); Canvas.setContent(Content); Canvas.filterHiddenCursorEvents(true);");
   moveTo(10, 10);
   gCanvas->processInputEvent(mouseButton(256, 1));
   EXPECT_EQ(gCanvas->getMouseControl(), nullptr);
   eval("Canvas.filterHiddenCursorEvents(false);");
   gCanvas->processInputEvent(mouseButton(256, 1));
   EXPECT_EQ(gCanvas->getMouseControl(), named("Content"));
   eval("Arrow.delete();");
   EXPECT_EQ(gCanvas->getDefaultCursor(), nullptr);
}

} // namespace

#include "gui/core/guiTSCtrl.h"

namespace {

TEST(GuiTSCtrlFrustum, APartialRedrawGetsExactlyItsSubFrustum)
{
   CameraQuery query; // the default camera: near 0.1, 90 degrees
   struct Case {
      RectF update;
      float left, right, bottom, top;
   };
   for (const Case c : {Case{RectF(Point2F(0, 0), Point2F(800, 400)), -0.2f, 0.2f, -0.1f, 0.1f},
                        Case{RectF(Point2F(0, 0), Point2F(400, 400)), -0.2f, 0.0f, -0.1f, 0.1f}}) {
      float f[4];
      GuiTSCtrl::computeFrustum(query, Point2F(0, 0), Point2F(800, 400), c.update, f);
      EXPECT_NEAR(f[0], c.left, 1e-6f);
      EXPECT_NEAR(f[1], c.right, 1e-6f);
      EXPECT_NEAR(f[2], c.bottom, 1e-6f);
      EXPECT_NEAR(f[3], c.top, 1e-6f);
   }
}

TEST_F(GuiCanvasTest, AThreeDViewCountsItsFramesAndForcesItsFieldOfView)
{
   startCanvas();
   eval("new GuiTSCtrl(View) { extent = \"800 400\"; forceFOV = 60; }; Canvas.setContent(View);"
        "$TSControl::frameCount = 0;");
   gCanvas->renderFrame(false, false);
   EXPECT_EQ(Con::getIntVariable("$TSControl::frameCount"), 1);
   // The 3-D view fills the canvas: 1280 x 800 at 60 degrees, near 0.1.
   const float halfH = std::tan(std::numbers::pi_v<float> / 6.0f) * 0.1f;
   float l, r, b, t, n, f;
   GSurface::getFrustum(&l, &r, &b, &t, &n, &f);
   EXPECT_NEAR(t, halfH, 1e-6f);
   EXPECT_NEAR(r, halfH * 1.6f, 1e-6f);
   EXPECT_EQ(f, 1000.0f);
}

} // namespace
