// Level stats, stat-bonus calculators, weapons and adventure items through the real console:
// the level-stat fields, "FindLevelStatForCurrentDifficulty" with two records of one name and
// without a game state, findAttack's index table, the three bonus slots through
// "TestGameStateFlag", the weapon rating's script answers, and the data blocks' wire forms.
#include "combat/gameState/gameStateFixture.h"

#include "combat/attack/attack.h"
#include "combat/stats/adventureItemData.h"
#include "combat/stats/gameStateBonusCalculator.h"
#include "combat/stats/levelStats.h"
#include "combat/stats/weaponData.h"
#include "net/bitStream.h"

using namespace GameStateFixtures;

namespace {

// Fixture for tests that build objects in script and then check them through both script and C++.
// It adds a typed lookup to the game state fixture, so a test can go from a script name to the C++
// object.
class Stats : public GameStateTest {
protected:
   template <class T>
   static T* find(const char* name)
   {
      // Starts as null so that a failed lookup can be told from a found object, which the
      // ASSERT_NE on Fighter relies on.
      T* found = nullptr;
      Sim::findObject(name, found);
      return found;
   }
};

TEST_F(Stats, LevelStatsRegistersItsFieldsInOrderWithDefaults)
{
   run("new LevelStats(Plain);");
   std::string fields;
   // Reads each stored field back through script, so the text checks registration order and
   // default values together. The two skipped names are not part of the level-stat list.
   for (const AbstractClassRep::Field& f : AbstractClassRep::findClassRep("LevelStats")->getFieldList())
      if (f.hasStorage() && f.name != StringTable::insert("canSaveDynamicFields") &&
          f.name != StringTable::insert("internalName"))
         fields += std::string(f.name) + "=" + eval(std::string("return Plain.") + f.name + ";") + " ";
   // Each entry is "name=value" plus a space, so an empty text field shows as "name= ". Adding,
   // renaming or reordering a field, or changing a default, means changing this string too.
   EXPECT_EQ(fields, "name= difficulty=0 level=1 XP=0 hitPoints=1 combat=1 magic=1 toughness=1 speed=1 minSpeed=-1 "
                     "maxSpeed=-1 blockProbability=0.1 criticalHitProbability=0.05 attackInitiativePoints=1 "
                     "specialAttackInitiativePoints=1 itemInitiativePoints=1 summonInitiativePoints=1 attack1= "
                     "attack1InitiativePoints=1 attack2= attack2InitiativePoints=1 attack3= attack3InitiativePoints=1 "
                     "attack4= attack4InitiativePoints=1 attack5= attack5InitiativePoints=1 attack6= "
                     "attack6InitiativePoints=1 item1= ");
}

TEST_F(Stats, FindLevelStatForCurrentDifficulty)
{
   // Impostor comes first with a matching name and difficulty but is no LevelStats, so a lookup
   // that ignored the type would pick it. Inner starts empty and is filled afterwards, so its two
   // records are found only by a walk that enters nested sets.
   run("new SimGroup(LevelStatObjects) {"
       "  new ScriptObject(Impostor) { name = \"hero\"; difficulty = 0; };"
       "  new SimSet(Inner) { };"
       "  new LevelStats(HardHero) { name = \"hero\"; difficulty = 3; };"
       "  new LevelStats(AnyHero) { name = \"hero\"; difficulty = 0; };"
       "  new LevelStats(Other) { name = \"Hero\"; };"
       "};"
       "new LevelStats(Nested) { name = \"nested\"; difficulty = 2; }; Inner.add(Nested);"
       "new LevelStats(Copy : Nested) { difficulty = 0; }; Inner.add(Copy);");
   lines();
   // Without a state only records of any difficulty match, with a console error.
   EXPECT_EQ(eval("return FindLevelStatForCurrentDifficulty(hero);"), eval("return AnyHero.getId();"));
   EXPECT_TRUE(printed("FindLevelStatForCurrentDifficulty: there is no game state"));
   // From here on the lookups have a current difficulty to compare with.
   makeState();
   struct Case {
      int difficulty;
      const char* name;
      const char* found; // "" for none
   };
   // An exact difficulty wins, as 3 gives HardHero, and otherwise the record of difficulty 0 is
   // taken, as 1 and 4 give AnyHero. "Hero" finds Other even at 3, so this lookup respects case.
   // Copy takes the name "nested" from Nested and sets its own difficulty to 0, so it answers for
   // 1 while Nested answers for 2.
   const Case cases[] = {{3, "hero", "HardHero"}, {1, "hero", "AnyHero"}, {4, "hero", "AnyHero"},
                         {3, "Hero", "Other"},    {2, "nested", "Nested"}, {1, "nested", "Copy"},
                         {1, "nobody", ""},       {1, "", ""}};
   for (const Case& c : cases) {
      run("Story.GameDifficulty = " + std::to_string(c.difficulty) + ";");
      // Ids are asked from script because they are handed out at run time; "0" is the function's
      // answer when nothing matches.
      const std::string want = *c.found ? eval(std::string("return ") + c.found + ".getId();") : "0";
      EXPECT_EQ(eval(std::string("return FindLevelStatForCurrentDifficulty(\"") + c.name + "\");"), want)
          << c.name << " " << c.difficulty;
   }
   EXPECT_FALSE(printed("no game state"));
   // Characters read only LevelStats; their types ignore case.
   run("Story.GameDifficulty = 3;");
   std::vector<std::string> seen;
   // Returning true keeps the walk going, so every matching record is collected in group order.
   // Other is included although its name is "Hero", and Impostor is left out despite coming first.
   CombatRules::current().forEachLevelStat(StringTable::insert("hero"), [&](const LevelStatRecord& r) {
      seen.push_back(r.object->getName());
      return true;
   });
   EXPECT_EQ(seen, (std::vector<std::string>{"HardHero", "AnyHero", "Other"}));
   EXPECT_EQ(CombatRules::current().getGameDifficulty(), 3);
   // Sets that hold each other end the walk rather than the program.
   run("new SimSet(LoopA); new SimSet(LoopB); LoopA.add(LoopB); LoopB.add(LoopA); LevelStatObjects.add(LoopA);");
   // LoopA and LoopB contain each other. A name that matches nothing forces the walk through the
   // whole group, so it has to get past the loop to answer at all.
   EXPECT_EQ(eval("return FindLevelStatForCurrentDifficulty(nobody);"), "0");
   // The loop is opened before the group is deleted. The last lookup then runs with no
   // LevelStatObjects group and must still answer "0".
   run("LoopB.remove(LoopA); LevelStatObjects.delete();");
   EXPECT_EQ(eval("return FindLevelStatForCurrentDifficulty(hero);"), "0");
}

TEST_F(Stats, FindAttackByIndex)
{
   // The slots cover each way an attack can be absent: attack3 names an object of another type,
   // attack4 names no object, and attack5 is left unset.
   run("new Attack(A1); new Attack(A2); new Attack(A6); new ScriptObject(NotAnAttack);"
       "new LevelStats(Fighter) { attack1 = A1; attack2 = A2; attack3 = NotAnAttack; attack4 = Missing; attack6 = A6; };"
       "new LevelStats(Empty);");
   const LevelStats* stats = find<LevelStats>("Fighter");
   ASSERT_NE(stats, nullptr);
   // Indices 0 to 5 stand for attack1 to attack6. Slots 2, 3 and 4 hold no usable attack and give
   // null, with no fallback. An index outside the table, here 6, 7 and -1, gives attack1 instead.
   const std::pair<int, const char*> cases[] = {{0, "A1"}, {1, "A2"}, {2, nullptr}, {3, nullptr}, {4, nullptr},
                                                {5, "A6"}, {6, "A1"},  {7, "A1"},    {-1, "A1"}};
   for (const auto& [index, name] : cases) {
      const Attack* attack = stats->findAttack(index);
      if (name)
         EXPECT_EQ(attack, find<Attack>(name)) << index;
      else
         EXPECT_EQ(attack, nullptr) << index;
   }
   // Index 7 falls back to attack1, which is unset here, so the fallback itself can give null.
   EXPECT_EQ(find<LevelStats>("Empty")->findAttack(7), nullptr);
}

TEST_F(Stats, BonusSlotsAskTestGameStateFlag)
{
   // The script function records each flag it is asked about in $asked and refuses only "off". The
   // amounts 5, 50 and 500 make any sum show which slots were counted.
   run("function TestGameStateFlag(%f) { $asked = $asked @ \"[\" @ %f @ \"]\"; return %f $= \"off\" ? \"0\" : \"1\"; }"
       "new GameStateBonusCalculator(Bonus) { gameStateField1 = on1; gameStateField2 = off; gameStateField3 = on3;"
       "  statBonusCategory1 = Combat; statBonusCategory2 = Combat; statBonusCategory3 = Combat;"
       "  bonusAmount1 = 5; bonusAmount2 = 50; bonusAmount3 = 500; };"
       "new GameStateBonusCalculator(Mixed) { statBonusCategory1 = HP; bonusAmount1 = 7; statBonusCategory2 = Toughness;"
       "  gameStateField2 = on; bonusAmount2 = 9; };"
       "new ScriptObject(Impostor);");
   CombatRules& rules = CombatRules::current();
   SimObject* bonus = rules.findStatBonusCalculator("Bonus");
   ASSERT_NE(bonus, nullptr);
   // The lookup checks the type as well as the name: an existing object that is no calculator
   // gives null, as does an empty name.
   EXPECT_EQ(rules.findStatBonusCalculator("Impostor"), nullptr);
   EXPECT_EQ(rules.findStatBonusCalculator(""), nullptr);
   struct Case {
      const char* calculator;
      std::int32_t category;
      std::int32_t bonus;
      const char* asked;
   };
   // For Bonus and category 2, Combat, all three flags are asked, "off" is refused, and 5 + 500
   // gives 505. A slot of another category is skipped without asking its flag, hence the empty
   // $asked. Slot 1 of Mixed has no flag name, yet the function is still called with empty text,
   // shown as "[]", and its yes adds 7.
   const Case cases[] = {{"Bonus", 2, 505, "[on1][off][on3]"}, {"Bonus", 1, 0, ""}, {"Bonus", 0, 0, ""},
                         {"Mixed", 1, 7, "[]"},                {"Mixed", 3, 9, "[on]"}, {"Mixed", 2, 0, ""}};
   for (const Case& c : cases) {
      // The script function appends to $asked, so it must be emptied before each case.
      Con::setVariable("asked", "");
      EXPECT_EQ(rules.getStatBonus(rules.findStatBonusCalculator(c.calculator), c.category), c.bonus)
          << c.calculator << " " << c.category;
      EXPECT_STREQ(Con::getVariable("asked"), c.asked) << c.calculator << " " << c.category;
   }
   // The category reads back as its name, not as the number the C++ side uses.
   EXPECT_EQ(eval("return Bonus.statBonusCategory3;"), "Combat");
}

TEST_F(Stats, WeaponRatingTakesTheScriptAnswer)
{
   // Plain has no script method and keeps its own 1.5. Silent answers with empty text, which
   // counts as no answer and leaves 3. Tuned answers "2.5", which replaces its 3.
   run("datablock WeaponData(Plain) { weaponPowerRating = 1.5; isGun = true; };"
       "datablock WeaponData(Silent) { weaponPowerRating = 3; };"
       "datablock WeaponData(Tuned) { weaponPowerRating = 3; };"
       "function Silent::getAdjustedWeaponPowerRating(%this) { return \"\"; }"
       "function Tuned::getAdjustedWeaponPowerRating(%this) { return \"2.5\"; }");
   struct Case {
      const char* weapon;
      float rating;
   };
   // Discards what creating the data blocks printed, so the later emptiness check covers only the
   // rating queries, including the one for Plain, which has no method to call.
   lines();
   for (const Case& c : {Case{"Plain", 1.5f}, Case{"Silent", 3.0f}, Case{"Tuned", 2.5f}}) {
      CombatRules::WeaponRecord record;
      ASSERT_TRUE(CombatRules::current().getWeapon(find<WeaponData>(c.weapon), record)) << c.weapon;
      EXPECT_FLOAT_EQ(record.adjustedPowerRating, c.rating) << c.weapon;
   }
   EXPECT_TRUE(lines().empty());
   CombatRules::WeaponRecord record;
   // A game state is no WeaponData, so the query must refuse it rather than fill the record.
   EXPECT_FALSE(CombatRules::current().getWeapon(makeState(), record));
   EXPECT_EQ(eval("return Plain.unmountSecondProp SPC Plain.secondPropMountNodeIndex SPC Plain.isGun;"), "1 1 1");
}

TEST_F(Stats, DataBlocksRoundTripTheirWireForm)
{
   // unmountSecondProp and secondPropMountNodeIndex differ from their defaults of 1, so a field
   // lost on the way would show. The -2 also checks that the sign survives.
   run("datablock WeaponData(Full) { propName = sword; secondPropName = shield; lockNode = hand; secondLockNode = \"\";"
       "  propMountNodeIndex = 4; secondPropMountNodeIndex = -2; unmountSecondProp = false; persistent = true;"
       "  isGun = true; weaponPowerRating = 2.75; };"
       "datablock AdventureItemData(Key) { gameStateFieldName = WindupKey; };");
   std::uint8_t buffer[2048] = {};
   BitStream out(buffer, sizeof buffer);
   // Both blocks share one stream with nothing between them. If WeaponData read more or fewer bits
   // than it wrote, the item after it would come out wrong, so packing and unpacking must change
   // together.
   find<WeaponData>("Full")->packData(&out);
   find<AdventureItemData>("Key")->packData(&out);
   ASSERT_TRUE(out.isValid());
   BitStream in(buffer, sizeof buffer);
   // Fresh objects, so the values checked below can only have come from the stream.
   WeaponData weapon;
   AdventureItemData item;
   weapon.unpackData(&in);
   item.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   EXPECT_STREQ(weapon.propName, "sword");
   EXPECT_STREQ(weapon.secondPropName, "shield");
   EXPECT_STREQ(weapon.lockNode, "hand");
   EXPECT_STREQ(weapon.secondLockNode, "");
   EXPECT_EQ(weapon.propMountNodeIndex, 4);
   EXPECT_EQ(weapon.secondPropMountNodeIndex, -2);
   EXPECT_FALSE(weapon.unmountSecondProp);
   EXPECT_TRUE(weapon.persistent);
   EXPECT_TRUE(weapon.isGun);
   EXPECT_FLOAT_EQ(weapon.weaponPowerRating, 2.75f);
   EXPECT_STREQ(item.gameStateFieldName, "WindupKey");
   // The wire order: the three optional texts behind flags, then the flags and numbers.
   BitStream order(buffer, sizeof buffer);
   char text[256];
   // Reads the same bytes again as a bare string. propName comes first with no flag before it;
   // even one extra bit ahead of it would garble this text.
   ASSERT_TRUE(order.readString(text, sizeof text));
   EXPECT_STREQ(text, "sword");
}

} // namespace
