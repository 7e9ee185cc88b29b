// The sample on X displays of other shapes, each an Xvfb server of its own that lists only its
// screen size: a 5:4 one, an ultrawide one and a small one. The game starts windowed on every
// one, shows its first screen letterboxed and answers a real click.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace SampleWindow;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPanel{40, 70, 110};
constexpr Rgb kModal{120, 40, 40};
constexpr Rgb kModalSwapped{40, 120, 40};

// An Xvfb server on a free display number, with GLX, for the life of the object; DISPLAY
// points at it meanwhile (the program, xdotool and import all use it).
class OwnDisplay {
public:
   // Blocks until the server reports its display number or its end of the pipe closes. On failure
   // ready() stays false and DISPLAY is left as it was; the destructor still reaps a child that
   // was forked.
   OwnDisplay(int w, int h)
   {
      int fds[2];
      if (pipe(fds) != 0)
         return;
      mPid = fork();
      if (mPid == 0) {
         close(fds[0]);
         const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
         const std::string fd = std::to_string(fds[1]);
         // With -displayfd the server picks a free number itself and writes it, ended by a
         // newline, to the pipe's write end, which stays open across exec.
         execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "+extension", "GLX",
                "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
         // Reached only when exec fails. _exit keeps the forked copy from running the test
         // program's exit handlers or flushing its buffered output a second time.
         _exit(127);
      }
      // The parent has to drop its own write end, or the read below would never see end of file if
      // the server died without a number.
      close(fds[1]);
      std::string number;
      char c;
      while (mPid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
         number += c;
      close(fds[0]);
      if (number.empty())
         return;
      if (const char* old = std::getenv("DISPLAY"))
         mOldDisplay = old;
      // A reported "5" becomes ":5". The old value is copied first, since setenv may invalidate
      // what getenv returned.
      setenv("DISPLAY", (":" + number).c_str(), 1);
      mReady = true;
   }
   ~OwnDisplay()
   {
      if (mReady) {
         if (mOldDisplay)
            setenv("DISPLAY", mOldDisplay->c_str(), 1);
         else
            unsetenv("DISPLAY");
      }
      if (mPid > 0) {
         kill(mPid, SIGTERM);
         // Waiting reaps the child, so one size's server is gone before the next one starts.
         waitpid(mPid, nullptr, 0);
      }
   }
   // A copy would stop the same server and restore DISPLAY twice.
   OwnDisplay(const OwnDisplay&) = delete;
   OwnDisplay& operator=(const OwnDisplay&) = delete;
   bool ready() const { return mReady; }

private:
   // Stays -1 when pipe or fork fails; the checks for > 0 matter because kill(-1) would signal
   // every process it may.
   pid_t mPid = -1;
   bool mReady = false;
   std::optional<std::string> mOldDisplay;
};

void driveFirstScreen(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   const NamedPoint panel{"panel", 300, 170, kPanel};
   const NamedPoint modal{"modal panel", 1020, 740, kModal};
   const std::optional<Capture> first = screen.waitFor(panel, "first", std::chrono::seconds(20));
   ASSERT_TRUE(first) << "the panel never showed";
   screen.check(*first,
                {{"letterbox bar", 0, 0, kBlack, 0}, {"letterbox bar, far side", 0, 0, kBlack, 1}, panel, modal},
                "first");

   // Built from the capture, so the same GUI point finds its pixel on each display size.
   const Layout layout(*first);
   const std::string w = screen.window();
   const WindowPoint click = layout.fromGui(1120, 700);
   screen.xdotool("windowfocus --sync " + w);
   screen.xdotool("mousemove --window " + w + " " + std::to_string(click.x) + " " + std::to_string(click.y));
   screen.xdotool("click 1");
   EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: modal panel clicked", std::chrono::seconds(10)));
   // Samples the same point as before the click, now expecting the other colour.
   const NamedPoint swapped{"modal panel after the click", modal.gx, modal.gy, kModalSwapped};
   EXPECT_TRUE(screen.waitFor(swapped, "clicked", std::chrono::seconds(10))) << "the modal panel did not turn green";
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleDisplaySizesProgram, StartsLetterboxedAndTakesClicksOnDisplaysOfOtherShapes)
{
   // DISPLAY is not checked here, as each size brings its own server.
   for (const char* tool : {"Xvfb", "xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   struct Size {
      int w, h;
   };
   for (const Size size : {Size{1280, 1024}, Size{2560, 1080}, Size{800, 600}}) {
      const std::string name = std::to_string(size.w) + "x" + std::to_string(size.h);
      SCOPED_TRACE(name);
      // Declared before the screen and the run, so it is destroyed after them and the server
      // outlives both.
      const OwnDisplay display(size.w, size.h);
      ASSERT_TRUE(display.ready()) << "Xvfb did not start";
      SampleScreen screen("sampleDisplay" + name);
      const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: first screen shown",
                                             [&screen](const fs::path& folder) { driveFirstScreen(screen, folder); });
      // A timeout ends the whole test, leaving out the remaining sizes.
      ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
      EXPECT_EQ(run.signal, 0) << run.errorText;
      EXPECT_EQ(run.exitCode, 0) << run.errorText << run.consoleLog;
      EXPECT_EQ(run.find("No resolutions available"), std::string::npos) << run.consoleLog;
      EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
   }
}
