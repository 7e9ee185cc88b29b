// The sample's start screens in the real program on the test's X display: the title card
// shows its colour once faded in and waits (nothing echoed) until a real key press, which
// echoes "title click" and brings the title movie, then the menu; with "-play" the banner slides in from the
// top ("banner in") over the played view. Both runs end through Escape with exit code 0.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using namespace SampleWindow;

constexpr Rgb kCard{150, 90, 40};
constexpr Rgb kBanner{230, 190, 70};

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

void requireDisplayAndTools()
{
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
}

void driveTitle(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   const std::string w = screen.window();
   screen.xdotool("windowfocus --sync " + w);
   const NamedPoint card{"title card", 160, 120, kCard};
   const std::optional<Capture> shown = screen.waitFor(card, "title card", std::chrono::seconds(20));
   ASSERT_TRUE(shown) << "the title card never showed its colour";
   screen.check(*shown, {card, {"title card, far corner", 1200, 760, kCard}}, "title card");
   // It waits for the player: nothing is echoed in the meantime.
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   EXPECT_FALSE(waitForLog(folder, "title click", std::chrono::seconds(0)));
   EXPECT_FALSE(waitForLog(folder, "title movie: shown", std::chrono::seconds(0)));
   screen.xdotool("key --window " + w + " space");
   ASSERT_TRUE(waitForLog(folder, "title click", std::chrono::seconds(10)));
   ASSERT_TRUE(waitForLog(folder, "title movie: shown", std::chrono::seconds(10)));
   // The movie takes its keys at its idle frame; past it, the menu's Escape quits.
   ASSERT_TRUE(waitForLog(folder, "title movie: idle", std::chrono::seconds(20)));
   screen.xdotool("key --window " + w + " space");
   ASSERT_TRUE(waitForLog(folder, "mainmenu: shown", std::chrono::seconds(10)));
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

void driveBanner(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   ASSERT_TRUE(waitForLog(folder, "banner in", std::chrono::seconds(20)));
   const NamedPoint banner{"banner", 640, 54, kBanner};
   const std::optional<Capture> in = screen.waitFor(banner, "banner", std::chrono::seconds(10));
   ASSERT_TRUE(in) << "the banner never showed at home";
   screen.check(*in, {banner, {"banner, left end", 350, 30, kBanner}}, "banner");
   const Rgb scene = in->at(Layout(*in).fromGui(300, 54).x, Layout(*in).fromGui(300, 54).y);
   EXPECT_FALSE(near(scene, kBanner)) << "the scene left of the banner is " << show(scene);
   if (near(scene, kBanner))
      screen.keep(*in, "scene");
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleStartScreensProgram, TheTitleCardWaitsForAKeyThenTheTitleMovieFollows)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   requireDisplayAndTools();
   SampleScreen screen("sampleTitleCard");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: first screen shown",
                                          [&screen](const fs::path& folder) { driveTitle(screen, folder); }, {}, {});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("title click")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
}

TEST(SampleStartScreensProgram, ThePlayedViewsBannerSlidesInFromTheTop)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   requireDisplayAndTools();
   SampleScreen screen("sampleBanner");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: first screen shown",
                                          [&screen](const fs::path& folder) { driveBanner(screen, folder); });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("banner in")) << run.consoleLog;
   EXPECT_FALSE(run.hasLine("title click")) << run.consoleLog;
}
