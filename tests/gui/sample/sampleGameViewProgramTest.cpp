// The sample's played 3-D view in the real program on the test's X display: the view looks
// through the party leader's "eye", above and behind it, so the sky, the floor, a tree and the
// party show where that eye puts them. A real press at the view's centre (xdotool), held a few
// frames, sends the point where the eye's centre ray meets the floor, 8 units ahead of the
// leader, and the leader walks there with the view: it stays where it stood on the screen while
// the world slides past. Its two followers walk after it and stand a few units from it. Their
// steps on the wooden floor sound as wood.
#include "sampleWindow.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

// The sky behind the world (screen.cs).
constexpr Rgb kSky{110, 150, 200};

// The lit floor tiles are a dark blue; the character's skin is warm.
bool isFloor(const Rgb& c)
{
   return c.r < 80 && c.g < 110 && c.b > c.r + 30 && c.b < 180;
}
bool isCharacter(const Rgb& c)
{
   return c.r > c.b + 40;
}
bool isLeaves(const Rgb& c)
{
   return c.g > c.r + 30 && c.g > c.b + 10;
}

// GUI rectangles seen from the leader's eye (the leader starts at 0 -5 0, the eye 4.5 behind
// and 4 above it, pitched down 17.7 degrees, a 90 degree field of view across the view's
// height): the leader, which the view keeps in one place; the tree's canopy at the start (the
// tree stands at -4 3 0) and the column above the floor's middle, where a shape drawn without
// its own place would show; the two followers at the start (3.5 -4.5 0 and 2.5 -1.5 0).
struct GuiRect {
   float x0, y0, x1, y1;
};
constexpr GuiRect kLeader{600, 460, 680, 570};
constexpr GuiRect kCanopyAtStart{470, 280, 540, 335};
constexpr GuiRect kAboveTheMiddle{600, 280, 680, 440};
constexpr GuiRect kNearFollowerAtStart{850, 450, 930, 540};
constexpr GuiRect kFarFollowerAtStart{735, 390, 785, 455};
// Where the leader starts, and how far ahead of it the eye's centre ray meets the floor.
constexpr double kLeaderStartY = -5.0;
constexpr double kCentreAhead = 8.03;

int characterPixels(const Capture& c, const GuiRect& r)
{
   return countInGuiRect(c, r.x0, r.y0, r.x1, r.y1, isCharacter);
}
int leafPixels(const Capture& c, const GuiRect& r)
{
   return countInGuiRect(c, r.x0, r.y0, r.x1, r.y1, isLeaves);
}

struct Point3 {
   double x = 0, y = 0, z = 0;
};

// The "clicked X Y Z" lines of the log, as points.
std::vector<Point3> clickedPoints(const fs::path& folder)
{
   std::ifstream in(folder / "console.log");
   std::vector<Point3> points;
   for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("clicked ");
      if (at == std::string::npos)
         continue;
      std::istringstream words(line.substr(at + 8));
      Point3 p;
      if (words >> p.x >> p.y >> p.z)
         points.push_back(p);
   }
   return points;
}

// The last "arrived NAME X Y Z" line of that character, if any.
std::optional<Point3> lastArrival(const fs::path& folder, const std::string& name)
{
   std::ifstream in(folder / "console.log");
   std::optional<Point3> last;
   const std::string prefix = "arrived " + name + " ";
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

double horizontalDistance(const Point3& a, const Point3& b)
{
   return std::hypot(a.x - b.x, a.y - b.y);
}

void driveView(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";

   // The world shows once the leader's ghost has arrived: sky above, floor below.
   const std::optional<Capture> first = screen.waitUntil(
       [](const Capture& c) {
          const Layout layout(c);
          const WindowPoint floor = layout.fromGui(640, 700);
          return isFloor(c.at(floor.x, floor.y)) && characterPixels(c, kLeader) >= 10;
       },
       "world", std::chrono::seconds(20));
   ASSERT_TRUE(first) << "the floor and the character never showed";
   screen.check(*first,
                {{"sky left of the floor", 200, 250, kSky},
                 {"sky right of the panel", 1100, 100, kSky},
                 {"letterbox bar", 0, 0, Rgb{0, 0, 0}, 0}},
                "world");
   const Layout layout(*first);
   bool shapesOk = true;
   const auto expect = [&shapesOk](bool ok, const std::string& what) {
      EXPECT_TRUE(ok) << what;
      shapesOk = shapesOk && ok;
   };
   for (const auto& [name, gx, gy] :
        {std::tuple{"floor below the leader", 640.0f, 700.0f}, std::tuple{"floor at the lower left", 300.0f, 700.0f}}) {
      const WindowPoint at = layout.fromGui(gx, gy);
      expect(isFloor(first->at(at.x, at.y)), std::string(name) + " is " + show(first->at(at.x, at.y)));
   }
   expect(leafPixels(*first, kCanopyAtStart) >= 20, "the tree stands where it was placed");
   expect(leafPixels(*first, kAboveTheMiddle) == 0, "and not at the world's origin");
   expect(characterPixels(*first, kNearFollowerAtStart) >= 10, "the near follower stands at its place");
   expect(characterPixels(*first, kFarFollowerAtStart) >= 10, "the far follower stands at its place");
   if (!shapesOk)
      screen.keep(*first, "shapes");

   // Press at the view's centre, hold a few frames, release, and move off over the sky.
   const std::string w = screen.window();
   const WindowPoint centre = layout.fromGui(640, 400);
   const WindowPoint away = layout.fromGui(1100, 60);
   screen.xdotool("windowfocus --sync " + w);
   screen.xdotool("mousemove --window " + w + " " + std::to_string(centre.x) + " " + std::to_string(centre.y));
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
   screen.xdotool("mousedown 1");
   std::this_thread::sleep_for(std::chrono::milliseconds(150));
   screen.xdotool("mouseup 1");
   screen.xdotool("mousemove --window " + w + " " + std::to_string(away.x) + " " + std::to_string(away.y));
   ASSERT_TRUE(waitForLog(folder, "clicked ", std::chrono::seconds(10))) << "no move-to request";

   // The centre ray meets the floor 8 units ahead of the leader: first where it stood, then
   // further on as it walks (only the leader moves the view, straight ahead).
   const std::vector<Point3> points = clickedPoints(folder);
   ASSERT_FALSE(points.empty());
   EXPECT_LT(std::hypot(points.front().x, points.front().y - (kLeaderStartY + kCentreAhead)), 0.25)
       << "first clicked " << points.front().x << " " << points.front().y;
   for (std::size_t i = 0; i < points.size(); ++i) {
      const Point3& p = points[i];
      EXPECT_LT(std::fabs(p.x), 0.25) << "clicked " << p.x << " " << p.y << " " << p.z;
      EXPECT_LT(std::fabs(p.z), 0.05) << "clicked " << p.x << " " << p.y << " " << p.z;
      if (i > 0) {
         EXPECT_GE(p.y, points[i - 1].y - 0.01) << "the clicked point went back";
      }
   }

   // The leader walks to the last clicked point and the view with it: it stays in its place on
   // the screen, and the tree slides off to the left.
   const std::optional<Capture> walked = screen.waitUntil(
       [](const Capture& c) { return leafPixels(c, kCanopyAtStart) == 0 && characterPixels(c, kLeader) >= 10; },
       "walked", std::chrono::seconds(10));
   EXPECT_TRUE(walked) << "the view did not walk with the leader";

   const auto arrived = [&folder] {
      return lastArrival(folder, "Ruvi") && lastArrival(folder, "Bram") &&
             lastArrival(folder, "SampleFollowerFar");
   };
   for (const Clock::time_point end = Clock::now() + std::chrono::seconds(10); !arrived() && Clock::now() < end;)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
   ASSERT_TRUE(arrived()) << "not every member of the party arrived";
   std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // a follower may still settle
   const Point3 leader = *lastArrival(folder, "Ruvi");
   // Arrival is inside 0.3 of the destination; the log gives the clicked point to two decimals.
   EXPECT_LT(horizontalDistance(leader, points.back()), 0.3 + 0.01) << "the leader stops at the clicked point";
   for (const char* name : {"Bram", "SampleFollowerFar"}) {
      const Point3 at = *lastArrival(folder, name);
      const double apart = horizontalDistance(at, leader);
      EXPECT_GT(apart, 1.0) << name << " stands on the leader";
      EXPECT_LT(apart, 4.5) << name << " stands far from the leader";
      EXPECT_LT(std::fabs(at.z), 0.5) << name << " left the floor";
   }

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

// The events the sound system lists as playing, by their own names ("NAME   channelsplaying: ..."
// lines).
std::vector<std::string> playingEvents(const std::string& log)
{
   std::vector<std::string> events;
   std::istringstream in(log);
   for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("   channelsplaying: ");
      if (at == std::string::npos)
         continue;
      const std::size_t start = line.rfind(' ', at - 1);
      events.push_back(line.substr(start == std::string::npos ? 0 : start + 1, at - start - 1));
   }
   return events;
}

// A preferences file that has the sound system list what plays, every 50 ms of the run.
void writeSoundListingPrefs(const fs::path& folder)
{
   std::ofstream(folder / "prefs.cs") << "function sampleListSounds()\n"
                                         "{\n"
                                         "   FMODDumpCurrentlyPlayingInfoToConsole();\n"
                                         "   schedule(50, 0, \"sampleListSounds\");\n"
                                         "}\n"
                                         "schedule(50, 0, \"sampleListSounds\");\n";
}

} // namespace

TEST(SampleGameViewProgram, ShowsTheWorldAndAClickOnTheFloorWalksTheParty)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleGameView");
   TestSupport::TempFolder prefs{"mw_sample_prefs"};
   writeSoundListingPrefs(prefs.path());
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: the game view is live", [&screen](const fs::path& folder) { driveView(screen, folder); },
       {{prefs.path(), "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;

   // The walking party's steps on the floor ("floor_terrain_wood") play the wooden footfall
   // and no other.
   const std::vector<std::string> events = playingEvents(run.consoleLog);
   EXPECT_NE(std::find(events.begin(), events.end(), "footfall_wood"), events.end()) << run.consoleLog;
   for (const std::string& event : events)
      EXPECT_TRUE(!event.starts_with("footfall_") || event == "footfall_wood") << event;
}
