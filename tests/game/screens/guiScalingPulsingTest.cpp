// The scaling and pulsing controls on the recorder with the game clock fixed: the scaling
// control's 32 ms steps and its children's layout from the top or the bottom, the button's
// swell with its clip and centre, the pulsing button's alphas, the breathing geometry about its
// rest, and the zero periods and times that would divide by zero.
#include "screensFixture.h"

#include "game/screens/guiPulsingCtrl.h"
#include "game/screens/guiScalingCtrls.h"

namespace {

using namespace screenstest;

class GuiScalingPulsingTest : public ScreensTest {
protected:
   void SetUp() override { startScreens(); }
   static RectF drawnRect(const Draw& d)
   {
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (const auto& v : d.vertices) {
         x0 = std::min(x0, v.x);
         y0 = std::min(y0, v.y);
         x1 = std::max(x1, v.x);
         y1 = std::max(y1, v.y);
      }
      return RectF(x0, y0, x1 - x0, y1 - y0);
   }
   static ::testing::AssertionResult rectIs(const RectF& r, float x, float y, float w, float h)
   {
      if (near2(r.point, x, y) && near2(r.extent, w, h))
         return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "(" << r.point.x << ", " << r.point.y << ", " << r.extent.x << ", "
                                           << r.extent.y << ")";
   }
};

TEST_F(GuiScalingPulsingTest, ScalingControlStepsEachTickAndLaysItsChildrenOutFromTopOrBottom)
{
   show("new GuiScalingCtrl(Gauge) { position = \"10 10\"; extent = \"40 100\";"
        "  new GuiControl(GaugeA) { extent = \"5 5\"; }; new GuiControl(GaugeB) { visible = 0; }; };"
        "new GuiScalingCtrl(Drain) { extent = \"40 100\"; scaleFromBottom = 1; scaleTime = 0.5;"
        "  new GuiControl(DrainA) {}; };");
   auto* gauge = named<GuiScalingCtrl>("Gauge");
   eval("Gauge.setCurrentScalePercentage(0); Gauge.targetScale = 1; Gauge.startScaling();");
   for (int i = 0; i < 31; ++i)
      gauge->processTick();
   EXPECT_TRUE(gauge->isScaling());
   EXPECT_NEAR(gauge->getCurrentScale(), 0.992f, 1e-4f);
   gauge->processTick();
   EXPECT_FALSE(gauge->isScaling());
   EXPECT_EQ(gauge->getCurrentScale(), 1.0f) << "the last step lands exactly on the target";
   for (const char* child : {"GaugeA", "GaugeB"}) {
      EXPECT_TRUE(near2(named(child)->getExtent(), 40, 100)) << child;
      EXPECT_TRUE(near2(named(child)->getPosition(), 0, 0)) << child;
   }

   // From the bottom: set at once, then down to a half in steps of 0.064, paused and stopped.
   auto* drain = named<GuiScalingCtrl>("Drain");
   eval("Drain.setCurrentScalePercentage(0.25);");
   EXPECT_TRUE(near2(named("DrainA")->getExtent(), 40, 25));
   EXPECT_TRUE(near2(named("DrainA")->getPosition(), 0, 75));
   eval("Drain.setCurrentScalePercentage(1); Drain.targetScale = 0.5; Drain.startScaling();");
   drain->processTick();
   EXPECT_NEAR(drain->getCurrentScale(), 0.936f, 1e-4f);
   EXPECT_TRUE(near2(named("DrainA")->getPosition(), 0, 6.4f, 1e-3f));
   eval("Drain.setPaused(true);");
   drain->processTick();
   EXPECT_NEAR(drain->getCurrentScale(), 0.936f, 1e-4f);
   eval("Drain.setPaused(false); Drain.stopScaling();");
   drain->processTick();
   EXPECT_NEAR(drain->getCurrentScale(), 0.936f, 1e-4f);
   // A zero time lands at once.
   eval("Drain.scaleTime = 0; Drain.startScaling();");
   drain->processTick();
   EXPECT_EQ(drain->getCurrentScale(), 0.5f);
   EXPECT_FALSE(drain->isScaling());
}

TEST_F(GuiScalingPulsingTest, ScalingButtonSwellsWhileHoveredAboutItsCentreOutsideTheClip)
{
   show("new GuiScalingBitmapButtonCtrl(Swell) { bitmap = \"ui/card\"; position = \"200 100\"; extent = \"100 40\"; };"
        "new GuiScalingBitmapButtonCtrl(Sticky) { bitmap = \"ui/card\"; position = \"400 100\"; extent = \"100 40\";"
        "  alwaysOverrideClip = 1; };"
        "new GuiScalingBitmapButtonCtrl(AtOnce) { bitmap = \"ui/card\"; position = \"600 100\"; extent = \"100 40\";"
        "  scaleTime = 0; };");
   eval("Swell.setActive(1); Sticky.setActive(1); AtOnce.setActive(1);");
   auto* swell = named<GuiScalingBitmapButtonCtrl>("Swell");
   moveTo(250, 120);
   swell->advanceTime(0.05f);
   EXPECT_NEAR(swell->getCurrentScale(), 1.05f, 1e-5f);
   swell->advanceTime(0.05f);
   swell->advanceTime(0.05f);
   EXPECT_NEAR(swell->getCurrentScale(), 1.1f, 1e-5f);
   render(swell);
   ASSERT_EQ(draws().size(), 1u);
   EXPECT_TRUE(rectIs(drawnRect(draws()[0]), 195, 98, 110, 44));
   EXPECT_EQ(draws()[0].state.scissor, 1);
   EXPECT_TRUE(rectIs(draws()[0].state.scissorRect, 195, 98, 110, 44)) << "clipped to the swollen bitmap";
   // The mouse leaves: normal size at once, while the factor shrinks back over the time.
   moveTo(900, 600);
   swell->advanceTime(0.05f);
   EXPECT_NEAR(swell->getCurrentScale(), 1.05f, 1e-5f);
   render(swell);
   EXPECT_TRUE(rectIs(drawnRect(draws()[0]), 200, 100, 100, 40));

   // With the override the shrinking shows.
   auto* sticky = named<GuiScalingBitmapButtonCtrl>("Sticky");
   moveTo(450, 120);
   sticky->advanceTime(0.1f);
   moveTo(900, 600);
   sticky->advanceTime(0.05f);
   render(sticky);
   EXPECT_TRUE(rectIs(drawnRect(draws()[0]), 397.5f, 99, 105, 42));

   // A zero time swells at once instead of dividing by zero.
   auto* atOnce = named<GuiScalingBitmapButtonCtrl>("AtOnce");
   moveTo(650, 120);
   atOnce->advanceTime(0.016f);
   EXPECT_FLOAT_EQ(atOnce->getCurrentScale(), 1.1f);
   moveTo(900, 600);
   atOnce->advanceTime(0.016f);
   EXPECT_FLOAT_EQ(atOnce->getCurrentScale(), 1.0f);

   // Made inactive while pressed: the mouse is let go.
   moveTo(250, 120);
   mouseButton(true);
   ASSERT_TRUE(swell->isMouseLocked());
   eval("Swell.setActive(0);");
   EXPECT_FALSE(swell->isMouseLocked());
   mouseButton(false);
}

TEST_F(GuiScalingPulsingTest, PulsingButtonFadesAndReturnsHeldOpaqueWhileHoveredOrInactive)
{
   show("new GuiPulsingScalingBitmapButtonCtrl(Prompt) { bitmap = \"ui/card\"; position = \"200 100\";"
        "  extent = \"100 40\"; };"
        "new GuiPulsingScalingBitmapButtonCtrl(Still) { bitmap = \"ui/card\"; position = \"400 100\"; pulseRateMS = 0; };");
   eval("Prompt.setActive(1); Still.setActive(1);");
   auto* prompt = named<GuiPulsingScalingBitmapButtonCtrl>("Prompt");
   struct Case {
      std::uint32_t ms;
      int alpha;
   };
   // The pulse began at game time 0 (the fixed clock's start, kGame0 away): hold it there once.
   eval("Prompt.setActive(0);");
   at(0);
   prompt->advanceTime(0.0f);
   eval("Prompt.setActive(1);");
   for (const Case c : {Case{0, 255}, {250, 204}, {500, 153}, {750, 204}, {1000, 255}, {1500, 153}}) {
      at(c.ms);
      prompt->advanceTime(0.016f);
      EXPECT_EQ(prompt->getPulseAlpha(), c.alpha) << c.ms;
      render(prompt);
      EXPECT_EQ(int(draws()[0].vertices[0].color.alpha), c.alpha) << c.ms;
   }
   EXPECT_FLOAT_EQ(prompt->getCurrentScale(), 1.0f) << "no swelling of its own";
   // Hovered: opaque and drawn at the full factor at once; the pulse restarts when the mouse leaves.
   moveTo(250, 120);
   at(1700);
   prompt->advanceTime(0.016f);
   EXPECT_EQ(prompt->getPulseAlpha(), 255);
   render(prompt);
   EXPECT_TRUE(rectIs(drawnRect(draws()[0]), 195, 98, 110, 44));
   moveTo(900, 600);
   at(1950);
   prompt->advanceTime(0.016f);
   EXPECT_EQ(prompt->getPulseAlpha(), 204);
   // Inactive: held.
   eval("Prompt.setActive(0);");
   at(2200);
   prompt->advanceTime(0.016f);
   EXPECT_EQ(prompt->getPulseAlpha(), 255);
   // No period: opaque.
   auto* still = named<GuiPulsingScalingBitmapButtonCtrl>("Still");
   at(2450);
   still->advanceTime(0.016f);
   EXPECT_EQ(still->getPulseAlpha(), 255);
}

TEST_F(GuiScalingPulsingTest, PulsingControlBreathesAboutItsRestGeometryUntilEdited)
{
   at(0);
   show("new GuiPulsingCtrl(Breath) { profile = FillProfile; initialPos = \"100 100\"; initialExtents = \"64 64\";"
        "  maxPlusePctX = 1.2; minPlusePctX = 1; pulseFreqMSX = 500; pulsing = 1; };"
        "new GuiPulsingCtrl(Shrug) { initialPos = \"300 100\"; initialExtents = \"64 64\";"
        "  maxPlusePctX = 0.8; minPlusePctX = 1; maxPlusePctY = 1.5; minPlusePctY = 0.5; pulseFreqMSY = 0; pulsing = 1; };");
   auto* breath = named<GuiPulsingCtrl>("Breath");
   EXPECT_TRUE(breath->isActive()) << "a wake-up makes it active";
   EXPECT_TRUE(near2(breath->getPosition(), 100, 100));
   struct Case {
      std::uint32_t ms;
      float x, w;
   };
   for (const Case c : {Case{0, 100, 64}, {250, 97, 70.4f}, {500, 94, 76.8f}, {750, 97, 70.4f}, {1000, 100, 64}}) {
      at(c.ms);
      render(breath);
      EXPECT_TRUE(near2(breath->getPosition(), c.x, 100)) << c.ms;
      EXPECT_TRUE(near2(breath->getExtent(), c.w, 64)) << c.ms;
      EXPECT_TRUE(near2(breath->getInitialExtents(), 64, 64)) << c.ms;
      ASSERT_FALSE(draws().empty());
      EXPECT_TRUE(rectIs(drawnRect(draws()[0]), c.x, 100, c.w, 64)) << c.ms;
   }
   // The range is a magnitude added to the minimum; a zero period holds the minimum.
   auto* shrug = named<GuiPulsingCtrl>("Shrug");
   at(500);
   render(shrug);
   EXPECT_TRUE(near2(shrug->getExtent(), 76.8f, 32));
   EXPECT_TRUE(near2(shrug->getPosition(), 294, 116));

   // Moved from outside: that is the new rest; the editor's press stops it there.
   breath->setBounds(Point2F(10, 20), Point2F(30, 40));
   EXPECT_TRUE(near2(breath->getInitialPos(), 10, 20));
   EXPECT_FALSE(breath->onEditorMouseDown(GuiEvent{}, Point2F(0, 0)));
   EXPECT_FALSE(breath->isPulsing());
   render(breath);
   EXPECT_TRUE(near2(breath->getExtent(), 30, 40));
   eval("Shrug.pulsing = 1;");
   EXPECT_FALSE(shrug->onEditorMouseDragged(GuiEvent{}, Point2F(0, 0)));
   EXPECT_FALSE(shrug->isPulsing());
}

} // namespace
