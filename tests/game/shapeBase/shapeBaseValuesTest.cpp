// The role-playing values through the console: hit-point callbacks, level records, experience,
// buffs and protections.
#include "shapeBaseFixture.h"

#include "game/core/move.h"
#include "sim/marker.h"

using namespace ShapeBaseFixtures;

namespace {

// Puts a shape named Hero into known states and checks the numbers and script callbacks that
// follow from each change. ShapeValues gives it a maximum of 50 hit points with 40 left;
// LevelRecords builds on that with a group of level records and two attacks. Tests write mXP and
// mLevel directly to set up a state without callbacks, and use setXP, setLevel or addXP where the
// callbacks matter. The log has to be emptied with takeLog between steps, or old entries show up
// in the next check.
class ShapeValues : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      logCallbacks("Plain", {"onDamage", "onKilled", "onResurrect", "onXPAdded", "onLevelUp", "onBuffStatusChange"});
      mShape = make("Plain", "Hero");
      mShape->mBaseHitPoints = 50;
      mShape->changeHitPoints(40, false);
      takeLog();
   }
   ShapeBase* mShape = nullptr;
};

// Each row starts from the hit points the row before left. onDamage gets the actual change, then
// the requested one, with losses positive: going from 40 to 80 stops at 50 and logs -10 and -40,
// going from 30 to -5 stops at 0 and logs 30 and 35.
TEST_F(ShapeValues, HitPointCallbacksComeInOrderAndOnlyOnChange)
{
   struct Case {
      const char* script;
      const char* log;
      std::int32_t hitPoints;
   };
   const Case cases[] = {
       // Above the maximum: capped; actual and requested changes are negative.
       {"Hero.setHitPoints(80);", "onDamage(-10,-40);", 50},
       {"Hero.setHitPoints(90);", "", 50}, // already at the maximum
       {"Hero.setHitPoints(50);", "", 50}, // unchanged
       {"Hero.healHP(-20);", "onDamage(20,20);", 30},
       {"Hero.setHitPoints(-5);", "onDamage(30,35);onKilled(,);", 0},
       {"Hero.healHP(5);", "onResurrect(,);", 5}, // healing the dead only resurrects
       {"Hero.healHPPercentage(21);", "onDamage(-10,-10);", 15}, // 21 % of 50 is 10
   };
   for (const Case& c : cases) {
      run(c.script);
      EXPECT_EQ(takeLog(), c.log) << c.script;
      EXPECT_EQ(mShape->getHitPoints(), c.hitPoints) << c.script;
   }
   EXPECT_EQ(eval("return Hero.isAlive();"), "1");
}

// The maximum is 50 base + 5 from script + 7 from the rules = 62. The rules' share counts only
// while a bonus object is set, so the maximum is 50 before that and 55 once Bonus is deleted.
TEST_F(ShapeValues, MaximumAndRatingsAddScriptAndGameStateBonuses)
{
   run("new ScriptObject(Bonus);");
   mRules->bonus[0] = 7;
   mRules->bonus[1] = 3;
   mRules->bonus[2] = 2;
   EXPECT_EQ(mShape->getMaxHitPoints(), 50) << "no calculator yet";
   run("Hero.setStatBonusObj(Bonus); Hero.setHPMaxBonus(4); Hero.incrementHPMaxBonus();"
       "Hero.setCombatRatingBonus(10); Hero.incrementCombatRatingBonus();");
   EXPECT_EQ(eval("return Hero.getMaxHitPoints();"), "62");
   EXPECT_EQ(eval("return Hero.getCombatRating();"), "15"); // 1 + 11 + 3
   EXPECT_EQ(eval("return Hero.getToughness();"), "3");
   EXPECT_EQ(eval("return Hero.getHPMaxBonus();"), "5");
   run("Bonus.delete();");
   EXPECT_EQ(mShape->getMaxHitPoints(), 55) << "the reference clears itself";
}

// Records of "hero" and another type; the default record last.
class LevelRecords : public ShapeValues {
protected:
   // The order of the records matters, because ties go to the first one met: Hero2 stands before
   // Hero2Hard, and Hero3Hard before Hero3. Other1 has the highest level at 0 XP, so it would win
   // if the type were ignored.
   void SetUp() override
   {
      ShapeValues::SetUp();
      run("new SimGroup(LevelStatObjects) {"
          "  new ScriptObject(Other1) { name = \"villain\"; level = 9; XP = 0; };"
          "  new ScriptObject(Hero1) { name = \"hero\"; level = 1; XP = 0; attack1 = \"Slash\"; };"
          "  new SimGroup(Nested) {"
          "    new ScriptObject(Hero2) { name = \"hero\"; level = 2; XP = 100; attack1 = \"Slash\"; attack2 = \"Kick\"; };"
          "    new ScriptObject(Hero2Hard) { name = \"hero\"; level = 2; XP = 100; difficulty = 3; };"
          "  };"
          "  new ScriptObject(Hero3Hard) { name = \"hero\"; level = 3; XP = 200; difficulty = 3; };"
          "  new ScriptObject(Hero3) { name = \"hero\"; level = 3; XP = 300; attack3 = \"Nope\"; };"
          "  new ScriptObject(defaultLevelStat) { name = \"default\"; level = 1; };"
          "};"
          "new Attack(Slash); new ArcAttack(Kick);");
      lines();
   }
   // An empty text stands for no record, so a failed selection shows up as a plain mismatch.
   std::string selected()
   {
      LevelStatRecord record;
      return mShape->selectLevelStats(record) && record.object ? record.object->getName() : "";
   }
};

// A record fits when its type matches, its XP is reached and its difficulty, if given, equals that
// of the rules. At 250 XP, difficulty 3 allows Hero3Hard (200); difficulty 2 rules it out, Hero3
// needs 300, and Hero2 remains.
TEST_F(LevelRecords, TheHighestReachedLevelOfTheTypeAndDifficultyWins)
{
   struct Case {
      std::int32_t xp, level, difficulty;
      const char* record;
   };
   const Case cases[] = {
       {0, 0, 0, "Hero1"},      {150, 0, 0, "Hero2"}, // nested members are walked in place
       {250, 0, 3, "Hero3Hard"}, {250, 0, 2, "Hero2"}, {1000, 0, 0, "Hero3"},
       {150, 0, 3, "Hero2"}, // equal levels: the first met
   };
   for (const Case& c : cases) {
      mShape->mXP = c.xp;
      mShape->mLevel = c.level;
      mRules->difficulty = c.difficulty;
      EXPECT_EQ(selected(), c.record) << c.xp << " xp, difficulty " << c.difficulty;
   }
   EXPECT_TRUE(lines().empty());
   // The state of the last row still holds here: 150 XP, which selects Hero2.
   EXPECT_EQ(eval("return Hero.getLevelStatObject();"), eval("return Hero2.getId();"));
}

TEST_F(LevelRecords, NoFittingRecordFallsBackToTheDefaultWithAnErrorLine)
{
   // mLevel is the lowest level accepted. 50 XP reaches only Hero1, whose level 1 is below 3.
   mShape->mXP = 50;
   mShape->mLevel = 3; // no record of level 3 or above within 50 xp
   EXPECT_EQ(selected(), "defaultLevelStat");
   EXPECT_EQ(lines(), std::vector<std::string>{"Plain using default level stat!"});

   // A fixed-level data block ignores the experience.
   dataBlock("Plain")->level = 3;
   mShape->mXP = 0;
   mShape->mLevel = 0;
   // Hero3 asks for 300 XP and is chosen with 0. Difficulty still counts, or Hero3Hard, met first,
   // would win.
   EXPECT_EQ(selected(), "Hero3");
}

TEST_F(LevelRecords, ExperienceLookupsAttacksAndSetXP)
{
   EXPECT_EQ(mShape->getXPForLevel(2), 100) << "the first record of that level, any difficulty";
   EXPECT_EQ(mShape->getXPForLevel(7), -1);
   LevelStatRecord top;
   ASSERT_TRUE(mShape->findTopLevelStats(top));
   EXPECT_STREQ(top.object->getName(), "Hero3Hard");

   mShape->mXP = 150;
   EXPECT_EQ(mShape->countAvailableAttacks(), 2);
   // At 150 XP the record is Hero2, and its later attack counts as the best.
   EXPECT_STREQ(mShape->getBestAttackName(), "Kick");
   mShape->mXP = 1000;
   EXPECT_EQ(mShape->countAvailableAttacks(), 0) << "\"Nope\" names nothing";
   // Counting looks for the attack objects, while the best name is the record's text as it stands.
   EXPECT_STREQ(mShape->getBestAttackName(), "Nope");

   mShape->mLevel = 2;
   run("Hero.setXP(-1);");
   EXPECT_EQ(mShape->mXP, 1000);
   EXPECT_EQ(takeLog(), "");
   run("Hero.setXP(120);");
   EXPECT_EQ(mShape->mXP, 120);
   EXPECT_EQ(mShape->mLevel, 0) << "reset before the level stats";
   EXPECT_EQ(takeLog(), "onXPAdded(120,);");
   mShape->setLevel(3);
   EXPECT_EQ(mShape->mXP, 200) << "the first record of level 3";
   mShape->setLevel(8);
   EXPECT_EQ(mShape->mXP, 200) << "no record of level 8";
   mShape->setAlmostMaxLevel();
   EXPECT_EQ(mShape->mXP, 190);
   EXPECT_FALSE(mShape->addXP(5)) << "the base hook applies nothing";
   EXPECT_EQ(mShape->mXP, 195);
   // setLevel and setAlmostMaxLevel log the new total, addXP the amount added: 5, not 195. The
   // failed setLevel(8) leaves no entry.
   EXPECT_EQ(takeLog(), "onXPAdded(200,);onXPAdded(190,);onXPAdded(5,);");
}

// A subclass whose level hook succeeds, as characters' does.
class LevelingShape : public ShapeBase {
public:
   bool applyLevelStats() override { return true; }
};

// onLevelUp depends on applyLevelStats returning true, not on a new level. The attack flag does
// need a gain: at 10 and 20 XP the record is Hero1 with Slash alone, at 120 it is Hero2 with two
// attacks.
TEST_F(LevelRecords, OnLevelUpFollowsEveryAcceptedAddition)
{
   auto* shape = new LevelingShape;
   shape->writeField(StringTable::insert("dataBlock"), nullptr, "Plain");
   ASSERT_TRUE(shape->registerObject());
   takeLog();
   EXPECT_TRUE(shape->addXP(10));
   EXPECT_TRUE(shape->addXP(10)) << "no level changed, the hook still succeeded";
   EXPECT_EQ(takeLog(), "onXPAdded(10,);onLevelUp(,);onXPAdded(10,);onLevelUp(,);");
   EXPECT_EQ(shape->mStatIncreaseFlags & ShapeBase::MoreAttacksAvailable, 0u);
   shape->addXP(100); // level 2 offers Kick as well
   EXPECT_NE(shape->mStatIncreaseFlags & ShapeBase::MoreAttacksAvailable, 0u);
   shape->deleteObject();
}

// The steps in the loop build on each other. Pauses nest: after two pauses the first unpause still
// leaves the initiative stopped, so the 64 ms (0.064 s, two ticks) stay untouched until the
// second.
TEST_F(ShapeValues, BuffsReplaceEachOtherAndRunDownOnlyWhileInitiativeRuns)
{
   run("Hero.addDamageBuff(20, 1); Hero.addDefenseBuff(50, 0.064);");
   EXPECT_EQ(eval("return Hero.getDamageBuff();"), "0") << "the second buff replaced the first";
   EXPECT_EQ(eval("return Hero.getDefenseBuff();"), "50");
   EXPECT_EQ(takeLog(), "onBuffStatusChange(,);onBuffStatusChange(,);");

   // No director, a stopped initiative, a paused one: the buff holds.
   for (const char* step : {"", "new CombatDirector(Director); Director.stopInitiative();",
                            "Director.restartInitiative(); Director.pauseInitiative(); Director.pauseInitiative();",
                            "Director.unpauseInitiative();"}) {
      run(step);
      for (int i = 0; i < 5; ++i)
         mShape->processTick(nullptr);
      EXPECT_EQ(mShape->mBuffTimeLeft, 64) << step;
   }
   run("Director.unpauseInitiative();");
   mShape->processTick(nullptr);
   EXPECT_EQ(takeLog(), "");
   mShape->processTick(nullptr);
   mShape->processTick(nullptr);
   EXPECT_EQ(takeLog(), "onBuffStatusChange(,);") << "once, when it runs out";
   EXPECT_EQ(eval("return Hero.getDefenseBuff();"), "0");

   run("Hero.addInitiativeBuff(10, 5); Hero.clearBuffs();");
   EXPECT_EQ(takeLog(), "onBuffStatusChange(,);") << "clearing raises nothing";
   EXPECT_EQ(eval("return Hero.getInitiativeBuff();"), "0");
}

TEST_F(ShapeValues, ProtectionsComeFromMarkersUnlessScriptHoldsThem)
{
   auto* marker = new Marker;
   marker->mMeleeAttackProtected = true;
   ASSERT_TRUE(marker->registerObjectWithName("Guard"));
   Sim::getRootGroup()->addObject(marker);

   run("Hero.setProtectionsFromMarker(Guard);");
   EXPECT_EQ(eval("return Hero.isProtected(true) @ Hero.isProtected(false);"), "10");
   // clearProtections works even while script holds the protections, so the 0 below shows that the
   // marker was then ignored.
   run("Hero.setProtectionByScript(true); Hero.clearProtections(); Hero.setProtectionsFromMarker(Guard);");
   EXPECT_EQ(eval("return Hero.isProtected(true);"), "0") << "the script method skips while protected by script";
   mShape->mMeleeAttackProtected = true;
   mShape->setProtectionsFromMarker(marker);
   EXPECT_TRUE(mShape->mMeleeAttackProtected) << "unchanged while protected by script";
   mShape->setProtectionsFromMarker(nullptr);
   EXPECT_FALSE(mShape->mMeleeAttackProtected) << "no marker clears even when protected by script";
   // Clearing through a null marker drops the protection but not the script's hold on it.
   EXPECT_EQ(eval("return Hero.isProtectedByScript();"), "1");
}

} // namespace
