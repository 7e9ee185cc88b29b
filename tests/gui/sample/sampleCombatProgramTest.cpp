// The sample's party in the real program: the three characters are the combat director's
// player party, so the leader's encounter scan skips its followers and the console stays quiet
// while the game view runs for a few seconds, but for each member's initiative timer bank
// telling once that its strike is ready.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

std::size_t countOf(const std::string& text, const std::string& what)
{
   std::size_t count = 0;
   for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
      ++count;
   return count;
}

} // namespace

TEST(SampleCombatProgram, ThePartyIsTheDirectorsAndTheEncounterScanStaysQuiet)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   ASSERT_TRUE(haveTool("xdotool")) << "xdotool is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleCombat");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: the game view is live",
                                          [&screen](const fs::path&) {
                                             ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
                                             // About a hundred scans of the leader at 30 a second.
                                             std::this_thread::sleep_for(std::chrono::seconds(3));
                                             screen.xdotool("windowfocus --sync " + screen.window());
                                             screen.xdotool("key Escape");
                                             screen.markQuitSent();
                                          });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
   EXPECT_EQ(countOf(run.consoleLog, "TestForCombatProximity:"), 0u) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   // Each member's timer bank runs its strike's timer out (about two seconds) once.
   for (const char* member : {"Ruvi", "Bram", "SampleFollowerFar"})
      EXPECT_EQ(countOf(run.consoleLog, std::string("Mirewatch sample: ") + member + " can use SampleStrike"), 1u)
          << run.consoleLog;
   EXPECT_EQ(run.find("Stats not found for character"), std::string::npos) << run.consoleLog;
}
