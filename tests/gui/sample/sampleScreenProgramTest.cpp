// The sample's first screen in the real program on the test's X display: real clicks and keys
// through xdotool, the window captured with ImageMagick's "import" and compared at named
// points. The window has the size the video layer found for it on this display; the 1280 x 800
// GUI is letterboxed (or pillarboxed) in it, and the points are placed accordingly.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace SampleWindow;

// The sample's colours (screen.cs).
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPanel{40, 70, 110};
constexpr Rgb kModal{120, 40, 40};
constexpr Rgb kModalSwapped{40, 120, 40};

// Checks the first screen, clicks the modal panel, presses the accelerator and Escape. The
// modal panel (1000, 640, 240, 120) is clicked in its middle; its checked point stays clear of
// the cursor drawn there.
void driveScreen(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";

   const NamedPoint panel{"panel", 300, 170, kPanel};
   const NamedPoint modal{"modal panel", 1020, 740, kModal};
   const std::optional<Capture> first = screen.waitFor(panel, "first", std::chrono::seconds(20));
   ASSERT_TRUE(first) << "the panel never showed";
   screen.check(*first,
                {{"letterbox bar", 0, 0, kBlack, 0},
                 {"letterbox bar, far side", 0, 0, kBlack, 1},
                 panel,
                 {"background beside the text", 585, 140, kPanel},
                 modal},
                "first");
   // The label's text: at least one lit pixel inside its extent, left of where the text ends.
   const Layout layout(*first);
   bool lit = false;
   const WindowPoint from = layout.fromGui(64, 124), to = layout.fromGui(300, 156);
   for (int y = from.y; y <= to.y && !lit; ++y)
      for (int x = from.x; x <= to.x && !lit; ++x) {
         const Rgb c = first->at(x, y);
         lit = c.r > 150 && c.g > 150 && c.b > 130;
      }
   EXPECT_TRUE(lit) << "no lit pixel of the label's text";
   if (!lit)
      screen.keep(*first, "text");

   // A real click on the modal panel swaps its profile: red turns green.
   const std::string w = screen.window();
   const WindowPoint click = layout.fromGui(1120, 700);
   screen.xdotool("windowfocus --sync " + w);
   screen.xdotool("mousemove --window " + w + " " + std::to_string(click.x) + " " + std::to_string(click.y));
   screen.xdotool("click 1");
   EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: modal panel clicked", std::chrono::seconds(10)));
   const NamedPoint swapped{"modal panel after the click", modal.gx, modal.gy, kModalSwapped};
   const std::optional<Capture> after = screen.waitFor(swapped, "clicked", std::chrono::seconds(10));
   ASSERT_TRUE(after) << "the modal panel did not turn green";
   screen.check(*after, {panel, {"letterbox bar", 0, 0, kBlack, 0}}, "clicked");

   // The accelerator ("ctrl a") runs its command; Escape quits through the action map.
   screen.xdotool("key --clearmodifiers ctrl+a");
   EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: accelerator ran", std::chrono::seconds(10)));
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleScreenProgram, ShowsTheLetterboxedScreenAndAnswersRealClicksAndKeys)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleScreen");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: first screen shown",
                                          [&screen](const fs::path& folder) { driveScreen(screen, folder); });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"Mirewatch sample: first screen shown", "Mirewatch sample: modal panel clicked",
                            "Mirewatch sample: accelerator ran", "Mirewatch sample: escape pressed",
                            "Mirewatch sample: shutting down"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
}
