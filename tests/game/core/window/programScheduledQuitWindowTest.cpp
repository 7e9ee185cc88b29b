// The sample in play on the test display, ended by a quit a script scheduled: the ordinary
// shutdown, every scene object out of its container and every thread joined before the end.
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(ProgramScheduledQuit, TheSampleInPlayEndsCleanlyWithExitCodeZero)
{
   std::ifstream entry(MW_SOURCE_DIR "/sample/main.cs");
   const std::string sample{std::istreambuf_iterator<char>(entry), {}};
   ASSERT_FALSE(sample.empty());
   ProgramOptions options;
   options.windowed = true;
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   // Counted from the entry script: the world loads and the fight begins within it.
   options.script = sample + "\nschedule(6000, 0, \"quit\");\n";
   options.args = {"-play", "-notitle", "-autofight"};
   options.environment = {{"SDL_AUDIODRIVER", "dummy"}};
   options.timeoutSeconds = 60;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: the game view is live")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
   for (const std::string& text : {run.consoleLog, run.errorText}) {
      EXPECT_EQ(text.find("isn't properly out of the bins"), std::string::npos) << text;
      EXPECT_EQ(text.find("terminate called"), std::string::npos) << text;
   }
}
