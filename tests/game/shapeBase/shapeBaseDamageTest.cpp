// The damage rule, critical hits, the block reductions and their bounds, and calculateDamage.
#include "shapeBaseFixture.h"

using namespace ShapeBaseFixtures;

namespace {

// Drives computePendingDamage, the block reductions and the script method calculateDamage on one
// shape with 100 hit points, and reads results from its pending damage and a callback log. Damage
// works in two steps: a compute call stores a signed pending amount, where negative means healing,
// and applyPendingDamage later moves it into the hit points. The log is a script variable that
// takeLog reads and empties, so each check must drain what earlier steps left. Rule switches and
// block fractions are console variables, while the difficulty comes from the fake rules object.
class ShapeDamage : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      logCallbacks("Plain", {"onDamage", "onKilled", "onResurrect", "onCriticalHit", "onWeaknessExploited",
                             "onAttackResisted", "onAIBlock"});
      mTarget = make("Plain", "Target");
      mTarget->mBaseHitPoints = 100;
      // The maximum is set first, so that 100 lies within it.
      mTarget->changeHitPoints(100, false);
      takeLog();
   }
   ShapeBase* mTarget = nullptr;
};

TEST_F(ShapeDamage, TheRuleAppliesDefenceMinimumModifierFactorsAndTheSplitInOrder)
{
   struct Case {
      const char* what;
      std::int32_t amount, toughness, defenseBuff;
      bool critical;
      float modifier, weakness, resistance;
      std::uint32_t targets;
      std::int32_t pending;
      // Expected callbacks in the order raised, as logCallbacks writes them; "(,)" means both
      // extra arguments were blank.
      const char* log;
   };
   // Each step truncates before the next. A 33 % buff turns defence 20 into 26.6, cut to 26, so 40
   // leaves 14. The critical row gives (8 - 1) x 2 = 14, and weakness 1.5 then makes 21. A
   // weakness or resistance of 0 means "none": it neither scales nor raises its callback, whereas
   // weakness 1 raises it without changing the amount.
   const Case cases[] = {
       {"below the defence", 10, 15, 0, false, 1.0f, 0, 0, 1, 1, ""},
       {"the minimum before the modifier", 10, 15, 0, false, 0.5f, 0, 0, 1, 0, ""},
       {"defence 20 with a 50 % buff", 40, 20, 50, false, 1.0f, 0, 0, 1, 10, ""},
       {"defence 20 with a 33 % buff", 40, 20, 33, false, 1.0f, 0, 0, 1, 14, ""},
       {"a critical hit", 8, 1, 0, true, 1.0f, 0, 0, 1, 14, "onCriticalHit(,);"},
       {"critical, then weakness", 8, 1, 0, true, 1.0f, 1.5f, 0, 1, 21, "onCriticalHit(,);onWeaknessExploited(,);"},
       {"weakness 1 raises and keeps", 11, 1, 0, false, 1.0f, 1.0f, 0, 1, 10, "onWeaknessExploited(,);"},
       {"resistance truncates", 11, 1, 0, false, 1.0f, 0, 0.25f, 1, 2, "onAttackResisted(,);"},
       {"split over three", 11, 1, 0, false, 1.0f, 0, 0, 3, 3, ""},
       {"a small split keeps one", 3, 1, 0, false, 1.0f, 0, 0, 3, 1, ""},
       {"a negative split stays signed", 3, 1, 0, false, -2.5f, 0, 0, 3, 1, ""},
   };
   for (const Case& c : cases) {
      mTarget->mToughness = c.toughness;
      // The target is shared by all rows, so a buff left from the row before would change this
      // row's defence.
      mTarget->clearBuffs();
      if (c.defenseBuff)
         mTarget->addBuff(c.defenseBuff, 10.0f, ShapeBase::DefenseBuff);
      // Forces the critical hit, so the row doesn't depend on a random roll.
      mTarget->mAlwaysTakeCriticalHit = c.critical;
      // Cleared by hand so that the later check reads this row's result and not the previous
      // one's.
      mTarget->mCriticalHitTaken = false;
      takeLog();
      mTarget->computePendingDamage(c.amount, false, false, c.modifier, c.weakness, c.resistance, c.targets);
      EXPECT_EQ(mTarget->mPendingDamage, c.pending) << c.what;
      EXPECT_EQ(mTarget->mCriticalHitTaken, c.critical) << c.what;
      EXPECT_EQ(takeLog(), c.log) << c.what;
   }
}

// Runs as one sequence: toughness 50, the multiplier and the hit points carry over from each step
// to the next.
TEST_F(ShapeDamage, HealsAndSwitchesBypassTheRule)
{
   mTarget->mToughness = 50;
   mTarget->mUseArbitraryDamageMultiplier = true;
   mTarget->mArbitraryDamageMultiplier = 3.0f;
   // Every factor here would change an ordinary hit; the heal must still store exactly -25.
   mTarget->computePendingDamage(25, false, true, 2.0f, 2.0f, 2.0f, 4);
   EXPECT_EQ(mTarget->mPendingDamage, -25) << "a heal skips defence, factors, multiplier and split";
   // Starts from 60 so that the heal has room: 60 + 25 = 85, below the maximum of 100.
   mTarget->changeHitPoints(60, false);
   takeLog();
   mTarget->applyPendingDamage();
   EXPECT_EQ(mTarget->getHitPoints(), 85);
   EXPECT_EQ(takeLog(), "onDamage(-25,-25);");
   EXPECT_EQ(mTarget->mPendingDamage, 0);

   // From zero hit points the same heal raises only onResurrect, with no onDamage before it.
   mTarget->changeHitPoints(0, false);
   mTarget->computePendingDamage(25, false, true, 1.0f, 0, 0, 1);
   mTarget->applyPendingDamage();
   EXPECT_EQ(takeLog(), "onResurrect(,);");

   Con::setBoolVariable("korub::killEmAll", true);
   mTarget->computePendingDamage(5, false, true, 1.0f, 0, 0, 1);
   EXPECT_EQ(mTarget->mPendingDamage, 100) << "the full maximum, even for a heal";
   // Switched off before the next step, since it replaces the computed amount with the full
   // maximum.
   Con::setBoolVariable("korub::killEmAll", false);

   Con::setBoolVariable("korub::invulnerablePlayers", true);
   // The second argument marks the target as a player, which is what this switch looks at; the
   // call below passes false and takes damage with the switch still on.
   mTarget->computePendingDamage(500, true, false, 1.0f, 0, 0, 1);
   EXPECT_EQ(mTarget->mPendingDamage, 0);
   // Without the factor of 3, only defence counts: 500 - 50 = 450.
   mTarget->mUseArbitraryDamageMultiplier = false;
   mTarget->computePendingDamage(500, false, false, 1.0f, 0, 0, 1);
   EXPECT_EQ(mTarget->mPendingDamage, 450) << "enemies still take damage";

   // 10 x 1.5 x 0.5 = 7.5, cut to 7. Toughness 50 would have left the minimum, so defence plays no
   // part here.
   mTarget->setPendingDamage(10, 1.5f, 0.5f);
   EXPECT_EQ(mTarget->mPendingDamage, 7) << "only weakness and resistance apply";
   // Scales what is already pending: 7 x 0.5 = 3.5, cut to 3.
   mTarget->scalePendingDamage(0.5f);
   EXPECT_EQ(mTarget->mPendingDamage, 3);
}

TEST_F(ShapeDamage, BlockReductionsRoundTheirWayWithinBoundsSetByVariables)
{
   struct Case {
      const char* what;
      const char* minVar;
      const char* maxVar;
      // The share of the damage that remains, not the share that is blocked.
      float fraction;
      std::int32_t pending, left;
      int kind; // 0 counterattack, 1 full block, 2 partial
   };
   // The kinds treat small remainders differently. A full block of 1 at 0.2 leaves 1 although the
   // product is 0.2, while a counterattack on 6 at 0.15 gives 0.9 and leaves 0. Partial blocks cut
   // the fraction off: 3 x 0.75 = 2.25 leaves 2.
   const Case cases[] = {
       {"full block of 10 at 0.2", "BlockDamagePCTMin_Normal", "BlockDamagePCTMax_Normal", 0.2f, 10, 2, 1},
       {"full block of 1 leaves 1", "BlockDamagePCTMin_Normal", "BlockDamagePCTMax_Normal", 0.2f, 1, 1, 1},
       {"counterattack on 10 at 0.15", "CounterAttackBlockDamagePCTMin_Normal", "CounterAttackBlockDamagePCTMax_Normal",
        0.15f, 10, 1, 0},
       {"counterattack on 6", "CounterAttackBlockDamagePCTMin_Normal", "CounterAttackBlockDamagePCTMax_Normal", 0.15f,
        6, 0, 0},
       {"partial block of 3 at 0.5", "PartialBlockDamagePCTMin_Normal", "PartialBlockDamagePCTMax_Normal", 0.5f, 3, 1,
        2},
       {"partial block of 3 at 0.75", "PartialBlockDamagePCTMin_Normal", "PartialBlockDamagePCTMax_Normal", 0.75f, 3, 2,
        2},
   };
   // Difficulty 2 selects the variables ending in _Normal, which the rows set.
   mRules->difficulty = 2;
   for (const Case& c : cases) {
      // The fraction is drawn between the minimum and maximum variables; making them equal takes
      // the chance out.
      Con::setFloatVariable(c.minVar, c.fraction);
      Con::setFloatVariable(c.maxVar, c.fraction);
      mTarget->mPendingDamage = c.pending;
      if (c.kind == 2)
         mTarget->applyPartialBlockReduction();
      else
         mTarget->applyBlockReduction(c.kind == 0);
      EXPECT_EQ(mTarget->mPendingDamage, c.left) << c.what;
   }
   // Other difficulties keep their defaults; one outside the tables reads entry 0.
   for (std::int32_t difficulty : {0, 9, -1}) {
      mRules->difficulty = difficulty;
      // With 100 pending, the remainder reads directly as a percentage, here 20 to 35.
      mTarget->mPendingDamage = 100;
      mTarget->applyBlockReduction(false);
      EXPECT_GE(mTarget->mPendingDamage, 20) << difficulty;
      EXPECT_LE(mTarget->mPendingDamage, 35) << difficulty;
   }
}

// Counts the block hook's calls.
class BlockingShape : public ShapeBase {
public:
   // Replaces the base hook, so the count shows whether the reduction reached it.
   void onBlockOpponent() override { ++blocks; }
   int blocks = 0;
};

TEST_F(ShapeDamage, OnlyLivingTargetsHearOfABlockAndTheAIRollNeedsAThreshold)
{
   // Built by hand because make() creates a plain ShapeBase, which has no counter. It is never put
   // in a group, so the test deletes it itself at the end.
   auto* shape = new BlockingShape;
   shape->writeField(StringTable::insert("dataBlock"), nullptr, "Plain");
   ASSERT_TRUE(shape->registerObject());
   shape->mPendingDamage = 10;
   shape->applyBlockReduction(false);
   EXPECT_EQ(shape->blocks, 1);
   shape->changeHitPoints(0, false);
   shape->applyPartialBlockReduction();
   EXPECT_EQ(shape->blocks, 1) << "a dead target is not told";

   // No level record at all: thresholds are 0, so only the switch blocks.
   lines();
   takeLog();
   // Twenty tries, since a single roll could miss by luck even with a threshold above 0.
   for (int i = 0; i < 20; ++i)
      shape->rollAIBlock(true);
   EXPECT_EQ(takeLog(), "");
   EXPECT_FALSE(shape->rollCriticalHit());
   Con::setBoolVariable("korub::blockEverything", true);
   // The callback shows up in the log because it is defined on the data block "Plain", which this
   // shape shares with the target. Its first argument follows the flag passed in, 0 here.
   shape->rollAIBlock(false);
   EXPECT_EQ(takeLog(), "onAIBlock(0,);");
   shape->deleteObject();
}

TEST_F(ShapeDamage, RecordProbabilitiesDecideCriticalsAndBlocks)
{
   // The record is meant for this target: its name equals the "hero" characterType of "Plain".
   run("new SimGroup(LevelStatObjects) { new LevelStats(defaultLevelStat) { name = \"hero\"; level = 1;"
       " blockProbability = 1; criticalHitProbability = 0.5; }; };");
   int criticals = 0;
   for (int i = 0; i < 200; ++i)
      criticals += mTarget->rollCriticalHit();
   // At 0.5, 200 rolls average 100 with a standard deviation of about 7, so 60 and 140 are more
   // than five deviations away. The fixture also seeds the generator, which keeps the run
   // repeatable.
   EXPECT_GT(criticals, 60);
   EXPECT_LT(criticals, 140);
   mTarget->mPendingDamage = 10;
   mTarget->rollAIBlock(true);
   EXPECT_EQ(takeLog(), "onAIBlock(1,);") << "a probability of 1 always blocks";
   // Half to three quarters of the 10 remain. That is more than the 20 to 35 % a full block leaves
   // at this same difficulty 0.
   EXPECT_GE(mTarget->mPendingDamage, 5);
   EXPECT_LE(mTarget->mPendingDamage, 7);
}

TEST_F(ShapeDamage, CalculateDamageTakesFiveToSevenScriptArguments)
{
   struct Case {
      const char* call;
      std::int32_t pending;
   };
   // Without defence the amounts below are pure products of the arguments.
   mTarget->mToughness = 0;
   // The arguments after the two flags are factors. A 0 in fifth place changes nothing, and with
   // all three given the result is 20 x 2 x 0.5 x 0.25 = 5. The second flag turns the amount into
   // a heal, stored as -20.
   const Case cases[] = {
       {"Target.calculateDamage(20, x, false, false, 0);", 20},
       {"Target.calculateDamage(20, x, false, false, 0, 0.5);", 10},
       {"Target.calculateDamage(20, x, false, false, 2, 0.5, 0.25);", 5},
       {"Target.calculateDamage(20, x, false, true, 0);", -20},
   };
   for (const Case& c : cases) {
      mTarget->mPendingDamage = 0;
      run(c.call);
      EXPECT_EQ(mTarget->mPendingDamage, c.pending) << c.call;
   }
   lines();
   // Zeroed so that a rejected call can be told from one that stored a value.
   mTarget->mPendingDamage = 0;
   run("Target.calculateDamage(20, x, false, false);");
   EXPECT_EQ(mTarget->mPendingDamage, 0);
   const std::vector<std::string> printed = lines();
   ASSERT_FALSE(printed.empty());
   EXPECT_EQ(printed[0], "ShapeBase::calculateDamage - wrong number of arguments.");
   run("Target.calculateDamage(20, x, false, false, 0); Target.clearPrecalculatedDamage();");
   // Joins both answers into one text, so "00" means neither is set once the precalculated damage
   // is cleared.
   EXPECT_EQ(eval("return Target.isBeingDamaged() @ Target.currentAttackIsFatal();"), "00");
}

TEST_F(ShapeDamage, ScriptValuesBeyondTheIntRangeSaturateInsteadOfOverflowing)
{
   // Negating -2147483648 doesn't fit in 32 bits, so the heal has to stop at 2147483647.
   run("Target.calculateDamage(-2147483648, x, false, true, 0);");
   EXPECT_EQ(mTarget->mPendingDamage, 2147483647);
   run("Target.calculateDamage(2147483647, x, false, false, 1e30);");
   EXPECT_EQ(mTarget->mPendingDamage, 2147483647);
   // Set directly to the largest heal; adding it to 100 hit points would overflow unless the sum
   // is bounded first.
   mTarget->mPendingDamage = -2147483647;
   mTarget->applyPendingDamage();
   EXPECT_EQ(mTarget->getHitPoints(), 100) << "a huge heal stops at the maximum";
   // Both values pass the integer range: 1e12 on conversion, and the bonus only once it is added
   // to the base of 100.
   run("Target.addDamageBuff(5, 1e12); Target.setHPMaxBonus(2147483647);");
   EXPECT_EQ(mTarget->mBuffTimeLeft, 2147483647);
   EXPECT_EQ(mTarget->getMaxHitPoints(), 2147483647);
}

} // namespace
