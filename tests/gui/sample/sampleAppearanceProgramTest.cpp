// The sample's appearance view: "C" on the play screen opens it, the body walks in with its
// hair over the view's upper middle, and "Next hair" swaps the hair for the other colour.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

// The two hair variants of sample/shapes/crap, lit by the view's lights after the walk-in.
constexpr Rgb kHairRed{214, 50, 20};
constexpr Rgb kHairBlue{30, 75, 239};
// In GUI coordinates, not window pixels. Layout converts them to the captured window's size.
constexpr float kHairX = 640, kHairY = 160;

// Gives 0 for red, 1 for blue and -1 for anything else, so the other colour is 1 minus this one. A
// point outside the capture also gives -1, as reading it would leave the picture.
int hairAt(const Capture& c)
{
   const WindowPoint at = Layout(c).fromGui(kHairX, kHairY);
   if (at.x >= c.w || at.y >= c.h)
      return -1;
   const Rgb got = c.at(at.x, at.y);
   return near(got, kHairRed) ? 0 : near(got, kHairBlue) ? 1 : -1;
}

void drive(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   screen.xdotool("key --window " + screen.window() + " c");
   // The log line comes before any look at the picture, so the colour test cannot match the play
   // screen.
   ASSERT_TRUE(waitForLog(folder, "Mirewatch sample: appearance view shown", std::chrono::seconds(10)));

   // Filled in by the lambda with the colour of the accepted capture. Either colour may come
   // first, so the test only asks for a change.
   int first = -1;
   const std::optional<Capture> walkedIn = screen.waitUntil(
       [&first](const Capture& c) { return (first = hairAt(c)) >= 0; }, "walked-in", std::chrono::seconds(15));
   ASSERT_TRUE(walkedIn) << "no hair colour at GUI (640, 160) after the walk-in";

   const WindowPoint button = Layout(*walkedIn).fromGui(1100, 222);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(button.x) + " " +
                  std::to_string(button.y));
   // Gives the program time to take in the pointer's new position before the click arrives.
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
   screen.xdotool("click 1");
   const std::optional<Capture> swapped = screen.waitUntil(
       [first](const Capture& c) { return hairAt(c) == 1 - first; }, "next-hair", std::chrono::seconds(10));
   EXPECT_TRUE(swapped) << "the hair kept its colour after \"Next hair\"";

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleAppearanceProgram, CShowsTheBodyWalkingInAndNextHairSwapsItsColour)
{
   const char* display = std::getenv("DISPLAY");
   // Without a display the test is skipped, but a missing tool below is a failure.
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleAppearance");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: the game view is live",
                                          [&screen](const fs::path& folder) { drive(screen, folder); });
   // Checked first and fatally, since an exit code says little about a run that was timed out.
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   // The picture can be right while scripts or the body loader complain, so the log is searched as
   // well.
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("CRaP"), std::string::npos) << run.consoleLog;
}
