// The canvas's own cursor mark in the real program on the test's X display: with no cursor
// object anywhere, a red point marks where the cursor is.
#include "gui/sample/sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace SampleWindow;

// The thresholds leave room for small colour shifts in a screen capture. The script's background
// of 20 40 90 fails on the red value alone, so only the mark can pass.
bool isRed(const Rgb& c)
{
   return c.r > 200 && c.g < 60 && c.b < 60;
}

} // namespace

TEST(GuiCanvasCursorProgram, WithoutACursorObjectARedPointMarksTheCursor)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   ProgramOptions options;
   // The placement waits 300 ms after start-up, and its echo is the text that triggers the capture
   // below. The scheduled quit at 30 s ends a program that nothing else stopped, well inside the
   // 60 s limit.
   options.script = R"(setLogMode(6);
function onExit() {}
function resetCanvas() { if (isObject(Canvas)) Canvas.repaint(); }
new GuiControlProfile(BackProfile) { opaque = true; fillColor = "20 40 90 255"; };
if (!createCanvas("Mirewatch")) { echo("no canvas"); quit(); }
Canvas.setContent(new GuiControl() { profile = BackProfile; extent = "1280 800"; });
Canvas.cursorOn();
Canvas.showCursorAndEnableMovement(true);
function placeCursor() {
   Canvas.setCursorPos("300 200");
   Canvas.repaint();
   echo("cursor placed at " @ Canvas.getCursorPos());
}
schedule(300, 0, "placeCursor");
schedule(30000, 0, "quit");
)";
   options.windowed = true;
   options.timeoutSeconds = 60.0;
   options.whileRunningOnText = "cursor placed";
   SampleScreen screen("canvasCursorMark");
   options.whileRunning = [&screen](pid_t pid, const fs::path&) {
      ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
      // The mark's 5-pixel point lands around the cursor's place in the window.
      const std::optional<Capture> shown = screen.waitUntil(
          [](const Capture& c) {
             int red = 0;
             for (int y = 196; y <= 204 && y < c.h; ++y)
                for (int x = 296; x <= 304 && x < c.w; ++x)
                   red += isRed(c.at(x, y)) ? 1 : 0;
             // The searched square is 9 by 9 pixels around (300, 200). A full 5-pixel point covers
             // 25 of them, so asking for 9 tolerates an offset or a partly covered edge.
             return red >= 9;
          },
          "mark", std::chrono::seconds(10));
      EXPECT_TRUE(shown) << "no red point at the cursor";
      if (shown) {
         const Rgb away = shown->at(340, 200);
         EXPECT_FALSE(isRed(away)) << "the mark is a point, not a smear: " << show(away);
      }
      // The capture is all that was needed, so the program is ended here instead of running on to
      // its own scheduled quit. The log is checked afterwards.
      kill(pid, SIGKILL);
   };
   const ProgramRun run = runProgram(options);
   EXPECT_TRUE(run.hasLine("cursor placed at 300 200")) << run.consoleLog;
}
