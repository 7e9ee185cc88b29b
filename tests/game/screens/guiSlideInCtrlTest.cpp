// The slide-in control: the start point for every direction and manual angle, linear travel,
// the done and position callbacks once each, the refusals with their error lines,
// changeSlideTime without a jump, zero-time slides, the home following idle placements and
// the GUI space as reference for a control outside every tree.
#include "screensFixture.h"

#include "game/screens/guiSlideInCtrl.h"

#include <algorithm>
#include <numbers>

namespace {

using namespace screenstest;

// The tests share one 200 by 100 control at home (300, 200), whose done and position callbacks log
// into script strings. Frames are fed to it by hand, so a slide moves only when a test says so,
// and the place, visibility and log can be checked after a known share of the travel.
class GuiSlideInCtrlTest : public ScreensTest {
protected:
   void SetUp() override
   {
      startScreens();
      show("new GuiSlideInCtrl(Slider) { position = \"300 200\"; extent = \"200 100\"; };");
      mSlider = named<GuiSlideInCtrl>("Slider");
      // Each callback appends its argument, 1 for in and 0 for out, so the strings show order as
      // well as count: "10" is one finished slide in followed by one finished slide out, and a
      // repeated call would add a digit.
      eval("$done = \"\"; $reached = \"\";"
           "function Slider::onDoneSlide(%this, %in) { $done = $done @ %in; }"
           "function Slider::onCallbackPositionReached(%this, %in) { $reached = $reached @ %in; }");
   }
   // Steps are in seconds while slide times are in milliseconds, so frames(4, 0.25f) completes a
   // slide of 1000. A quarter is exact in binary, so the sums reach the end without rounding.
   void frames(int n, float dt)
   {
      for (int i = 0; i < n; ++i)
         mSlider->advanceTime(dt);
   }
   GuiSlideInCtrl* mSlider = nullptr;
};

TEST_F(GuiSlideInCtrlTest, EveryDirectionStartsOffScreenTravelsLinearlyAndEndsAtHome)
{
   struct Case {
      const char* from;
      float x, y;
   };
   // With the 1280 by 800 screen, left and top start at minus the control's own size and right and
   // bottom at the screen's size, so it sits just outside. A single edge keeps the other home
   // coordinate. Case is ignored, and the unknown word "sideways" gives the left start.
   for (const Case c : {Case{"top", 300, -100},
                        {"left", -200, 200},
                        {"right", 1280, 200},
                        {"bottom", 300, 800},
                        {"topLeft", -200, -100},
                        {"TOPRIGHT", 1280, -100},
                        {"bottomleft", -200, 800},
                        {"bottomRight", 1280, 800},
                        {"sideways", -200, 200}}) {
      // Each pass ends slid out, which lets the next slideIn and setSlideFrom be accepted.
      // Clearing the log keeps the expected text the same for each direction.
      eval(std::string("$done = \"\"; Slider.setSlideFrom(\"") + c.from + "\"); Slider.slideIn(1000);");
      EXPECT_TRUE(mSlider->isVisible());
      EXPECT_TRUE(near2(mSlider->getPosition(), c.x, c.y)) << c.from;
      frames(2, 0.25f);
      // Half the time gives the midpoint of start and home: from the top, (300, -100) and (300,
      // 200) give (300, 50).
      EXPECT_TRUE(near2(mSlider->getPosition(), (c.x + 300) / 2, (c.y + 200) / 2)) << c.from;
      frames(2, 0.25f);
      EXPECT_TRUE(near2(mSlider->getPosition(), 300, 200)) << c.from;
      EXPECT_EQ(text("return $done;"), "1") << c.from;
      EXPECT_EQ(text("return Slider.isSlidIn();"), "1");
      // Out to the same point, then hidden and back home.
      eval("Slider.slideOut(1000);");
      frames(2, 0.25f);
      EXPECT_TRUE(near2(mSlider->getPosition(), (c.x + 300) / 2, (c.y + 200) / 2)) << c.from;
      // One frame more than the slide needs, so a done callback repeated after the end would show
      // in the log.
      frames(3, 0.25f);
      EXPECT_FALSE(mSlider->isVisible());
      EXPECT_TRUE(near2(mSlider->getPosition(), 300, 200)) << c.from;
      EXPECT_EQ(text("return $done;"), "10") << c.from;
   }
}

TEST_F(GuiSlideInCtrlTest, ManualAnglesComeFromTheEdgeTheyPointAt)
{
   struct Case {
      float angle, x, y;
   };
   const float pi = std::numbers::pi_v<float>;
   // Angles are in radians with positive pointing up: pi / 2 starts above the top edge, -pi / 2
   // below the bottom. The other coordinate is 0 here, not the home one.
   for (const Case c : {Case{0, 1280, 0}, {pi, -200, 0}, {pi / 2, 0, -100}, {-pi / 2, 0, 800}}) {
      eval("Slider.setSlideFrom(manual); Slider.manualStartAngle = " + std::to_string(c.angle) + ";");
      EXPECT_EQ(mSlider->getSlideFrom(), GuiSlideInCtrl::kManual);
      eval("Slider.slideIn(1000);");
      EXPECT_TRUE(near2(mSlider->getPosition(), c.x, c.y, 0.01f)) << c.angle;
      // Leaves no slide running and the control out; otherwise the next angle's slideIn would be
      // refused or do nothing.
      eval("Slider.abortSlide(); Slider.slideOut(0);");
   }
}

TEST_F(GuiSlideInCtrlTest, CallbacksFireOnceAndSlidesAreRefusedWhileOneRuns)
{
   eval("Slider.setCallbackPosition(0.5); Slider.slideIn(1000);");
   frames(1, 0.25f);
   EXPECT_EQ(text("return $reached;"), "");
   frames(1, 0.25f);
   EXPECT_EQ(text("return $reached;"), "1");
   // Refused while it runs, with the error line; the direction stays.
   eval("Slider.slideIn(100); Slider.slideOut(100); Slider.setSlideFrom(top);");
   const auto errors = mConsole.texts(Con::Error);
   // One line each from slideIn and slideOut; the refused direction change has its own text.
   EXPECT_EQ(
       std::count(errors.begin(), errors.end(), "Can not start a new GuiSlideInCtrl transition while one is engaged."),
       2);
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Can not set the slide from direction while transitioning."));
   // No direction was set in this test, so left is also the default.
   EXPECT_EQ(mSlider->getSlideFrom(), GuiSlideInCtrl::kLeft);
   frames(4, 0.25f);
   EXPECT_EQ(text("return $reached @ \"/\" @ $done;"), "1/1");
   // Once per setting: a second slide does not fire it again; 0 and below never fire.
   eval("Slider.slideOut(1000);");
   frames(4, 0.25f);
   eval("Slider.setCallbackPosition(-1); Slider.slideIn(1000);");
   frames(4, 0.25f);
   eval("Slider.setCallbackPosition(0.5); Slider.cancelPositionCallback(); Slider.slideOut(1000);");
   frames(4, 0.25f);
   EXPECT_EQ(text("return $reached @ \"/\" @ $done;"), "1/1010");
   // slideIn while in and slideOut while out do nothing.
   eval("Slider.slideOut(1000);");
   EXPECT_FALSE(mSlider->isSliding());
   EXPECT_EQ(text("return $done;"), "1010");
}

TEST_F(GuiSlideInCtrlTest, ChangeSlideTimeKeepsThePlacePauseFreezesAndZeroTimeEndsAtOnce)
{
   eval("Slider.slideIn(2000);"); // from (-200, 200)
   frames(4, 0.25f);
   EXPECT_TRUE(near2(mSlider->getPosition(), 50, 200));
   // Half of the travel is done, so the new time counts as 2 s of 4 already spent. The zero-length
   // frame recomputes the place without adding time, which would expose a jump.
   eval("Slider.changeSlideTime(4000);");
   frames(1, 0.0f);
   EXPECT_TRUE(near2(mSlider->getPosition(), 50, 200));
   eval("Slider.pause();");
   // Two seconds, enough to finish the slide if the pause did not hold.
   frames(8, 0.25f);
   EXPECT_TRUE(near2(mSlider->getPosition(), 50, 200));
   eval("Slider.unpause();");
   frames(4, 0.25f);
   // Three of four seconds: -200 + 0.75 * 500 = 175.
   EXPECT_TRUE(near2(mSlider->getPosition(), 175, 200));
   frames(3, 0.25f);
   EXPECT_TRUE(mSlider->isSliding());
   frames(1, 0.25f);
   EXPECT_FALSE(mSlider->isSliding());
   EXPECT_EQ(text("return $done;"), "1");

   // A zero time finishes inside the call, callback included, so no frame is advanced before the
   // checks.
   eval("$done = \"\"; Slider.slideOut(0);");
   EXPECT_FALSE(mSlider->isVisible());
   EXPECT_TRUE(near2(mSlider->getPosition(), 300, 200));
   EXPECT_EQ(text("return $done;"), "0");
   eval("Slider.slideIn(0);");
   EXPECT_TRUE(mSlider->isVisible());
   EXPECT_TRUE(near2(mSlider->getPosition(), 300, 200));
   EXPECT_EQ(text("return $done;"), "01");
}

TEST_F(GuiSlideInCtrlTest, HomeFollowsIdlePlacementsAndALooseControlUsesTheGuiSpace)
{
   eval("Slider.position = \"400 300\";");
   mSlider->setBounds(Point2F(400, 300), Point2F(200, 100));
   EXPECT_TRUE(near2(mSlider->getHomePosition(), 400, 300));
   eval("Slider.slideIn(1000);");
   mSlider->setBounds(Point2F(0, 0), Point2F(200, 100)); // during the slide: not a new home
   EXPECT_TRUE(near2(mSlider->getHomePosition(), 400, 300));
   // The slide still lands on the kept home although the control was moved to (0, 0) meanwhile.
   frames(4, 0.25f);
   EXPECT_TRUE(near2(mSlider->getPosition(), 400, 300));

   eval("new GuiSlideInCtrl(Loose) { position = \"10 10\"; extent = \"100 50\"; slideInFrom = \"BottomRight\"; };");
   auto* loose = named<GuiSlideInCtrl>("Loose");
   // Guards the premise: with a parent, the start point below would not test the fallback to the
   // 1280 by 800 space.
   ASSERT_EQ(loose->getParentControl(), nullptr);
   eval("Loose.slideIn(1000);");
   EXPECT_TRUE(near2(loose->getPosition(), 1280, 800));
   EXPECT_EQ(text("return Loose.slideInFrom;"), "BottomRight");
}

} // namespace
