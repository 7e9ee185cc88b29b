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

// Starts the real program through runProgram with a small entry script, raw entry bytes or a
// copied game folder, and judges it from outside by exit code, signal, console log and error text.
// Scripts echo name=value lines that the tests then look up in the log. The table below serves
// both sides of one test: it generates the echo lines and supplies the values expected back.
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
   std::string script = "setLogMode(6);\n"
                        "echo(\"argc=\" @ $Game::argc);\n"
                        "for (%i = 0; %i < $Game::argc; %i++) echo(\"argv\" @ %i @ \"=\" @ $Game::argv[%i]);\n"
                        "echo(\"platform=\" @ $platform);\n"
                        "echo(\"timeScale=\" @ $timeScale);\n"
                        "function onExit() { echo(\"onExit called\"); }\n";
   // Adds one echo for each mask; the loop after the run looks for the same pairs, so a new table
   // row needs no other change.
   for (const auto& [name, value] : kTypeMasks)
      script += "echo(\"" + name + "=\" @ $TypeMasks::" + name + ");\n";
   // Comes last so that all the echoes have run; without it the program would go on into its loop.
   script += "quit();\n";

   ProgramOptions options;
   options.script = script;
   options.args = {"-extra"};
   const ProgramRun run = runProgram(options);
   // Stops here on a time-out, since the exit code and log of an unfinished run would only add
   // misleading failures.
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

   // Three arguments: the program itself, -nouserdir, which the test does not pass and the runner
   // adds, and -extra from the options.
   EXPECT_TRUE(run.hasLine("argc=3")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("argv1=-nouserdir"));
   EXPECT_TRUE(run.hasLine("argv2=-extra"));
   EXPECT_TRUE(run.hasLine("platform=windows"));
   EXPECT_TRUE(run.hasLine("timeScale=1"));
   for (const auto& [name, value] : kTypeMasks)
      EXPECT_TRUE(run.hasLine(name + "=" + value)) << name;
   EXPECT_TRUE(run.hasLine("onExit called"));
   // The checks above have already reported either line if it is missing, so this one is about
   // order: onExit runs after the entry script.
   EXPECT_GT(run.find("onExit called"), run.find("argc=3"));
}

// The script re-arms check() every 20 ms until more than 1000 ms of real time are over, so the
// quit comes from a scheduled event inside the loop and not from the entry script. onExit then
// prints the values to be checked.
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
   // The bar echoed behind the value marks its end, so the pattern demands optional leading spaces
   // and exactly one decimal, as in "fps= 60.0|". An unset rate would not match.
   ASSERT_TRUE(std::regex_search(run.consoleLog, m, std::regex(R"(fps=( *\d+\.\d)\|)"))) << run.consoleLog;
   ASSERT_TRUE(std::regex_search(run.consoleLog, m, std::regex(R"(sim=(\d+))")));
   // m now holds the second search, so m[1] is the simulation time in milliseconds.
   EXPECT_GE(std::stoi(m[1]), 1000);
}

TEST(ProgramStartup, CtrlCEndsAScriptThatNeverEndsAndShutsDownNormally)
{
   ProgramOptions options;
   options.script = "setLogMode(6);\n"
                    "function onExit() { echo(\"onExit called\"); }\n"
                    "echo(\"looping\");\n"
                    "while (1) {}\n"
                    "echo(\"after the loop\");\n";
   // Ties the interrupt to the echo just before the endless loop, so that it meets a running
   // script and not the start-up.
   options.interruptOnText = "looping";
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.consoleLog;
   // Signal 0 shows that the program handled the interrupt and left by itself instead of being
   // killed by it.
   EXPECT_EQ(run.signal, 0);
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_NE(run.find("script interrupted; run ended"), std::string::npos) << run.consoleLog;
   // The interrupted script is given up where it stood, yet onExit below still has to run.
   EXPECT_EQ(run.find("after the loop"), std::string::npos);
   EXPECT_TRUE(run.hasLine("onExit called")) << run.consoleLog;
}

// One bad entry script. The name becomes part of the test's name, where GoogleTest accepts no
// spaces or punctuation.
struct BadEntry {
   const char* name;
   std::string bytes; // "" : no file at all
};

class ProgramBadEntryTest : public ::testing::TestWithParam<BadEntry> {};

TEST_P(ProgramBadEntryTest, ShowsTheErrorBoxAndExitsWithOne)
{
   ProgramOptions options;
   // Gives the entry as raw bytes in place of script text; an empty string stands for the missing
   // file.
   options.entryBytes = GetParam().bytes;
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut);
   EXPECT_EQ(run.signal, 0) << run.errorText;
   // A refused entry is an ordinary failure: exit code 1 with signal 0, not a crash.
   EXPECT_EQ(run.exitCode, 1);
   // The runner has no one to click a box, so its text is looked for in the error output, marked
   // with [dialog].
   EXPECT_NE(run.errorText.find("[dialog] Error: Failed to initialize game, shutting down."), std::string::npos)
       << run.errorText;
}

// The lengths are spelled out because the bytes contain zeros, at which a plain C string would end
// after one byte. The first literal has 4 bytes; the second has those 4 plus the 11 of
// "MWSCgarbage", 15 in all.
INSTANTIATE_TEST_SUITE_P(Entries, ProgramBadEntryTest,
                         ::testing::Values(BadEntry{"Missing", ""},
                                           BadEntry{"VersionOnly", std::string("\x24\0\0\0", 4)},
                                           BadEntry{"Garbage", std::string("\x24\0\0\0MWSCgarbage", 15)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramStartup, AFailedVideoStartEndsWithOneAfterAnOrderlyShutdown)
{
   // With no display the window cannot open: the box, then exit code 1 from the ordinary
   // shutdown (it used to abort at exit with the stats thread still running).
   ProgramOptions options;
   // The echoes on both sides of createCanvas show where the script stops. It has no quit(), so
   // the end of the run must come from the failed window.
   options.script = "setLogMode(6);\n"
                    "function onExit() { echo(\"onExit called\"); }\n"
                    "echo(\"before the canvas\");\n"
                    "createCanvas(\"Mirewatch\");\n"
                    "echo(\"after the canvas\");\n";
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut);
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 1) << run.errorText;
   EXPECT_NE(run.errorText.find("Could not find a compatible display device!"), std::string::npos)
       << run.errorText;
   // The C++ runtime prints this text when a program aborts, for example when a std::thread is
   // destroyed while still joinable.
   EXPECT_EQ(run.errorText.find("terminate called"), std::string::npos) << run.errorText;
   EXPECT_EQ(run.errorText.find("isn't properly out of the bins"), std::string::npos) << run.errorText;
   EXPECT_TRUE(run.hasLine("before the canvas")) << run.consoleLog;
   // Shows that the start got as far as the video stage, so the failure is the intended one.
   EXPECT_NE(run.find("Video Init:"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("after the canvas"), std::string::npos) << "the script that asked for the window stops";
   EXPECT_TRUE(run.hasLine("onExit called")) << "the log runs to the end of the shutdown\n" << run.consoleLog;
}

// Two independent events end this script: the accepted connection and the end of the click sound.
// Each sets its flag and calls done(), which quits once both are set, in whichever order they
// come. giveUp() looks again every 20 ms and ends the run after 10 seconds of real time if one of
// them stays away.
TEST(ProgramStartup, ServicesAreUpForTheEntryScriptAndStayUpUntilExit)
{
   // Input, the global action map and the audio switches exist before the entry script; a
   // client connects to the local server over the loopback device in the loop; the audio
   // manager's update runs each pass (the end callback of a short event); all of it is still
   // up when onExit runs.
   const std::string script =
       "setLogMode(6);\n"
       "echo(\"input=\" @ isInputEnabled());\n"
       "echo(\"global=\" @ isObject(GlobalActionMap) @ ActiveActionMapSet.getCount());\n"
       "echo(\"noAudio=\" @ $korub::noAudio);\n"
       "echo(\"port=\" @ setNetPort(28000));\n"
       "function GameConnection::onConnectRequest(%this, %address, %who) {\n"
       "   echo(\"server: request from \" @ %address @ \" by \" @ %who); return \"\"; }\n"
       "function GameConnection::onConnect(%this, %who) { echo(\"server: \" @ %who @ \" connected\"); }\n"
       "function GameConnection::onConnectionAccepted(%this) { echo(\"client: accepted\"); $accepted = 1; done(); }\n"
       "function onClickEnded() { echo(\"audio: click ended\"); $clicked = 1; done(); }\n"
       "function done() { if ($accepted && $clicked) quit(); }\n"
       // Headless passes take microseconds and each moves simulation time by 1 ms: the time
       // limit is real time.
       "function giveUp() { if (getRealTime() - $start < 10000) { schedule(20, 0, \"giveUp\"); return; }\n"
       "   echo(\"gave up\"); quit(); }\n"
       "function onExit() { echo(\"exit: input=\" @ isInputEnabled() @ \" client=\" @ isObject($client)); }\n"
       "allowConnections(true);\n"
       "$client = new GameConnection();\n"
       "$client.setConnectArgs(\"hero\");\n"
       "echo(\"connect=\" @ $client.connectLocal());\n"
       "FMODInit();\n"
       "echo(\"audio on=\" @ !$korub::noAudio);\n"
       "FMODSetInGame(true);\n"
       "FMODPlayEventWithCallback(\"korub_ep2/permanent/Global/ui_click\", \"onClickEnded\");\n"
       "$start = getRealTime();\n"
       "giveUp();\n";
   ProgramOptions options;
   options.script = script;
   // Puts the sample sounds into the run's folder, where the click event is to be found; without
   // its end callback done() would never quit.
   options.copies = {{MW_SOURCE_DIR "/sample/audio", "korub/data/sounds/ep_2"}};
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;

   // Lines in the order they must appear. "global=11" is not eleven but two results side by side:
   // 1 for the existing map and 1 for the number of active maps.
   const std::vector<std::string> inOrder = {"Platform Init:",
                                             "input=1",
                                             "global=11",
                                             "noAudio=0",
                                             "port=1",
                                             "connect=1",
                                             "audio on=1",
                                             "server: request from loopback by hero",
                                             "server: hero connected",
                                             "client: accepted",
                                             "exit: input=1 client=1"};
   // at holds the position of the line found last. Each search starts from the top of the log, so
   // an entry must be a text whose first occurrence is the one meant.
   std::size_t at = 0;
   for (const std::string& line : inOrder) {
      const std::size_t found = run.find(line);
      ASSERT_NE(found, std::string::npos) << line << "\n" << run.consoleLog;
      EXPECT_GE(found, at) << line << " out of order\n" << run.consoleLog;
      at = found;
   }
   // Checked apart from the ordered list because the click may end before or after the connection
   // is accepted.
   EXPECT_NE(run.find("audio: click ended"), std::string::npos) << run.consoleLog;
   // Giving up also ends in quit() with exit code 0, so this text is what tells it from success.
   EXPECT_EQ(run.find("gave up"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("audio: cannot"), std::string::npos) << run.consoleLog;
}

TEST(ProgramStartup, SampleGameRunsWithSound)
{
   ProgramOptions options;
   // Copies the built sample game into the root of the run's folder, so that its own entry script
   // runs; no script is set here.
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   options.args = {"-quitafter", "300"};
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: sound on")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
   // With working sound the log may hold no line with this prefix at all, which is stricter than
   // the "audio: cannot" check above.
   EXPECT_EQ(run.find("audio:"), std::string::npos) << run.consoleLog;
}

TEST(ProgramStartup, SampleGameAnswersASoundSystemThatDoesNotStart)
{
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   options.args = {"-quitafter", "300"};
   // SDL takes its audio driver from this variable; a name it does not know makes the sound start
   // fail on any machine, with or without a sound card.
   options.environment = {{"SDL_AUDIODRIVER", "nosuchdriver"}};
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   // Missing sound is no failure of the program: the game runs on to its normal end.
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: the sound system did not start")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: no sound"));
   // The console would print this for a call to an undefined function, so the sample's silent path
   // must not make one.
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}
