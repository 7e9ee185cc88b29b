// The sample's story state across two runs of the real program: the first changes fields of
// every type and saves with the sample's quick save, the second loads it with the quick load;
// the loaded state's own save equals the first run's byte for byte, with Version 10 and the
// dirty flag clear. A damaged quick save is refused and the running state kept. Under X the
// F5 and F9 keys save and load.
#include "sampleWindow.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Reads in binary so the text can be compared byte for byte, line endings included. A file that
// cannot be opened gives an empty string, not an error, so callers that need the file must check
// for that.
std::string readFile(const fs::path& path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy of the built game whose preferences run `script` once the sample is up.
ProgramRun runSample(const fs::path& extra, const std::string& script)
{
   // The folder may already exist with a saves folder in it, put there by the test; creating it
   // again does no harm, and prefs.cs is written beside it.
   fs::create_directories(extra);
   // The script becomes the body of a function that prefs.cs only defines and schedules, so it
   // runs 200 ms later instead of while prefs.cs is being read. The script must end its own last
   // statement with a semicolon, because quit() follows on the next line.
   std::ofstream(extra / "prefs.cs") << "function sampleTestStep() {\n" << script << "\nquit();\n}\n"
                                     << "schedule(200, 0, \"sampleTestStep\");\n";
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}, {extra, "."}};
   options.timeoutSeconds = 60.0;
   return runProgram(options);
}

class SampleSavedGame : public ::testing::Test {
protected:
   void SetUp() override
   {
      // The process id keeps test processes running at the same time out of each other's folder.
      // Clearing it first drops what a killed run with the same id may have left.
      mExtra = fs::temp_directory_path() / ("mw_sample_save_" + std::to_string(::getpid()));
      fs::remove_all(mExtra);
   }
   void TearDown() override { fs::remove_all(mExtra); }
   fs::path mExtra;
};

TEST_F(SampleSavedGame, SaveQuitAndLoadGiveEveryFieldBack)
{
   // The values mix vectors, indexed fields, a bare word, a boolean, numbers and a string. After
   // C++ unescaping the script still sees \" around the second part of RuviName, so the saved name
   // holds real quotes that the save must escape.
   const ProgramRun first = runSample(mExtra / "first",
                                      "SampleStory.Pos_Ruvi = \"1.5 -2 3.25\";"
                                      "SampleStory.Crap_ColorR[3] = \"10 20 30 40\";"
                                      "SampleStory.DLG_selectedChoices = \"4 8 15 16\";"
                                      "SampleStory.bodyType = female2;"
                                      "SampleStory.NPC_Guard = true;"
                                      "SampleStory.MKY_card1 = 3;"
                                      "SampleStory.Encounter_Alley = 1;"
                                      "SampleStory.RuviName = \"Ruvi \\\"the second\\\"\";"
                                      "SampleStory.NPC_Initiative_Percent[1] = 0.5;"
                                      "SampleStory.GameDifficulty = 3;"
                                      "sampleQuickSave(1);");
   ASSERT_FALSE(first.timedOut) << first.errorText << first.consoleLog;
   EXPECT_EQ(first.exitCode, 0) << first.errorText;
   ASSERT_TRUE(first.hasLine("saved saves/quick.sav")) << first.consoleLog;
   const std::string saved = readFile(first.folder / "saves/quick.sav");
   // Without this, two unreadable files would both read as empty and pass the comparison at the
   // end.
   ASSERT_FALSE(saved.empty());
   fs::create_directories(mExtra / "second/saves");
   fs::copy_file(first.folder / "saves/quick.sav", mExtra / "second/saves/quick.sav");

   // XP_Ruvi is set to 99 before the load and was never set in the first run, so the 0 in "state
   // 10 0 0 1" shows that the load replaced the running state. The other numbers are Version 10, a
   // clear dirty flag and entry 16 of NPC_Enemy_By_Index.
   const ProgramRun second = runSample(mExtra / "second",
                                       "SampleStory.XP_Ruvi = 99;"
                                       "sampleQuickLoad(1);"
                                       "echo(\"state\" SPC SampleStory.Version SPC SampleStory.isDirty() SPC "
                                       "SampleStory.XP_Ruvi SPC SampleStory.NPC_Enemy_By_Index[16]);"
                                       "saveGame(\"saves/after.sav\");");
   ASSERT_FALSE(second.timedOut) << second.errorText << second.consoleLog;
   EXPECT_EQ(second.exitCode, 0) << second.errorText;
   EXPECT_TRUE(second.hasLine("loaded saves/quick.sav")) << second.consoleLog;
   EXPECT_TRUE(second.hasLine("state 10 0 0 1")) << second.consoleLog;
   EXPECT_EQ(readFile(second.folder / "saves/after.sav"), saved);
}

TEST_F(SampleSavedGame, DamagedQuickSaveIsRefused)
{
   fs::create_directories(mExtra / "bad/saves");
   // The object block is never closed and has a call where only fields belong.
   std::ofstream(mExtra / "bad/saves/quick.sav") << "//--- OBJECT WRITE BEGIN ---\r\nnew GameState(SampleStory) {\r\n"
                                                    "   XP_Ruvi = \"5\";\r\n   quit();\r\n";
   // The running value 7 differs from the 5 in the file, so "state 7" proves that nothing was
   // taken from it.
   const ProgramRun run = runSample(mExtra / "bad", "SampleStory.XP_Ruvi = 7; sampleQuickLoad(1);"
                                                    "echo(\"state\" SPC SampleStory.XP_Ruvi);");
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_TRUE(run.hasLine("Saved game saves/quick.sav is damaged; the current game is kept.")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("state 7")) << run.consoleLog;
   EXPECT_FALSE(run.hasLine("loaded saves/quick.sav")) << run.consoleLog;
}

TEST(SampleSavedGameKeys, F5SavesAndF9Loads)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   ASSERT_TRUE(SampleWindow::haveTool("xdotool")) << "xdotool is missing (scripts/deps.sh installs it)";
   SampleWindow::SampleScreen screen("sampleSavedGameKeys");
   const ProgramRun run = SampleWindow::runSampleWindow(
       screen, "Mirewatch sample: the game view is live", [&screen](const fs::path& folder) {
          // A failed ASSERT leaves only this lambda; the checks after the run still follow.
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20)));
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key F5");
          // F9 must wait for this line, or the load could start before the save is written.
          EXPECT_TRUE(SampleWindow::waitForLog(folder, "saved saves/quick.sav", std::chrono::seconds(10)));
          screen.xdotool("key F9");
          EXPECT_TRUE(SampleWindow::waitForLog(folder, "loaded saves/quick.sav", std::chrono::seconds(10)));
          screen.xdotool("key Escape");
          screen.markQuitSent();
       });
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("saved saves/quick.sav")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("loaded saves/quick.sav")) << run.consoleLog;
   EXPECT_EQ(run.find("damaged"), std::string::npos) << run.consoleLog;
}

} // namespace
