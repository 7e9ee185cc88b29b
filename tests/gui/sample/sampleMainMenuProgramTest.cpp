// The sample's main menu in the real program on the test's X display: the ring fills and makes
// "Play" active; a button shows its normal, hovered and held images under real mouse moves and
// presses (xdotool); "Options" opens the options screen, whose check box turns on when clicked
// and whose "Back" returns; "Play" shows the 3-D view, "M" comes back and "Continue" returns.
// Another run quits through "Quit" with exit code 0.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace SampleWindow;

// mwguiart's colours and the menu's layout (mainMenu.cs, options.cs).
constexpr Rgb kMenuBack{25, 30, 45};
constexpr Rgb kButtonNormal{50, 80, 120};
constexpr Rgb kButtonHover{70, 120, 180};
constexpr Rgb kButtonHeld{30, 50, 80};
constexpr Rgb kButtonInactive{80, 80, 80};
constexpr Rgb kRing{90, 200, 120};
constexpr Rgb kBoxOff{30, 35, 50};
constexpr Rgb kBoxOn{90, 220, 120};
constexpr Rgb kSky{110, 150, 200};
constexpr Rgb kPanel{40, 70, 110};

// Inside each button's image, left of its centred caption and clear of the cursor, which is
// moved to the button's right part.
NamedPoint buttonFill(const char* name, float top, Rgb colour)
{
   return {name, 505, top + 12, colour};
}
constexpr float kPlayTop = 300, kOptionsTop = 460, kQuitTop = 620, kContinueTop = 380;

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

void driveMenu(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   const std::string w = screen.window();
   screen.xdotool("windowfocus --sync " + w);

   // The ring fills as the game connects; "Play" turns active once it is full.
   ASSERT_TRUE(waitForLog(folder, "mainmenu: ready", std::chrono::seconds(20)));
   const NamedPoint playNormal = buttonFill("Play, normal", kPlayTop, kButtonNormal);
   const std::optional<Capture> menu = screen.waitFor(playNormal, "menu", std::chrono::seconds(10));
   ASSERT_TRUE(menu) << "the menu's Play button never showed its normal image";
   screen.check(*menu,
                {playNormal,
                 {"menu background", 200, 400, kMenuBack},
                 {"the full ring, bottom", 640, 223, kRing},
                 {"the full ring, top", 640, 57, kRing},
                 buttonFill("Options, normal", kOptionsTop, kButtonNormal),
                 buttonFill("Quit, normal", kQuitTop, kButtonNormal)},
                "menu");

   // Hover, hold and release "Options".
   moveToGui(screen, *menu, 760, kOptionsTop + 40);
   const NamedPoint hover = buttonFill("Options, hovered", kOptionsTop, kButtonHover);
   const std::optional<Capture> hovered = screen.waitFor(hover, "hovered", std::chrono::seconds(10));
   ASSERT_TRUE(hovered) << "Options never showed its hover image";
   screen.check(*hovered, {hover, playNormal}, "hovered");
   screen.xdotool("mousedown 1");
   const NamedPoint held = buttonFill("Options, held", kOptionsTop, kButtonHeld);
   const std::optional<Capture> pressed = screen.waitFor(held, "held", std::chrono::seconds(10));
   EXPECT_TRUE(pressed) << "Options never showed its held image";
   screen.xdotool("mouseup 1");
   ASSERT_TRUE(waitForLog(folder, "mainmenu: Options", std::chrono::seconds(10)));

   // The options screen: the music box off, then on after a click on its caption.
   const NamedPoint boxOff{"music box, off", 452, 215, kBoxOff};
   const std::optional<Capture> options = screen.waitFor(boxOff, "options", std::chrono::seconds(10));
   ASSERT_TRUE(options) << "the options screen never showed";
   screen.check(*options, {boxOff, {"options background", 200, 400, kMenuBack}}, "options");
   clickGui(screen, *options, 700, 215);
   EXPECT_TRUE(waitForLog(folder, "options: OptionsMusic 1", std::chrono::seconds(10)));
   const NamedPoint boxOn{"music box, on", 452, 215, kBoxOn};
   const std::optional<Capture> checked = screen.waitFor(boxOn, "checked", std::chrono::seconds(10));
   EXPECT_TRUE(checked) << "the music box did not turn on";

   // "Back" to the menu, then "Play" into the 3-D view.
   clickGui(screen, *options, 640, 522);
   ASSERT_TRUE(waitForLog(folder, "options: Back", std::chrono::seconds(10)));
   const std::optional<Capture> back = screen.waitFor(playNormal, "back", std::chrono::seconds(10));
   ASSERT_TRUE(back) << "Back did not return to the menu";
   screen.check(*back, {buttonFill("Continue, inactive", kContinueTop, {60, 40, 90})}, "back");
   clickGui(screen, *back, 760, kPlayTop + 40);
   ASSERT_TRUE(waitForLog(folder, "mainmenu: Play", std::chrono::seconds(10)));
   const NamedPoint sky{"sky right of the panel", 1100, 100, kSky};
   const std::optional<Capture> view = screen.waitFor(sky, "view", std::chrono::seconds(10));
   ASSERT_TRUE(view) << "Play did not show the 3-D view";
   screen.check(*view, {sky, {"panel", 300, 170, kPanel}}, "view");

   // "M" comes back to the menu, "Continue" returns to the view.
   screen.xdotool("key m");
   const NamedPoint optionsNormal = buttonFill("Options, normal", kOptionsTop, kButtonNormal);
   const std::optional<Capture> again = screen.waitFor(optionsNormal, "menu again", std::chrono::seconds(10));
   ASSERT_TRUE(again) << "M did not show the menu";
   clickGui(screen, *again, 760, kContinueTop + 40);
   EXPECT_TRUE(waitForLog(folder, "mainmenu: Continue", std::chrono::seconds(10)));
   EXPECT_TRUE(screen.waitFor(sky, "continued", std::chrono::seconds(10))) << "Continue did not return to the view";

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

void driveQuit(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   // Before the ring is full "Play" shows its inactive image; "Quit" answers at once.
   const NamedPoint quit = buttonFill("Quit, normal", kQuitTop, kButtonNormal);
   const std::optional<Capture> menu = screen.waitFor(quit, "quit menu", std::chrono::seconds(20));
   ASSERT_TRUE(menu) << "the menu never showed";
   clickGui(screen, *menu, 760, kQuitTop + 40);
   screen.markQuitSent();
   EXPECT_TRUE(waitForLog(folder, "mainmenu: Quit", std::chrono::seconds(10)));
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

TEST(SampleMainMenuProgram, ButtonsHoverHoldAndClickThroughOptionsIntoTheView)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   requireDisplayAndTools();
   SampleScreen screen("sampleMainMenu");
   const ProgramRun run = runSampleWindow(
       screen, "mainmenu: shown", [&screen](const fs::path& folder) { driveMenu(screen, folder); }, {}, {"-notitle"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"mainmenu: Options", "options: OptionsMusic 1", "options: Back", "mainmenu: Play",
                            "mainmenu: Continue", "Mirewatch sample: escape pressed"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("couldn't find event"), std::string::npos) << run.consoleLog;
}

TEST(SampleMainMenuProgram, QuitEndsTheProgramCleanly)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   requireDisplayAndTools();
   SampleScreen screen("sampleMainMenuQuit");
   const ProgramRun run = runSampleWindow(
       screen, "mainmenu: shown", [&screen](const fs::path& folder) { driveQuit(screen, folder); }, {}, {"-notitle"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("mainmenu: Quit")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
}
