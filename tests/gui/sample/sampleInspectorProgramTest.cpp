// The sample's inspector pane in the real program on the test's X display: Ctrl+B opens the
// browser, the swamp's box opens it, a click on the lantern's row inspects it (the first
// group's bar and open indicator at named pixels), Ctrl+I echoes the lantern's fields and the
// file list's rows; a value typed with Return, a context picked from its pop-up, and a dynamic
// field added and renamed each show in the next Ctrl+I; a click on the first group's
// bar rolls it shut.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace SampleWindow;

// browser.cs: the tree at 22 82, rows 18 high, 16 per level; the inspector 1 1 inside its
// scroll control at 500 80, so its first group's bar starts at 501 81.
constexpr float kTreeX = 22, kTreeY = 82, kRow = 18, kTab = 16;
constexpr float kGroupX = 501, kGroupY = 81;
constexpr Rgb kBarFill{60, 50, 90};      // ObjectInspectorProfile's fillColor
constexpr Rgb kIndicatorOpen{230, 190, 80}; // its fillColorNA: the open indicator's inside
constexpr Rgb kIndicatorShut{30, 30, 40};   // its borderColorNA: the shut indicator's inside
constexpr Rgb kDeleteMark{200, 60, 50};     // mwguiart's "common/ui/inspector_delete" plate

float rowY(int row)
{
   return kTreeY + float(row) * kRow + kRow / 2;
}

void clickGui(SampleScreen& screen, const Capture& c, float gx, float gy)
{
   const WindowPoint at = Layout(c).fromGui(gx, gy);
   screen.xdotool("mousemove --window " + screen.window() + " " + std::to_string(at.x) + " " + std::to_string(at.y));
   screen.xdotool("click 1");
}

std::string lastLine(const fs::path& folder, const std::string& prefix)
{
   std::ifstream in(folder / "console.log");
   std::string last;
   for (std::string line; std::getline(in, line);)
      if (const std::size_t at = line.find(prefix); at != std::string::npos)
         last = line.substr(at + prefix.size());
   return last;
}

void driveInspector(SampleScreen& screen, const fs::path& folder)
{
   ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
   screen.xdotool("windowfocus --sync " + screen.window());
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   screen.xdotool("key ctrl+b");
   ASSERT_TRUE(waitForLog(folder, "browser: opened", std::chrono::seconds(10)));
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   const std::optional<Capture> shown = captureWindow(screen.window());
   ASSERT_TRUE(shown);

   // Rows: 0 the scene, 1 the party, 2 the swamp; its box opens it (3 marsh, 4 mist, 5 lantern).
   clickGui(screen, *shown, kTreeX + kTab + 8, rowY(2));
   std::this_thread::sleep_for(std::chrono::milliseconds(400));
   clickGui(screen, *shown, kTreeX + 2 * kTab + 16 + 16 + 12, rowY(5));
   ASSERT_TRUE(waitForLog(folder, "browser: onInspect", std::chrono::seconds(10)));
   EXPECT_NE(lastLine(folder, "browser: onInspect ").find("SwampLantern"), std::string::npos);

   const NamedPoint indicator{"the first group's open indicator", kGroupX + 9, kGroupY + 9, kIndicatorOpen};
   const std::optional<Capture> inspected = screen.waitFor(indicator, "inspected", std::chrono::seconds(5));
   ASSERT_TRUE(inspected) << "the inspector never showed the lantern";
   screen.check(*inspected,
                {{"the first group's bar", kGroupX + 200, kGroupY + 9, kBarFill},
                 {"the first group's left strip", kGroupX + 9, kGroupY + 26, kBarFill}},
                "inspected");

   screen.xdotool("key ctrl+i");
   ASSERT_TRUE(waitForLog(folder, "inspected: ", std::chrono::seconds(10)));
   const std::string fields = lastLine(folder, "inspected: ");
   EXPECT_NE(fields.find("SwampLantern:"), std::string::npos) << fields;
   EXPECT_NE(fields.find("stateName=unlit"), std::string::npos) << fields;
   EXPECT_NE(fields.find("Contexts0="), std::string::npos) << fields;
   // The user data folder holds the console log at least.
   EXPECT_NE(lastLine(folder, "browser files: ").find("console.log"), std::string::npos);

   // The rows, from the lantern's groups (General 5 rows, SimBase 2, Transform 3, Context 4):
   // groups 1 apart, rows 20 high and 1 apart below an 18-high bar, the value edit after the
   // 140-wide caption cell of a 402-wide row.
   const float valueX = kGroupX + 19 + 141 + 40;
   auto rowCentre = [](float groupTop, int row) { return kGroupY + groupTop + 19 + float(row) * 21 + 10; };
   auto replaceText = [&](float x, float y, const std::string& text) {
      clickGui(screen, *inspected, x, y);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      screen.xdotool("key End");
      for (int i = 0; i < 24; ++i)
         screen.xdotool("key BackSpace");
      screen.xdotool("type --delay 40 " + text);
      screen.xdotool("key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
   };
   auto inspectedLine = [&]() {
      screen.xdotool("key ctrl+i");
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      return lastLine(folder, "inspected: ");
   };
   // stateName (General's second row) typed with Return: the lantern lights.
   replaceText(valueX, rowCentre(0, 1), "lit");
   ASSERT_TRUE(waitForLog(folder, "the lantern is lit", std::chrono::seconds(5))) << "typing did not apply";
   EXPECT_NE(inspectedLine().find("stateName=lit"), std::string::npos);

   // The second context slot's pop-up: open it and take the first (highest) entry.
   clickGui(screen, *inspected, valueX, rowCentre(267, 1));
   std::this_thread::sleep_for(std::chrono::milliseconds(400));
   screen.xdotool("key Down");
   screen.xdotool("key Return");
   std::this_thread::sleep_for(std::chrono::milliseconds(400));
   EXPECT_NE(inspectedLine().find("Contexts1=SwampLantern"), std::string::npos) << lastLine(folder, "inspected: ");

   // "Add Field" down the dynamic group's bar, then rename the new field; its row shows the
   // delete mark.
   const float dynamicTop = 370;
   clickGui(screen, *inspected, kGroupX + 9, kGroupY + dynamicTop + 40);
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   EXPECT_NE(inspectedLine().find("NewDynamicField=Default Value"), std::string::npos) << lastLine(folder, "inspected: ");
   const float dynamicRow = rowCentre(dynamicTop, 0);
   replaceText(kGroupX + 19 + 16 + 40, dynamicRow, "Mossy7");
   std::string line = inspectedLine();
   EXPECT_NE(line.find("Mossy7=Default Value"), std::string::npos) << line;
   EXPECT_EQ(line.find("NewDynamicField"), std::string::npos) << line;
   const std::optional<Capture> renamed = captureWindow(screen.window());
   ASSERT_TRUE(renamed);
   screen.check(*renamed, {{"the dynamic row's delete mark", kGroupX + 19 + 12, dynamicRow - 3, kDeleteMark}},
                "renamed");
   // A click on the mark deletes the field.
   clickGui(screen, *inspected, kGroupX + 19 + 12, dynamicRow - 3);
   std::this_thread::sleep_for(std::chrono::milliseconds(500));
   line = inspectedLine();
   EXPECT_EQ(line.find("Mossy7"), std::string::npos) << line;

   // A click on the bar rolls the group shut: the indicator's colours swap.
   clickGui(screen, *inspected, kGroupX + 200, kGroupY + 9);
   const NamedPoint shut{"the first group's shut indicator", kGroupX + 9, kGroupY + 9, kIndicatorShut};
   EXPECT_TRUE(screen.waitFor(shut, "rolled shut", std::chrono::seconds(5))) << "the group did not roll shut";

   screen.xdotool("key ctrl+b");
   ASSERT_TRUE(waitForLog(folder, "browser: closed", std::chrono::seconds(10)));
   std::this_thread::sleep_for(std::chrono::milliseconds(300));
   screen.xdotool("key Escape");
   screen.markQuitSent();
}

} // namespace

TEST(SampleInspectorProgram, TheBrowserInspectsTheLanternAndListsItsFields)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   SampleScreen screen("sampleInspector");
   const ProgramRun run = runSampleWindow(screen, "Mirewatch sample: the game view is live",
                                          [&screen](const fs::path& folder) { driveInspector(screen, folder); });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.find("Unknown method"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("Unknown command"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("inspect(): invalid object"), std::string::npos) << run.consoleLog;
}
