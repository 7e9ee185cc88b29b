// A real 16-bit X screen: start-up must end with the device box and exit code 1. The test
// starts its own Xvfb and runs this test binary again as the child that opens the video.
#include "support/videoTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

using namespace videotest;

namespace {

// Splits the two roles of this binary: with the variable set the parent test skips itself, without
// it the child test does. This keeps the child from starting children of its own.
const char* const kChildSwitch = "MW_VIDEO_DEPTH_CHILD";

// Reads from fd until it closes or the deadline passes; false on the deadline.
bool readUntilClosed(int fd, std::string& out, std::chrono::steady_clock::time_point deadline,
                     bool stopAtNewline = false)
{
   // A poll that times out or is interrupted goes round again, so the deadline check at the top is
   // the one place that returns false.
   for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0)
         return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0)
         continue;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      // A read of 0 means that the last write end is closed. A read error ends the loop in the
      // same way.
      if (n <= 0)
         return true;
      out.append(buf, std::size_t(n));
      // For a writer that may keep running with its end open: one full line is enough.
      if (stopAtNewline && out.find('\n') != std::string::npos)
         return true;
   }
}

// Waits for pid until the deadline, then kills it; the exit status, or -1 when killed.
int waitBounded(pid_t pid, std::chrono::steady_clock::time_point deadline)
{
   int status = 0;
   // waitpid has no timeout of its own, so it is asked without blocking every 20 ms.
   while (std::chrono::steady_clock::now() < deadline) {
      // A process ended by a signal gives -1 as well, so a crash is not taken for an exit code.
      if (waitpid(pid, &status, WNOHANG) == pid)
         return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   kill(pid, SIGKILL);
   // SIGKILL cannot be ignored, so this blocking wait ends soon; it collects the process so that
   // no zombie stays behind.
   waitpid(pid, &status, 0);
   return -1;
}

// Owns the server process from start() to the end of the scope, also when start() fails after the
// fork.
struct Xvfb {
   pid_t pid = -1;
   std::string display;
   ~Xvfb()
   {
      // The check matters: kill with -1 would signal every process the user may signal.
      if (pid > 0) {
         kill(pid, SIGTERM);
         waitBounded(pid, std::chrono::steady_clock::now() + std::chrono::seconds(5));
      }
   }
   // The server picks a free display number and writes it to the pipe, so no number has to be
   // agreed on beforehand and runs side by side do not collide. depth becomes the last part of the
   // screen size, as in 1024x768x16.
   bool start(const char* depth)
   {
      int fds[2];
      if (pipe(fds) != 0)
         return false;
      pid = fork();
      // When fork fails pid is -1 and the parent's path runs on: with no writer left the pipe
      // closes at once, the number stays empty and start() returns false.
      if (pid == 0) {
         close(fds[0]);
         const std::string fd = std::to_string(fds[1]);
         const std::string screen = std::string("1024x768x") + depth;
         const int devnull = open("/dev/null", O_WRONLY);
         dup2(devnull, 2);
         // -noreset: the child's probe connection closing must not reset the server under it.
         execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                "-noreset", static_cast<char*>(nullptr));
         // Reached only when Xvfb could not be started. _exit leaves out the exit handlers and
         // buffered output that were copied from the parent.
         _exit(127);
      }
      // With this copy open the parent would never see the pipe close if the server died, and
      // would wait the full 15 seconds.
      close(fds[1]);
      std::string number;
      readUntilClosed(fds[0], number, std::chrono::steady_clock::now() + std::chrono::seconds(15), true);
      close(fds[0]);
      // "99" with its newline becomes the display ":99".
      while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
         number.pop_back();
      if (number.empty())
         return false;
      display = ":" + number;
      return true;
   }
};

class VideoDepth : public ::testing::TestWithParam<const char*> {};

TEST_P(VideoDepth, ShallowScreenEndsStartUpWithTheDeviceBox)
{
   if (std::getenv(kChildSwitch))
      GTEST_SKIP();
   Xvfb server;
   ASSERT_TRUE(server.start(GetParam())) << "could not start Xvfb";

   int out[2];
   ASSERT_EQ(pipe(out), 0);
   const pid_t child = fork();
   if (child == 0) {
      // Only stdout goes to the pipe; the child's console lines and boxes are printed there.
      dup2(out[1], 1);
      close(out[0]);
      setenv("DISPLAY", server.display.c_str(), 1);
      setenv(kChildSwitch, "1", 1);
      // /proc/self/exe is the running test binary. The filter limits the new process to the
      // child's half.
      execl("/proc/self/exe", "child", "--gtest_filter=VideoDepthChild.*", static_cast<char*>(nullptr));
      _exit(127);
   }
   close(out[1]);
   std::string output;
   // One deadline covers both the reading and the waiting, so the two together stay within about a
   // minute.
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   const bool closed = readUntilClosed(out[0], output, deadline);
   close(out[0]);
   // The output is read to its end first, since a child blocked on a full pipe could not exit. The
   // assertion on closed comes after this wait so that the child is collected in either case.
   const int code = waitBounded(child, deadline);
   ASSERT_TRUE(closed) << "the child did not finish:\n" << output;

   // A failed GoogleTest run also ends with 1, so the code alone proves little; the lines below
   // show how far start-up came.
   EXPECT_EQ(code, 1) << output;
   // The child keeps its own temporary user folder: the log's path is checked by its ending.
   const auto logLine = [](const std::string& lines) {
      // Returns the path found in the output only if it has the right ending. Otherwise "(none)"
      // goes into the expected text and the comparison fails with both texts shown.
      const std::string mark = "The console log is ";
      const std::size_t at = lines.find(mark);
      const std::string path = at == std::string::npos ? "" : lines.substr(at + mark.size(), lines.find('\n', at) - at - mark.size());
      const std::string ending = "/VelmoraGames/MirewatchEp2/console.log";
      return path.size() > ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0 ? path : "(none)";
   };
   std::string consoleLines;
   // Picks out the lines marked CON| and drops the four characters of the mark, which leaves out
   // GoogleTest's own output. If the last line has no newline, eol is npos and the next find ends
   // the loop.
   for (std::size_t at = 0; (at = output.find("CON|", at)) != std::string::npos;) {
      const std::size_t eol = output.find('\n', at);
      consoleLines += output.substr(at + 4, eol - at - 4) + "\n";
      at = eol;
   }
   EXPECT_EQ(consoleLines, std::string("Video Init:\nActivating the OpenGL display device...\n"
                                       "Setting screen mode: window 800x600x32\n"
                                       "  ! Desktop bit depth must be at least 32, current depth: ") +
                               GetParam() + ".\n  ! Unable to set screen mode.\nThe console log is " +
                               logLine(consoleLines) + "\n");
   EXPECT_NE(output.find(std::string("BOX|Error: ") + Video::kNoDeviceMessage + "\n"), std::string::npos) << output;
   // The child prints this after the call, so its absence shows that the process ended inside
   // initVideo.
   EXPECT_EQ(output.find("initVideo returned"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Depths, VideoDepth, ::testing::Values("16", "8"),
                         [](const auto& info) { return std::string("Bits") + info.param; });

// The child: runs the real start-up with the message box written to stdout.
TEST(VideoDepthChild, InitVideo)
{
   if (!std::getenv(kChildSwitch))
      GTEST_SKIP() << "runs only as the child of VideoDepth";
   Con::addOutputConsumer([](Con::ConsoleLogLevel, const char* text) { std::printf("CON|%s\n", text); });
   class PrintedBoxes final : public DialogBackend {
   public:
      void alert(const char* text) override
      {
         std::printf("BOX|%s\n", text);
         // Stdout is block-buffered on a pipe. The flush sends this line and the console lines
         // before it, however the process ends afterwards.
         std::fflush(stdout);
      }
      // Answers at once, so no box can leave the child waiting for a user.
      int choice(const char*, const char*, const char*) override { return 0; }
      bool chooseFile(const char*, const char*, const char*, std::string&) override { return false; }
   };
   // Static, because its address is handed over and has to stay valid beyond this function.
   static PrintedBoxes boxes;
   Platform::setDialogBackend(&boxes);
   Platform::initVideo(800, 600, "T");
   std::printf("initVideo returned\n");
}

} // namespace
