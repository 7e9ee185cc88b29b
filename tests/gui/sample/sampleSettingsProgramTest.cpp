// The sample's settings screen in the real program on the test's X display: "Settings" opens
// it; the music slider dragged without and with Shift (the snapped value is a whole number of
// tick steps); a rocker arrow clicked; a click on the lantern's colour strip echoes the colour
// of the captured pixel there; the "Aspect" pop-up reshapes the preview, whose letterbox shows
// bars above and below, then at the sides; "Back" returns to the menu.
#include "sampleWindow.h"
#include "support/programRunner.h"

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

// settings.cs's layout and colours.
constexpr Rgb kBars{0, 0, 0};
constexpr Rgb kPicture{200, 120, 60};
constexpr Rgb kPopUpFill{60, 30, 20};
constexpr float kSliderX = 400, kSliderY = 150;
// The first row of the Aspect list: under the pop-up (340 + 40) and the scroll control's border.
constexpr float kAspectRow0 = 381;

void moveToGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   const WindowPoint at = Layout(c).fromGui(gx, gy);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
}

void clickGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   moveToGui(screen, c, gx, gy);
   screen.xdotool("click 1");
}

std::string consoleLog(const fs::path& folder)
{
   std::ifstream in(folder / "console.log", std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

// The text after the last line that starts with prefix.
std::string lastAfter(const std::string& log, const std::string& prefix)
{
   const std::size_t at = log.rfind(prefix);
   if (at == std::string::npos)
      return "";
   const std::size_t from = at + prefix.size();
   return log.substr(from, log.find('\n', from) - from);
}

// Drags the slider from one GUI x to another, optionally with Shift held; the value echoed on
// release.
std::optional<float> dragSlider(SampleScreen& screen, const Capture& c, const fs::path& folder, float fromX,
                                float toX, bool shift, int echoes)
{
   moveToGui(screen, c, fromX, kSliderY);
   if (shift)
      screen.xdotool("keydown shift");
   screen.xdotool("mousedown 1");
   for (float x = fromX; x <= toX; x += 10)
      moveToGui(screen, c, x, kSliderY);
   moveToGui(screen, c, toX, kSliderY);
   screen.xdotool("mouseup 1");
   if (shift)
      screen.xdotool("keyup shift");
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   while (std::chrono::steady_clock::now() < deadline) {
      const std::string log = consoleLog(folder);
      int n = 0;
      for (std::size_t at = log.find("settings: music "); at != std::string::npos;
           at = log.find("settings: music ", at + 1))
         ++n;
      if (n >= echoes)
         return std::stof(lastAfter(log, "settings: music "));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   return std::nullopt;
}

void driveSettings(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   ASSERT_TRUE(waitForLog(folder, "mainmenu: shown", std::chrono::seconds(30))) << "the menu never showed";
   const NamedPoint menuBack{"menu background", 200, 400, {25, 30, 45}};
   const std::optional<Capture> menu = screen.waitFor(menuBack, "menu", std::chrono::seconds(20));
   ASSERT_TRUE(menu) << "the menu never showed";
   clickGui(screen, *menu, 150, 740);
   ASSERT_TRUE(waitForLog(folder, "settings: shown", std::chrono::seconds(10))) << "Settings did not open";
   const NamedPoint picture{"preview picture, 16:10", 1020, 140, kPicture};
   const std::optional<Capture> settings = screen.waitFor(picture, "settings", std::chrono::seconds(10));
   ASSERT_TRUE(settings) << "the settings screen never showed its preview";

   // The track starts 5 units in and runs 390: 0.5 at x 600.
   const std::optional<float> free = dragSlider(screen, *settings, folder, kSliderX + 5 + 195, kSliderX + 5 + 295, false, 1);
   ASSERT_TRUE(free) << "the slider's release echoed nothing";
   EXPECT_NEAR(*free, 295.0f / 390.0f, 0.03f);
   EXPECT_GT(std::abs(*free * 11.0f - std::round(*free * 11.0f)), 0.05f) << *free << " looks snapped";
   const std::optional<float> snapped =
      dragSlider(screen, *settings, folder, kSliderX + 5 + 100, kSliderX + 5 + 155, true, 2);
   ASSERT_TRUE(snapped) << "the Shift drag echoed nothing";
   EXPECT_NEAR(*snapped * 11.0f, std::round(*snapped * 11.0f), 1e-3) << *snapped << " is not on a tick";
   EXPECT_NEAR(*snapped, 4.0f / 11.0f, 1.5f / 11.0f);

   // The text-size rocker's right arrow.
   clickGui(screen, *settings, 772, 288);
   EXPECT_TRUE(waitForLog(folder, "settings: text size Large", std::chrono::seconds(10)));

   // A click on the colour strip: the echoed colour is the pixel's there.
   clickGui(screen, *settings, 550, 435);
   ASSERT_TRUE(waitForLog(folder, "settings: colour ", std::chrono::seconds(10))) << "no colour was picked";
   std::istringstream colour(lastAfter(consoleLog(folder), "settings: colour "));
   float r = -1, g = -1, b = -1;
   colour >> r >> g >> b;
   moveToGui(screen, *settings, 1100, 700); // the cursor off the strip
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   const std::optional<Capture> strip = screen.waitUntil([](const Capture&) { return true; }, "strip", std::chrono::seconds(5));
   ASSERT_TRUE(strip);
   const Rgb expected{int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255))};
   // One window pixel right of the point: the selector's line runs through the point itself
   // wherever its gap is narrower than a pixel; the bands change by a few levels a pixel.
   const WindowPoint clicked = Layout(*strip).fromGui(550, 435);
   const Rgb got = strip->at(clicked.x + 1, clicked.y);
   EXPECT_TRUE(near(got, expected, 16)) << "the strip beside the clicked point is " << show(got) << ", the echo "
                                        << show(expected);
   if (!near(got, expected, 16))
      screen.keep(*strip, "strip");

   // The "Aspect" pop-up (rows of 26 below it): 4:3 shows bars above and below the picture,
   // 16:9 at its sides.
   clickGui(screen, *settings, 600, 360);
   const NamedPoint aspectList{"Aspect list, open", 780, 400, kPopUpFill};
   ASSERT_TRUE(screen.waitFor(aspectList, "aspect open", std::chrono::seconds(10))) << "the Aspect list did not open";
   clickGui(screen, *settings, 600, kAspectRow0 + 26 + 13);
   ASSERT_TRUE(waitForLog(folder, "settings: aspect 4:3", std::chrono::seconds(10)));
   const NamedPoint top{"bar above the picture", 1020, 140, kBars};
   const std::optional<Capture> fourThree = screen.waitFor(top, "4-3", std::chrono::seconds(10));
   ASSERT_TRUE(fourThree) << "4:3 showed no bar above the picture";
   screen.check(*fourThree,
                {top, {"bar below the picture", 1020, 362, kBars}, {"the picture, 4:3", 1020, 250, kPicture}}, "4-3");
   clickGui(screen, *settings, 600, 360);
   ASSERT_TRUE(screen.waitFor(aspectList, "aspect open again", std::chrono::seconds(10)));
   clickGui(screen, *settings, 600, kAspectRow0 + 2 * 26 + 13);
   ASSERT_TRUE(waitForLog(folder, "settings: aspect 16:9", std::chrono::seconds(10)));
   const NamedPoint left{"bar left of the picture", 866, 230, kBars};
   const std::optional<Capture> sixteenNine = screen.waitFor(left, "16-9", std::chrono::seconds(10));
   ASSERT_TRUE(sixteenNine) << "16:9 showed no bar left of the picture";
   screen.check(*sixteenNine,
                {left, {"bar right of the picture", 1214, 230, kBars}, {"the picture, 16:9", 1040, 140, kPicture}},
                "16-9");

   // "Back", then "Quit".
   clickGui(screen, *settings, 640, 668);
   ASSERT_TRUE(waitForLog(folder, "settings: Back", std::chrono::seconds(10)));
   ASSERT_TRUE(waitForLog(folder, "mainmenu: shown", std::chrono::seconds(10)));
   clickGui(screen, *settings, 760, 660);
   screen.markQuitSent();
}

bool haveDisplay()
{
   const char* display = std::getenv("DISPLAY");
   return display && *display;
}

} // namespace

TEST(SampleSettingsProgram, SliderRockerColourStripAndAspectDriveTheSettingsScreen)
{
   if (!haveDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleSettings");
   const ProgramRun run = runSampleWindow(
       screen, "mainmenu: shown", [&screen](const fs::path& folder) { driveSettings(screen, folder); }, {},
       {"-notitle"});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   for (const char* line : {"mainmenu: Settings", "settings: Back", "mainmenu: Quit"})
      EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("couldn't find event"), std::string::npos) << run.consoleLog;
}
