// The sample's options and load screens in the real program on the test's X display:
// "Options", typing into the name box (an ignored "<" among the keys) and a paste from the X
// clipboard (xclip), Return echoing the exact text; the "Difficulty" pop-up opening below and
// the "Resolution" pop-up near the bottom opening above in reverse (named pixels of their
// lists and open arrows), a row of each chosen; then "Load", a double click on the first
// saved game echoing its name and opening the 3-D view.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

// The layouts and colours of options.cs, optionsEntry.cs, loadGame.cs and mainMenu.cs.
constexpr Rgb kMenuBack{25, 30, 45};
constexpr Rgb kEditFill{15, 18, 28};
constexpr Rgb kPopUpFill{60, 30, 20};
constexpr Rgb kArrowOpen{200, 150, 60};
constexpr Rgb kArrowClosed{60, 50, 40};
constexpr Rgb kSaveSelected{90, 70, 40};
constexpr Rgb kChapterOne{76, 178, 76};
constexpr Rgb kSky{110, 150, 200};
constexpr float kDifficultyY = 260, kResolutionY = 720, kPopUpX = 160, kPopUpW = 240, kPopUpH = 32;

void moveToGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   const WindowPoint at = Layout(c).fromGui(gx, gy);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void clickGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   moveToGui(screen, c, gx, gy);
   screen.xdotool("click 1");
}

NamedPoint arrow(const char* name, float top, Rgb colour)
{
   return {name, kPopUpX + kPopUpW - 10, top + kPopUpH / 2, colour};
}

void driveOptionsAndLoad(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   const std::string w = screen.window();
   screen.xdotool("windowfocus --sync " + w);
   const NamedPoint menuBack{"menu background", 200, 400, kMenuBack};
   const std::optional<Capture> menu = screen.waitFor(menuBack, "menu", std::chrono::seconds(20));
   ASSERT_TRUE(menu) << "the menu never showed";

   // "Options": the name box shows.
   clickGui(screen, *menu, 760, 500);
   ASSERT_TRUE(waitForLog(folder, "mainmenu: Options", std::chrono::seconds(10)));
   const NamedPoint nameBox{"name box", 390, 226, kEditFill};
   const std::optional<Capture> options = screen.waitFor(nameBox, "options", std::chrono::seconds(10));
   ASSERT_TRUE(options) << "the options screen never showed its name box";
   screen.check(*options, {nameBox, arrow("Difficulty arrow, closed", kDifficultyY, kArrowClosed),
                           arrow("Resolution arrow, closed", kResolutionY, kArrowClosed)},
                "options");

   // Typing (the "<" is never typed), a paste from the X clipboard, Return.
   clickGui(screen, *options, 300, 216);
   screen.xdotool("key --window " + w + " ctrl+u"); // the name kept from before goes
   screen.xdotool("type --window " + w + " --delay 60 'Br<am'");
   ASSERT_EQ(std::system("printf 'ton' | timeout 10 xclip -selection clipboard -i >/dev/null 2>&1 &"), 0);
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   screen.xdotool("key --window " + w + " ctrl+v");
   screen.xdotool("key --window " + w + " Return");
   EXPECT_TRUE(waitForLog(folder, "options: name Bramton", std::chrono::seconds(10)))
       << "Return did not echo the typed and pasted name";

   // "Difficulty" opens below: its list under the control, the arrow lit; the first row chosen.
   clickGui(screen, *options, kPopUpX + 60, kDifficultyY + 16);
   const NamedPoint below{"Difficulty list below", kPopUpX + 220, kDifficultyY + kPopUpH + 10, kPopUpFill};
   const std::optional<Capture> difficulty = screen.waitFor(below, "difficulty open", std::chrono::seconds(10));
   ASSERT_TRUE(difficulty) << "the Difficulty list did not open below";
   screen.check(*difficulty, {below, arrow("Difficulty arrow, open", kDifficultyY, kArrowOpen)}, "difficulty open");
   clickGui(screen, *difficulty, kPopUpX + 60, kDifficultyY + kPopUpH + 8);
   EXPECT_TRUE(waitForLog(folder, "options: 1 Easy", std::chrono::seconds(10)));

   // "Resolution" near the bottom opens above, reversed: its bottom row is the first entry.
   const std::optional<Capture> closed =
       screen.waitFor(arrow("Difficulty arrow, closed again", kDifficultyY, kArrowClosed), "closed", std::chrono::seconds(10));
   ASSERT_TRUE(closed) << "the Difficulty list did not close";
   clickGui(screen, *closed, kPopUpX + 60, kResolutionY + 16);
   const NamedPoint above{"Resolution list above", kPopUpX + 220, kResolutionY - 8, kPopUpFill};
   const std::optional<Capture> resolution = screen.waitFor(above, "resolution open", std::chrono::seconds(10));
   ASSERT_TRUE(resolution) << "the Resolution list did not open above";
   screen.check(*resolution,
                {above, arrow("Resolution arrow, open", kResolutionY, kArrowOpen),
                 {"nothing below the Resolution control", kPopUpX + 220, kResolutionY + kPopUpH + 10, kMenuBack}},
                "resolution open");
   clickGui(screen, *resolution, kPopUpX + 60, kResolutionY - 10);
   EXPECT_TRUE(waitForLog(folder, "options: 1 800 x 600", std::chrono::seconds(10)))
       << "the bottom row of the reversed list is not the first entry";

   // Back to the menu, then "Load": the first save selected with its chapter's swatch.
   clickGui(screen, *resolution, 640, 522);
   ASSERT_TRUE(waitForLog(folder, "options: Back", std::chrono::seconds(10)));
   ASSERT_TRUE(waitForLog(folder, "mainmenu: ready", std::chrono::seconds(20)));
   clickGui(screen, *resolution, 1130, 740);
   ASSERT_TRUE(waitForLog(folder, "load: shown", std::chrono::seconds(10))) << "Load did not open";
   const NamedPoint firstSave{"first save, selected", 900, 126, kSaveSelected};
   const std::optional<Capture> load = screen.waitFor(firstSave, "load", std::chrono::seconds(10));
   ASSERT_TRUE(load) << "the load list never showed its first save selected";
   screen.check(*load, {firstSave, {"chapter one swatch", 348, 129, kChapterOne}}, "load");

   // A double click on it: the load line, then the 3-D view. Clicks count as one series while
   // less than half a second of game time lies between them, and game time runs slow while
   // frames are slow under the test's server: a series that ran on is tried again later.
   moveToGui(screen, *load, 700, 128);
   bool loaded = false;
   for (int attempt = 0; attempt < 6 && !loaded; ++attempt) {
      screen.xdotool("click --repeat 2 --delay 80 1");
      loaded = waitForLog(folder, "load: Marsh edge", std::chrono::seconds(3));
   }
   EXPECT_TRUE(loaded) << "a double click on the first save echoed nothing";
   const NamedPoint sky{"sky right of the panel", 1100, 100, kSky};
   EXPECT_TRUE(screen.waitFor(sky, "view", std::chrono::seconds(20))) << "the double click did not open the 3-D view";
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

} // namespace

TEST(SampleOptionsLoadProgram, NameBoxPopUpsAndTheLoadList)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import", "xclip"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleOptionsLoad");
   const ProgramRun run = runSampleWindow(
       screen, "mainmenu: shown", [&screen](const fs::path& folder) { driveOptionsAndLoad(screen, folder); }, {},
       {"-notitle"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"mainmenu: Options", "options: name Bramton", "mainmenu: Load", "load: Marsh edge"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("couldn't find event"), std::string::npos) << run.consoleLog;
}
