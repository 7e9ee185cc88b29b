// The sample's object browser in the real program on the test's X display: Ctrl+B shows the
// scene's tree over the played view (rows, boxes and icons at named pixels), a click selects a
// row ("browser: onSelect" with the object's id), the expand box opens a group, a drag moves
// the tree into the lights' group (the new member order echoed), Delete removes a child object,
// and Ctrl+B closes the browser with every other scene object still there.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

// browser.cs: the scroll control at 20 80 with a one-unit border, the tree 1 1 inside it;
// rows 18 high, 16 per level; the box 16 wide, the icon 16 wide after it, the text after both.
// The window may be smaller than the GUI: only icons and row fills are read, never thin lines.
constexpr float kTreeX = 22, kTreeY = 82, kRow = 18, kTab = 16;
constexpr Rgb kSelected{120, 170, 230};      // the tree profile's fillColorHL
constexpr Rgb kGroupOpenIcon{97, 123, 119};  // mwguiart's plate of icon 1 (an open group)
constexpr Rgb kGroupShutIcon{134, 176, 148}; // icon 2 (a closed group)

float rowY(int row, float dy = kRow / 2)
{
   return kTreeY + float(row) * kRow + dy;
}
// A point on a row's text at a level.
float textX(int level)
{
   return kTreeX + float(level) * kTab + 16 + 16 + 12;
}
NamedPoint iconPlate(const char* name, int row, int level, Rgb expected)
{
   return {name, kTreeX + float(level) * kTab + 16 + 3, rowY(row, 1 + 3), expected};
}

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

// The text after the last line of console.log that holds prefix.
std::string lastLine(const fs::path& folder, const std::string& prefix)
{
   std::ifstream in(folder / "console.log");
   std::string last;
   for (std::string line; std::getline(in, line);)
      if (const std::size_t at = line.find(prefix); at != std::string::npos)
         last = line.substr(at + prefix.size());
   while (!last.empty() && (last.back() == '\r' || last.back() == ' '))
      last.pop_back();
   return last;
}

void driveBrowser(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   screen.xdotool("key ctrl+b");
   ASSERT_TRUE(waitForLog(folder, "browser: opened", std::chrono::seconds(10)));

   // Rows: 0 SampleScene (open), 1 the party, 2 the swamp, 3 the lights, 4 the floor,
   // 5 the tree, 6 the cell group.
   const NamedPoint sceneIcon = iconPlate("the scene's open group icon", 0, 0, kGroupOpenIcon);
   const std::optional<Capture> shown = screen.waitFor(sceneIcon, "opened", std::chrono::seconds(10));
   ASSERT_TRUE(shown) << "the browser never showed";
   screen.check(*shown,
                {iconPlate("the party's closed group icon", 1, 1, kGroupShutIcon),
                 iconPlate("the lights' closed group icon", 3, 1, kGroupShutIcon)},
                "opened");

   // A click on the floor's row selects it.
   clickGui(screen, *shown, textX(1), rowY(4));
   ASSERT_TRUE(waitForLog(folder, "browser: onSelect", std::chrono::seconds(10)));
   const std::string selected = lastLine(folder, "browser: onSelect ");
   EXPECT_TRUE(std::regex_match(selected, std::regex(R"(\d+ SampleFloor)"))) << selected;
   // Clear of the cursor and above the glyphs.
   const NamedPoint floorHighlight{"the floor's highlighted row", textX(1) + 60, rowY(4, 2), kSelected};
   EXPECT_TRUE(screen.waitFor(floorHighlight, "selected", std::chrono::seconds(5))) << "no highlight on the row";

   // The party's box opens it: rows 2 to 4 are its members, the swamp moves to row 5.
   clickGui(screen, *shown, kTreeX + kTab + 8, rowY(1));
   const NamedPoint partyOpen = iconPlate("the party's open group icon", 1, 1, kGroupOpenIcon);
   const std::optional<Capture> expanded = screen.waitFor(partyOpen, "expanded", std::chrono::seconds(5));
   ASSERT_TRUE(expanded) << "the expand box did not open the party";
   screen.check(*expanded, {iconPlate("the swamp's closed group icon", 5, 1, kGroupShutIcon)},
                "expanded");

   // Rows now: 6 the lights, 7 the floor, 8 the tree. Drag the tree onto the lights.
   clickGui(screen, *expanded, textX(1), rowY(8));
   ASSERT_TRUE(waitForLog(folder, "SampleTree", std::chrono::seconds(5)));
   moveToGui(screen, *expanded, textX(1), rowY(8));
   screen.xdotool("mousedown 1");
   for (int step = 1; step <= 4; ++step) {
      moveToGui(screen, *expanded, textX(1), rowY(8) - float(step) * (2 * kRow) / 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
   }
   screen.xdotool("mouseup 1");
   ASSERT_TRUE(waitForLog(folder, "browser: onTreeModified", std::chrono::seconds(10)));
   const std::string moved = lastLine(folder, "browser: onTreeModified ");
   EXPECT_NE(moved.find("SampleSceneLights: SampleTree SampleAmbientLight SampleSunLight"), std::string::npos) << moved;
   EXPECT_NE(moved.find("SampleScene: SampleSceneParty SampleSceneSwamp SampleSceneLights SampleFloor SampleSceneCell"),
             std::string::npos)
       << moved;

   // The lights opened to take the tree: rows 7 to 9 are theirs, 10 the floor, 11 the cell.
   clickGui(screen, *expanded, textX(1), rowY(11));
   ASSERT_TRUE(waitForLog(folder, "SampleSceneCell", std::chrono::seconds(5)));
   screen.xdotool("key Delete");
   ASSERT_TRUE(waitForLog(folder, "browser: onDeletion", std::chrono::seconds(10)));
   const std::string deleted = lastLine(folder, "browser: onObjectDeleteCompleted ");
   EXPECT_EQ(deleted.find("SampleSceneCell"), std::string::npos) << deleted;

   screen.xdotool("key ctrl+b");
   ASSERT_TRUE(waitForLog(folder, "browser: closed", std::chrono::seconds(10)));
   const std::string closed = lastLine(folder, "browser: closed ");
   for (const char* name : {"Ruvi", "Bram", "SampleFollowerFar", "SwampMarsh", "SwampMist",
                            "SwampLantern", "SwampFirefly1", "SwampFirefly2", "SwampFirefly3", "SampleAmbientLight",
                            "SampleSunLight", "SampleFloor", "SampleTree"})
      EXPECT_NE(closed.find(name), std::string::npos) << name << " is gone: " << closed;
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleObjectBrowserProgram, CtrlBBrowsesSelectsMovesAndDeletesSceneObjects)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleObjectBrowser");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: the game view is live",
                                          [&screen](const fs::path& folder) { driveBrowser(screen, folder); });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("browser: onDeletion")) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unable to find"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
}
