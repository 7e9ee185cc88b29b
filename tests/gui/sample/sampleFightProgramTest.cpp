// The sample's first fight in the real program: the enemy stands in view ("enemy at X Y", GUI
// points of the floor just before it); a real click there (xdotool) walks the party in, the
// encounter begins the fight and the choreographer walks every fighter to its marker.
// "-autofight" does the same walk by script, without input.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

// The two numbers after "enemy at ", once console.log holds them.
std::optional<std::pair<float, float>> enemyAt(const fs::path& folder)
{
   std::ifstream in(folder / "console.log");
   for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("enemy at ");
      if (at == std::string::npos)
         continue;
      std::istringstream words(line.substr(at + 9));
      float x = 0, y = 0;
      if (words >> x >> y)
         return std::make_pair(x, y);
   }
   return std::nullopt;
}

// The fight's lines come in order and nothing the scripts call is missing.
void expectTheFightBegan(const ProgramRun& run)
{
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   const std::size_t seen = run.find("enemy at ");
   const std::size_t begins = run.find("fight begins");
   const std::size_t placed = run.find("fighters in place");
   ASSERT_NE(seen, std::string::npos) << run.consoleLog;
   ASSERT_NE(begins, std::string::npos) << run.consoleLog;
   ASSERT_NE(placed, std::string::npos) << run.consoleLog;
   EXPECT_LT(seen, begins);
   EXPECT_LT(begins, placed);
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("TestForCombatProximity:"), std::string::npos) << run.consoleLog;
}

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

} // namespace

TEST(SampleFightProgram, AClickNearTheEnemyBeginsTheFightAndTheFightersTakeTheirMarkers)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   ASSERT_TRUE(haveTool("xdotool")) << "xdotool is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleFight");
   const ProgramRun run =
       runSampleWindow(screen, "Mirewatch sample: the game view is live", [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          ASSERT_TRUE(waitForLog(folder, "enemy at ", std::chrono::seconds(20)));
          const std::optional<std::pair<float, float>> at = enemyAt(folder);
          ASSERT_TRUE(at.has_value());
          EXPECT_GT(at->first, 0.0f);
          EXPECT_LT(at->first, 1280.0f);
          EXPECT_GT(at->second, 0.0f);
          EXPECT_LT(at->second, 800.0f) << "the enemy stands in view";
          const std::optional<Capture> capture = captureWindow(screen.window());
          ASSERT_TRUE(capture.has_value());
          const Layout layout(*capture);
          const WindowPoint click = layout.fromGui(at->first, at->second);
          const WindowPoint sky = layout.fromGui(1100, 60);
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(click.x) + " " +
                         std::to_string(click.y));
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          screen.xdotool("click 1");
          // Over the sky at once: the turning view gives no further point under the cursor.
          screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(sky.x) + " " +
                         std::to_string(sky.y));
          EXPECT_TRUE(waitForLog(folder, "fight begins", std::chrono::seconds(30)));
          EXPECT_TRUE(waitForLog(folder, "fighters in place", std::chrono::seconds(30)));
          screen.xdotool("key Escape");
          screen.markQuitSent();
       });
   expectTheFightBegan(run);
}

TEST(SampleFightProgram, AutoFightWalksThePartyInWithoutInput)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   ASSERT_TRUE(haveTool("xdotool")) << "xdotool is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleAutoFight");
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          EXPECT_TRUE(waitForLog(folder, "fighters in place", std::chrono::seconds(40)));
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {}, {"-play", "-autofight"});
   expectTheFightBegan(run);
}
