// Saved games through the real console: a save and load of fields of every type, an older
// save holding MKY_card1 twice, the old state's name and the current-state pointer, a save
// failing midway, and the damaged and foreign files the reader refuses with the state kept.
#include "combat/gameState/gameStateFixture.h"

#include "combat/gameState/savedGame.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using namespace GameStateFixtures;

namespace {

// Saves a state with saveGame, changes or deletes it, and checks that loadGame brings back a new
// object with the saved fields as the current state. The other tests write save files by hand or
// make a save fail, and check that the running state and the older file survive. The files live
// under the temporary user folder, which script paths such as saves/quick.sav are relative to. The
// last test calls SavedGame::parseText directly, without a state or a file.
class SavedGames : public GameStateTest {
protected:
   std::string readFile(const std::string& path) const
   {
      // Binary mode keeps the \r\n line ends that the saves are compared with. A file that cannot
      // be opened reads as an empty string.
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }
   void writeFile(const char* rel, const std::string& text) const
   {
      // An output stream does not create folders, so the parent is made first. The temporary
      // stream closes at the end of its statement, so the text is on disk before a load reads it.
      std::filesystem::create_directories(std::filesystem::path(userPath(rel)).parent_path());
      std::ofstream(userPath(rel), std::ios::binary) << text;
   }
   std::size_t filesIn(const char* rel) const
   {
      std::size_t n = 0;
      // Entries of every kind count, so a leftover partial file would show up in the total.
      for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(userPath(rel)))
         ++n;
      return n;
   }
   // Changes fields of every type.
   static void changeEverything()
   {
      // The values are picked to strain the writer: RuviName needs its quotes and newline escaped,
      // Encounter_Alley is dynamic, and bodyTypeString is emptied although its default is
      // maleSkinny, so an empty value left out of the save would come back as the default.
      run("Story.Pos_Bram = \"1.5 -2 3\"; Story.Crap_ColorG[4] = \"10 20 30 40\"; Story.DLG_selectedChoices = \"4 8 15\";"
          "Story.bodyType = female1; Story.NPC_DrBloodNPC = 1; Story.MKY_card1 = 3; Story.Encounter_Alley = 2;"
          "Story.RuviName = \"Quoted \\\"Ruvi\\\"\\n\"; Story.CurrentMission = \"maps/hood.mis\"; Story.GameDifficulty = 4;"
          "Story.NPC_Initiative_Percent[2] = 0.25; Story.isMale = 0; Story.Version = 4; Story.BramWeaponBonus[2] = 7;"
          "Story.bodyTypeString = \"\";");
   }
};

TEST_F(SavedGames, SaveAndLoadRestoreEveryField)
{
   GameState* state = makeState();
   changeEverything();
   const std::string before = dump(state);
   EXPECT_EQ(eval("return saveGame(\"saves/quick.sav\");"), "1");
   const std::string saved = readFile(userPath("saves/quick.sav"));
   // rfind with position 0 can match only at the start, which makes this a test of the file's
   // first two lines.
   EXPECT_EQ(saved.rfind("//--- OBJECT WRITE BEGIN ---\r\nnew GameState(Story) {\r\n", 0), 0u);
   // The running state changes, then the save comes back.
   run("Story.Pos_Bram = \"9 9 9\"; Story.Encounter_Alley = \"\"; Story.Encounter_Other = 1;");
   EXPECT_EQ(eval("return loadGame(\"saves/quick.sav\");"), "1");
   GameState* loaded = GameState::current();
   ASSERT_NE(loaded, nullptr);
   // The old pointer is only compared, not followed, since the load has put another object in its
   // place.
   EXPECT_NE(loaded, state);
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("Story")), loaded);
   EXPECT_EQ(dump(loaded), before);
   // Loading applies the fields as assignments but leaves the flag clear. Element 5 is the slot
   // that NPC_DrBloodNPC shares.
   EXPECT_EQ(eval("return Story.Version SPC Story.isDirty() SPC Story.MKY_card1 SPC Story.NPC_Adventure_By_Index[5];"),
             "10 0 3 1");
   EXPECT_EQ(eval("return Story.RuviName;"), "Quoted \"Ruvi\"\n");
   EXPECT_EQ(eval("return Story.bodyTypeString;"), "");
   EXPECT_EQ(eval("return Story.Encounter_Other;"), "");
}

TEST_F(SavedGames, OlderSaveWithMKY_card1TwiceKeepsTheLaterValue)
{
   makeState();
   // The two lines are applied in file order to the same counter, 2 and then 0, so the later one
   // stays. The saved Version 9 is accepted in the file but does not replace the state's 10.
   writeFile("saves/old.sav", "//--- OBJECT WRITE BEGIN ---\r\nnew GameState(Story) {\r\n   MKY_card1 = \"2\";\r\n"
                              "   MKY_card1 = \"0\";\r\n   Version = \"9\";\r\n};\r\n//--- OBJECT WRITE END ---\r\n");
   EXPECT_EQ(eval("return loadGame(\"saves/old.sav\");"), "1");
   EXPECT_EQ(eval("return Story.MKY_card1 SPC Story.Version SPC Story.isDirty();"), "0 10 0");
   EXPECT_FALSE(GameState::current()->MKY_card1Flag);
}

TEST_F(SavedGames, LoadWithoutARunningStateMakesTheCurrentOne)
{
   makeState();
   // The state is deleted after saving, so the load has no old object to replace and no name to
   // take over.
   run("Story.XP_Bram = 12; saveGame(\"saves/a.sav\"); Story.delete();");
   ASSERT_EQ(GameState::current(), nullptr);
   EXPECT_EQ(eval("return loadGame(\"saves/a.sav\");"), "1");
   ASSERT_NE(GameState::current(), nullptr);
   EXPECT_EQ(eval("return Story.XP_Bram;"), "12");
}

TEST_F(SavedGames, FailedSaveKeepsTheOlderSaveWhole)
{
   makeState();
   ASSERT_EQ(eval("return saveGame(\"saves/quick.sav\");"), "1");
   const std::string older = readFile(userPath("saves/quick.sav"));
   // 400 values of 40 characters make 16000 bytes before names and punctuation, well above the
   // 8192-byte limit set below, so the save must fail partway.
   std::string big;
   for (int i = 0; i < 400; ++i)
      big += "Story.Encounter_" + std::to_string(i) + " = \"" + std::string(40, 'x') + "\";";
   run(big);
   // A write past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
   // it lets the write return an error that saveGame can report.
   std::signal(SIGXFSZ, SIG_IGN);
   rlimit saved{};
   getrlimit(RLIMIT_FSIZE, &saved);
   rlimit small = saved;
   // Only the soft limit is lowered, since a process may raise it again up to the hard limit
   // without special rights.
   small.rlim_cur = 8192;
   ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
   const std::string answer = eval("return saveGame(\"saves/quick.sav\");");
   // The limit is restored before any check, so that it cannot affect files written later.
   setrlimit(RLIMIT_FSIZE, &saved);
   std::signal(SIGXFSZ, SIG_DFL);
   EXPECT_EQ(answer, "0");
   EXPECT_EQ(readFile(userPath("saves/quick.sav")), older);
   // The older save is the only entry left, so the failed attempt removed whatever it had written.
   EXPECT_EQ(filesIn("saves"), 1u);
}

TEST_F(SavedGames, SaveRefusesOutsideTheUserFolderAndWithoutAState)
{
   lines();
   EXPECT_EQ(eval("return saveGame(\"saves/none.sav\");"), "0");
   EXPECT_TRUE(printed("no game state"));
   makeState();
   EXPECT_EQ(eval("return saveGame(\"/tmp/../etc/mirewatch.sav\");"), "0");
   EXPECT_TRUE(printed("refused to write"));
}

TEST_F(SavedGames, DamagedAndForeignFilesAreRefusedAndNothingRuns)
{
   GameState* state = makeState();
   // The save holds 5 and the running state 6 with its flag set, so a load that applied even one
   // field or reset the flag would be noticed.
   run("Story.XP_Ruvi = 5; saveGame(\"saves/good.sav\"); Story.XP_Ruvi = 6; Story.setDirty(1);");
   const std::string good = readFile(userPath("saves/good.sav"));
   writeFile("victim.txt", "keep");
   const std::string header = "//--- OBJECT WRITE BEGIN ---\r\nnew GameState(Story) {\r\n";
   const std::string footer = "};\r\n//--- OBJECT WRITE END ---\r\n";
   struct Case {
      const char* what;
      std::string text;
   };
   // Some rows break the framing and others put script where only quoted values belong; victim.txt
   // and $ran reveal whether any of it ran. The binary row passes its length of 13 because the
   // text starts with a zero byte and would otherwise be an empty string.
   const Case cases[] = {
       {"cut", good.substr(0, good.size() / 2)},
       {"cut before the end marker", good.substr(0, good.size() - 10)},
       {"garbled", [&] {
           std::string g = good;
           g[g.size() / 2] = '{';
           g[g.size() / 3] = '(';
           return g;
        }()},
       {"empty", ""},
       {"binary", std::string("\x00\x01\x02 GameState", 13)},
       {"a script", "fileDelete(\"victim.txt\"); $ran = 1;"},
       {"a script inside the markers", header + "   XP_Ruvi = \"1\";\r\n   fileDelete(\"victim.txt\");\r\n" + footer},
       {"a call in a value", header + "   XP_Ruvi = \"1\" @ fileDelete(\"victim.txt\");\r\n" + footer},
       {"another class", "//--- OBJECT WRITE BEGIN ---\r\nnew ScriptObject(Story) {\r\n" + footer},
       {"two objects", header + "};\r\nnew GameState(Other) {\r\n" + footer},
       {"text after the marker", good + "$ran = 1;\r\n"},
       {"an unclosed value", header + "   XP_Ruvi = \"1;\r\n" + footer},
       {"a bad index", header + "   Crap_Parts[x] = \"1\";\r\n" + footer},
   };
   for (const Case& c : cases) {
      writeFile("saves/bad.sav", c.text);
      lines();
      EXPECT_EQ(eval("return loadGame(\"saves/bad.sav\");"), "0") << c.what;
      EXPECT_TRUE(printed("Saved game saves/bad.sav is damaged; the current game is kept.")) << c.what;
      EXPECT_EQ(GameState::current(), state) << c.what;
      // $ran was never set and reads as empty, which leaves the trailing space in the expected
      // text.
      EXPECT_EQ(eval("return Story.XP_Ruvi SPC Story.isDirty() SPC $ran;"), "6 1 ") << c.what;
      EXPECT_EQ(readFile(userPath("victim.txt")), "keep") << c.what;
   }
   lines();
   EXPECT_EQ(eval("return loadGame(\"saves/missing.sav\");"), "0");
   EXPECT_TRUE(printed("Saved game saves/missing.sav was not found; the current game is kept."));
   EXPECT_EQ(GameState::current(), state);
}

TEST_F(SavedGames, ReaderAcceptsOnlyTheWritersForm)
{
   SavedGame::Contents contents;
   // Plain \n line ends, uneven indentation and an empty object name are all accepted.
   const std::string text = "//--- OBJECT WRITE BEGIN ---\nnew GameState() {\n   a = \"x\\\"y\";\n      b[3] = \"\";\n};\n"
                            "//--- OBJECT WRITE END ---\n";
   ASSERT_TRUE(SavedGame::parseText(text, contents));
   EXPECT_EQ(contents.objectName, "");
   ASSERT_EQ(contents.assignments.size(), 2u);
   EXPECT_EQ(contents.assignments[0].value, "x\"y");
   EXPECT_EQ(contents.assignments[1].name, "b");
   // The index is kept as text, not converted to a number.
   EXPECT_EQ(contents.assignments[1].index, "3");
   // Each line sits in otherwise valid text, so it alone causes the refusal. In the row ending in
   // a backslash and a quote, the backslash escapes that quote and the value never closes.
   for (const char* bad : {"a = x;", "a= \"x\";", "a = \"x\"", "a = \"x\"; b = \"y\";", "1a = \"x\";", "a[] = \"x\";",
                           "a[1 = \"x\";", "a = \"x\\\";", "new GameState(Inner) {"}) {
      const std::string t = "//--- OBJECT WRITE BEGIN ---\nnew GameState() {\n" + std::string(bad) +
                            "\n};\n//--- OBJECT WRITE END ---\n";
      EXPECT_FALSE(SavedGame::parseText(t, contents)) << bad;
   }
}

} // namespace
