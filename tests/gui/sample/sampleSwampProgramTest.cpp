// The sample's swamp in the real program on the test's X display: mist drifting over the marsh
// makes it brighter than its bare end, and a real click on the lantern (xdotool) lights it: its
// region brightens and the log holds the state it adopted. Particles follow the frame timing,
// so the checks compare region means, never single pixels.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

struct GuiRect {
   float x0, y0, x1, y1;
};
// The marsh (world x -9.5 to -1.5, y -4.5 to 0.5) seen from the party leader's eye at the
// start: where its mist drifts (world x -5 to -3.5, y -3 to -1.2), its bare west end (x -9 to
// -7.2, y -3 to -1.5), and the lantern's cage and glow (at -2 -4).
constexpr GuiRect kMist{390, 455, 470, 492};
constexpr GuiRect kBareMarsh{190, 468, 280, 495};
constexpr GuiRect kLantern{482, 440, 538, 545};
// The lantern's cage, where a click lands on it.
constexpr float kLanternX = 508, kLanternY = 462;

// The mean of value over the pixels of a GUI rectangle.
double meanOf(const Capture& c, const GuiRect& r, double (*value)(const Rgb&))
{
   const Layout layout(c);
   const WindowPoint from = layout.fromGui(r.x0, r.y0), to = layout.fromGui(r.x1, r.y1);
   double sum = 0.0;
   int n = 0;
   for (int y = std::max(from.y, 0); y <= to.y && y < c.h; ++y)
      for (int x = std::max(from.x, 0); x <= to.x && x < c.w; ++x) {
         sum += value(c.at(x, y));
         ++n;
      }
   return n ? sum / n : 0.0;
}
double meanLuma(const Capture& c, const GuiRect& r)
{
   return meanOf(c, r, [](const Rgb& p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; });
}
// Red over blue: the flame and its glow are orange, the mist grey-blue, so thickening mist
// never passes for a lit lantern.
double meanWarmth(const Capture& c, const GuiRect& r)
{
   return meanOf(c, r, [](const Rgb& p) { return double(p.r - p.b); });
}

bool isFloor(const Rgb& c)
{
   return c.r < 80 && c.g < 110 && c.b > c.r + 30 && c.b < 180;
}

// How much brighter the mist makes the marsh, and a lit lantern its region, at the least.
constexpr double kMistGain = 12.0;
constexpr double kLitGain = 20.0;
constexpr double kLitWarmth = 25.0;

void driveSwamp(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";

   // The mist builds up over the first seconds.
   const std::optional<Capture> misty = screen.waitUntil(
       [](const Capture& c) {
          const WindowPoint floor = Layout(c).fromGui(640, 700);
          return isFloor(c.at(floor.x, floor.y)) && meanLuma(c, kMist) >= meanLuma(c, kBareMarsh) + kMistGain;
       },
       "mist", std::chrono::seconds(25));
   ASSERT_TRUE(misty) << "the marsh never grew brighter where the mist drifts";
   const double unlit = meanLuma(*misty, kLantern);
   const double unlitWarmth = meanWarmth(*misty, kLantern);

   // Rest the cursor on the lantern (the view offers its context), click, and move off over the sky.
   const std::string w = screen.window();
   const Layout layout(*misty);
   const WindowPoint lantern = layout.fromGui(kLanternX, kLanternY);
   const WindowPoint away = layout.fromGui(1100, 60);
   screen.xdotool("windowfocus --sync " + w);
   screen.xdotool("mousemove --window " + w + " " + std::to_string(lantern.x) + " " + std::to_string(lantern.y));
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   screen.xdotool("click 1");
   std::this_thread::sleep_for(std::chrono::milliseconds(100));
   screen.xdotool("mousemove --window " + w + " " + std::to_string(away.x) + " " + std::to_string(away.y));
   EXPECT_TRUE(waitForLog(folder, "Mirewatch sample: the lantern is lit", std::chrono::seconds(10)))
       << "no state line for the click";

   const std::optional<Capture> lit = screen.waitUntil(
       [unlit, unlitWarmth](const Capture& c) {
          return meanLuma(c, kLantern) >= unlit + kLitGain && meanWarmth(c, kLantern) >= unlitWarmth + kLitWarmth;
       },
       "lit", std::chrono::seconds(10));
   EXPECT_TRUE(lit) << "the lantern's region did not brighten and warm after the click (it was " << unlit
                    << ", warmth " << unlitWarmth << ")";
   // Both captures stay for a failure (a lit capture that never came is kept by the wait).
   if (::testing::Test::HasFailure()) {
      screen.keep(*misty, "before");
      if (lit)
         screen.keep(*lit, "after");
   }

   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleSwampProgram, MistBrightensTheMarshAndAClickLightsTheLantern)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   SampleScreen screen("sampleSwamp");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: the game view is live",
                                          [&screen](const fs::path& folder) { driveSwamp(screen, folder); });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: swamp placed")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Failed to"), std::string::npos) << run.consoleLog;
}
