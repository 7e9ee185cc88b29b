// The sample keeps its preferences: every $pref:: variable goes to prefs.cs when it quits and
// comes back at the next start; a window size the desktop cannot show gives way to 800 x 600.
// Its window carries the game's icon.
#include "sampleWindow.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

std::string readText(const fs::path& p)
{
   std::ifstream in(p, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(SamplePreferencesProgram, PreferencesSurviveAQuitAndAnOversizedWindowFallsBack)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import", "xprop", "xwininfo"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   // The preferences of an earlier run: one of the player's own, and a window too large for
   // any desktop.
   TestSupport::TempFolder earlier("mw_prefs");
   std::ofstream(earlier / "prefs.cs") << "$pref::Sample::testKept = \"kept across runs\";\n"
                                          "$pref::Video::resolution = \"9000 9000 32\";\n";
   SampleScreen screen("samplePreferences");
   std::string hints, geometry;
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&](const fs::path&) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
          hints = commandOutput("xprop -id " + screen.window() + " WM_HINTS");
          geometry = commandOutput("xwininfo -id " + screen.window());
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{earlier.path(), "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: the window size 9000 x 9000 does not fit the desktop; using 800 x 600"))
       << run.consoleLog;
   EXPECT_NE(geometry.find("Width: 800"), std::string::npos) << geometry;
   EXPECT_NE(geometry.find("Height: 600"), std::string::npos) << geometry;
   // The icon is the game's own (ui/icon.png in the archive), not none.
   EXPECT_NE(hints.find("bitmap id # to use for icon"), std::string::npos) << hints;
   EXPECT_EQ(run.find("window icon"), std::string::npos) << run.consoleLog;

   // Written at the quit: the player's preference kept, the window size the one it fell back to.
   const std::string prefs = readText(run.folder / "prefs.cs");
   EXPECT_NE(prefs.find("$pref::Sample::testKept = \"kept across runs\";"), std::string::npos) << prefs;
   EXPECT_EQ(prefs.find("9000"), std::string::npos) << prefs;
}

TEST(SamplePreferencesProgram, TheWindowComesBackAtTheSizeItWasLeftAt)
{
   // The test display lists one mode (its own size), so a size that is no listed mode shows
   // that the window's own size is what is restored.
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "xwininfo"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";
   TestSupport::TempFolder earlier("mw_prefs");
   std::ofstream(earlier / "prefs.cs") << "$pref::Video::resolution = \"1013 677 32\";\n";
   SampleScreen screen("sampleWindowSize");
   std::string geometry;
   const ProgramRun run = runSampleWindow(
       screen, "Mirewatch sample: the game view is live",
       [&](const fs::path&) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
          geometry = commandOutput("xwininfo -id " + screen.window());
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{earlier.path(), "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_NE(geometry.find("Width: 1013"), std::string::npos) << geometry;
   EXPECT_NE(geometry.find("Height: 677"), std::string::npos) << geometry;
   const std::string prefs = readText(run.folder / "prefs.cs");
   EXPECT_NE(prefs.find("$pref::Video::resolution = \"1013 677 32\";"), std::string::npos) << prefs;
}

TEST(SamplePreferencesProgram, AHeadlessRunKeepsThemToo)
{
   TestSupport::TempFolder earlier("mw_prefs");
   std::ofstream(earlier / "prefs.cs") << "$pref::Sample::testKept = \"headless\";\n";
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}, {earlier.path(), "."}};
   options.args = {"-quitafter", "1500"};
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut);
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   const std::string prefs = readText(run.folder / "prefs.cs");
   EXPECT_NE(prefs.find("$pref::Sample::testKept = \"headless\";"), std::string::npos) << prefs;
}
