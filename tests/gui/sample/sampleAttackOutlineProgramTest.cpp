// An attack's debug outline in the real program on the test's X display: the sample's console
// command "sampleShowAttackOutline" triggers an AreaAttack aimed at the near follower from the
// leader over the sample party with a debug renderer, whose ghost draws the red outline around
// the follower on the floor, and nowhere else.
#include "sampleWindow.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

bool isOutline(const Rgb& c)
{
   return c.r > 150 && c.g < 60 && c.b < 60;
}

// Around the near follower (it starts at 3.5 -4.5 0, right of the leader) and far from it.
constexpr float kAround[4] = {700, 380, 1180, 700};
constexpr float kLeftHalf[4] = {0, 0, 560, 800};

// The sample's console command for the outline, run once the world stands.
void writeOutlinePrefs(const fs::path& folder)
{
   std::ofstream(folder / "prefs.cs") << "schedule(300, 0, \"sampleShowAttackOutline\");\n";
}

} // namespace

TEST(SampleAttackOutlineProgram, AnAreaAttackShowsItsRedOutlineAroundTheTarget)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleAttackOutline");
   TestSupport::TempFolder prefs{"mw_sample_outline_prefs"};
   writeOutlinePrefs(prefs.path());
   const ProgramRun run = runSampleWindow(
       screen, "attack outline over ",
       [&screen](const fs::path&) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          const std::optional<Capture> shown = screen.waitUntil(
              [](const Capture& c) {
                 return countInGuiRect(c, kAround[0], kAround[1], kAround[2], kAround[3], isOutline) >= 300;
              },
              "outline", std::chrono::seconds(10));
          EXPECT_TRUE(shown) << "no red outline around the follower";
          if (shown) {
             const int stray = countInGuiRect(*shown, kLeftHalf[0], kLeftHalf[1], kLeftHalf[2], kLeftHalf[3], isOutline);
             EXPECT_EQ(stray, 0) << "red beyond the outline";
             if (stray != 0)
                screen.keep(*shown, "stray");
          }
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{prefs.path(), "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("attack outline over 1 target(s)")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}
