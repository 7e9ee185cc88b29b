// The fade controls by the fixed real-time clock on the recorder: each alpha and done flag
// over time, pause and resume, the expanding geometry with its snap back and positionReset,
// the click on a press and on any key; the drift's whole units, frozen while hidden.
#include "screensFixture.h"

#include "game/screens/guiFadeCtrls.h"

#include <cmath>

namespace {

using namespace screenstest;

class GuiFadeCtrlsTest : public ScreensTest {
protected:
   void SetUp() override { startScreens(); }
};

// One row of an alpha table: ms is the clock reading handed to at() before the draw, and alpha and
// done are what the control must report after it.
struct AlphaCase {
   std::uint32_t ms;
   int alpha;
   bool done;
};

// Each row sets the clock, draws once and then reads the state. The default timing shows in the
// table: 1000 ms of lifting, 2000 ms of waiting, 1000 ms of falling. Half-way values tell the
// rounding: at 500 the alpha is 255 - trunc(127.5) = 128, while at 3500 it is trunc(127.5) = 127.
TEST_F(GuiFadeCtrlsTest, FadeinOverlayLiftsWaitsAndFallsAndResetKeepsDone)
{
   show("new GuiFadeinBitmapCtrl(Card) { bitmap = \"ui/card\"; extent = \"1280 800\"; };"
        "new GuiFadeinBitmapCtrl(NoFall) { bitmap = \"ui/card\"; extent = \"100 100\"; fadeoutTime = 0; };");
   auto* card = named<GuiFadeinBitmapCtrl>("Card");
   auto* noFall = named<GuiFadeinBitmapCtrl>("NoFall");
   for (const AlphaCase c : {AlphaCase{0, 255, false},
                             {500, 128, false},
                             {999, 1, false},
                             {1000, 0, false},
                             {2999, 0, false},
                             {3000, 0, false},
                             {3500, 127, false},
                             {3999, 254, false},
                             {4000, 255, true},
                             {90000, 255, true}}) {
      at(c.ms);
      render(card);
      // Two draws also mean that the sibling NoFall is not drawn along with the card;
      // draws().back() below relies on the overlay coming last.
      ASSERT_EQ(draws().size(), 2u) << c.ms; // the bitmap, then the overlay over all of it
      const Draw& overlay = draws().back();
      EXPECT_EQ(int(overlay.vertices[0].color.alpha), c.alpha) << c.ms;
      EXPECT_EQ(overlay.vertices[0].color.red, 0);
      EXPECT_FLOAT_EQ(overlay.vertices[2].x, 1280.0f);
      EXPECT_EQ(card->isDone(), c.done) << c.ms;
   }
   // Without a fall the bitmap stays clear once the wait is over.
   at(3000);
   // The clock goes back from 90000 to 3000, the end of the wait. With a fall time of 0 the
   // control is done here, not at 4000, and the overlay stays at 0 instead of jumping to 255.
   render(noFall);
   EXPECT_EQ(noFall->getOverlayAlpha(), 0);
   EXPECT_TRUE(noFall->isDone());

   // resetWakeTime restarts the overlay but keeps done; a new wake clears it.
   at(100000);
   eval("Card.resetWakeTime();");
   render(card);
   EXPECT_EQ(card->getOverlayAlpha(), 255);
   EXPECT_TRUE(card->isDone());
   EXPECT_EQ(text("return Card.done;"), "1");
   // Replacing the canvas content and putting Screen back makes the card sleep and wake again; no
   // draw is needed before done reads false.
   eval("new GuiControl(Other); Canvas.setContent(Other); Canvas.setContent(Screen);");
   EXPECT_FALSE(card->isDone());
}

// Plain has no fade out, so it is done once opaque at 4000 and stays visible. Out has one, so the
// same moment only begins its 500 ms hold, and done comes at 5500 together with hiding.
TEST_F(GuiFadeCtrlsTest, FadeinAlphaWaitsFadesHoldsAndHidesOnlyAfterAFadeOut)
{
   show("new GuiFadeinAlphaBitmapCtrl(Plain) { bitmap = \"ui/card\"; };"
        "new GuiFadeinAlphaBitmapCtrl(Out) { bitmap = \"ui/card\"; holdTime = 500; fadeOutTime = 1000; };");
   auto* plain = named<GuiFadeinAlphaBitmapCtrl>("Plain");
   auto* out = named<GuiFadeinAlphaBitmapCtrl>("Out");
   for (const AlphaCase c : {AlphaCase{0, 0, false},
                             {1999, 0, false},
                             {2000, 0, false},
                             {3000, 127, false},
                             {4000, 255, true},
                             {60000, 255, true}}) {
      at(c.ms);
      render(plain);
      EXPECT_EQ(int(plain->getColorOverride().alpha), c.alpha) << c.ms;
      EXPECT_EQ(int(draws().back().vertices[0].color.alpha), c.alpha) << c.ms;
      EXPECT_EQ(plain->isDone(), c.done) << c.ms;
      EXPECT_TRUE(plain->isVisible());
   }
   // The clock returns to 3000 for the second control. Its fall starts at 4500 and lasts 1000 ms,
   // so 5000 is half way: 127, where the fadeout control gives 128 at its own half-way point.
   for (const AlphaCase c : {AlphaCase{3000, 127, false},
                             {4000, 255, false},
                             {4499, 255, false},
                             {4500, 255, false},
                             {5000, 127, false},
                             {5500, 0, true}}) {
      at(c.ms);
      render(out);
      EXPECT_EQ(int(out->getColorOverride().alpha), c.alpha) << c.ms;
      EXPECT_EQ(out->isDone(), c.done) << c.ms;
   }
   EXPECT_FALSE(out->isVisible());
   // It stays hidden (reset or not) until made visible from outside.
   eval("Out.resetWakeTime();");
   // Unlike the overlay control above, a reset clears done here, yet it does not undo the hiding.
   EXPECT_FALSE(out->isDone());
   EXPECT_FALSE(out->isVisible());
}

// The wait and the fade take 2000 ms each, so 3000 gives 255 - trunc(127.5) = 128. Pausing holds
// the drawn alpha but does not shift the start time.
TEST_F(GuiFadeCtrlsTest, FadeoutPausesAtItsAlphaAndJumpsToTheClockOnResume)
{
   show("new GuiFadeoutBitmapCtrl(Fade) { bitmap = \"ui/card\"; };");
   auto* fade = named<GuiFadeoutBitmapCtrl>("Fade");
   for (const AlphaCase c :
        {AlphaCase{0, 255, false}, {2000, 255, false}, {3000, 128, false}, {3999, 1, false}, {4000, 0, true}}) {
      at(c.ms);
      render(fade);
      EXPECT_EQ(int(fade->getColorOverride().alpha), c.alpha) << c.ms;
      EXPECT_EQ(fade->isDone(), c.done) << c.ms;
   }
   eval("Fade.resetWakeTime();"); // from 4000
   EXPECT_FALSE(fade->isDone());
   // 3000 ms after the reset at 4000, hence the same 128 as the 3000 row of the table.
   at(7000);
   render(fade);
   EXPECT_EQ(int(fade->getColorOverride().alpha), 128);
   eval("Fade.setPaused(true);");
   at(7800);
   render(fade);
   EXPECT_EQ(int(fade->getColorOverride().alpha), 128);
   EXPECT_EQ(int(draws().back().vertices[0].color.alpha), 128);
   eval("Fade.setPaused(false);");
   render(fade);
   // The 800 ms spent paused count: 7800 - 4000 = 3800 ms elapsed, 1800 of them in the fade, so
   // the alpha is 255 - trunc(229.5) = 26 at once.
   EXPECT_EQ(int(fade->getColorOverride().alpha), 255 - int(std::trunc(255.0 * 1800 / 2000)));
}

// The size grows to 1.5 times over the 2000 ms after the wait, and the position moves back by half
// the growth. At 3000 the factor is 1.25: 200 x 100 becomes 250 x 125, and x is 100 - 50 / 2 = 75.
// The draw at 4000 still shows the full 1.5; the next one restores the saved geometry.
TEST_F(GuiFadeCtrlsTest, ExpandGrowsAboutItsCentreSnapsBackAndPositionResetTakesTheNewGeometry)
{
   // The child's horizSizing of "width" would stretch it if the growth went through the usual
   // parent resize, so its unchanged bounds prove that it does not.
   show("new GuiExpandAndFadeoutBitmapCtrl(Grow) { bitmap = \"ui/card\"; position = \"100 100\"; extent = \"200 100\";"
        "  new GuiControl(GrowChild) { position = \"10 10\"; extent = \"20 20\"; horizSizing = \"width\"; }; };");
   auto* grow = named<GuiExpandAndFadeoutBitmapCtrl>("Grow");
   auto* child = named("GrowChild");
   struct Case {
      std::uint32_t ms;
      float x, y, w, h;
   };
   for (const Case c : {Case{0, 100, 100, 200, 100},
                        {2000, 100, 100, 200, 100},
                        {3000, 75, 87.5f, 250, 125},
                        {4000, 50, 75, 300, 150},
                        {4016, 100, 100, 200, 100}}) {
      at(c.ms);
      render(grow);
      EXPECT_TRUE(near2(grow->getPosition(), c.x, c.y)) << c.ms;
      EXPECT_TRUE(near2(grow->getExtent(), c.w, c.h)) << c.ms;
      EXPECT_TRUE(near2(child->getPosition(), 10, 10)) << c.ms;
      EXPECT_TRUE(near2(child->getExtent(), 20, 20)) << c.ms;
   }
   // Moved from outside while it expands: back to the saved geometry on every draw.
   eval("Grow.resetWakeTime();"); // from 4016
   // 984 ms after the reset is still inside the 2000 ms wait, so the restored geometry is the
   // unscaled one.
   at(5000);
   grow->setBounds(Point2F(0, 0), Point2F(40, 40));
   render(grow);
   EXPECT_TRUE(near2(grow->getPosition(), 100, 100));
   EXPECT_TRUE(near2(grow->getExtent(), 200, 100));
   // Paused: size kept, and the alpha too.
   at(7016);
   render(grow);
   const Point2F pausedExtent = grow->getExtent();
   EXPECT_TRUE(near2(pausedExtent, 250, 125));
   eval("Grow.setPaused(1);");
   at(7500);
   render(grow);
   EXPECT_TRUE(near2(grow->getExtent(), 250, 125));
   eval("Grow.setPaused(0);");
   // positionReset: the next draw records the current geometry.
   at(4016);
   eval("Grow.resetWakeTime(); Grow.positionReset();");
   // The bounds change after positionReset but before the draw, and it is the draw that records
   // them. That draw comes 3000 ms after the reset, so it scales the new 40 x 20 by 1.25 straight
   // away: 50 x 25, moved by -5 and -2.5.
   grow->setBounds(Point2F(0, 0), Point2F(40, 20));
   at(4016 + 3000);
   render(grow);
   EXPECT_TRUE(near2(grow->getExtent(), 50, 25));
   EXPECT_TRUE(near2(grow->getPosition(), -5, -2.5f));
}

TEST_F(GuiFadeCtrlsTest, ClickAndAnyKeyRunClickAndTheKeyIsConsumed)
{
   show("new GuiFadeinBitmapCtrl(A) { bitmap = \"ui/card\"; extent = \"100 100\"; };"
        "new GuiFadeinAlphaBitmapCtrl(B) { bitmap = \"ui/card\"; position = \"100 0\"; extent = \"100 100\"; };"
        "new GuiFadeoutBitmapCtrl(C) { bitmap = \"ui/card\"; position = \"200 0\"; extent = \"100 100\"; };"
        "new GuiExpandAndFadeoutBitmapCtrl(D) { bitmap = \"ui/card\"; position = \"300 0\"; extent = \"100 100\"; };");
   // Defined once on GuiControl, the callback is reached by all four classes through inheritance;
   // the names gathered in $clicks show both who ran it and how often.
   eval("$clicks = \"\"; function GuiControl::click(%this) { $clicks = $clicks @ %this.getName(); }");
   for (const char* name : {"A", "B", "C", "D"}) {
      // A true result means the key is consumed. Key and press each run click once, which doubles
      // every letter in the expected text.
      EXPECT_TRUE(named(name)->onKeyDown(GuiEvent{})) << name;
      named(name)->onMouseDown(GuiEvent{});
   }
   EXPECT_EQ(text("return $clicks;"), "AABBCCDD");
   // Through the canvas: a press on B.
   eval("$clicks = \"\";");
   moveTo(150, 50);
   mouseButton(true);
   // The release must add nothing: a single B shows that the press alone runs click.
   mouseButton(false);
   EXPECT_EQ(text("return $clicks;"), "B");
}

// Steps of 1/64 s are exact in binary, so the sums carry no rounding error and the whole-unit
// steps fall on exact frames. At 16 units a second a frame adds 0.25. Frame 5 separates truncation
// from flooring: -1.25 gives -1 and x = 99, where flooring would give 98.
TEST_F(GuiFadeCtrlsTest, DriftMovesInWholeUnitsTruncatedTowardZeroAndFreezesWhileHidden)
{
   show("new GuiDriftCtrl(Right) { position = \"10 20\"; extent = \"10 10\"; driftVector = \"16 0\"; };"
        "new GuiDriftCtrl(Back) { position = \"100 100\"; extent = \"10 10\"; };");
   auto* right = named<GuiDriftCtrl>("Right");
   auto* back = named<GuiDriftCtrl>("Back");
   // Back gets its speed through the script method, Right through the field, so both ways of
   // setting it are covered.
   eval("Back.setDriftVector(\"-16 -8\");");
   // Frames of 1/64 s: x = trunc(n / 4), toward zero for the negative speed.
   struct Case {
      int frame;
      float rightX, backX, backY;
   };
   // Kept outside the loop because the rows hold running totals: each row only advances the frames
   // since the previous one.
   int frame = 0;
   for (const Case c : {Case{1, 10, 100, 100},
                        {3, 10, 100, 100},
                        {4, 11, 99, 100},
                        {5, 11, 99, 100},
                        {8, 12, 98, 99},
                        {64, 26, 84, 92}}) {
      for (; frame < c.frame; ++frame) {
         right->advanceTime(1.0f / 64.0f);
         back->advanceTime(1.0f / 64.0f);
      }
      EXPECT_TRUE(near2(right->getPosition(), c.rightX, 20)) << c.frame;
      EXPECT_TRUE(near2(back->getPosition(), c.backX, c.backY)) << c.frame;
   }
   // Hidden: frozen, time does not run on; a dt of 0 changes nothing.
   eval("Right.setVisible(false);");
   // A full second, worth 16 units if it counted.
   for (int i = 0; i < 64; ++i)
      right->advanceTime(1.0f / 64.0f);
   EXPECT_TRUE(near2(right->getPosition(), 26, 20));
   eval("Right.setVisible(true);");
   right->advanceTime(0.0f);
   EXPECT_TRUE(near2(right->getPosition(), 26, 20));
   right->advanceTime(1.0f / 4.0f);
   // A quarter second adds 4 units to 26. Had the hidden second been caught up, x would be 46.
   EXPECT_TRUE(near2(right->getPosition(), 30, 20));
}

} // namespace
