// CameraShakeData and cleanupCameraPaths in the real program: the field defaults a script
// reads, methods under the data block's name and its class, and a script that carries on
// (and keeps running frames) after the clean-up.
#include "support/programRunner.h"

#include <gtest/gtest.h>

TEST(CameraShakeProgram, DataBlockDefaultsMethodsAndCleanup)
{
   ProgramOptions options;
   options.script = "setLogMode(6);\n"
                    "function onExit() {}\n"
                    "datablock CameraShakeData(Quake) {};\n"
                    "echo(\"duration=\" @ Quake.shakeDuration);\n"
                    "echo(\"frequency=\" @ Quake.shakeFrequency);\n"
                    "echo(\"amplitude=\" @ Quake.shakeAmplitude);\n"
                    "echo(\"falloff=\" @ Quake.shakeFalloff);\n"
                    "function Quake::rumble(%this, %how) { return \"rumble \" @ %how; }\n"
                    "function CameraShakeData::kind(%this) { return \"shake data\"; }\n"
                    "echo(Quake.rumble(\"low\"));\n"
                    "echo(Quake.kind());\n"
                    "cleanupCameraPaths();\n"
                    "echo(\"after cleanup\");\n"
                    "function later() { echo(\"next frame\"); quit(); }\n"
                    "schedule(1, 0, \"later\");\n";
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"duration=5", "frequency=10", "amplitude=2", "falloff=10", "rumble low", "shake data",
                            "after cleanup", "next frame"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("rror"), std::string::npos) << run.consoleLog;
}
