// A selected cover prop in the real program on the test's X display: the sample's console
// command "sampleSelectCover" selects the crates ahead of the party, which then show the green
// glowing ring on the ground around them and nowhere else; deselected, no ring is left.
// (Toon outlines, the selection's other half, draw no lines on this display's renderer, the
// characters' own included; the outline is checked natively.)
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

// The ring's green added onto the blue floor (the tree's leaves stay below 180 green).
bool isRing(const Rgb& c)
{
   return c.g > 180 && c.r < 120;
}

// Around the crates (at 1 2 0, ahead of the leader) and everything above them (the HUD's green
// bars lie below).
constexpr float kAround[4] = {560, 320, 780, 480};
constexpr float kAbove[4] = {0, 0, 1280, 330};

void writeCoverPrefs(const fs::path& folder)
{
   // Selected once the world stands; the F9 key deselects it.
   std::ofstream(folder / "prefs.cs") << "schedule(300, 0, \"sampleSelectCover\", 1);\n"
                                         "GlobalActionMap.bindCmd(keyboard, \"f9\", \"sampleSelectCover(0);\", \"\");\n";
}

int count(const Capture& c, const float (&rect)[4])
{
   return countInGuiRect(c, rect[0], rect[1], rect[2], rect[3], isRing);
}

} // namespace

TEST(SampleCoverRingProgram, ASelectedCoverShowsItsRingUntilDeselected)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleCoverRing");
   TestSupport::TempFolder prefs{"mw_sample_cover_prefs"};
   writeCoverPrefs(prefs.path());
   const ProgramRun run = runSampleWindow(
       screen, "the game view is live",
       [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          ASSERT_TRUE(waitForLog(folder, "cover selected 1", std::chrono::seconds(10)));
          const std::optional<Capture> shown = screen.waitUntil(
              [](const Capture& c) { return count(c, kAround) >= 25; }, "selected", std::chrono::seconds(10));
          EXPECT_TRUE(shown) << "no ring around the selected cover";
          if (shown) {
             const int stray = count(*shown, kAbove);
             EXPECT_EQ(stray, 0) << "ring colour far from the cover";
             if (stray != 0)
                screen.keep(*shown, "stray");
          }
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key F9");
          ASSERT_TRUE(waitForLog(folder, "cover selected 0", std::chrono::seconds(10)));
          const std::optional<Capture> gone = screen.waitUntil(
              [](const Capture& c) { return count(c, kAround) == 0; }, "deselected", std::chrono::seconds(10));
          EXPECT_TRUE(gone) << "ring left after deselecting";
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{prefs.path(), "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("cover selected 1")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("cover selected 0")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Missing cover ring texture"), std::string::npos) << run.consoleLog;
}
