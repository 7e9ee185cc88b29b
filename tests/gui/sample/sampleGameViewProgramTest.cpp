// The sample's played 3-D view in the real program on the test's X display: the sky and the
// floor where the camera puts them, a tree and the character standing off the view's centre; a real
// press at the view's centre (xdotool), held a few frames, sends the point where the camera's
// centre ray meets the floor, and the character walks there.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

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

// GUI rectangles: where the character stands at the start (3 2 0) and where it stops after
// walking to the floor's middle; the tree's canopy (the tree stands at -4 3 0) and the column
// above the floor's middle, where a shape drawn without its own place would show.
struct GuiRect {
   float x0, y0, x1, y1;
};
constexpr GuiRect kCharacterAtStart{700, 320, 750, 385};
constexpr GuiRect kCharacterAtMiddle{600, 320, 690, 410};
constexpr GuiRect kCanopy{490, 265, 565, 320};
constexpr GuiRect kAboveTheMiddle{600, 200, 680, 410};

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

void driveView(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";

   // The world shows once the camera's ghost has arrived: sky above, floor below.
   const std::optional<Capture> first = screen.waitUntil(
       [](const Capture& c) {
          const Layout layout(c);
          const WindowPoint floor = layout.fromGui(640, 560);
          return isFloor(c.at(floor.x, floor.y)) && characterPixels(c, kCharacterAtStart) >= 10;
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
        {std::tuple{"floor below the centre", 640.0f, 560.0f}, std::tuple{"floor at the lower left", 300.0f, 700.0f}}) {
      const WindowPoint at = layout.fromGui(gx, gy);
      expect(isFloor(first->at(at.x, at.y)), std::string(name) + " is " + show(first->at(at.x, at.y)));
   }
   expect(characterPixels(*first, kCharacterAtMiddle) == 0, "the character starts off the centre");
   expect(leafPixels(*first, kCanopy) >= 20, "the tree stands where it was placed");
   expect(leafPixels(*first, kAboveTheMiddle) == 0, "and not at the world's origin");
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

   // The centre ray meets the floor at its middle.
   const std::vector<Point3> points = clickedPoints(folder);
   ASSERT_FALSE(points.empty());
   for (const Point3& p : points)
      EXPECT_LT(std::hypot(p.x, p.y, p.z), 0.25) << "clicked " << p.x << " " << p.y << " " << p.z;

   // The character walks from its place to the clicked point.
   const std::optional<Capture> walked = screen.waitUntil(
       [](const Capture& c) {
          return characterPixels(c, kCharacterAtStart) == 0 && characterPixels(c, kCharacterAtMiddle) >= 10;
       },
       "walked", std::chrono::seconds(10));
   EXPECT_TRUE(walked) << "the character did not walk to the clicked point";

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleGameViewProgram, ShowsTheWorldAndAClickOnTheFloorWalksTheCharacterThere)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleGameView");
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   options.windowed = true;
   options.timeoutSeconds = 90.0;
   options.whileRunningOnText = "Mirewatch sample: the game view is live";
   options.whileRunning = [&screen](pid_t pid, const fs::path& folder) {
      driveView(screen, folder);
      if (!screen.quitSent())
         kill(pid, SIGKILL);
   };
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}
