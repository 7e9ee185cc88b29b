// The combat HUD in the real program on the test's X display: the leader's bar, bound to a
// character of 100 hit points, is full-health green inside its fill; the pointer entering it
// (real X input, the bar's "onMouseEnter") sets the leader to half, and the fill turns yellow
// with the background just past its end; the leader's timer bank fills its initiative button,
// which logs "hud ready Ruvi". The sample's fight ("-autofight") shows the HUD too,
// once the sample has that switch.
#include "sampleWindow.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

// The leader's bar (hud.cs): at (40, 600), 600 x 80, its meter from (160, 640), 40 high,
// without a border, 0.4 of the 440 units of room long for 100 hit points (176). Half-way down
// the meter the fill runs from x 180 to 180 + fraction x 176.
constexpr float kMeterMiddle = 660;
constexpr Rgb kGreen{0, 255, 0}, kYellow{255, 255, 0}, kBackground{0, 0, 0};

// The test's hook: the bar's mouse-enter halves the leader.
void writeHudPrefs(const fs::path& folder)
{
   std::ofstream(folder / "prefs.cs")
       << "function hudTestStart()\n"
          "{\n"
          "   if (!isObject(SampleHealthBar0)) { schedule(100, 0, hudTestStart); return; }\n"
          "   echo(\"hud test: bars up \" @ Ruvi.getHitPoints() @ \"/\" @ Ruvi.getMaxHitPoints());\n"
          "}\n"
          "function SampleHealthBar0::onMouseEnter(%this)\n"
          "{\n"
          "   Ruvi.setHitPoints(Ruvi.getMaxHitPoints() / 2);\n"
          "   echo(\"hud test: half\");\n"
          "}\n"
          "schedule(100, 0, hudTestStart);\n";
}

bool sampleHasSwitch(const char* name)
{
   std::ifstream in(fs::path(MW_SOURCE_DIR) / "sample" / "main.cs", std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str().find(std::string("\"") + name + "\"") != std::string::npos;
}

} // namespace

TEST(SampleHudProgram, TheLeadersBarShowsItsHitPointsAndTheInitiativeButtonFills)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleHud");
   TestSupport::TempFolder prefs{"mw_sample_hud_prefs"};
   writeHudPrefs(prefs.path());
   const ProgramRun run = runSampleWindow(
       screen, "hud test: bars up",
       [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
          screen.xdotool("windowfocus --sync " + screen.window());
          // Keep the pointer off the HUD while the full bar is read.
          std::optional<Capture> c = captureWindow(screen.window());
          ASSERT_TRUE(c);
          const WindowPoint sky = Layout(*c).fromGui(1100, 40);
          screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(sky.x) + " " +
                         std::to_string(sky.y));
          const NamedPoint full{"the leader's fill at full health", 260, kMeterMiddle, kGreen};
          const std::optional<Capture> shownFull = screen.waitFor(full, "full", std::chrono::seconds(10));
          ASSERT_TRUE(shownFull) << "the leader's bar is not full-health green";
          screen.check(*shownFull, {full, {"the fill's start", 184, kMeterMiddle, kGreen}}, "full");

          ASSERT_TRUE(waitForLog(folder, "hud ready Ruvi", std::chrono::seconds(15)))
              << "the leader's initiative button never filled on its bank";

          // The pointer enters the bar: the leader drops to half.
          const WindowPoint onBar = Layout(*c).fromGui(330, kMeterMiddle);
          screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(onBar.x) + " " +
                         std::to_string(onBar.y));
          ASSERT_TRUE(waitForLog(folder, "hud test: half", std::chrono::seconds(10))) << "no onMouseEnter";
          const NamedPoint half{"the leader's fill at half health", 220, kMeterMiddle, kYellow};
          const std::optional<Capture> shownHalf = screen.waitFor(half, "half", std::chrono::seconds(10));
          ASSERT_TRUE(shownHalf) << "the leader's bar did not turn yellow";
          screen.check(*shownHalf, {half, {"just past the fill's end", 272, kMeterMiddle, kBackground}}, "half");

          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{prefs.path(), "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_NE(run.find("hud test: bars up 100/100"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}

TEST(SampleHudProgram, TheFightShowsTheHudAndTheHeroesGetReady)
{
   if (!sampleHasSwitch("-autofight"))
      GTEST_SKIP() << "the sample has no fight switch (-autofight) yet";
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleHudFight");
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
          EXPECT_TRUE(waitForLog(folder, "hud ready ", std::chrono::seconds(40))) << "no hero got ready";
          // The leader's bar: its outline's cap at the meter's start, whatever the hit points.
          const NamedPoint cap{"the leader's outline", 162, 642, Rgb{255, 255, 255}};
          EXPECT_TRUE(screen.waitFor(cap, "fight", std::chrono::seconds(10))) << "the leader's bar is not shown";
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {}, {"-play", "-autofight"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
}
