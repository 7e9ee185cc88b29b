// The sample's title movie and loading screen in the real program on the test's X display:
// the title movie ("TitleMovieGui", ui/title.swf) comes first and reaches its idle frame; its
// Start button shows the up look, the over look under a real hover (xdotool), and a click goes
// on to the main menu; the menu's "Play" shows the looping loading movie ("LoadingGui") for at
// least a second, then the 3-D view.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace SampleWindow;

// The movies' colours (sample/ui/title.txt, loading.txt) and the menu's "Play" (mainMenu.cs).
constexpr Rgb kTitleBack{24, 32, 48};
constexpr Rgb kButtonUp{60, 80, 120};
constexpr Rgb kButtonOver{100, 140, 190};
constexpr Rgb kLoadingBar{90, 120, 160};
constexpr Rgb kSky{110, 150, 200};
constexpr float kPlayTop = 300;

bool isFloor(const Rgb& c)
{
   return c.r < 80 && c.g < 110 && c.b > c.r + 30 && c.b < 180;
}

void moveToGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   const WindowPoint at = Layout(c).fromGui(gx, gy);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void drive(SampleScreen& screen, const fs::path& folder)
{
   passTitleCard(screen, folder);
   if (::testing::Test::HasFatalFailure())
      return;
   ASSERT_TRUE(waitForLog(folder, "title movie: idle", std::chrono::seconds(20)));

   // At idle: the background and the button's up look (left of its caption).
   const NamedPoint up{"Start button, up", 552, 612, kButtonUp};
   const std::optional<Capture> idle = screen.waitFor(up, "idle", std::chrono::seconds(10));
   ASSERT_TRUE(idle) << "the title movie's button never showed";
   screen.check(*idle, {{"title background", 1200, 760, kTitleBack}, up}, "idle");

   // Hovered: the over look.
   moveToGui(screen, *idle, 720, 645);
   const NamedPoint over{"Start button, over", 552, 612, kButtonOver};
   const std::optional<Capture> hovered = screen.waitFor(over, "over", std::chrono::seconds(10));
   EXPECT_TRUE(hovered) << "the button did not show its over look under the mouse";

   // A click on Start goes on to the main menu.
   screen.xdotool("click 1");
   ASSERT_TRUE(waitForLog(folder, "title movie: done start", std::chrono::seconds(10)));
   ASSERT_TRUE(waitForLog(folder, "mainmenu: shown", std::chrono::seconds(10)));

   // "Play" once the game is connected: the loading movie, then the 3-D view.
   ASSERT_TRUE(waitForLog(folder, "mainmenu: ready", std::chrono::seconds(20)));
   const std::optional<Capture> menu = captureWindow(screen.window());
   ASSERT_TRUE(menu);
   moveToGui(screen, *menu, 760, kPlayTop + 40);
   screen.xdotool("click 1");
   ASSERT_TRUE(waitForLog(folder, "loading movie: shown", std::chrono::seconds(10)));
   const NamedPoint bar{"loading bar", 500, 570, kLoadingBar};
   EXPECT_TRUE(screen.waitFor(bar, "loading", std::chrono::seconds(5))) << "the loading movie's bar never showed";
   ASSERT_TRUE(waitForLog(folder, "loading movie: done", std::chrono::seconds(10)));
   const NamedPoint sky{"sky right of the panel", 1100, 100, kSky};
   const std::optional<Capture> view = screen.waitFor(sky, "view", std::chrono::seconds(10));
   ASSERT_TRUE(view) << "the 3-D view did not follow the loading movie";
   const int floor = countInGuiRect(*view, 560, 560, 720, 700, isFloor);
   EXPECT_GT(floor, 100) << "no floor around the centre";
   if (floor <= 100)
      screen.keep(*view, "floor");

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

void requireDisplayAndTools()
{
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
}

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

} // namespace

TEST(SampleTitleMovieProgram, TitleMovieLeadsToTheMenuAndPlayShowsTheLoadingMovie)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   requireDisplayAndTools();
   SampleScreen screen("sampleTitleMovie");
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: first screen shown", [&screen](const fs::path& folder) { drive(screen, folder); }, {}, {});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   const std::size_t done = run.consoleLog.find("title movie: done start");
   EXPECT_NE(done, std::string::npos);
   EXPECT_EQ(run.consoleLog.find("title movie: done click"), std::string::npos) << "one way out of the title";
   EXPECT_LT(done, run.consoleLog.find("mainmenu: shown", done)) << "the menu follows the title movie";
}
