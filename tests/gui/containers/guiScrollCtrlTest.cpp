// The scroll control on the recorder and the game clock: sizes with dynamic bars, thumbs and
// hit regions, the "scrolledTo" callback and the script face, repeats, keys, the wheel going
// to the parent at the top, and thumb drags within and beyond the tolerance.
#include "../controls/controlsFixture.h"

#include "gui/containers/guiScrollCtrl.h"
#include "platformSDL/platform.h"

#include <string>

namespace {

using namespace controlstest;

// A 39-piece skin: every piece 10 x 10 (bars 10 thick, arrows 10 long, thumbs at least 20).
Bytes skin()
{
   std::vector<std::vector<Piece>> rows(3);
   for (int i = 0; i < 39; ++i)
      rows[std::size_t(i / 13)].push_back(Piece{10, 10, {std::uint8_t(i * 6), 100, 100, 255}});
   return bitmapArrayPng(rows);
}

class GuiScrollCtrlTest : public ControlsTest {
protected:
   // 200 x 200 scroll (border 1) over content of the given size.
   GuiScrollCtrl* scroll(const std::string& fields, const char* contentExtent)
   {
      show("new GuiScrollCtrl(Scroll) { profile = ScrollProfile; position = \"100 100\"; extent = \"200 200\"; " +
           fields + " new GuiControl(Content) { position = \"1 1\"; extent = \"" + contentExtent + "\"; }; };");
      return named<GuiScrollCtrl>("Scroll");
   }
   void begin()
   {
      startCanvas({{"ui/scroll.png", skin()}});
      eval("new GuiControlProfile(ScrollProfile : GuiDefaultProfile) { bitmap = \"ui/scroll\"; border = 1;"
           "  borderThickness = 1; canKeyFocus = true; };"
           "$scrolled = \"\"; function Scroll::scrolledTo(%this, %x, %y) { $scrolled = %x SPC %y; }");
   }
};

TEST_F(GuiScrollCtrlTest, DynamicBarsThumbsAndRegionsFollowTheContent)
{
   begin();
   GuiScrollCtrl* s = scroll("hScrollBar = \"dynamic\"; vScrollBar = \"dynamic\";", "150 150");
   EXPECT_FALSE(s->hasVerticalBar());
   EXPECT_FALSE(s->hasHorizontalBar());
   EXPECT_EQ(s->getContentExtent(), Point2F(198, 198));
   // Taller content adds the vertical bar and narrows the window by its thickness.
   eval("Content.resize(1, 1, 150, 600);");
   EXPECT_TRUE(s->hasVerticalBar());
   EXPECT_FALSE(s->hasHorizontalBar());
   EXPECT_EQ(s->getContentExtent(), Point2F(188, 198));
   // Wider than the narrowed window too: both bars.
   eval("Content.resize(1, 1, 195, 600);");
   EXPECT_TRUE(s->hasHorizontalBar());
   EXPECT_EQ(s->getContentExtent(), Point2F(188, 188));
   // The vertical track runs from 11 to the down arrow above the horizontal bar; the thumb is
   // track x 188 / 600 long and starts at the track.
   EXPECT_EQ(s->upArrowRect(), RectF(189, 1, 10, 10));
   EXPECT_EQ(s->downArrowRect(), RectF(189, 200 - 1 - 10 - 11, 10, 10));
   const float track = s->vTrackRect().extent.y;
   EXPECT_FLOAT_EQ(s->vThumbSize(), std::max(20.0f, track * 188.0f / 600.0f));
   EXPECT_FLOAT_EQ(s->vThumbPos(), 11);
   struct Hit {
      Point2F p;
      std::int32_t region;
   };
   for (const Hit h : {Hit{{190, 5}, GuiScrollCtrl::UpArrow}, Hit{{190, 180}, GuiScrollCtrl::DownArrow},
                       Hit{{190, 20}, GuiScrollCtrl::VertThumb}, Hit{{190, 150}, GuiScrollCtrl::DownPage},
                       Hit{{50, 50}, GuiScrollCtrl::None}})
      EXPECT_EQ(s->findHitRegion(h.p), h.region) << h.p.x << " " << h.p.y;
   // Scrolled to the end the thumb reaches the track's end.
   eval("Scroll.scrollToBottom();");
   EXPECT_EQ(evalText("return Scroll.getScrollPositionY();"), "412");
   EXPECT_FLOAT_EQ(s->vThumbPos() + s->vThumbSize(), s->vTrackRect().point.y + track);
   EXPECT_EQ(evalText("return $scrolled;"), "0 412");
   // Drawn: the border, both bars from the skin and the corner, untinted by a label's colour.
   GSurface::setBitmapTint(ColorF(0.5f, 0.2f, 0.1f, 1.0f));
   draws().clear();
   s->onRender(Point2F(100, 100), RectF(100, 100, 200, 200));
   EXPECT_GE(draws().size(), 1u + 6u + 6u + 1u);
   for (std::size_t i = 1; i < draws().size(); ++i)
      EXPECT_EQ(draws()[i].vertices[0].color, ColorI(255, 255, 255, 255)) << "piece draw " << i;
}

TEST_F(GuiScrollCtrlTest, TheScriptFaceClampsAndReportsEveryScroll)
{
   begin();
   auto* shortOne = scroll("", "100 50");
   eval("Scroll.scrollToBottom();");
   EXPECT_EQ(evalText("return $scrolled;"), "0 0");
   // The disabled bar's thumb sits at its track start.
   EXPECT_FALSE(shortOne->isVerticalBarEnabled());
   EXPECT_EQ(shortOne->vThumbPos(), shortOne->vTrackRect().point.y);
   eval("Content.resize(1, 1, 400, 500); Scroll.setScrollPosition(-20, -5);");
   EXPECT_EQ(evalText("return $scrolled;"), "0 0");
   eval("Scroll.setScrollPosition(30, 70);");
   EXPECT_EQ(evalText("return Scroll.getScrollPositionX() SPC Scroll.getScrollPositionY();"), "30 70");
   EXPECT_EQ(named("Content")->getPosition(), Point2F(1 - 30, 1 - 70));
   eval("Scroll.scrollToTop();");
   EXPECT_EQ(evalText("return $scrolled;"), "0 0");
   // A rectangle below the window scrolls just far enough; one inside does not scroll.
   auto* s = named<GuiScrollCtrl>("Scroll");
   s->scrollRectVisible(Point2F(0, 300), Point2F(10, 40));
   EXPECT_EQ(s->getScrollPosition().y, 340 - s->getContentExtent().y);
   const float y = s->getScrollPosition().y;
   s->scrollRectVisible(Point2F(0, y + 5), Point2F(10, 10));
   EXPECT_EQ(s->getScrollPosition().y, y);
}

TEST_F(GuiScrollCtrlTest, HeldArrowsRepeatKeysScrollAndTheWheelPassesOnAtTheTop)
{
   begin();
   GuiScrollCtrl* s = scroll("", "150 2000");
   // The down arrow in canvas coordinates; lines are the content's default scroll line size.
   std::uint32_t row = 0, column = 0;
   named("Content")->getScrollLineSizes(&row, &column);
   ASSERT_GT(row, 0u);
   moveTo(100 + 193, 100 + 180);
   mouseButton(true);
   float expected = float(row);
   EXPECT_FLOAT_EQ(s->getScrollPosition().y, expected);
   struct Frame {
      std::uint32_t ms;
      int steps;
   };
   // Once at once, again once more than 520 ms have passed, then past every 20 ms.
   for (const Frame f : {Frame{520, 0}, Frame{1, 1}, Frame{20, 0}, Frame{1, 1}, Frame{25, 1}}) {
      Platform::advanceGameTime(f.ms);
      s->onPreRender();
      expected += float(f.steps * std::int32_t(row));
      EXPECT_FLOAT_EQ(s->getScrollPosition().y, expected) << f.ms;
   }
   mouseButton(false);
   EXPECT_EQ(s->heldRegion(), GuiScrollCtrl::None);

   // Keys: page down, up.
   GuiEvent key;
   key.keyCode = 11;
   EXPECT_TRUE(s->onKeyDown(key));
   EXPECT_FLOAT_EQ(s->getScrollPosition().y, expected + float(std::int32_t(s->getContentExtent().y - float(row))));
   key.keyCode = 16;
   s->onKeyDown(key);

   // The wheel at the top: nothing moves, so the parent gets it.
   eval("Scroll.scrollToTop();");
   struct Parent : GuiControl {
      int wheels = 0;
      bool onMouseWheelUp(const GuiEvent&) override { return ++wheels > 0; }
   };
   auto* parent = new Parent;
   parent->registerObject();
   named("Screen")->addObject(parent);
   parent->addObject(s);
   EXPECT_TRUE(s->onMouseWheelUp(GuiEvent{}));
   EXPECT_EQ(parent->wheels, 1);
   EXPECT_TRUE(s->onMouseWheelDown(GuiEvent{}));
   EXPECT_FLOAT_EQ(s->getScrollPosition().y, float(row));
}

TEST_F(GuiScrollCtrlTest, AThumbDragFollowsWithinTheToleranceAndSnapsBackBeyondIt)
{
   begin();
   GuiScrollCtrl* s = scroll("", "150 1000");
   const RectF track = s->vTrackRect();
   const float thumb = s->vThumbPos(), size = s->vThumbSize();
   moveTo(100 + track.point.x + 5, 100 + thumb + 5);
   mouseButton(true);
   ASSERT_EQ(s->heldRegion(), GuiScrollCtrl::VertThumb);
   const float room = track.extent.y - size, range = 1000.0f - s->getContentExtent().y;
   // Within 130 of the track (here 100 to the left) the thumb follows the pointer.
   moveTo(100 + track.point.x - 100, 100 + thumb + 5 + 40);
   EXPECT_NEAR(s->getScrollPosition().y, std::floor(40.0f * range / room), 1.0f);
   // Beyond it the position returns to the one at the press.
   moveTo(100 + track.point.x - 140, 100 + thumb + 5 + 40);
   EXPECT_FLOAT_EQ(s->getScrollPosition().y, 0);
   mouseButton(false);
}

TEST_F(GuiScrollCtrlTest, AProfileWithoutASkinDrawsFillBorderAndChildrenAndSaysSoOnce)
{
   startCanvas({{"ui/plain.png", flatPng(8, 8, {255, 255, 255, 255})}});
   eval("new GuiControlProfile(ScrollProfile : GuiDefaultProfile) { bitmap = \"ui/plain\"; opaque = true; border = 1; };");
   GuiScrollCtrl* s = scroll("", "150 1000");
   eval("new GuiScrollCtrl(Second) { profile = ScrollProfile; }; Screen.add(Second);");
   EXPECT_EQ(s->barThickness(), 16.0f);
   int errors = 0;
   for (const std::string& line : mConsole.texts())
      errors += line.find("not the 39 of a scroll skin") != std::string::npos ? 1 : 0;
   EXPECT_EQ(errors, 1);
   draws().clear();
   s->onRender(Point2F(100, 100), RectF(100, 100, 200, 200));
   EXPECT_EQ(draws().size(), 2u); // the fill and the border; the content draws nothing
}

} // namespace
