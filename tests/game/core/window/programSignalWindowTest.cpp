// SIGTERM and SIGINT end the program cleanly, also while a real modal box is up on the test
// display.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

// The program is started with a window, gets a signal from outside and has to end by itself. The
// script echoes a marker, and once that text appears runProgram calls whileRunning, which waits a
// little and sends the signal. A run.signal of 0 shows that the program handled the signal and
// wasn't killed by it; the exit code then tells an error from a normal end.
struct SignalCase {
   const char* name;
   int signal;
};

class ProgramSignalTest : public ::testing::TestWithParam<SignalCase> {};

} // namespace

TEST_P(ProgramSignalTest, ClosesAModalBoxAndEndsTheProgram)
{
   const int sig = GetParam().signal;
   ProgramOptions options;
   options.windowed = true;
   options.environment = {{"MIREWATCH_DIALOGS", "fltk"}}; // the real box, not stderr
   options.script = "setLogMode(6);\necho(\"showing the box\");\nquitWithErrorMessage(\"stuck on a box\");\n";
   options.timeoutSeconds = 20;
   options.whileRunningOnText = "showing the box";
   options.whileRunning = [sig](pid_t pid, const std::filesystem::path&) {
      // Long enough for the box to be up and waiting.
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      kill(pid, sig);
   };
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << "the box kept the program up\n" << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   // The script had already asked to quit with an error, so the code stays 1 although a signal
   // closed the box.
   EXPECT_EQ(run.exitCode, 1) << run.errorText;
   EXPECT_TRUE(run.hasLine("Fatal: stuck on a box")) << run.consoleLog;
}

TEST_P(ProgramSignalTest, EndsARunningGameWithANormalShutdown)
{
   const int sig = GetParam().signal;
   ProgramOptions options;
   options.windowed = true;
   // tick schedules itself again every 20 ms and nothing calls quit, so the game stays busy until
   // the signal arrives.
   options.script = "setLogMode(6);\nfunction onExit() { echo(\"onExit called\"); }\n"
                    "function tick() { schedule(20, 0, \"tick\"); }\ntick();\necho(\"running\");\n";
   options.timeoutSeconds = 20;
   options.whileRunningOnText = "running";
   options.whileRunning = [sig](pid_t pid, const std::filesystem::path&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      kill(pid, sig);
   };
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("onExit called")) << run.consoleLog;
}

// The lambda puts Term or Int into the test's name in place of an index.
INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignalTest,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });
