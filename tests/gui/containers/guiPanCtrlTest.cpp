// The pan strip on the recorder and the game clock: arrows and their hit test, the state
// choice with its one-frame hover, stepwise and smooth repeats, the 1000 ms clamp, end flags,
// resizing, the wheel, navigation, scrollToChild and the scroll sound.
#include "../controls/controlsFixture.h"

#include "gui/containers/guiPanCtrl.h"
#include "platformSDL/platform.h"

namespace {

using namespace controlstest;

class GuiPanCtrlTest : public ControlsTest {
protected:
   // A 300 x 100 strip (border 20 20) over 900 x 60 content.
   GuiPanCtrl* strip(const std::string& fields = "")
   {
      show("new GuiPanCtrl(Strip) { position = \"100 100\"; extent = \"300 100\"; " + fields +
           "  new GuiControl(Content) { extent = \"900 60\";"
           "    new GuiControl(Near) { position = \"10 0\"; extent = \"50 50\"; };"
           "    new GuiControl(Far) { position = \"700 0\"; extent = \"50 50\"; }; }; };");
      return named<GuiPanCtrl>("Strip");
   }
   static void frame(GuiPanCtrl* s, std::uint32_t ms)
   {
      Platform::advanceGameTime(ms);
      s->onPreRender();
   }
   static GuiEvent nav(std::uint16_t code, std::uint16_t phase)
   {
      GuiEvent e;
      e.navigationCode = code;
      e.modifier = phase;
      return e;
   }
};

TEST_F(GuiPanCtrlTest, ArrowsHitInclusivelyAndPickTheirImages)
{
   startCanvas({{"ui/arrow.png", flatPng(8, 8, {255, 255, 255, 255})}});
   GuiPanCtrl* s = strip("dynamicButtonState = 1; buttonImage = \"ui/arrow\"; buttonDisabledImage = \"ui/arrow\";"
                         "buttonHoverImage = \"ui/arrow\"; buttonActiveImage = \"ui/arrow\";"
                         "buttonColor = \"1 1 1 255\"; buttonHoverColor = \"2 2 2 255\"; buttonActiveColor = \"3 3 3 255\";"
                         "buttonDisabledColor = \"4 4 4 255\";");
   // Up (130..170, 0..20), down (130..170, 80..100), left (0..20, 30..70), right (280..300, 30..70).
   struct Hit {
      Point2F p;
      std::int32_t arrow;
   };
   for (const Hit h : {Hit{{130, 0}, GuiPanCtrl::Up}, Hit{{170, 20}, GuiPanCtrl::Up}, Hit{{150, 90}, GuiPanCtrl::Down},
                       Hit{{10, 30}, GuiPanCtrl::Left}, Hit{{300, 70}, GuiPanCtrl::Right}, Hit{{171, 10}, -1},
                       Hit{{150, 50}, -1}})
      EXPECT_EQ(s->getButtonAt(h.p), h.arrow) << h.p.x << " " << h.p.y;
   ColorI c;
   s->getButtonTexture(GuiPanCtrl::Left, c);
   EXPECT_EQ(c, ColorI(4, 4, 4, 255)); // at the left end
   s->getButtonTexture(GuiPanCtrl::Right, c);
   EXPECT_EQ(c, ColorI(1, 1, 1, 255));
   // Content shorter than the window: both vertical ends are set.
   EXPECT_TRUE(s->atTop() && s->atBottom());

   // The hover image lasts the one frame after the move.
   moveTo(100 + 290, 100 + 50);
   ASSERT_TRUE(s->isHot());
   EXPECT_EQ(s->hoveredArrow(), GuiPanCtrl::Right);
   s->getButtonTexture(GuiPanCtrl::Right, c);
   EXPECT_EQ(c, ColorI(2, 2, 2, 255));
   s->getButtonTexture(GuiPanCtrl::Right, c);
   EXPECT_EQ(c, ColorI(1, 1, 1, 255));
   mouseButton(true);
   s->getButtonTexture(GuiPanCtrl::Right, c);
   EXPECT_EQ(c, ColorI(3, 3, 3, 255));
   mouseButton(false);

   // Drawn: three arrows (up and down disabled at both ends, left at its end, right normal);
   // with buttonColor alpha 0 none, but they still click.
   draws().clear();
   s->onRender(Point2F(100, 100), RectF(100, 100, 300, 100));
   EXPECT_EQ(draws().size(), 5u); // background fill and four arrows
   eval("Strip.buttonColor = \"1 1 1 0\";");
   draws().clear();
   s->onRender(Point2F(100, 100), RectF(100, 100, 300, 100));
   EXPECT_EQ(draws().size(), 1u);
   const float before = s->getScrollPosition().x;
   mouseButton(true);
   mouseButton(false);
   EXPECT_EQ(s->getScrollPosition().x, before + 10);
}

TEST_F(GuiPanCtrlTest, HoldingAnArrowStepsAtOnceAfterTheDelayAndAtTheRate)
{
   startCanvas();
   startAudio({GuiPanCtrl::kScrollSound});
   GuiPanCtrl* s = strip();
   moveTo(100 + 290, 100 + 50);
   mouseButton(true);
   EXPECT_EQ(playing().count("agency_select_scroll"), 1u);
   struct Frame {
      std::uint32_t ms;
      float x;
   };
   // One step at once, the next after 500 ms, then one per 100 ms.
   for (const Frame f : {Frame{0, 10}, Frame{499, 10}, Frame{1, 20}, Frame{99, 20}, Frame{1, 30}, Frame{100, 40}}) {
      frame(s, f.ms);
      EXPECT_FLOAT_EQ(s->getScrollPosition().x, f.x) << f.ms;
   }
   // A frame of five seconds repeats at most a second's worth (stepwise: one step).
   frame(s, 5000);
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, 50);
   mouseButton(false);

   // Smooth: 10 units per 100 ms after the delay, frame by frame; a long frame counts 1000 ms.
   eval("Strip.smoothScrolling = 1;");
   mouseButton(true); // 60
   frame(s, 500);      // the delay runs out: a frame of 500 ms moves 50
   EXPECT_NEAR(s->getScrollPosition().x, 110, 1e-3);
   frame(s, 30);
   EXPECT_NEAR(s->getScrollPosition().x, 113, 1e-3);
   frame(s, 5000);
   EXPECT_NEAR(s->getScrollPosition().x, 213, 1e-3);
   // The end: the position stops at content - window and the right end flag is set.
   for (int i = 0; i < 5; ++i)
      frame(s, 1000);
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, 900 - 260);
   EXPECT_TRUE(s->atRight());
   EXPECT_EQ(named("Content")->getPosition(), Point2F(20 - 640, 20));
   mouseButton(false);
}

TEST_F(GuiPanCtrlTest, ResizeWheelNavigationAndScrollToChild)
{
   startCanvas();
   startAudio({GuiPanCtrl::kScrollSound});
   GuiPanCtrl* s = strip("scrollDirection = \"Horizontal\";");
   s->scrollBy(30, 0);
   eval("Strip.resize(100, 100, 600, 100);");
   EXPECT_EQ(std::string(Con::evaluate("return Strip.border SPC Strip.scrollSpeed SPC Strip.buttonSize;", false, "t")),
             "40 20 20 10 80 20");
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, 60);
   eval("Strip.resize(100, 100, 300, 100);");

   // The wheel scrolls sideways on a horizontal strip.
   const float x0 = s->getScrollPosition().x;
   EXPECT_TRUE(s->onMouseWheelDown(GuiEvent{}));
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, x0 + 10);

   // Right presses scroll and raise "onScrollRight"; up passes on without scrolling.
   eval("$scrolls = 0; function Strip::onScrollRight(%this) { $scrolls++; }");
   s->onNavigationInput(nav(1025, 0x100));
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, x0 + 20);
   EXPECT_EQ(s->pressedArrow(), GuiPanCtrl::Right);
   s->onNavigationInput(nav(1025, 0x400));
   EXPECT_EQ(s->pressedArrow(), -1);
   s->onNavigationInput(nav(1024, 0x100));
   EXPECT_EQ(Con::getIntVariable("$scrolls"), 1);
   EXPECT_EQ(playing().count("agency_select_scroll"), 1u);

   // scrollToChild: a visible child stays; a far one comes just inside the window.
   eval("Strip.scrollToTop = 0;");
   s->scrollBy(-1000, 0);
   eval("Strip.scrollToChild(Near);");
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, 0);
   eval("Strip.scrollToChild(Far);");
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, 750 - 260);
   eval("Strip.scrollToChild(NoSuchThing);");
   EXPECT_FLOAT_EQ(s->getScrollPosition().x, 750 - 260);
}

TEST_F(GuiPanCtrlTest, AStripIsActiveHitsItsBandAndRaisesOnGotFocusOnce)
{
   startCanvas();
   eval("new GuiControlProfile(Modal : GuiDefaultProfile) { modal = true; };");
   GuiPanCtrl* s = strip();
   eval("Near.setProfile(Modal);");
   EXPECT_TRUE(s->isActive());
   // The band and the arrows hit the strip; the window hits the content's children.
   EXPECT_EQ(s->findControlAtPoint(Point2F(5, 50), -1), s);
   EXPECT_EQ(s->findControlAtPoint(Point2F(150, 95), -1), s);
   EXPECT_EQ(s->findControlAtPoint(Point2F(40, 40), -1), named("Near"));
   eval("$focus = 0; function Strip::onGotFocus(%this) { $focus++; }");
   s->onGotFocus(true);
   EXPECT_EQ(Con::getIntVariable("$focus"), 1);
   EXPECT_TRUE(s->isHot());
   s->onLostFocus();
   EXPECT_FALSE(s->isHot());
}

} // namespace
