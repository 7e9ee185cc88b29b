// AI behaviour modifiers through the console: the odds table and its rows, attack
// frequencies, the invalid column, applying by name filter, spawned characters, re-applying
// when enabled again, and the director's activation.
#include "behaviourFixture.h"

#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/director/combatDirector.h"
#include "net/bitStream.h"

#include <map>

using namespace BehaviourFixtures;

namespace {

// Sets up three kinds of character that know one, two and three attacks, so each draws from a
// different row of the odds table. LastOnly puts all odds of the three-attack row on column 5,
// which has no attack, making a failed choice certain.
class Modifiers : public BehaviourTest {
protected:
   void SetUp() override
   {
      BehaviourTest::SetUp();
      run("new SimGroup(LevelStatObjects) {"
          "  new LevelStats() { name = \"one\"; level = 1; XP = 0; hitPoints = 50; attack1 = \"Slash\"; };"
          "  new LevelStats() { name = \"two\"; level = 1; XP = 0; hitPoints = 50; attack1 = \"Slash\";"
          "     attack2 = \"Kick\"; };"
          "  new LevelStats() { name = \"three\"; level = 1; XP = 0; hitPoints = 50; attack1 = \"Slash\";"
          "     attack2 = \"Kick\"; attack3 = \"Bite\"; }; };"
          "new Attack(Slash); new Attack(Kick); new Attack(Bite);"
          "datablock PlayerData(One : Walker) { characterType = \"one\"; };"
          "datablock PlayerData(Two : Walker) { characterType = \"two\"; };"
          "datablock PlayerData(Three : Walker) { characterType = \"three\"; };"
          "datablock AIBehaviourModifierData(DefaultAIBehaviour) {};"
          "datablock AIBehaviourModifierData(LastOnly) { AttackProbabilities[2] = \"0 0 0 0 0 100\"; };");
   }
   // Lets a character choose again and again and counts the attacks by name. An id that finds no
   // object counts as "none", so the totals add up to count even when choices fail.
   static std::map<std::string, int> draws(Player* character, int count)
   {
      std::map<std::string, int> seen;
      for (int i = 0; i < count; ++i) {
         character->chooseNextAttack(nullptr);
         SimObject* attack = Sim::findObjectById(character->getNextAttackID());
         ++seen[attack ? attack->getName() : "none"];
      }
      return seen;
   }
};

// Row index r holds the odds for a character with r + 1 attacks, which is why the getter is asked
// with row + 1. Columns are the attack slots, counted from 0.
TEST_F(Modifiers, RowsParseOnEveryAssignmentAndKeepTheRestOfTheTable)
{
   auto* data = find<AIBehaviourModifierData>("DefaultAIBehaviour");
   ASSERT_NE(data, nullptr);
   for (int row = 0; row < 6; ++row) {
      int sum = 0;
      for (int column = 0; column < 6; ++column) {
         EXPECT_EQ(data->getAttackProbability(row + 1, column), AIBehaviourModifierData::kDefaultTable[row][column]);
         sum += data->getAttackProbability(row + 1, column);
      }
      EXPECT_EQ(sum, 100) << "row " << row;
   }
   struct Case {
      const char* script;
      int attacks, column, expected;
   };
   // The cases share one data block and run in order, so earlier assignments remain: the 70 read
   // after activeOnStartup was set comes from the "70 30" row. The last four change nothing and
   // ask for rows and columns outside the table, which give 0.
   const Case cases[] = {
      {"DefaultAIBehaviour.AttackProbabilities[1] = \"10 20 30 40 0 0\";", 2, 3, 40},
      {"DefaultAIBehaviour.AttackProbabilities[1] = \"70 30\";", 2, 1, 30},
      {"DefaultAIBehaviour.AttackProbabilities[1] = \"70 30\";", 2, 2, 0}, // missing numbers count 0
      {"DefaultAIBehaviour.AttackProbabilities[3] = \"\";", 4, 0, 25},     // no text keeps the row
      {"DefaultAIBehaviour.activeOnStartup = 1;", 2, 0, 70},               // any field reads the rows
      {"", 0, 0, 0},
      {"", 7, 0, 0},
      {"", 1, 6, 0},
      {"", 1, -1, 0},
   };
   for (const Case& c : cases) {
      run(c.script);
      EXPECT_EQ(data->getAttackProbability(c.attacks, c.column), c.expected) << c.script << " " << c.attacks << "/" << c.column;
   }
}

TEST_F(Modifiers, CharactersTakeDefaultAIBehaviourAndPickByItsRows)
{
   Player* one = fighter("Solo", 0, 0, "One");
   Player* two = fighter("Duo", 0, 0, "Two");
   Player* three = fighter("Trio", 0, 0, "Three");
   EXPECT_EQ(two->getAIBehaviour(), find<AIBehaviourModifierData>("DefaultAIBehaviour"));

   std::map<std::string, int> seen = draws(one, 500);
   // With one attack, all odds are on the first column, so this count is exact and not a matter of
   // chance.
   EXPECT_EQ(seen["Slash"], 500);
   seen = draws(two, 2000);
   // For even odds over 2000 draws the standard deviation is about 22, so a margin of 110 is
   // nearly five of them and chance failures are very rare. The margin of 70 for Bite is similarly
   // wide.
   EXPECT_NEAR(seen["Slash"], 1000, 110);
   EXPECT_NEAR(seen["Kick"], 1000, 110);
   lines();
   EXPECT_NEAR(draws(three, 1000)["Bite"], 300, 70);

   // Every draw lands in column 5, which such a character's level stats leave empty.
   three->setAIBehaviour(find<AIBehaviourModifierData>("LastOnly"));
   // Clears the printed lines, so the message checked below must come from these 20 draws.
   lines();
   EXPECT_EQ(draws(three, 20)["none"], 20);
   EXPECT_TRUE(printed("Trying to set an invalid mNextAttackID.  Possibly your attack probabilities have a percentage "
                       "in an invalid attack column!"));
}

TEST_F(Modifiers, AppliedByNameToCollectedAndSpawnedCharactersAndAgainWhenReEnabled)
{
   run("new SimGroup(Camp) { new Player(GuardA) { dataBlock = Two; }; new Player(Cook) { dataBlock = Two; };"
       "  new NPCSpawnMarker(Spot) { PlayerDatablock = Two; }; };"
       "Camp.add(new AIBehaviourModifier(Picky) { dataBlock = LastOnly; Name = \"guard*\"; });");
   auto* modifier = find<AIBehaviourModifier>("Picky");
   ASSERT_NE(modifier, nullptr);
   auto* lastOnly = find<AIBehaviourModifierData>("LastOnly");
   auto* fallback = find<AIBehaviourModifierData>("DefaultAIBehaviour");
   EXPECT_FALSE(modifier->isEnabled()) << "activeOnStartup is false";
   EXPECT_EQ(find<Player>("GuardA")->getAIBehaviour(), fallback);

   run("Picky.Enabled = 1;");
   // Setting the field does not apply anything by itself here; the test runs a tick by hand before
   // it looks for the effect.
   modifier->processTick(nullptr);
   EXPECT_TRUE(modifier->isApplied());
   // The filter is "guard*" and the name GuardA, so matching ignores case.
   EXPECT_EQ(find<Player>("GuardA")->getAIBehaviour(), lastOnly);
   EXPECT_EQ(find<Player>("Cook")->getAIBehaviour(), fallback) << "the filter rejects Cook";

   // A spawned character is applied once the group is collected again.
   run("Picky.Name = \"\";");
   Player* spawned = find<NPCSpawnMarker>("Spot")->onSpawnNPC();
   ASSERT_NE(spawned, nullptr);
   // GuardA, Cook and the spawned character. No tick runs between spawning and this check, so
   // collecting again is enough to apply the data block.
   EXPECT_EQ(modifier->getCharacterCount(), 3u);
   EXPECT_EQ(spawned->getAIBehaviour(), lastOnly) << "the marker rejoining its group collected again";

   // Switching Enabled off and on applies the data block again.
   find<Player>("Cook")->setAIBehaviour(fallback);
   run("Picky.Enabled = 0;");
   modifier->processTick(nullptr);
   // The tick while switched off clears the applied state, and the next enabled tick then applies
   // the data block again.
   EXPECT_FALSE(modifier->isApplied());
   run("Picky.Enabled = 1;");
   modifier->processTick(nullptr);
   EXPECT_EQ(find<Player>("Cook")->getAIBehaviour(), lastOnly);
}

// Activation through the director works at once, without a tick, and also makes the matching
// characters choose their next attack.
TEST_F(Modifiers, TheDirectorActivatesAModifier)
{
   run("new SimGroup(Camp) { new Player(GuardA) { dataBlock = Three; }; new Player(Cook) { dataBlock = Three; }; };"
       "Camp.add(new AIBehaviourModifier(Picky) { dataBlock = LastOnly; Name = \"Guard*\"; });"
       "new CombatDirector(Director);");
   // Starting without a behaviour shows that the one found afterwards was set by the activation.
   find<Player>("GuardA")->setAIBehaviour(nullptr);
   lines();
   run("Director.activateAIBehaviourModifier(Picky);");
   EXPECT_EQ(find<Player>("GuardA")->getAIBehaviour(), find<AIBehaviourModifierData>("LastOnly"));
   EXPECT_EQ(find<Player>("GuardA")->getNextAttackID(), 0u);
   // An id of 0 alone could mean that nobody chose. The message proves that GuardA did choose and
   // landed on the empty column 5.
   EXPECT_TRUE(printed("Trying to set an invalid mNextAttackID"));
   EXPECT_EQ(find<Player>("Cook")->getNextAttackID(), 0u) << "Cook was not asked to choose";

   run("Director.activateAIBehaviourModifier(Nobody);");
   EXPECT_TRUE(printed("activateAIBehaviourModifier: Nobody is no AIBehaviourModifier"));
}

// The row texts are sent, not the parsed numbers. A receiver that has just unpacked them holds the
// right text but still gets 0 from the table.
TEST_F(Modifiers, RowTextsTravelUnread)
{
   auto* data = find<AIBehaviourModifierData>("LastOnly");
   std::uint8_t buffer[4096] = {};
   BitStream out(buffer, sizeof buffer);
   data->packData(&out);
   BitStream in(buffer, sizeof buffer);
   AIBehaviourModifierData received;
   received.unpackData(&in);
   EXPECT_TRUE(in.isValid());
   EXPECT_STREQ(received.attackProbabilities[2], "0 0 0 0 0 100");
   EXPECT_EQ(received.getAttackProbability(3, 5), 0) << "the received table is not read";
   // Reading must use exactly as many bits as writing did, or whatever follows in the stream would
   // be read from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
}

} // namespace
