// Real clicks (xdotool) in the sample's played view: a follower selected by script stays
// selected while the cursor rests on it and a click on it reaches the view's character
// callbacks; one short click on the floor walks the leader all the way to the clicked point.
#include "sampleWindow.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

bool isFloor(const Rgb& c)
{
   return c.r < 80 && c.g < 110 && c.b > c.r + 30 && c.b < 180;
}
bool isCharacter(const Rgb& c)
{
   return c.r > c.b + 40;
}

// The leader, and the near follower where it stands at the start (see the game view test).
constexpr float kLeader[4] = {600, 460, 680, 570};
constexpr float kNearFollower[2] = {890, 495};

struct Point3 {
   double x = 0, y = 0, z = 0;
};

// The numbers after the last line that holds prefix, if any.
std::optional<Point3> lastPoint(const fs::path& folder, const std::string& prefix)
{
   std::ifstream in(folder / "console.log");
   std::optional<Point3> last;
   for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(prefix);
      if (at == std::string::npos)
         continue;
      std::istringstream words(line.substr(at + prefix.size()));
      Point3 p;
      if (words >> p.x >> p.y >> p.z)
         last = p;
   }
   return last;
}

// Waits for the world with the leader in it; its layout.
std::optional<Layout> waitForWorld(SampleScreen& screen)
{
   if (!screen.findWindow(std::chrono::seconds(20))) {
      ADD_FAILURE() << "no window named Mirewatch";
      return std::nullopt;
   }
   const std::optional<Capture> first = screen.waitUntil(
       [](const Capture& c) {
          const WindowPoint floor = Layout(c).fromGui(640, 700);
          return isFloor(c.at(floor.x, floor.y)) &&
                 countInGuiRect(c, kLeader[0], kLeader[1], kLeader[2], kLeader[3], isCharacter) >= 10;
       },
       "world", std::chrono::seconds(20));
   if (!first) {
      ADD_FAILURE() << "the floor and the character never showed";
      return std::nullopt;
   }
   return Layout(*first);
}

void moveTo(SampleScreen& screen, const Layout& layout, float gx, float gy)
{
   const WindowPoint at = layout.fromGui(gx, gy);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void run(const char* keepAs, const std::function<void(SampleScreen&, const fs::path&)>& drive,
         const std::string& prefs = "")
{
   SampleScreen screen(keepAs);
   TestSupport::TempFolder prefsFolder{"mw_sample_click_prefs"};
   std::vector<std::pair<fs::path, std::string>> copies;
   if (!prefs.empty()) {
      std::ofstream(prefsFolder.path() / "prefs.cs") << prefs;
      copies.emplace_back(prefsFolder.path(), ".");
   }
   const ProgramRun result = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&screen, &drive](const fs::path& folder) { drive(screen, folder); }, copies);
   ASSERT_FALSE(result.timedOut) << result.errorText << result.consoleLog;
   EXPECT_EQ(result.signal, 0) << result.errorText;
   EXPECT_EQ(result.exitCode, 0) << result.errorText;
   EXPECT_TRUE(result.hasLine("Mirewatch sample: shutting down")) << result.consoleLog;
}

class SampleClicksProgram : public ::testing::Test {
protected:
   void SetUp() override
   {
      const char* display = std::getenv("DISPLAY");
      if (!display || !*display)
         GTEST_SKIP() << "needs an X display (run under xvfb-run)";
      for (const char* tool : {"xdotool", "import"})
         ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   }
};

} // namespace

TEST_F(SampleClicksProgram, ASelectedFollowerStaysSelectedUnderTheCursorAndTakesTheClick)
{
   // Out of combat a character under the cursor is a context object; scripts select it by name
   // (the preferences do, a few times a second, until it stays selected).
   const std::string prefs = "function sampleSelectNear()\n"
                             "{\n"
                             "   if (isObject(PlayGui) && PlayGui.getSelectedPlayer() != Bram.getId())\n"
                             "      PlayGui.setSelectedPlayer(Bram);\n"
                             "   schedule(200, 0, \"sampleSelectNear\");\n"
                             "}\n"
                             "schedule(200, 0, \"sampleSelectNear\");\n";
   run(
       "sampleClickCharacter",
       [](SampleScreen& screen, const fs::path& folder) {
          const std::optional<Layout> layout = waitForWorld(screen);
          ASSERT_TRUE(layout);
          screen.xdotool("windowfocus --sync " + screen.window());
          moveTo(screen, *layout, kNearFollower[0], kNearFollower[1]);
          EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: pointing at Bram", std::chrono::seconds(10)))
              << "the follower could not be selected";
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          screen.xdotool("click 1");
          EXPECT_TRUE(
              waitForLog(folder, "Mirewatch sample: clicked character Bram", std::chrono::seconds(10)))
              << "the click on the character was not reported";
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       prefs);
}

TEST_F(SampleClicksProgram, OneShortClickWalksTheLeaderAllTheWay)
{
   run("sampleShortClick", [](SampleScreen& screen, const fs::path& folder) {
      const std::optional<Layout> layout = waitForWorld(screen);
      ASSERT_TRUE(layout);
      screen.xdotool("windowfocus --sync " + screen.window());
      // The floor about 10 units ahead of the leader (it starts at 0 -5 0).
      moveTo(screen, *layout, 640, 384);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      screen.xdotool("click 1"); // press and release at once, within one frame
      moveTo(screen, *layout, 1100, 60); // over the sky: no further point
      ASSERT_TRUE(waitForLog(folder, "clicked ", std::chrono::seconds(10))) << "the short click sent no destination";
      const std::optional<Point3> clicked = lastPoint(folder, "clicked ");
      ASSERT_TRUE(clicked);
      EXPECT_GT(std::hypot(clicked->x, clicked->y + 5.0), 9.0) << "clicked " << clicked->y;

      std::optional<Point3> arrived;
      for (const Clock::time_point end = Clock::now() + std::chrono::seconds(15);
           !(arrived = lastPoint(folder, "arrived Ruvi ")) && Clock::now() < end;)
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_TRUE(arrived) << "the leader never arrived";
      // Arrival is within 0.3 of the destination; the log gives the clicked point to two decimals.
      EXPECT_LT(std::hypot(arrived->x - clicked->x, arrived->y - clicked->y), 0.3 + 0.01)
          << "the leader stopped at " << arrived->x << " " << arrived->y << ", short of " << clicked->x << " "
          << clicked->y;
      screen.xdotool("key Escape");
      screen.markQuitSent();
   });
}
