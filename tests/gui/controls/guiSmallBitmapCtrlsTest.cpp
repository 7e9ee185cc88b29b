// The animated, circle and state bitmaps on the recorder: frames at their times with their
// source rectangles, the random frame, wedges with and without reflect, the progress rule,
// clamps, and the state bitmap's limits.
#include "controlsFixture.h"

#include "gui/controls/guiSmallBitmapCtrls.h"
#include "gui/core/guiTickCtrl.h"
#include "platformSDL/platform.h"

#include <cmath>
#include <numbers>

namespace {

using namespace controlstest;

// Checks the small bitmap controls by asking for their computed frame, wedge or state and by
// rendering them straight into the draw recorder. The images are flat generated files, so what
// counts is the number of draws, their texture coordinates and their vertices, not the picture.
// Fields are mostly written from script and read back through script or the object. Limits apply
// at different moments: on writing the field, in onInspectApplied or while drawing, so the order
// of calls in each test matters.
class GuiSmallBitmapCtrlsTest : public ControlsTest {};

TEST_F(GuiSmallBitmapCtrlsTest, AnimatedFramesComeAtTheirTimesFromTheirCells)
{
   std::vector<std::pair<std::string, Bytes>> files{{"ui/sheet.png", flatPng(128, 64, {255, 255, 255, 255})}};
   // Eight separate files, one for each cell of a 4 by 2 layout, each one pixel wider than the
   // last.
   for (int i = 0; i < 8; ++i)
      files.emplace_back("ui/frame" + std::to_string(i) + ".png", flatPng(std::uint32_t(4 + i), 4, {255, 255, 255, 255}));
   startCanvas(files);
   show("new GuiAnimatedBitmapCtrl(Sheet) { bitmap = \"ui/sheet\"; xFrames = 4; yFrames = 2; frameRate = 8; };"
        "new GuiAnimatedBitmapCtrl(Files) { bitmap = \"ui/frame\"; multipleFiles = 1; xFrames = 4; yFrames = 2;"
        "  frameRate = 8; };"
        "new GuiAnimatedBitmapCtrl(Many) { bitmap = \"ui/sheet\"; xFrames = 8; yFrames = 8; };");
   auto* sheet = named<GuiAnimatedBitmapCtrl>("Sheet");
   auto* files8 = named<GuiAnimatedBitmapCtrl>("Files");
   // Frame times count from here. currentFrame takes the time as an argument, so the table below
   // needs no change to the clock and its rows may go backwards.
   const std::uint32_t t0 = Platform::getGameTimeMs();
   struct Case {
      std::uint32_t ms;
      std::int32_t sheetFrame, filesFrame;
   };
   // At rate 8 a sheet frame lasts 1000 / 8 = 125 ms: 374 ms is still frame 2 and 375 ms is frame
   // 3. The separate files run ten times as fast, 12.5 ms each: 374 ms is step 29, and 29 modulo 8
   // is 5, while 375 ms is step 30, frame 6.
   for (const Case c : {Case{0, 0, 0}, Case{374, 2, 5}, Case{375, 3, 6}, Case{499, 3, 7}, Case{500, 4, 0},
                        Case{1000, 0, 0}, Case{37, 0, 2}, Case{38, 0, 3}, Case{50, 0, 4}}) {
      EXPECT_EQ(sheet->currentFrame(t0 + c.ms), c.sheetFrame) << c.ms;
      EXPECT_EQ(files8->currentFrame(t0 + c.ms), c.filesFrame) << c.ms;
   }
   // Frame 3 of the sheet: cell (3, 0) cut as (97, 1, 31, 31).
   Platform::advanceGameTime(400);
   draws().clear();
   sheet->onRender(Point2F(0, 0), RectF(0, 0, 64, 64));
   ASSERT_EQ(draws().size(), 1u);
   // The limits start crossed over, so the first vertex replaces all four.
   float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
   for (const auto& v : draws()[0].vertices) {
      u0 = std::min(u0, v.u);
      v0 = std::min(v0, v.v);
      u1 = std::max(u1, v.u);
      v1 = std::max(v1, v.v);
   }
   // Multiplying by the sheet size turns texture coordinates back into pixels. Cells are 128 / 4 =
   // 32 wide, so cell 3 begins at 96, and the cut starts one pixel further in.
   EXPECT_NEAR(u0 * 128, 97, 1e-3);
   EXPECT_NEAR(v0 * 64, 1, 1e-3);
   EXPECT_NEAR((u1 - u0) * 128, 31, 1e-3);
   EXPECT_NEAR((v1 - v0) * 64, 31, 1e-3);
   // 64 cells are cut to 32, with a warning; a rate of 0 shows frame 0.
   EXPECT_EQ(named<GuiAnimatedBitmapCtrl>("Many")->frameCount(), 32);
   EXPECT_TRUE(mConsole.contains("more than 32"));
   eval("Sheet.frameRate = 0;");
   EXPECT_EQ(sheet->currentFrame(t0 + 400), 0);
   // A zero frame count set through the field becomes 1.
   eval("Sheet.xFrames = 0;");
   EXPECT_EQ(std::string(Con::evaluate("return Sheet.xFrames;", false, "test")), "1");

   // Random frames change at most every 1000 / rate ms.
   eval("Sheet.xFrames = 4; Sheet.randomize = 1; Sheet.frameRate = 4;");
   std::uint32_t changes = 0;
   std::int32_t last = sheet->currentFrame(t0 + 10000);
   // The 2000 ms hold eight periods of 1000 / 4 = 250 ms, hence at most 8 changes. Sampling every
   // 50 ms is fine enough to see each period.
   for (std::uint32_t ms = 10000; ms < 12000; ms += 50) {
      const std::int32_t f = sheet->currentFrame(t0 + ms);
      changes += f != last ? 1 : 0;
      last = f;
      EXPECT_LT(f, 8);
   }
   EXPECT_LE(changes, 8u);
}

TEST_F(GuiSmallBitmapCtrlsTest, CircleWedgesStartAtTheBottomAndReflectShrinksFromBothEnds)
{
   startCanvas({{"ui/ring.png", flatPng(32, 32, {255, 255, 255, 255})}});
   show("new GuiCircleBitmapCtrl(Ring) { bitmap = \"ui/ring\"; extent = \"100 100\"; arcPCT = 0.25;"
        "  numSegmentsInCircle = 40; };");
   auto* ring = named<GuiCircleBitmapCtrl>("Ring");
   struct Case {
      bool reflect;
      float start, end;
   };
   // A quarter arc runs from 0 to 0.25. With reflect it is centred on 0.5 instead, half of it on
   // either side: 0.5 - 0.125 = 0.375 and 0.5 + 0.125 = 0.625.
   for (const Case c : {Case{false, 0.0f, 0.25f}, Case{true, 0.375f, 0.625f}}) {
      eval(std::string("Ring.reflect = ") + (c.reflect ? "1;" : "0;"));
      float s = 0, e = 0;
      ring->wedge(s, e);
      EXPECT_NEAR(s, c.start, 1e-6);
      EXPECT_NEAR(e, c.end, 1e-6);
      draws().clear();
      ring->onRender(Point2F(0, 0), RectF(0, 0, 100, 100));
      ASSERT_EQ(draws().size(), 1u);
      const auto& v = draws()[0].vertices;
      ASSERT_EQ(v.size(), 12u); // centre, ten steps, the end
      EXPECT_EQ(std::make_pair(v[0].x, v[0].y), std::make_pair(50.0f, 50.0f));
      // Sine goes with x and cosine with y, which grows downwards, so fraction 0 is the bottom
      // point (50, 100) and 0.5 the top. For 0.375 the angle is 135 degrees and the first rim
      // point about (85.4, 14.6).
      const double a = c.start * 2 * std::numbers::pi;
      EXPECT_NEAR(v[1].x, 50 + 50 * std::sin(a), 1e-3);
      EXPECT_NEAR(v[1].y, 50 + 50 * std::cos(a), 1e-3);
      const double b = c.end * 2 * std::numbers::pi;
      EXPECT_NEAR(v.back().x, 50 + 50 * std::sin(b), 1e-3);
   }
   ring->setProgress(0.3f);
   // The arc shows what is left: progress 0.3 leaves 1 - 0.3.
   EXPECT_FLOAT_EQ(ring->getArcPCT(), 0.7f);
   // The inspector clamps; a count written later is clamped again when drawing.
   eval("Ring.arcPCT = 3; Ring.numSegmentsInCircle = 5000; Ring.arcStart = -1;");
   ring->onInspectApplied();
   EXPECT_EQ(std::string(Con::evaluate("return Ring.arcPCT SPC Ring.numSegmentsInCircle SPC Ring.arcStart;", false,
                                       "test")),
             "1 1000 0");
   // onInspectApplied is not called this time, so the count of 1 reaches the renderer, which
   // raises it to three steps: the centre and four rim points make 5 vertices.
   eval("Ring.numSegmentsInCircle = 1; Ring.reflect = 0; Ring.arcPCT = 1;");
   draws().clear();
   ring->onRender(Point2F(0, 0), RectF(0, 0, 100, 100));
   ASSERT_EQ(draws().size(), 1u);
   EXPECT_EQ(draws()[0].vertices.size(), 5u); // three steps
}

TEST_F(GuiSmallBitmapCtrlsTest, TheStateBitmapShowsItsStateWithinItsLimits)
{
   startCanvas({{"ui/st0.png", flatPng(4, 4, {255, 255, 255, 255})},
                {"ui/st1.png", flatPng(5, 4, {255, 255, 255, 255})},
                {"ui/st2.png", flatPng(6, 4, {255, 255, 255, 255})}});
   show("new GuiStateBitmapCtrl(St) { bitmap = \"ui/st\"; numStates = 2; state = 5; };");
   auto* st = named<GuiStateBitmapCtrl>("St");
   st->onInspectApplied();
   // With two states the highest index is 1, so the declared 5 comes down to it.
   EXPECT_EQ(st->getState(), 1);
   eval("St.numStates = 7;");
   st->onInspectApplied();
   EXPECT_TRUE(mConsole.contains("Can't have that many texture states!"));
   // The count drops to 3, as many as there are image files, st0 to st2.
   EXPECT_EQ(std::string(Con::evaluate("return St.numStates;", false, "test")), "3");
   // A state outside the range draws only the outline.
   st->setState(9);
   draws().clear();
   st->onRender(Point2F(0, 0), RectF(0, 0, 64, 64));
   ASSERT_EQ(draws().size(), 1u);
   // Texture 0 means an untextured draw. onInspectApplied is not called after setState(9), so
   // rendering itself has to cope with the bad index.
   EXPECT_EQ(draws()[0].state.texture0, 0u);
   st->setState(2);
   draws().clear();
   st->onRender(Point2F(0, 0), RectF(0, 0, 64, 64));
   ASSERT_EQ(draws().size(), 1u); // no border: no outline over a texture
   EXPECT_NE(draws()[0].state.texture0, 0u);
}

TEST_F(GuiSmallBitmapCtrlsTest, ATickControlTurnsItsTicksOnAndOff)
{
   startCanvas();
   show("new GuiTickCtrl(Ticker);");
   auto* ticker = named<GuiTickCtrl>("Ticker");
   ASSERT_NE(ticker, nullptr);
   EXPECT_TRUE(ticker->isTickProcessing());
   // The switch is thrown from script and read from the object, so both must share one state.
   eval("Ticker.setProcessTicks(false);");
   EXPECT_FALSE(ticker->isTickProcessing());
   eval("Ticker.setProcessTicks(true);");
   EXPECT_TRUE(ticker->isTickProcessing());
}

} // namespace
