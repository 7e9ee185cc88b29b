// The canvas on the recorder: GUI-space mapping, dialog layers, the frame's draw order, click
// counting, tab order, routing of keys, wheel and capture, and the canvas's script interface.
#include "guiFixture.h"

#include "gui/core/guiCanvas.h"
#include "platformSDL/eventSink.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/video.h"
#include "services/subsystems.h"

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace guitest;

// One list shared by all logging controls, so that the order between different controls can be
// compared. It outlives each test, which is why startCanvas() empties it and tests clear it again
// just before the step they measure.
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
      // Logged before the parent's render, so a control's line comes ahead of anything drawn from
      // inside that call.
      journal().push_back(std::string("render ") + getName());
      Parent::onRender(offset, update);
   }
   void onMouseDown(const GuiEvent& event) override
   {
      clicks.push_back(event.mouseClickCount);
      journal().push_back(std::string("down ") + getName());
   }
   // Right presses go into the same list as left ones, so a test can check how the count behaves
   // when the button changes. They leave no journal line.
   void onRightMouseDown(const GuiEvent& event) override { clicks.push_back(event.mouseClickCount); }
   void onMouseMove(const GuiEvent&) override { journal().push_back(std::string("move ") + getName()); }
   void onMouseEnter(const GuiEvent&) override { journal().push_back(std::string("enter ") + getName()); }
   void onMouseLeave(const GuiEvent&) override { journal().push_back(std::string("leave ") + getName()); }
   // Returning true ends the search for a handler at this control. The canvas still reports the
   // wheel event itself as not consumed, as the routing test checks.
   bool onMouseWheelUp(const GuiEvent&) override
   {
      journal().push_back(std::string("wheel ") + getName());
      return true;
   }
   // A line is written only when the parent reports that the tip was really shown, so frames spent
   // waiting for the hover time leave no trace.
   bool renderTooltip(float x, float y, const char* overrideText) override
   {
      const bool shown = Parent::renderTooltip(x, y, overrideText);
      if (shown)
         journal().push_back(std::string("tip ") + getName());
      return shown;
   }
   std::vector<int> clicks;
};
IMPLEMENT_CONOBJECT(GuiLogCtrl);

// Hands the platform's posted input events straight to the canvas, as the game object does.
class CanvasSink final : public EventSink {
public:
   // The sink is registered for exactly its own lifetime. It forwards to gCanvas without a check,
   // so create it after startCanvas() and let it go out of scope before TearDown() deletes the
   // canvas.
   CanvasSink() { Platform::setEventSink(this); }
   ~CanvasSink() override { Platform::setEventSink(nullptr); }
   void postEvent(const GameEvent& event) override
   {
      // Other event types are dropped. The canvas's answers are kept in posting order, and events
      // that a test gives straight to the canvas do not appear here.
      if (event.type == InputEventType)
         consumed.push_back(gCanvas->processInputEvent(static_cast<const InputEvent&>(event)));
   }
   // The journal part of the interface is inert: nothing is playing, and each read or write
   // reports failure.
   bool isJournalPlaying() const override { return false; }
   bool journalReadInt(std::uint32_t*) override { return false; }
   bool journalWriteInt(std::uint32_t) override { return false; }
   bool journalReadBytes(std::size_t, void*) override { return false; }
   bool journalWriteBytes(std::size_t, const void*) override { return false; }
   std::uint64_t journalBytesLeft() const override { return 0; }
   std::vector<bool> consumed;
};

class GuiCanvasTest : public GuiTest {
protected:
   // Starts the recorder fixture, sets the video mode and builds the profiles before the canvas
   // and controls that use them. At the default 1280 x 800 with an aspect of 1.6 the GUI fills the
   // window at scale 1, so moveTo() positions equal GUI positions. Other sizes add an offset and a
   // scale.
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
      // The pointer is null when the start failed before a canvas was made. The video mode is
      // global, so it is put back to an empty one to keep this test's size out of the next.
      if (gCanvas)
         gCanvas->deleteObject();
      Video::setCurrentMode(Resolution{}, false);
      GuiTest::TearDown();
   }
   // Action 1 is a press and 2 a release. Button 257 is the right one, and 256 is the one that
   // arrives at onMouseDown().
   static InputEvent mouseButton(std::uint16_t button, std::uint8_t action)
   {
      InputEvent e;
      e.deviceType = 1;
      e.objType = 2;
      e.objInst = button;
      e.action = action;
      return e;
   }
   // The phase of a navigation event travels in the modifier field, which for keys holds Shift and
   // Ctrl instead. The action field is left at its default.
   static InputEvent navigation(std::uint16_t code, std::uint16_t phase)
   {
      InputEvent e;
      e.deviceType = 5;
      e.objInst = code;
      e.modifier = phase;
      return e;
   }
   // Action 1 is a press and 4 an automatic repeat. Modifier 0x01 stands for Shift and 0x04 for
   // Ctrl.
   static InputEvent key(std::uint16_t code, std::uint8_t action, std::uint16_t modifier = 0)
   {
      InputEvent e;
      e.deviceType = 2;
      e.objInst = code;
      e.action = action;
      e.modifier = modifier;
      return e;
   }
   // Moves have their own entry point on the canvas and do not pass through processInputEvent(),
   // so there is no consumed answer to check.
   static void moveTo(std::int32_t x, std::int32_t y)
   {
      MouseMoveEvent e;
      e.xPos = x;
      e.yPos = y;
      gCanvas->processMouseMoveEvent(e);
   }
   // Lists the canvas's children in group order, content first and higher layers later. Each name
   // is followed by a space, so expected strings end with one too.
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
   // The wider windows are limited by height: 1080 * 1.6 = 1728, leaving (1920 - 1728) / 2 = 96 on
   // each side. The narrower ones are limited by width: 1024 / 1.6 = 640, leaving (768 - 640) / 2
   // = 64 above and below. A safe frame of 0.9 shrinks 1280 x 800 to 1152 x 720 and centres it at
   // (64, 40).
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
   // The viewport starts at x = 96 and is 1728 wide, so its right edge is 1824, which maps to the
   // full GUI width of 1280.
   EXPECT_EQ(std::string(Con::evaluate("return screenToGlobalCoord(\"1824 1080\");", false, "test")), "1280 800");
   Point2F window;
   globalToScreenPoint(window, Point2F(640, 400));
   // The scale is 1728 / 1280 = 1.35, so x is 96 + 640 * 1.35 = 960 and y is 400 * 1.35 = 540.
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
   // C is pushed after B but belongs to layer 0, so it is inserted behind A and ahead of the
   // higher layers. D goes between C and B in the same way.
   EXPECT_EQ(childNames(), "Content A C D B ");
   journal().clear();
   gCanvas->renderFrame(false, false);
   // A is covered by C and is not drawn, yet it has still been sized to the whole canvas.
   EXPECT_EQ(named("A")->getExtent(), Point2F(1280, 800));
   EXPECT_EQ(journal(), (std::vector<std::string>{"render Content", "render C", "render D", "render B"}));

   // No dialog sits on layer 3, so nothing is removed.
   eval("Canvas.popLayer(3);");
   EXPECT_EQ(childNames(), "Content A C D B ");
   // Without an argument the dialog taken away is C, the top one of layer 0, and not B, which is
   // last in the list.
   eval("Canvas.popDialog();");
   EXPECT_EQ(childNames(), "Content A D B ");
   // After B is popped by name, the two layer 0 pops between them remove A and also the content. D
   // is then the first child, so getContent() returns it.
   eval("Canvas.popDialog(B); Canvas.popLayer(0); Canvas.popLayer(0);");
   EXPECT_EQ(childNames(), "D ");
   // A popped dialog is not deleted: it moves back to the GUI group and can be pushed again.
   EXPECT_EQ(named("A")->getGroup(), Sim::getGuiGroup());
   EXPECT_EQ(std::string(Con::evaluate("return Canvas.getContent() == D.getId();", false, "test")), "1");
}

TEST_F(GuiCanvasTest, ScriptMistakesPrintTheirLinesAndChangeNothing)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); Canvas.setContent(Content);");
   // Cleared so that the messages checked below can only come from the calls that follow.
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
   // A position with a single number takes 0 for the missing y.
   eval("Canvas.setCursorPos(\"7\");");
   EXPECT_EQ(gCanvas->getCursorPos(), Point2F(7, 0));
   eval("Canvas.showCursor(); Canvas.hideCursor();");
   EXPECT_TRUE(gCanvas->isCursorShown());
}

TEST_F(GuiCanvasTest, AScreenMadeAgainUnderTheContentsNameReplacesIt)
{
   // Scripts that build a screen each time it opens reuse its name while the old one shows.
   startCanvas();
   // From the second round on, a new object takes the name while the old one is still the content.
   // The canvas must therefore tell the two apart by object and not by name, or it would take the
   // call as setting what is already shown.
   for (int i = 0; i < 3; ++i)
      eval("new GuiLogCtrl(Screen); Canvas.setContent(Screen);");
   gCanvas->renderFrame(false, false);
   EXPECT_EQ(std::string(Con::evaluate("return Canvas.getContent() == Screen.getId();", false, "test")), "1");
}

TEST_F(GuiCanvasTest, CursorNumbersOutsideTheIntegersAreHeldOrRefused)
{
   startCanvas();
   eval("new GuiCursor(Arrow); Canvas.setCursor(Arrow); Canvas.setCursorColor(10, 20, 30, 40);");
   GuiCursor* cursor = gCanvas->getDefaultCursor();
   ASSERT_NE(cursor, nullptr);
   ASSERT_EQ(cursor->getColor(), ColorI(10, 20, 30, 40));
   mConsole.clear();
   // Out of range positions are held to what the pointer warp takes; NaN is refused.
   eval("Canvas.setCursorPos(\"1e38 -1e38\");");
   // This is 2^31 - 128, the largest float below 2^31. Floats of that size are 128 apart, so the
   // largest 32-bit integer itself would round up to 2^31 and no longer fit.
   EXPECT_EQ(gCanvas->getCursorPos(), Point2F(2147483520.0f, -2147483520.0f));
   // The good position comes first, so that the check proves both bad calls left it alone. One bad
   // coordinate is enough to refuse the whole position: the second call has a valid y of 1.
   eval("Canvas.setCursorPos(5, 6); Canvas.setCursorPos(\"nan nan\"); Canvas.setCursorPos(\"inf\", 1);");
   EXPECT_EQ(gCanvas->getCursorPos(), Point2F(5, 6));
   eval("Canvas.setCursorColor(\"nan\", 0, 0); Canvas.setCursorColorf(0, 0, 0, \"nan\");"
        "Canvas.setCursorAlpha(\"nan\"); Canvas.setCursorAlphaf(\"-inf\");");
   EXPECT_EQ(cursor->getColor(), ColorI(10, 20, 30, 40));
   const std::vector<std::string> warnings = mConsole.texts(Con::ConsoleLogLevel::Warning);
   // Two warnings come from the positions and four from the colour and alpha calls. The
   // out-of-range 1e38 position adds none, since it is held and not refused.
   EXPECT_EQ(warnings.size(), 6u);
   for (const std::string& w : warnings)
      EXPECT_NE(w.find("is not a finite number; ignored."), std::string::npos) << w;
   // Values past the ends of a colour are held to them.
   eval("Canvas.setCursorColorf(2, -1, 0.5, 1e30);");
   // The fraction is cut and not rounded: 0.5 * 255 = 127.5 gives 127.
   EXPECT_EQ(cursor->getColor(), ColorI(255, 0, 127, 255));
}

TEST_F(GuiCanvasTest, WithNoCursorAnywhereARedPointMarksTheCursor)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); Canvas.setContent(Content); Canvas.setCursorPos(10, 20);");
   // Calls recorded during set-up are dropped, so the first point size found must come from the
   // frame below.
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
   // Time moves on before the press, and the release follows at the same game time, so each gap
   // given is exactly the distance between two presses.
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
   // A gap of 500 ms still makes a double click, and the press 501 ms later counts 1. Changing the
   // button starts again at 1 even after 40 ms. The last press comes only 60 ms after a double
   // click and gives 1, so quick presses do not run on to 3.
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
   // Code 2 is Tab. A true answer means the canvas used the key; false leaves it for the action
   // maps.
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
   // Only the control under the pointer hears the wheel. First handles it, so it does not go on to
   // its parent Content, which would have logged a line as well.
   EXPECT_EQ(journal(), std::vector<std::string>{"wheel First"});
   // With the cursor disabled, a button press is no longer the canvas's to use and is passed on.
   gCanvas->setCursorEnabled(false);
   EXPECT_FALSE(gCanvas->processInputEvent(mouseButton(256, 1)));
}

TEST_F(GuiCanvasTest, ACapturedControlHearsLeaveAndEnterAndKeepsTheMoves)
{
   startCanvas();
   eval("new GuiLogCtrl(Content) { new GuiLogCtrl(Box) { position = \"0 0\"; extent = \"100 100\"; }; };"
        "Canvas.setContent(Content);");
   moveTo(10, 10);
   // The lock is taken while the pointer is over Box. From then on Box receives moves made far
   // outside it, and Content logs none.
   named("Box")->lockMouse();
   journal().clear();
   moveTo(500, 500);
   moveTo(600, 500);
   moveTo(10, 10);
   // Crossing the edge sends leave or enter ahead of the move itself. The second move outside
   // brings no further leave.
   EXPECT_EQ(journal(), (std::vector<std::string>{"leave Box", "move Box", "move Box", "enter Box", "move Box"}));
   named("Box")->unlockMouse();
   EXPECT_FALSE(named("Box")->isMouseLocked());
}

TEST_F(GuiCanvasTest, HiddenCursorFilterDropsTheMouseControl)
{
   startCanvas();
   // A cursor with an alpha of 0 counts as hidden, although it is set and enabled. With the filter
   // on, the press then finds no mouse control.
   eval("new GuiCursor(Arrow); Canvas.setCursor(Arrow); Arrow.color = \"255 255 255 0\";"
        "new GuiLogCtrl(Content); Canvas.setContent(Content); Canvas.filterHiddenCursorEvents(true);");
   moveTo(10, 10);
   gCanvas->processInputEvent(mouseButton(256, 1));
   EXPECT_EQ(gCanvas->getMouseControl(), nullptr);
   eval("Canvas.filterHiddenCursorEvents(false);");
   gCanvas->processInputEvent(mouseButton(256, 1));
   EXPECT_EQ(gCanvas->getMouseControl(), named("Content"));
   eval("Arrow.delete();");
   // Deleting the cursor object clears the canvas's pointer to it, so no later frame can use a
   // deleted cursor.
   EXPECT_EQ(gCanvas->getDefaultCursor(), nullptr);
}

TEST_F(GuiCanvasTest, TheAchievementNoticeIsDrawnAfterTheTopLayerZeroDialogWhenPushedBeforeIt)
{
   startCanvas();
   eval("new GuiLogCtrl(Content); new GuiLogCtrl(LWAchievementNotify); new GuiLogCtrl(A); new GuiLogCtrl(B);"
        "Canvas.setContent(Content); Canvas.pushDialog(LWAchievementNotify); Canvas.pushDialog(A);"
        "Canvas.pushDialog(B, 1);");
   EXPECT_EQ(childNames(), "Content LWAchievementNotify A B ");
   journal().clear();
   gCanvas->renderFrame(false, false);
   // The child order is unchanged; only drawing differs. Normally just the top layer 0 dialog, A,
   // would be drawn, but the control with this name is added straight after it and stays below the
   // higher layer B.
   EXPECT_EQ(journal(), (std::vector<std::string>{"render Content", "render A", "render LWAchievementNotify", "render B"}));
}

TEST_F(GuiCanvasTest, ATooltipWaitsItsHoverTimeButFollowsAtOnceFromTheLastOne)
{
   startCanvas();
   // The hidden time starts at 0: real time must be past the hover time for the first wait.
   while (Platform::getRealTimeMs() < 600)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   eval("new GuiLogCtrl(Content) {"
        "  new GuiLogCtrl(TipA) { position = \"0 0\"; extent = \"100 100\"; tooltip = \"a\"; hovertime = 200; };"
        "  new GuiLogCtrl(TipB) { position = \"200 0\"; extent = \"100 100\"; tooltip = \"b\"; hovertime = 200; }; };"
        "Canvas.setContent(Content);");
   // Tips start, show and go away as frames are rendered, so each call moves the tooltip state on
   // by one frame as well as reporting it.
   auto frameTips = [] {
      journal().clear();
      gCanvas->renderFrame(false, false);
      std::vector<std::string> tips;
      for (const std::string& line : journal())
         if (line.rfind("tip ", 0) == 0)
            tips.push_back(line);
      return tips;
   };
   const std::vector<std::string> none;
   moveTo(10, 10);
   EXPECT_EQ(frameTips(), none); // the hover starts
   EXPECT_EQ(frameTips(), none); // still waiting
   std::this_thread::sleep_for(std::chrono::milliseconds(230));
   EXPECT_EQ(frameTips(), std::vector<std::string>{"tip TipA"});
   EXPECT_EQ(frameTips(), std::vector<std::string>{"tip TipA"}); // stays up

   moveTo(210, 10);
   // Changing controls takes two frames: one drops the old tip, the next shows the new one. TipB
   // does not wait its own 200 ms because a tip was visible a moment ago.
   EXPECT_EQ(frameTips(), none); // the first tip goes away
   EXPECT_EQ(frameTips(), std::vector<std::string>{"tip TipB"});

   moveTo(500, 500); // the content has no tip
   // This frame takes TipB down and so starts the hidden time. The 230 ms sleep then outlasts the
   // 200 ms hover time, and quick following no longer applies.
   frameTips();
   std::this_thread::sleep_for(std::chrono::milliseconds(230));
   moveTo(10, 10);
   frameTips();
   EXPECT_EQ(frameTips(), none); // too long since the last tip: the wait starts again
}

TEST_F(GuiCanvasTest, LogicalNavigationSkipsInactiveNeighboursAndClicksOnRelease)
{
   startCanvas();
   CanvasSink sink;
   eval("new GuiControlProfile(FocusProfile) { modal = true; canKeyFocus = true; };"
        "new GuiLogCtrl(Content) {"
        "  new GuiLogCtrl(First) { profile = FocusProfile; canHaveFocus = true; RightElement = \"Middle\";"
        "    command = \"$firstClicked++;\"; };"
        "  new GuiLogCtrl(Middle) { profile = FocusProfile; canHaveFocus = true; RightElement = \"Last\"; };"
        "  new GuiLogCtrl(Last) { profile = FocusProfile; canHaveFocus = true; LeftElement = \"Loop\"; };"
        "  new GuiLogCtrl(Loop) { profile = FocusProfile; canHaveFocus = true; LeftElement = \"Loop\"; }; };"
        "First.setActive(true); Last.setActive(true); Canvas.setContent(Content); $firstClicked = 0;");
   EXPECT_FALSE(gCanvas->processInputEvent(navigation(1025, 0x100))); // the interface is off
   eval("Canvas.enableLogicalInterface(true); Canvas.setFocus(First);");
   ASSERT_EQ(gCanvas->getFocusControl(), named("First"));

   // A click is acted on at its release only.
   eval("BuildLogicalClick();");
   EXPECT_EQ(Con::getIntVariable("$firstClicked"), 0);
   eval("BuildLogicalClick(false);");
   EXPECT_EQ(Con::getIntVariable("$firstClicked"), 1);

   // Without phase bits a direction moves nothing but is consumed.
   eval("BuildLogicalRight();");
   EXPECT_EQ(gCanvas->getFocusControl(), named("First"));
   // The sink saw three events: click, release and right. The navigation event sent directly to
   // the canvas earlier is not among them.
   EXPECT_EQ(sink.consumed, (std::vector<bool>{true, true, true}));

   // The inactive Middle passes the press on to its own right neighbour.
   EXPECT_TRUE(gCanvas->processInputEvent(navigation(1025, 0x100)));
   EXPECT_EQ(gCanvas->getFocusControl(), named("Last"));
   // Logical focus and key focus move together.
   EXPECT_EQ(gCanvas->getFirstResponder(), named("Last"));

   // An inactive control that names itself ends at the nesting limit; the focus stays.
   EXPECT_TRUE(gCanvas->processInputEvent(navigation(1027, 0x200)));
   EXPECT_EQ(gCanvas->getFocusControl(), named("Last"));
}

TEST_F(GuiCanvasTest, ARightPressOnAPassThroughControlGrabsTheMouseUntilTheGrabEnds)
{
   startCanvas();
   eval("new GuiControlProfile(ViewProfile) { modal = true; canKeyFocus = true; };"
        "new GuiControlProfile(FieldProfile) { modal = true; canKeyFocus = true; };"
        "new GuiControl(Content) {"
        "  new GuiControl(View) { profile = ViewProfile; position = \"0 0\"; extent = \"400 400\"; rightMousePassThru = true; };"
        "  new GuiControl(Field) { profile = FieldProfile; position = \"600 0\"; extent = \"100 100\"; }; };"
        "Canvas.setContent(Content);");
   GuiControl* view = named("View");
   // Each way of ending a grab needs a fresh one, so every case below calls this first. The point
   // (10, 10) lies inside View and outside Field. Besides the control, it checks the side effects
   // that must later be undone: the platform grab, the disabled cursor and the key focus.
   auto grab = [&] {
      moveTo(10, 10);
      gCanvas->processInputEvent(mouseButton(257, 1));
      ASSERT_EQ(gCanvas->getRightMouseGrabControl(), view);
      EXPECT_TRUE(Platform::isMouseGrabbed());
      EXPECT_FALSE(gCanvas->isCursorEnabled());
      EXPECT_EQ(gCanvas->getFirstResponder(), view);
   };
   auto expectEnded = [&](const char* how) {
      EXPECT_EQ(gCanvas->getRightMouseGrabControl(), nullptr) << how;
      EXPECT_FALSE(Platform::isMouseGrabbed()) << how;
      EXPECT_TRUE(gCanvas->isCursorEnabled()) << how;
   };

   grab();
   // Motion goes on to the action maps while grabbed.
   InputEvent motion;
   motion.deviceType = 1;
   motion.objType = 523;
   motion.fValue = 5.0f;
   EXPECT_FALSE(gCanvas->processInputEvent(motion));
   // Unlike the motion, the release that ends the grab is consumed, so the action maps do not see
   // it.
   EXPECT_TRUE(gCanvas->processInputEvent(mouseButton(257, 2)));
   expectEnded("right release");
   EXPECT_FALSE(gCanvas->isRightMouseButtonDown());

   grab();
   named("Field")->setFirstResponderState(true);
   expectEnded("key focus elsewhere");

   grab();
   named("Content")->setVisibility(false, false); // hidden through its parent
   expectEnded("hidden");
   // Shown again so that the next press can find View under the pointer.
   named("Content")->setVisibility(true, false);

   grab();
   eval("Canvas.setContent(Field);"); // the old content goes to sleep
   expectEnded("asleep");
   eval("Canvas.setContent(Content);");

   grab();
   // This case has to come last among the grabs, because the view pointer held by the lambda is
   // not valid after it.
   eval("View.delete();");
   expectEnded("deleted");

   // Without the pass-through flag a right press grabs nothing.
   eval("Content.add(Field); Field.position = \"0 0\";");
   moveTo(10, 10);
   gCanvas->processInputEvent(mouseButton(257, 1));
   EXPECT_EQ(gCanvas->getRightMouseGrabControl(), nullptr);
   EXPECT_FALSE(Platform::isMouseGrabbed());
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
   // At 90 degrees the half height is tan(45) * 0.1 = 0.1, and the 2:1 view makes the half width
   // 0.2. Updating only the left 400 of 800 pixels keeps the left edge and puts the right one at
   // -0.2 + 0.4 * 400 / 800 = 0, so that the part lines up with a full redraw.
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
   // The extent given here does not last: as content the view is resized to the canvas, so the
   // aspect below is 1.6 and not 2.
   eval("new GuiTSCtrl(View) { extent = \"800 400\"; forceFOV = 60; }; Canvas.setContent(View);"
        "$TSControl::frameCount = 0;");
   gCanvas->renderFrame(false, false);
   EXPECT_EQ(Con::getIntVariable("$TSControl::frameCount"), 1);
   // The 3-D view fills the canvas: 1280 x 800 at 60 degrees, near 0.1.
   const float halfH = std::tan(std::numbers::pi_v<float> / 6.0f) * 0.1f;
   float l, r, b, t, n, f;
   GSurface::getFrustum(&l, &r, &b, &t, &n, &f);
   // The angle is vertical: half of 60 degrees gives tan(30) * 0.1, about 0.0577, for the top. The
   // right edge follows from the aspect, about 0.0924.
   EXPECT_NEAR(t, halfH, 1e-6f);
   EXPECT_NEAR(r, halfH * 1.6f, 1e-6f);
   EXPECT_EQ(f, 1000.0f);
}

} // namespace
