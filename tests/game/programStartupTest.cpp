// The real program on small entry scripts: the start-up lines and values, a script quit,
// onExit at shutdown, the frame-rate variables, and the failure box for a missing or
// corrupt entry script.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the real program as a process of its own and judges it by exit code, signal, console log
// and error text. The scripts echo each value as name=value, and the tests look for those lines in
// the log. This table both generates the echo statements and gives the expected answers, so a new
// row is tested without further change. Values are kept as text because they are compared with
// printed lines.
const std::vector<std::pair<std::string, std::string>> kTypeMasks = {
    {"StaticObjectType", "1"},
    {"EnvironmentObjectType", "2"},
    {"TerrainObjectType", "4"},
    {"InteriorObjectType", "8"},
    {"WaterObjectType", "16"},
    {"TriggerObjectType", "32"},
    {"MarkerObjectType", "64"},
    {"GameBaseObjectType", "1024"},
    {"ShapeBaseObjectType", "2048"},
    {"CameraObjectType", "4096"},
    {"StaticShapeObjectType", "8192"},
    {"PlayerObjectType", "16384"},
    {"ItemObjectType", "32768"},
    {"VehicleObjectType", "65536"},
    {"VehicleBlockerObjectType", "131072"},
    {"ProjectileObjectType", "262144"},
    {"ExplosionObjectType", "524288"},
    {"CorpseObjectType", "1048576"},
    {"DebrisObjectType", "4194304"},
    {"PhysicalZoneObjectType", "8388608"},
    {"StaticTSObjectType", "16777216"},
    {"StaticRenderedObjectType", "67108864"},
    {"DamagableItemObjectType", "134217728"},
    {"InteriorMapObjectType", "256"},
};

} // namespace

TEST(ProgramStartup, RunsTheEntryScriptAndShutsDownInOrder)
{
   // The script defines onExit but does not call it, so its line in the log shows that the
   // shutdown did.
   std::string script = "setLogMode(6);\n"
                        "echo(\"argc=\" @ $Game::argc);\n"
                        "for (%i = 0; %i < $Game::argc; %i++) echo(\"argv\" @ %i @ \"=\" @ $Game::argv[%i]);\n"
                        "echo(\"platform=\" @ $platform);\n"
                        "echo(\"timeScale=\" @ $timeScale);\n"
                        "function onExit() { echo(\"onExit called\"); }\n";
   for (const auto& [name, value] : kTypeMasks)
      script += "echo(\"" + name + "=\" @ $TypeMasks::" + name + ");\n";
   // quit() comes last, after everything has been echoed and onExit has been defined.
   script += "quit();\n";

   ProgramOptions options;
   options.script = script;
   options.args = {"-extra"};
   const ProgramRun run = runProgram(options);
   // Checked first, since the exit code and log of a run that was cut off say nothing useful.
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0);
   EXPECT_EQ(run.exitCode, 0) << run.errorText;

   const std::size_t processor = run.find("Processor Init:");
   const std::size_t math = run.find("Math Init:");
   const std::size_t platform = run.find("Platform Init:");
   ASSERT_NE(processor, std::string::npos) << run.consoleLog;
   EXPECT_LT(processor, math);
   EXPECT_LT(math, platform);
   EXPECT_TRUE(run.hasLine("   X86 Compatible")) << run.consoleLog;

   // Three arguments: the program itself as argv0, then -nouserdir, which is there without being
   // listed in args, then -extra.
   EXPECT_TRUE(run.hasLine("argc=3")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("argv1=-nouserdir"));
   EXPECT_TRUE(run.hasLine("argv2=-extra"));
   EXPECT_TRUE(run.hasLine("platform=windows"));
   EXPECT_TRUE(run.hasLine("timeScale=1"));
   for (const auto& [name, value] : kTypeMasks)
      EXPECT_TRUE(run.hasLine(name + "=" + value)) << name;
   EXPECT_TRUE(run.hasLine("onExit called"));
   // The onExit line has to follow the script's own output, which shows that it ran at shutdown
   // and not while the script was loading.
   EXPECT_GT(run.find("onExit called"), run.find("argc=3"));
}

// check() puts itself back on the schedule every 20 ms of simulation time, but decides by real
// time when to quit. The run therefore lasts a real second however fast the simulation moves.
TEST(ProgramStartup, LoopRunsTheSimulationUntilAScheduledQuit)
{
   // About a second of real time, so that the frame rate has been published once. Headless
   // passes take under a millisecond, and each still moves the simulation by 1 ms.
   const std::string script =
       "setLogMode(6);\n"
       "function onExit() { echo(\"fps=\" @ $fps::real @ \"|\"); echo(\"sim=\" @ getSimTime()); }\n"
       "$start = getRealTime();\n"
       "function check() { if (getRealTime() - $start > 1000) quit(); else schedule(20, 0, \"check\"); }\n"
       "check();\n";
   ProgramOptions options;
   options.script = script;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   std::smatch m;
   // The bar echoed after the number marks its end, so the pattern demands exactly one decimal and
   // allows leading spaces, as in " 60.0|". An empty value, meaning no rate was published, does
   // not match.
   ASSERT_TRUE(std::regex_search(run.consoleLog, m, std::regex(R"(fps=( *\d+\.\d)\|)"))) << run.consoleLog;
   // Reuses m, so m[1] below is the simulation time. The match only points into consoleLog, which
   // must outlive it.
   ASSERT_TRUE(std::regex_search(run.consoleLog, m, std::regex(R"(sim=(\d+))")));
   // At 1 ms or more per pass, and passes shorter than that, the simulation cannot fall behind the
   // real second that went by.
   EXPECT_GE(std::stoi(m[1]), 1000);
}

struct BadEntry {
   // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
   // underscores.
   const char* name;
   std::string bytes; // "" : no file at all
};

class ProgramBadEntryTest : public ::testing::TestWithParam<BadEntry> {};

TEST_P(ProgramBadEntryTest, ShowsTheErrorBoxAndExitsWithOne)
{
   ProgramOptions options;
   options.entryBytes = GetParam().bytes;
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut);
   // Signal 0 together with exit code 1 tells an orderly refusal from a crash.
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 1);
   EXPECT_NE(run.errorText.find("[dialog] Error: Failed to initialize game, shutting down."), std::string::npos)
       << run.errorText;
}

// The lengths 4 and 15 are given because the bytes contain zeros: built from the literal alone, a
// std::string would stop at the first zero and keep one byte. They must be changed along with the
// text, here 4 + 4 + 7 = 15.
INSTANTIATE_TEST_SUITE_P(Entries, ProgramBadEntryTest,
                         ::testing::Values(BadEntry{"Missing", ""},
                                           BadEntry{"VersionOnly", std::string("\x24\0\0\0", 4)},
                                           BadEntry{"Garbage", std::string("\x24\0\0\0MWSCgarbage", 15)}),
                         [](const auto& info) { return std::string(info.param.name); });
