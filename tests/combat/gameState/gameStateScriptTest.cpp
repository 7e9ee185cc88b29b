// The game state through the real console: a fresh state's defaults over every group, the
// dirty flag and the update bits, the NPC aliases, Version, out-of-range elements, updateCrap,
// TranslateEp1ToEp2, setCrapColors, the difficulty globals and bound lengths, the current-state
// pointer and the ghost's name.
#include "combat/gameState/gameStateFixture.h"

#include "console/consoleTypes.h"

using namespace GameStateFixtures;

namespace {

// Each test creates a GameState with makeState, which registers it and makes it
// GameState::current(), then changes it from script, from native calls or through CombatRules and
// compares the results. Script reads come back as text, so eval results are compared as strings,
// while other checks look at the members directly. Two marks are tracked apart: the dirty flag,
// and the update bits, which takeUpdateBits returns and clears. A test therefore drains the bits
// before the write it measures. The ghost test adds a connected client and looks at the client's
// copy of the state.
class GameStateScript : public GameStateTest {};

TEST_F(GameStateScript, FreshStateHasEveryGroupsDefaults)
{
   makeState();
   struct Case {
      const char* expr;
      const char* value;
   };
   // Array rows sample the edges: NPC_Enemy_By_Index[20] is the last of the 21 that
   // $korub::numEnemyTypes reports, and Crap_Parts[15] the last of sixteen. A few defaults are not
   // zero, such as the weapon upgrades of Orrin and Bram at 1 against the player's 0.
   const Case cases[] = {
       {"Story.Miss_Hood", "1"},           {"Story.Miss_MarzipelHouse", "1"}, {"Story.Miss_Asylum", "0"},
       {"Story.Miss_Fair", "0"},           {"Story.Entered_Fair", "0"},       {"Story.CurrentMission", ""},
       {"Story.Pos_Ruvi", "0 0 0"},        {"Story.Pos_Bram", "0 1 0"},       {"Story.Pos_Orrin", "0 2 0"},
       {"Story.GameDifficulty", "1"},      {"Story.XP_Orrin", "0"},           {"Story.BramInParty", "0"},
       {"Story.RuviCombatEffect", ""},     {"Story.InvisibleBoxThrowingAttackCount", "0"},
       {"Story.RuviName", "Ruvi"},         {"Story.Crap_Parts[15]", "0"},     {"Story.Crap_ColorR[0]", "0 0 0 255"},
       {"Story.Crap_ColorB[15]", "0 0 0 255"}, {"Story.NumCrapParts", "0"},  {"Story.isMale", "1"},
       {"Story.bodyType", "male1"},        {"Story.bodyTypeString", "maleSkinny"}, {"Story.ModifiedCrapIDString", ""},
       {"Story.movie_flenmar", "0"},       {"Story.collect_ZTKilled_Fair", "0"}, {"Story.collect_QelPart", "0"},
       {"Story.collect_ZTParts", "0"},     {"Story.MKY_card1", "0"},          {"Story.stats_EvilArchitectsKilled", "0"},
       {"Story.NPC_Guard", "0"},           {"Story.NPC_Enemy_By_Index[20]", "0"}, {"Story.NPC_Quelt", "0"},
       {"Story.NPC_MrTails", "0"},         {"Story.currentSupportNPC", "0"},  {"Story.NPC_Initiative_Percent[0]", "1"},
       {"Story.NPC_Initiative_Percent[3]", "1"}, {"Story.MKY_License", "0"}, {"Story.DLG_selectedChoices", ""},
       {"Story.PlayerUpgrade", "0"},       {"Story.PlayerCurrentWeapon", "0"}, {"Story.PlayerWeaponBonus[2]", "0"},
       {"Story.OrrinUpgrade", "1"},        {"Story.OrrinCurrentWeapon", "1"}, {"Story.BramUpgrade", "1"},
       {"Story.BramCurrentWeapon", "1"},   {"Story.BramWeaponBonus[0]", "0"}, {"Story.seenRoom3", "0"},
       {"Story.PlayCharlesConversati", "0"}, {"Story.PlayBramTrashTalk", "0"}, {"Story.Tutorial_See_Party_Triggered", "0"},
       {"Story.Version", "10"},            {"Story.isDirty()", "0"},
       {"$gDifficultyAny", "0"},           {"$gDifficultyEasy", "1"},         {"$gDifficultyNormal", "2"},
       {"$gDifficultyHard", "3"},          {"$gDifficultyInsane", "4"},       {"$korub::numEnemyTypes", "21"},
       {"$korub::numNPCTypes", "16"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(eval(std::string("return ") + c.expr + ";"), c.value) << c.expr;
}

TEST_F(GameStateScript, RegistrationKeepsGroupsAndOrder)
{
   makeState();
   const AbstractClassRep* rep = AbstractClassRep::findClassRep("GameState");
   ASSERT_NE(rep, nullptr);
   std::vector<std::string> groups;
   std::vector<std::string> names;
   // Group markers and stored fields share one list in registration order. Splitting it keeps the
   // order within each half, and entries that are neither are skipped.
   for (const AbstractClassRep::Field& f : rep->getFieldList()) {
      if (f.isGroupStart())
         groups.push_back(f.name);
      else if (f.hasStorage())
         names.push_back(f.name);
   }
   const std::vector<std::string> wanted = {"SimBase", "Missions", "LevelEntryHistory", "Location", "PlayerStats",
                                            "CombatStuff", "CombatItemInventory", "CRaP", "Movies", "Collectibles",
                                            "Adventure_Items", "KillStats", "Enemy_NPC", "Adventure_NPC", "Support_NPC",
                                            "Monkey", "Dialog", "Tutorial", "Version"};
   EXPECT_EQ(groups, wanted);
   // One name is registered twice on purpose of compatibility with saves that hold it twice, so a
   // lookup by name has two candidates.
   EXPECT_EQ(std::count(names.begin(), names.end(), "MKY_card1"), 2);
   // The search stops at the first match, so a name registered twice reports its earlier position.
   const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
   EXPECT_LT(at("NPC_DrBlood"), at("NPC_DrBloodNPC"));
   EXPECT_LT(at("NPC_DrBloodNPC"), at("NPC_MrTails"));
   // A distance of 12 means eleven stored fields lie between the two.
   EXPECT_EQ(at("NPC_Enemy_By_Index") - at("NPC_Orderly"), 12);
   EXPECT_EQ(names.back(), "Version");
   const AbstractClassRep::Field* body = rep->findField(StringTable::insert("bodyType"));
   ASSERT_NE(body, nullptr);
   // Script sees the text male1, but the field is an enum with a number behind it; the rules test
   // reads female2 as 16.
   EXPECT_EQ(body->type, TypeEnum);
}

TEST_F(GameStateScript, ScriptWritesSetDirtyAndThePrefixBit)
{
   GameState* state = makeState();
   struct Case {
      const char* assignment;
      std::uint32_t bit;
   };
   // The bit depends on how the field name begins, not on its group or type. Rows with 0 still
   // have to set the dirty flag, because a script write to a field without a known prefix, or to a
   // dynamic field, changes the state as well.
   const Case cases[] = {
       {"Miss_Asylum = 1", GameState::MissionBit},
       {"Crap_Parts[2] = 4", GameState::AppearanceBit},
       {"movie_intro = 1", GameState::MovieBit},
       {"collect_BonusComic = 1", GameState::CollectibleBit},
       {"collect_ZTParts = 3", GameState::CollectibleBit}, // "collec" before "adv_"
       {"adv_hobomeat = 2", GameState::AdventureBit},
       {"NPC_Guard = 1", GameState::NPCBit},
       {"Pos_Ruvi = \"1 2 3\"", GameState::LocationBit},
       {"CurrentMission = \"maps/hood.mis\"", GameState::LocationBit},
       {"MKY_License = 1", GameState::MonkeyBit},
       {"DLG_selectedChoices = \"1 2\"", GameState::DialogBit},
       {"stats_HobosKilled = 5", GameState::KillStatBit},
       {"Tutorial_Level_Up = 1", GameState::TutorialBit},
       {"XP_Ruvi = 100", 0},
       {"Entered_Fair = 1", 0},
       {"currentSupportNPC = 2", 0}, // case-sensitive: not "Curr"
       {"Lube = 1", 0},
       {"Encounter_Alley = 1", 0}, // dynamic
   };
   for (const Case& c : cases) {
      // Both marks are reset for each row. Without this the MissionBit of the first row would
      // still be pending when the Crap_Parts row expects AppearanceBit alone.
      run("Story.setDirty(0);");
      state->takeUpdateBits();
      run(std::string("Story.") + c.assignment + ";");
      EXPECT_TRUE(state->isDirty()) << c.assignment;
      EXPECT_EQ(state->takeUpdateBits(), c.bit) << c.assignment;
   }
}

TEST_F(GameStateScript, DirtyFlagFollowsSetDirtyAndNotNativeWrites)
{
   GameState* state = makeState();
   // The expected flag alternates 1, 0, 1, 0, 1, 0, so each call has to change it and a call that
   // did nothing would show. Words are read without regard to case, a nonzero number counts as
   // true and an empty argument as false.
   const std::pair<const char*, const char*> cases[] = {{"true", "1"}, {"0", "0"}, {"TRUE", "1"}, {"false", "0"},
                                                        {"2", "1"},    {"", "0"}};
   for (const auto& [arg, dirty] : cases) {
      run(std::string("Story.setDirty(\"") + arg + "\");");
      EXPECT_EQ(eval("return Story.isDirty();"), dirty) << arg;
   }
   // The empty argument above left the flag at 0. Console methods and CombatRules write the
   // members natively and must leave it there; the two reads that follow prove that the writes did
   // happen.
   run("Story.unlockMap(); Story.updateCrap(\"1 2\"); Story.TranslateEp1ToEp2();");
   CombatRules::current().setGameStateValue("RuviHitCounter", -1, 7);
   EXPECT_EQ(eval("return Story.isDirty();"), "0");
   EXPECT_EQ(eval("return Story.Miss_Fair;"), "1");
   EXPECT_EQ(eval("return Story.RuviHitCounter;"), "7");
   // updateCrap raised AppearanceBit above, so the bits are drained before unlockMap is checked
   // for raising none.
   state->takeUpdateBits();
   run("Story.unlockMap();");
   EXPECT_EQ(state->takeUpdateBits(), 0u);
}

TEST_F(GameStateScript, AliasesShareTheNPCArrays)
{
   makeState();
   struct Case {
      const char* alias;
      const char* element;
   };
   // The rows cover both ends of each array and a slot inside the two larger ones, so an alias
   // bound one slot off would show.
   const Case cases[] = {{"NPC_Guard", "NPC_Enemy_By_Index[16]"},     {"NPC_Zugthresher2", "NPC_Enemy_By_Index[0]"},
                         {"NPC_ZugthresherPrime", "NPC_Enemy_By_Index[20]"}, {"NPC_AsylumScientist", "NPC_Adventure_By_Index[0]"},
                         {"NPC_DrBloodNPC", "NPC_Adventure_By_Index[5]"}, {"NPC_Quelt", "NPC_Adventure_By_Index[15]"},
                         {"NPC_Marzipel", "NPC_Support_By_Index[0]"},  {"NPC_MrTails", "NPC_Support_By_Index[3]"}};
   // Each pair is tested both ways: a 1 written through the alias is read from the element, then a
   // 0 written to the element is read through the alias. Shared storage passes both, a one-way
   // copy would not.
   for (const Case& c : cases) {
      run(std::string("Story.") + c.alias + " = 1;");
      EXPECT_EQ(eval(std::string("return Story.") + c.element + ";"), "1") << c.alias;
      run(std::string("Story.") + c.element + " = 0;");
      EXPECT_EQ(eval(std::string("return Story.") + c.alias + ";"), "0") << c.alias;
   }
   // Indices without an alias stand alone.
   run("Story.NPC_Enemy_By_Index[1] = 1;");
   EXPECT_EQ(eval("return Story.NPC_Enemy_By_Index[2];"), "0");
}

TEST_F(GameStateScript, VersionRefusesAndOutOfRangeElementsStoreNothing)
{
   GameState* state = makeState();
   run("Story.Version = 3;");
   EXPECT_EQ(eval("return Story.Version;"), "10");
   // The refused write leaves the value at 10 but still counts as a script write, so the flag goes
   // up.
   EXPECT_TRUE(state->isDirty());
   state->setDirty(false);
   state->takeUpdateBits();
   // The dump holds the persistent fields and the dynamic ones, so comparing it shows that an
   // out-of-range write neither reached a neighbouring member nor became a dynamic field.
   const std::string before = dump(state);
   // Both indices are one past the end: the arrays run to 15 and 20.
   run("Story.Crap_Parts[16] = 9; Story.NPC_Enemy_By_Index[21] = 1;");
   EXPECT_EQ(dump(state), before);
   EXPECT_TRUE(state->isDirty());
   // The marks follow the attempt, not the result. Nothing was stored, yet both name prefixes
   // leave their bits, combined in one value.
   EXPECT_EQ(state->takeUpdateBits(), GameState::AppearanceBit | GameState::NPCBit);
}

TEST_F(GameStateScript, MKY_card1ReachesTheCounter)
{
   GameState* state = makeState();
   run("Story.MKY_card1 = 4;");
   EXPECT_EQ(eval("return Story.MKY_card1;"), "4");
   // Of the two members registered under this name, script reads and writes reach the int counter,
   // and the flag keeps its default.
   EXPECT_EQ(state->MKY_card1, 4);
   EXPECT_FALSE(state->MKY_card1Flag);
   // Written once, so the counter survives a save.
   const std::string text = dump(state);
   EXPECT_EQ(text.find("MKY_card1 ="), text.rfind("MKY_card1 ="));
}

TEST_F(GameStateScript, UpdateCrapSplitsOnSpaces)
{
   GameState* state = makeState();
   struct Case {
      const char* list;
      std::vector<int> parts;
   };
   // Two spaces separate like one, but a third leaves an empty piece that is stored as 0, so three
   // spaces between 3 and 5 give 3, 0, 5. A trailing space adds no part, and text that is not a
   // number becomes 0.
   const Case cases[] = {
       {"3 5 7", {3, 5, 7}}, {"3  5", {3, 5}}, {"3   5", {3, 0, 5}}, {"3 5 ", {3, 5}}, {"", {}}, {"x 4", {0, 4}},
   };
   for (const Case& c : cases) {
      // The filler 99 marks slots that updateCrap did not touch.
      for (int& p : state->Crap_Parts)
         p = 99;
      state->takeUpdateBits();
      run(std::string("Story.updateCrap(\"") + c.list + "\");");
      EXPECT_EQ(state->NumCrapParts, int(c.parts.size())) << '"' << c.list << '"';
      for (std::size_t i = 0; i < c.parts.size(); ++i)
         EXPECT_EQ(state->Crap_Parts[i], c.parts[i]) << '"' << c.list << "\" " << i;
      // Slots past the new count keep their old values. After "3 5 7" the count is 3 and slot 3
      // still holds 99, so readers must go by NumCrapParts.
      EXPECT_EQ(state->Crap_Parts[c.parts.size()], 99) << '"' << c.list << '"';
      EXPECT_EQ(state->takeUpdateBits(), GameState::AppearanceBit);
   }
}

TEST_F(GameStateScript, UpdateCrapKeepsSixteenAndWarns)
{
   GameState* state = makeState();
   lines();
   std::string list;
   for (int i = 1; i <= 40; ++i)
      list += std::to_string(i) + " ";
   // The list runs from 1 to 40, so slot 15 holding 16 shows that the first sixteen entries are
   // kept and the rest dropped.
   run("Story.updateCrap(\"" + list + "\");");
   EXPECT_EQ(state->NumCrapParts, 16);
   EXPECT_EQ(state->Crap_Parts[15], 16);
   EXPECT_TRUE(printed("more than 16 parts"));
}

TEST_F(GameStateScript, TranslateEp1ToEp2Converts)
{
   GameState* state = makeState();
   struct Case {
      const char* body;
      std::vector<int> before; // parts 0..10
      std::vector<int> after;
   };
   // Zero is not a neutral value here: in the female rows slots 7 and 8 turn 0 into 1 and 3. The
   // same part also converts by table rather than by a fixed step, as female1 takes slot 0 from 3
   // to 7 but from 5 to 4. Negative parts end as 0.
   const Case cases[] = {
       {"male1", {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0, 5, 3, 5, 3, 4}},
       {"female1", {3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {7, 0, 6, 0, 0, 0, 0, 1, 3, 0, 0}},
       {"female2", {2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 1, 0, 0, 0, 0, 1, 3, 0, 0}},
       {"female1", {5, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 0, 4, 0, 0, 0, 0, 1, 3, 0, 0}},
       {"male2", {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
   };
   for (const Case& c : cases) {
      run(std::string("Story.bodyType = \"") + c.body + "\";");
      // Slots 11 to 15 lie outside the table's columns and are filled with -4, so the check of
      // slot 15 shows that negative values are raised to 0 there too.
      for (int i = 0; i < 16; ++i)
         state->Crap_Parts[i] = i < 11 ? c.before[std::size_t(i)] : -4;
      run("Story.TranslateEp1ToEp2();");
      for (int i = 0; i < 11; ++i)
         EXPECT_EQ(state->Crap_Parts[i], c.after[std::size_t(i)]) << c.body << " slot " << i;
      EXPECT_EQ(state->Crap_Parts[15], 0);
   }
   // No guard: twice converts twice; the colours rotate with the parts.
   run("Story.bodyType = male1;");
   // Each slot's first colour component is its own index, so after the conversion it tells which
   // slot the colour came from.
   for (int i = 0; i < 16; ++i) {
      state->Crap_Parts[i] = 0;
      state->Crap_ColorR[i].set(float(i), 0, 0);
   }
   run("Story.TranslateEp1ToEp2(); Story.TranslateEp1ToEp2();");
   EXPECT_EQ(state->Crap_Parts[8], 5);
   // After two passes slot 6 holds the colour that began in slot 9, and slot 8 the one from slot
   // 6. Slot 11 is outside the rotation and keeps its own.
   EXPECT_EQ(eval("return Story.Crap_ColorR[6];"), "9 0 0 255");
   EXPECT_EQ(eval("return Story.Crap_ColorR[8];"), "6 0 0 255");
   EXPECT_EQ(eval("return Story.Crap_ColorR[11];"), "11 0 0 255");
}

TEST_F(GameStateScript, SetCrapColorsWritesASlotOrRefuses)
{
   GameState* state = makeState();
   state->takeUpdateBits();
   // The colours are passed in the order R, G, B, so the second one, with its explicit fourth
   // component, is read back from Crap_ColorG.
   EXPECT_TRUE(state->setCrapColors(3, ColorHSV(10, 20, 30), ColorHSV(1, 2, 3, 4), ColorHSV(5, 6, 7)));
   EXPECT_EQ(eval("return Story.Crap_ColorG[3];"), "1 2 3 4");
   EXPECT_EQ(state->takeUpdateBits(), GameState::AppearanceBit);
   lines();
   // These are the nearest slots outside the range on either side.
   for (int slot : {-1, 16}) {
      EXPECT_FALSE(state->setCrapColors(slot, ColorHSV(), ColorHSV(), ColorHSV()));
      EXPECT_TRUE(printed("outside 0 to 15"));
   }
   // The accepted call at slot 3 raised an update bit but, being native, did not set the dirty
   // flag.
   EXPECT_FALSE(state->isDirty());
}

TEST_F(GameStateScript, CurrentStateIsClearedOnlyByItsOwnInstance)
{
   EXPECT_EQ(GameState::current(), nullptr);
   GameState* first = makeState("First");
   EXPECT_EQ(GameState::current(), first);
   GameState* second = makeState("Second");
   EXPECT_EQ(GameState::current(), second);
   // First is no longer current, so deleting it must not clear the pointer that Second took over.
   run("First.delete();");
   EXPECT_EQ(GameState::current(), second);
   run("Second.delete();");
   EXPECT_EQ(GameState::current(), nullptr);
}

TEST_F(GameStateScript, RulesAnswerFromTheCurrentState)
{
   CombatRules& rules = CombatRules::current();
   StoredAppearance stored;
   // Without a current state the rules answer with false or 0 instead of failing.
   EXPECT_FALSE(rules.getStoredAppearance(stored));
   EXPECT_EQ(rules.getGameDifficulty(), 0);
   EXPECT_EQ(rules.getGameStateValue("BramCurrentWeapon", -1), 0);
   rules.setGameStateValue("BramCurrentWeapon", -1, 3); // nothing kept

   GameState* state = makeState();
   // setDirty(0) comes last because the assignments before it raise the flag; the final check then
   // covers only the writes made through the rules.
   run("Story.GameDifficulty = 3; Story.updateCrap(\"4 5\"); Story.bodyType = female2; Story.setDirty(0);");
   state->Crap_ColorB[1].set(1, 2, 3);
   EXPECT_EQ(rules.getGameDifficulty(), 3);
   ASSERT_TRUE(rules.getStoredAppearance(stored));
   EXPECT_EQ(stored.partCount, 2);
   EXPECT_EQ(stored.bodyType, 16);
   EXPECT_EQ(stored.variants[1], 5);
   EXPECT_EQ(stored.colorB[1].value, 3.0f);
   struct Case {
      const char* field;
      std::int32_t index;
      std::int32_t value;
   };
   // Index -1 addresses a field that is not an array. BramCurrentWeapon reading 1 also shows that
   // the 3 written before the state existed was dropped. An index past the three weapon bonuses
   // and an unknown name both read as 0.
   const Case cases[] = {{"BramCurrentWeapon", -1, 1}, {"OrrinWeaponBonus", 2, 0}, {"Miss_Hood", -1, 1},
                         {"Pos_Ruvi", -1, 0},          {"PlayerWeaponBonus", 3, 0}, {"NoSuchField", -1, 0}};
   for (const Case& c : cases)
      EXPECT_EQ(rules.getGameStateValue(c.field, c.index), c.value) << c.field;
   rules.setGameStateValue("BramWeaponBonus", 1, 12);
   rules.setGameStateValue("PlayerWeaponBonus", 3, 12); // outside: nothing
   EXPECT_EQ(eval("return Story.BramWeaponBonus[1];"), "12");
   EXPECT_EQ(eval("return Story.PlayerWeaponBonus[2];"), "0");
   EXPECT_FALSE(state->isDirty());
}

// Adds a client connection to the base fixture, so server objects get ghosts in the same process.
class GameStateGhost : public GameStateTest {
protected:
   void SetUp() override
   {
      GameStateTest::SetUp();
      connectClient();
      // Ghosting runs over the server's side of the connection, so the client has to be connected
      // first.
      mServer->activateGhosting();
   }
   GameState* ghostOf(NetObject* obj) const
   {
      // The server connection turns the object into a ghost index and the client connection turns
      // that index into its ghost. The cast gives null if there is no ghost or it is of another
      // class.
      return dynamic_cast<GameState*>(mClient->getGhostObject(mServer->findGhostIndex(obj)));
   }
};

TEST_F(GameStateGhost, GhostTakesTheNameUnlessTakenAndStaysOutOfTheCurrentPointer)
{
   GameState* server = makeState();
   ASSERT_TRUE(server->isScopeAlways());
   ASSERT_TRUE(server->isGhostable());
   pump(3);
   GameState* ghost = ghostOf(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_STREQ(ghost->getName(), "ZEBGameState");
   // The ghost lives in the same process as the server's state, so it must not take over the
   // current pointer when it is created.
   EXPECT_EQ(GameState::current(), server);
   // A script write on the server sends an empty update; the ghost ignores its hooks.
   run("Story.Miss_Fair = 1;");
   pump(2);
   EXPECT_FALSE(ghost->Miss_Fair);
   // The same kind of write on a server state would set the dirty flag.
   ghost->writeField(StringTable::insert("XP_Ruvi"), nullptr, "5");
   EXPECT_FALSE(ghost->isDirty());

   GameState* second = makeState("Second");
   pump(3);
   GameState* secondGhost = ghostOf(second);
   ASSERT_NE(secondGhost, nullptr);
   // The first ghost already holds ZEBGameState, so the second one stays unnamed rather than
   // sharing the name.
   EXPECT_EQ(secondGhost->getName(), nullptr);
}

} // namespace
