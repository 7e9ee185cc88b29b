// The real program's loop without a window: simulation time follows real time, and a journal
// being recorded at quit is closed by the game object at exit.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

// The number after "name=" on its line of the log; -1 when there is none.
long valueOf(const std::string& log, const std::string& name)
{
   std::smatch m;
   if (!std::regex_search(log, m, std::regex(name + "=(-?[0-9]+)")))
      return -1;
   return std::stol(m[1].str());
}

} // namespace

TEST(ProgramLoop, ScheduledEventsWaitForRealTimeWithoutAWindow)
{
   ProgramOptions options;
   options.script = "setLogMode(6);\n"
                    "$realStart = getRealTime();\n"
                    "$simStart = getSimTime();\n"
                    "function done() {\n"
                    "   echo(\"real=\" @ getRealTime() - $realStart);\n"
                    "   echo(\"sim=\" @ getSimTime() - $simStart);\n"
                    "   quit();\n"
                    "}\n"
                    "schedule(500, 0, done);\n";
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   const long real = valueOf(run.consoleLog, "real");
   const long sim = valueOf(run.consoleLog, "sim");
   EXPECT_GE(real, 450) << run.consoleLog;
   EXPECT_GE(sim, 500) << run.consoleLog;
}

TEST(ProgramLoop, AJournalRecordingAtQuitIsClosedAtExit)
{
   ProgramOptions options;
   options.script = "saveJournal(\"j.jrn\");\n"
                    "quit();\n";
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(std::filesystem::exists(run.folder / "j.jrn"));
}
