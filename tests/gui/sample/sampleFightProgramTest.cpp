// The sample's first fight in the real program: the enemy stands in view ("enemy at X Y", GUI
// points of the floor just before it); a real click there (xdotool) walks the party in, the
// encounter begins the fight and the choreographer walks every fighter to its marker; a click
// on the enemy at each "ready" line strikes, the enemy strikes back, and it falls ("fight
// won"). "-autofight" plays the same fight by script, without input.
#include "sampleWindow.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

bool logHas(const fs::path& folder, const std::string& text)
{
   std::ifstream in(folder / "console.log", std::ios::binary);
   std::stringstream all;
   all << in.rdbuf();
   return all.str().find(text) != std::string::npos;
}

// The GUI points of the lines that begin with prefix ("ready NAME X Y", "block now X Y"), in
// order.
std::vector<std::pair<float, float>> pointsAfter(const fs::path& folder, const std::string& prefix, bool named)
{
   std::vector<std::pair<float, float>> points;
   std::ifstream in(folder / "console.log");
   for (std::string line; std::getline(in, line);) {
      if (!line.starts_with(prefix))
         continue;
      std::istringstream words(line.substr(prefix.size()));
      std::string name;
      float x = 0, y = 0;
      if ((!named || words >> name) && words >> x >> y)
         points.emplace_back(x, y);
   }
   return points;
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

// Every hero takes a turn, the enemy at least two, the enemy's hit points fall and it loses.
void expectTheFightWon(const ProgramRun& run)
{
   const std::size_t won = run.find("fight won");
   ASSERT_NE(won, std::string::npos) << run.consoleLog;
   EXPECT_LT(run.find("fighters in place"), won);
   for (const char* hero : {"Ruvi", "Bram", "SampleFollowerFar"}) {
      EXPECT_NE(run.find(std::string("ready ") + hero + " "), std::string::npos) << hero << run.consoleLog;
      EXPECT_NE(run.find(std::string(": ") + hero + " SampleStrike SampleEnemy"), std::string::npos) << hero;
   }
   std::size_t enemyTurns = 0;
   for (std::size_t at = run.find(": SampleEnemy SampleEnemyStrike "); at != std::string::npos;
        at = run.consoleLog.find(": SampleEnemy SampleEnemyStrike ", at + 1))
      ++enemyTurns;
   EXPECT_GE(enemyTurns, 2u) << run.consoleLog;
   // The enemy's hits run down from 120 to 0, each after the one before.
   int last = 120;
   for (std::size_t at = run.find("hit SampleEnemy "); at != std::string::npos;
        at = run.consoleLog.find("hit SampleEnemy ", at + 1)) {
      std::istringstream words(run.consoleLog.substr(at + 16, 16));
      int before = 0, after = 0;
      ASSERT_TRUE(words >> before >> after);
      EXPECT_EQ(before, last);
      EXPECT_LT(after, before);
      last = after;
   }
   EXPECT_EQ(last, 0);
   EXPECT_NE(run.find("turn 1: "), std::string::npos);
   // The enemy's strikes open block windows, and at least one was blocked in time.
   EXPECT_NE(run.find("block now "), std::string::npos) << run.consoleLog;
   bool answered = false;
   for (std::size_t at = run.find("block "); at != std::string::npos; at = run.consoleLog.find("block ", at + 1))
      answered = answered || run.consoleLog.compare(at, 10, "block now ") != 0;
   EXPECT_TRUE(answered) << run.consoleLog;
}

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

} // namespace

TEST(SampleFightProgram, RealClicksWalkThePartyInAndStrikeUntilTheEnemyFalls)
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
          // Each ready hero strikes with a click on the enemy where the line says it stands; each
          // block window is answered with a click on the attacked hero.
          std::size_t struck = 0;
          std::size_t blocked = 0;
          const auto clickAt = [&](const std::pair<float, float>& gui) {
             const WindowPoint at = layout.fromGui(gui.first, gui.second);
             screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " +
                            std::to_string(at.y));
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             screen.xdotool("click 1");
          };
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (!logHas(folder, "fight won") && std::chrono::steady_clock::now() < deadline) {
             const std::vector<std::pair<float, float>> blocks = pointsAfter(folder, "block now ", false);
             if (blocks.size() > blocked) {
                clickAt(blocks[blocked++]);
                continue;
             }
             const std::vector<std::pair<float, float>> ready = pointsAfter(folder, "ready ", true);
             if (ready.size() > struck) {
                // A player's moment before the strike: the enemy's own turns get their place.
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
                if (pointsAfter(folder, "block now ", false).size() > blocked)
                   continue;
                clickAt(ready[struck++]);
                continue;
             }
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
          }
          EXPECT_TRUE(waitForLog(folder, "fight won", std::chrono::seconds(5)));
          screen.xdotool("key Escape");
          screen.markQuitSent();
       });
   expectTheFightBegan(run);
   expectTheFightWon(run);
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
          EXPECT_TRUE(waitForLog(folder, "fight won", std::chrono::seconds(60)));
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {}, {"-play", "-autofight"});
   expectTheFightBegan(run);
   expectTheFightWon(run);
}

TEST(SampleFightProgram, AutoFleeEndsTheFightAtThePartysFirstTurn)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   ASSERT_TRUE(haveTool("xdotool")) << "xdotool is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleAutoFlee");
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          EXPECT_TRUE(waitForLog(folder, "fled", std::chrono::seconds(40)));
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {}, {"-play", "-autoflee"});
   expectTheFightBegan(run);
   EXPECT_TRUE(run.hasLine("fled")) << run.consoleLog;
   EXPECT_EQ(run.find("fight won"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find(": Ruvi SampleStrike"), std::string::npos) << "no hero strikes before fleeing";
}

TEST(SampleFightProgram, AWonEncounterSavedAndLoadedGivesNoSecondFight)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   ASSERT_TRUE(haveTool("xdotool")) << "xdotool is missing (scripts/deps.sh installs it)";
   TestSupport::TempFolder saves{"mw_sample_fight_saves"};
   {
      SampleScreen screen("sampleFightSave");
      const ProgramRun won = runSampleWindow(
          screen, "Mirewatch sample: the game view is live",
          [&screen](const fs::path& folder) {
             ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
             ASSERT_TRUE(waitForLog(folder, "fight won", std::chrono::seconds(60)));
             screen.xdotool("windowfocus --sync " + screen.window());
             screen.xdotool("key F5");
             EXPECT_TRUE(waitForLog(folder, "saved saves/quick.sav", std::chrono::seconds(10)));
             screen.xdotool("key Escape");
             screen.markQuitSent();
          },
          {}, {"-play", "-autofight"});
      ASSERT_EQ(won.exitCode, 0) << won.errorText << won.consoleLog;
      fs::create_directories(saves.path() / "saves");
      fs::copy_file(won.folder / "saves/quick.sav", saves.path() / "saves/quick.sav");
   }
   SampleScreen screen("sampleFightLoad");
   const ProgramRun again = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&screen](const fs::path& folder) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          // The party walks to the enemy's place; give the encounter time to answer.
          EXPECT_TRUE(waitForLog(folder, "arrived Ruvi", std::chrono::seconds(20)));
          std::this_thread::sleep_for(std::chrono::seconds(2));
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{saves.path(), "."}}, {"-play", "-load", "saves/quick.sav", "-autofight"});
   ASSERT_FALSE(again.timedOut) << again.errorText << again.consoleLog;
   EXPECT_EQ(again.exitCode, 0) << again.errorText;
   EXPECT_TRUE(again.hasLine("loaded saves/quick.sav")) << again.consoleLog;
   EXPECT_EQ(again.find("fight begins"), std::string::npos) << again.consoleLog;
}
