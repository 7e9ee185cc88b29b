// The bitmap control on the recorder and the game clock: each spin case, the end callbacks,
// opacity, the blend reduction, wrap tiles and the script face (the "_n" fallback, capture,
// orientation, colours, the start time).
#include "controlsFixture.h"

#include "gui/controls/guiBitmapCtrl.h"
#include "platformSDL/platform.h"

#include <cmath>

namespace {

using namespace controlstest;

// Checks how the bitmap control turns, tints, tiles and loads its texture by reading back its
// state and the recorded draws. The wake helper puts one control named Bmp on a new Screen, and
// frame moves the game clock and renders that control directly, without going through the canvas.
// The spin advances during the render, so angles and callback counts are read after a frame, not
// after a clock change alone. Tests that need several controls delete the old Screen first,
// because each new one takes the same names and the script callbacks are bound to the name Bmp.
class GuiBitmapCtrlTest : public ControlsTest {
protected:
   // The returned pointer belongs to the Screen just made, so a test that deletes this Screen must
   // take the new pointer from its next call.
   GuiBitmapCtrl* wake(const std::string& fields)
   {
      show("new GuiBitmapCtrl(Bmp) { bitmap = \"ui/dial\"; extent = \"64 64\"; " + fields + " };");
      return named<GuiBitmapCtrl>("Bmp");
   }
   // The clock moves before the render, so the control sees advanceMs as the time since its
   // previous frame. Clearing the list in between leaves just this frame's draws to count.
   static void frame(GuiBitmapCtrl* b, std::uint32_t advanceMs)
   {
      Platform::advanceGameTime(advanceMs);
      draws().clear();
      b->onRender(Point2F(0, 0), RectF(0, 0, 64, 64));
   }
};

TEST_F(GuiBitmapCtrlTest, EachSpinCaseTurnsTheTextureAsItsRuleSays)
{
   startCanvas({{"ui/dial.png", flatPng(16, 16, {255, 255, 255, 255})}});
   eval("$spinDone = 0; $autoDone = 0; function Bmp::onSpinDone(%this) { $spinDone++; }"
        "function Bmp::onAutoSpinDone(%this) { $autoDone++; }");
   struct Frame {
      std::uint32_t advanceMs;
      float spin;
   };
   struct Case {
      const char* name;
      const char* fields;
      std::vector<Frame> frames;
      int spinDone, autoDone;
   };
   // The ranged case starts at its minimum: 1500 ms at 30 degrees a second adds 45, giving 0 and
   // then 45, where it stays. The free case is not wrapped, so it reads 225 rather than -135. The
   // procedural angle of 15 is the minimum 10 plus the default 5.
   const Case cases[] = {
       {"free", "autoRotate = 1; rotationRate = 90;", {{0, 0}, {1000, 90}, {1000, 180}, {500, 225}}, 0, 0},
       {"ranged, stops at 45",
        "autoRotate = 1; rotationRate = 30; spinPosMin = -45; spinPosMax = 45;",
        {{0, -45}, {1500, 0}, {1500, 45}, {1000, 45}, {5000, 45}},
        1,
        0},
       {"procedural", "proceduralRotate = 1; spinPosMin = 10; spinPosMax = 110; defaultSpin = 5;", {{0, 15}}, 0, 0},
       {"positioned", "spinPosMin = 0; spinPosMax = 90;", {{0, 0}}, 0, 0},
       {"still", "currentSpin = 33;", {{0, 33}, {1000, 33}}, 0, 0},
   };
   for (const Case& c : cases) {
      // The first pass has no Screen yet, hence the isObject test. Both counters restart so that
      // one case's callbacks are not counted in the next.
      eval("if (isObject(Screen)) Screen.delete(); $spinDone = 0; $autoDone = 0;");
      GuiBitmapCtrl* b = wake(c.fields);
      ASSERT_NE(b, nullptr) << c.name;
      int i = 0;
      for (const Frame& f : c.frames) {
         frame(b, f.advanceMs);
         EXPECT_NEAR(b->getCurrentSpin(), f.spin, 0.01) << c.name << " frame " << i;
         ++i;
      }
      // Read after the last frame, so the ranged case, which renders twice more at its stop, also
      // shows that the callback is not repeated.
      EXPECT_EQ(Con::getIntVariable("$spinDone"), c.spinDone) << c.name;
      EXPECT_EQ(Con::getIntVariable("$autoDone"), c.autoDone) << c.name;
   }

   // Positioned from outside: setProgress is the position fraction.
   eval("Screen.delete();");
   GuiBitmapCtrl* dial = wake("spinPosMin = 0; spinPosMax = 90;");
   dial->setProgress(0.5f);
   frame(dial, 0);
   EXPECT_NEAR(dial->getCurrentSpin(), 45.0f, 0.01);
   // A fraction above 1 is clamped, so 7 gives the end of the range.
   dial->setProgress(7.0f);
   EXPECT_EQ(dial->getSpinPosition(), 1.0f);

   // An auto spin to 0.5 of 0..180 at 90 degrees a second: arrives after a second whatever
   // the number of frames, then raises its callback once.
   eval("Screen.delete(); $autoDone = 0;");
   GuiBitmapCtrl* gauge = wake("spinPosMin = 0; spinPosMax = 180;");
   eval("Bmp.doAutoSpin(90, 0.5);");
   // Each 100 ms frame adds 9 degrees, which makes 81 after nine. The 150 ms frame that follows
   // would reach 94.5, but the spin must stop exactly on its target of 90.
   for (int k = 1; k <= 9; ++k) {
      frame(gauge, 100);
      EXPECT_NEAR(gauge->getCurrentSpin(), 9.0f * float(k), 0.05) << "frame " << k;
   }
   frame(gauge, 150);
   EXPECT_NEAR(gauge->getCurrentSpin(), 90.0f, 0.01);
   // One more frame after arrival gives the callback time to be raised, and would expose a second
   // call.
   frame(gauge, 100);
   EXPECT_EQ(Con::getIntVariable("$autoDone"), 1);
   // A zero rate never arrives unless already there, then on the next frame.
   eval("$autoDone = 0; Bmp.doAutoSpin(0, 0.9);");
   frame(gauge, 1000);
   EXPECT_EQ(Con::getIntVariable("$autoDone"), 0);
   eval("Bmp.resetSpin(); Bmp.doAutoSpin(0, 0);");
   frame(gauge, 0);
   EXPECT_EQ(Con::getIntVariable("$autoDone"), 1);
}

TEST_F(GuiBitmapCtrlTest, AnglesWrapSafely)
{
   struct Case {
      float in, out;
   };
   for (const Case c : {Case{190, -170}, Case{-190, 170}, Case{180, 180}, Case{720, 0}, Case{1e30f, 0},
                        Case{NAN, 0}, Case{INFINITY, 0}}) {
      // The range checks run for every input, and a NaN result would fail both, so NaN and
      // infinity must come out as ordinary numbers.
      const float w = GuiBitmapCtrl::wrapAngle(c.in);
      EXPECT_GE(w, -180.0f) << c.in;
      EXPECT_LE(w, 180.0f) << c.in;
      // The expected angle is compared just for finite inputs below a million. At 1e30 a float can
      // no longer resolve single degrees.
      if (std::isfinite(c.in) && std::fabs(c.in) < 1e6f) {
         EXPECT_NEAR(w, c.out, 1e-3) << c.in;
      }
   }
}

TEST_F(GuiBitmapCtrlTest, OpacityBlendAndWrapShapeTheDraws)
{
   startCanvas({{"ui/dial.png", flatPng(16, 16, {255, 255, 255, 255})}});
   GuiBitmapCtrl* b = wake("opacity = 0.5;");
   frame(b, 0);
   ASSERT_EQ(draws().size(), 1u);
   // Half of 255 is 127.5, and the alpha is cut down to 127, not rounded up.
   EXPECT_EQ(draws()[0].vertices[0].color.alpha, 127);

   struct Blend {
      const char* fields;
      std::int32_t mode;
   };
   // The mode follows from the operation together with its factors: "add" gives 2, 4 or 1
   // depending on the pair, and "max" ends in the same mode as "add" without factors.
   for (const Blend c : {Blend{"blend = add; srcFactor = one; dstFactor = one;", 2},
                         Blend{"blend = add; srcFactor = srcAlpha; dstFactor = 1;", 2},
                         Blend{"blend = add; srcFactor = dstColor; dstFactor = zero;", 4},
                         Blend{"blend = add;", 1}, Blend{"blend = reverseSubtract;", 3}, Blend{"blend = max;", 1}}) {
      eval("Screen.delete();");
      b = wake(c.fields);
      frame(b, 0);
      ASSERT_EQ(draws().size(), 1u) << c.fields;
      EXPECT_EQ(draws()[0].state.blendMode, c.mode) << c.fields;
   }

   // Wrap: 16 x 16 tiles over 40 x 20 from the start point (x 4, y 2 after setValue's half
   // texture offset): columns while i < 40/16 + 1, rows while j < 20/16 + 1.
   eval("Screen.delete();");
   show("new GuiBitmapCtrl(Bmp) { bitmap = \"ui/dial\"; extent = \"40 20\"; wrap = 1; };");
   b = named<GuiBitmapCtrl>("Bmp");
   eval("Bmp.setValue(-4, -6);");
   EXPECT_EQ(b->getStartPoint(), Point2F(4, 2));
   draws().clear();
   b->onRender(Point2F(100, 100), RectF(100, 100, 40, 20));
   ASSERT_EQ(draws().size(), 12u); // columns while i < 3.5, rows while j < 2.25
   std::vector<std::pair<float, float>> corners;
   for (const Draw& d : draws()) {
      float x = 1e9f, y = 1e9f;
      for (const auto& v : d.vertices) {
         x = std::min(x, v.x);
         y = std::min(y, v.y);
      }
      corners.emplace_back(x, y);
   }
   // Tiles are recorded row by row, four to a row. The first starts at 100 - 4 and 100 - 2,
   // outside the control, and steps are 16: index 3 is at x 96 + 48, index 4 opens the second row
   // at y 98 + 16.
   EXPECT_EQ(corners[0], std::make_pair(96.0f, 98.0f));
   EXPECT_EQ(corners[3], std::make_pair(144.0f, 98.0f));
   EXPECT_EQ(corners[4], std::make_pair(96.0f, 114.0f));
   EXPECT_EQ(corners[11], std::make_pair(144.0f, 130.0f));
}

TEST_F(GuiBitmapCtrlTest, TheScriptFaceLoadsOrientsColoursAndCaptures)
{
   startCanvas({{"ui/dial.png", flatPng(16, 16, {255, 255, 255, 255})},
                {"ui/knob_n.png", flatPng(8, 4, {255, 255, 255, 255})}});
   GuiBitmapCtrl* b = wake("");
   // Just the "_n" image exists. The width of 8 proves that it was loaded, while the reported name
   // stays as the script gave it.
   eval("Bmp.setBitmap(\"ui/knob\");");
   EXPECT_STREQ(b->getBitmapName(), "ui/knob");
   ASSERT_TRUE(b->getTexture());
   EXPECT_EQ(b->getTexture()->bitmapWidth, 8u);

   struct Orient {
      const char* vec;
      float spin;
   };
   for (const Orient o : {Orient{"0 1", 0}, Orient{"1 0", 90}, Orient{"0 -1", 180}}) {
      eval(std::string("Bmp.orientAlongVec(\"") + o.vec + "\");");
      EXPECT_NEAR(std::stof(evalText("return Bmp.defaultSpin;")), o.spin, 1e-3) << o.vec;
   }
   // The vector from the first point to the second is (1, 0), so the result matches orientAlongVec
   // with "1 0".
   eval("Bmp.orientBetweenPoints(\"1 1\", \"2 1\");");
   EXPECT_NEAR(std::stof(evalText("return Bmp.defaultSpin;")), 90.0f, 1e-3);

   // A quarter of the way from the first colour to the second: red 63.75 is rounded to 64, green
   // is 75, blue 175 and alpha 205.
   eval("Bmp.setInterpolatedColor(\"0 100 200 255\", \"255 0 100 55\", 0.25);");
   EXPECT_EQ(b->getColorOverride(), ColorI(64, 75, 175, 205));

   eval("Bmp.setStartTimeDiff(1234);");
   EXPECT_EQ(evalText("return Bmp.getStartTimeDiff();"), "1234");
   // The difference keeps growing with the game clock: 1234 + 66 = 1300.
   Platform::advanceGameTime(66);
   EXPECT_EQ(evalText("return Bmp.getStartTimeDiff();"), "1300");

   // After a capture, setBitmap does nothing; a sleep drops the captured texture for good.
   eval("Bmp.takeScreenShotAndSetAsTexture(); Bmp.setBitmap(\"ui/dial\");");
   EXPECT_TRUE(b->isScreenCaptured());
   EXPECT_STREQ(b->getBitmapName(), "ui/knob");
   eval("Canvas.setContent(new GuiControl()); Canvas.setContent(Screen);");
   EXPECT_FALSE(b->getTexture());
   draws().clear();
   b->onRender(Point2F(0, 0), RectF(0, 0, 64, 64));
   EXPECT_EQ(draws().size(), 1u); // only the outline
}

} // namespace
