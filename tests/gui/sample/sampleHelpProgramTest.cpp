// The sample's help pages in the real program on the test's X display: "Help" from the main
// menu shows the markup text with its heading band and the portrait the text flows around; an
// index link scrolls the page to its section (and echoes "help: gamelink 2"); dragging over a
// line and Ctrl+C put exactly that line on the X clipboard (read back with xclip); the help's
// link opens the options screen, where "Apply" shows a fading "Settings applied".
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

// help.cs: the scroll control at 240 100, the text 1 1 inside it, lines 25 apart (23 high plus
// the spacing of 2), the heading band in fillColorHL, the portrait's face colour (mwguiart).
constexpr Rgb kHeadingBand{90, 60, 110};
constexpr Rgb kPortraitFace{170, 110, 80};
constexpr Rgb kBackground{20, 24, 34};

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

void driveHelp(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   const NamedPoint frame{"menu frame corner", 471, 281, {200, 170, 90}};
   const std::optional<Capture> menu = screen.waitFor(frame, "menu", std::chrono::seconds(20));
   ASSERT_TRUE(menu) << "the main menu never showed";

   clickGui(screen, *menu, 1150, 252);
   ASSERT_TRUE(waitForLog(folder, "help: shown", std::chrono::seconds(10)));
   const NamedPoint band{"the first heading's band", 900, 112, kHeadingBand};
   const std::optional<Capture> help = screen.waitFor(band, "help", std::chrono::seconds(10));
   ASSERT_TRUE(help) << "the help text never showed";
   const NamedPoint portraitSpot{"where the portrait comes after the scroll", 263, 156, kPortraitFace};
   const NamedPoint beforeScroll{"left of the note, before the scroll", 243, 170, kBackground};
   screen.check(*help, {band, beforeScroll}, "help");

   // Drag over the second line, then Ctrl+C.
   moveToGui(screen, *help, 242, 137);
   screen.xdotool("mousedown 1");
   moveToGui(screen, *help, 600, 137);
   moveToGui(screen, *help, 900, 137);
   screen.xdotool("mouseup 1");
   screen.xdotool("key ctrl+c");
   std::string copied;
   for (int i = 0; i < 50 && copied != "Copy this line."; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      copied = commandOutput("timeout 2 xclip -o -selection clipboard 2>/dev/null");
   }
   EXPECT_EQ(copied, "Copy this line.");

   // The index's first entry scrolls its section to the top: the heading and the portrait.
   clickGui(screen, *help, 300, 187);
   EXPECT_TRUE(waitForLog(folder, "help: gamelink 2", std::chrono::seconds(10)));
   const std::optional<Capture> scrolled = screen.waitFor(portraitSpot, "scrolled", std::chrono::seconds(10));
   ASSERT_TRUE(scrolled) << "the index link did not scroll to the portrait";
   screen.check(*scrolled, {band, portraitSpot}, "scrolled");

   clickGui(screen, *scrolled, 640, 702);
   ASSERT_TRUE(waitForLog(folder, "help: Back", std::chrono::seconds(10)));
   EXPECT_TRUE(screen.waitFor(frame, "back", std::chrono::seconds(10))) << "Back did not return to the menu";

   // Help again (back at the top): its link opens the options screen, whose "Apply" shows a
   // fading "Settings applied" that then hides.
   clickGui(screen, *menu, 1150, 252);
   ASSERT_TRUE(screen.waitFor(band, "help again", std::chrono::seconds(10)));
   clickGui(screen, *help, 300, 263);
   ASSERT_TRUE(waitForLog(folder, "help: options", std::chrono::seconds(10)));
   const auto appliedText = [](const Capture& c) {
      return countInGuiRect(c, 440, 616, 840, 648, [](const Rgb& p) { return near(p, {240, 210, 120}, 40); });
   };
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   clickGui(screen, *help, 640, 582);
   EXPECT_TRUE(waitForLog(folder, "options: apply", std::chrono::seconds(10)));
   EXPECT_TRUE(screen.waitUntil([&](const Capture& c) { return appliedText(c) > 20; }, "applied",
                                std::chrono::seconds(5)))
       << "no \"Settings applied\" after Apply";
   EXPECT_TRUE(screen.waitUntil([&](const Capture& c) { return appliedText(c) == 0; }, "faded",
                                std::chrono::seconds(8)))
       << "the label did not fade out";
   clickGui(screen, *help, 640, 522);
   ASSERT_TRUE(waitForLog(folder, "options: Back", std::chrono::seconds(10)));
   EXPECT_TRUE(screen.waitFor(frame, "menu again", std::chrono::seconds(10)));

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleHelpProgram, HelpPagesScrollByIndexLinksAndCopyADraggedLine)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import", "xclip"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleHelp");
   const ProgramRun run = runSampleWindow(
       screen, "mainmenu: shown", [&screen](const fs::path& folder) { driveHelp(screen, folder); }, {}, {"-notitle"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("help: gamelink 2")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unable to find"), std::string::npos) << run.consoleLog;
}
