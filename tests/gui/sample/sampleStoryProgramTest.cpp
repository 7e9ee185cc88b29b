// The sample's short story ("-story") in the real program on the test's X display: a real key
// skips the two splash cards; the level intro holds black at the view's centre, fades in and
// glides the camera to the party; the conversation's line of dialogue slides in over the
// played view and a real click brings the camera back; the cell transition then moves the party and the floor shows
// at the centre again. The manager's calls come in their order and the run ends with code 0.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace SampleWindow;

constexpr Rgb kCard{150, 90, 40};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kSky{110, 150, 200}; // behind the world (screen.cs)
constexpr Rgb kPanel{40, 70, 110}; // the sample's panel fill

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

// The lit floor tiles are a dark blue (as the game view's test reads them).
bool isFloor(const Rgb& c)
{
   return c.r < 80 && c.g < 110 && c.b > c.r + 30 && c.b < 180;
}

void driveStory(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   const std::string w = screen.window();
   screen.xdotool("windowfocus --sync " + w);
   const NamedPoint card{"first splash card", 160, 120, kCard};
   ASSERT_TRUE(screen.waitFor(card, "splash", std::chrono::seconds(20))) << "the first splash card never showed";
   screen.xdotool("mousemove --window " + w + " 2 2");
   screen.xdotool("key --window " + w + " space");
   ASSERT_TRUE(waitForLog(folder, "title click", std::chrono::seconds(10)));
   ASSERT_TRUE(waitForLog(folder, "story: SplashScreensDone", std::chrono::seconds(10)));

   // The level intro holds black over the view before it fades in.
   ASSERT_TRUE(waitForLog(folder, "story: BeginLevelIntro", std::chrono::seconds(20)));
   ASSERT_TRUE(waitForLog(folder, "story: StopLoadingGuiFlash", std::chrono::seconds(10)));
   const NamedPoint centreBlack{"view centre, black", 640, 400, kBlack};
   EXPECT_TRUE(screen.waitFor(centreBlack, "hold", std::chrono::seconds(3))) << "no black hold at the centre";

   ASSERT_TRUE(waitForLog(folder, "story: DoneLevelIntro", std::chrono::seconds(20)));
   ASSERT_TRUE(waitForLog(folder, "story: dialogue shown", std::chrono::seconds(10)));
   // The played view shows under the conversation, and the line's panel over it.
   const NamedPoint sky{"sky right of the panel", 1100, 100, kSky};
   const std::optional<Capture> talk = screen.waitFor(sky, "conversation", std::chrono::seconds(10));
   ASSERT_TRUE(talk) << "the played view did not show under the conversation";
   screen.check(*talk, {{"dialogue panel", 250, 735, kPanel}}, "conversation");
   const WindowPoint middle = Layout(*talk).fromGui(640, 300);
   screen.xdotool("mousemove --window " + w + " " + std::to_string(middle.x) + " " + std::to_string(middle.y));
   screen.xdotool("click 1");
   ASSERT_TRUE(waitForLog(folder, "story: click", std::chrono::seconds(10)));
   ASSERT_TRUE(waitForLog(folder, "story: DoneCellTransition", std::chrono::seconds(20)));
   ASSERT_TRUE(waitForLog(folder, "story: done", std::chrono::seconds(10)));

   const std::optional<Capture> after = screen.waitUntil(
       [](const Capture& c) {
          const WindowPoint at = Layout(c).fromGui(640, 400);
          return isFloor(c.at(at.x, at.y));
       },
       "after", std::chrono::seconds(10));
   EXPECT_TRUE(after) << "no floor at the centre after the cell transition";
   screen.xdotool("windowfocus --sync " + w);
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

TEST(SampleStoryProgram, SplashIntroConversationAndCellTransitionInOrder)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleStory");
   const ProgramRun run =
       runSampleWindow(screen, "Mirewatch sample: first screen shown",
                       [&screen](const fs::path& folder) { driveStory(screen, folder); }, {}, {"-story"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   // The manager's calls in their order: the return glide's camera comes after the intro's end.
   std::size_t at = 0;
   for (const char* line : {"story: SplashScreensDone", "story: DoneLevelIntro", "story: setNormalGameplayCamera",
                            "story: DoneCellTransition"}) {
      const std::size_t found = run.consoleLog.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " missing or out of order\n" << run.consoleLog;
      at = found + 1;
   }
   EXPECT_EQ(run.consoleLog.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.consoleLog.find("is missing"), std::string::npos) << run.consoleLog;
}

} // namespace
