// Attacks through the real console with real characters whose level stats give no defence and
// no critical hits: hard and rolled damage with its formula, healing, the cache, the living
// count, each block state with the lock and a refused counterattack, modifyDamage, applying
// damage with protections and knock-back, aiming, the kinds' target gathering, a prop double,
// combat buttons, and the faults the attacks guard against.
#include "combat/combatFixture.h"

#include "combat/attack/attack.h"
#include "combat/attack/attackKinds.h"
#include "combat/attack/attackPropTarget.h"
#include "combat/cover/combatStatePropInstance.h"
#include "combat/attack/combatButtonData.h"
#include "combat/director/directorCombatRules.h"

#include <cmath>
#include <set>

using namespace CombatFixtures;

namespace {

// A real cover prop that also keeps the last amount handed to it (-1: none yet).
class CoverDouble : public CombatStatePropInstance {
public:
   // The amount goes through the real prop first and is then read back, so pending shows what the
   // prop settled on, not what the attack passed in.
   void setPendingDamage(std::int32_t amount) override
   {
      CombatStatePropInstance::setPendingDamage(amount);
      pending = getPendingDamage();
   }
   // Applying refreshes pending as well, so a test that wants to see whether a later attack
   // reaches the prop has to put -1 back by hand first.
   void applyPendingDamage() override
   {
      CombatStatePropInstance::applyPendingDamage();
      pending = getPendingDamage();
   }
   // Zero can be a real outcome, as when a negative amount is handed over, so the start value has
   // to differ from it.
   std::int32_t pending = -1;
};

// The program's rules; Bram carries weapon level 1 with a bonus of 3.
class CoverRules : public ShapeBaseFixtures::FakeCombatRules {
public:
   std::int32_t getGameStateValue(const char* name, std::int32_t index) override
   {
      // Copied into a string so that the comparisons below look at the text and not at the
      // pointers.
      const std::string field = name;
      // Weapon level 1 goes with index 0 of the bonus list. Other names and indexes give 0, which
      // is why Striker fights without a weapon bonus.
      return field == "BramCurrentWeapon" ? 1 : field == "BramWeaponBonus" && index == 0 ? 3 : 0;
   }
};

// Shared stage for the attack tests: Striker and Ally in Heroes, Orc0 to Orc2 in Foes, and an
// empty Cover group for props. Tests aim an attack, trigger it to gather targets, calculate to set
// pending damage, then apply it. They read results from the returned text or straight from the
// characters and props.
class AttackScript : public CombatTest {
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      // Installed after the base SetUp, so these are the rules in force when the fighters and
      // attacks are made. The unique_ptr hands ownership over.
      CombatRules::install(std::make_unique<CoverRules>());
      mStriker = fighter("Striker");
      mAlly = fighter("Ally", -3, 0);
      run("new Party(Heroes); new Party(Foes); Foes.setEnemyParty(true); new CombatDirector(Director);"
          "Director.setParties(Heroes, Foes); Heroes.addMember(Striker); Heroes.addMember(Ally);"
          "new SimGroup(Cover);");
      // The foes stand in a row at (0, 5), (1, 5) and (2, 5) and join the party in the same order,
      // so mFoes[i], the name Orc<i> and the order in the target lists agree.
      for (int i = 0; i < 3; ++i) {
         Player* foe = fighter(("Orc" + std::to_string(i)).c_str(), float(i), 5);
         foe->mHitPoints = 50;
         mFoes.push_back(foe);
         run("Foes.addMember(Orc" + std::to_string(i) + ");");
      }
      mStriker->mHitPoints = mAlly->mHitPoints = 50;
   }
   // Makes a prop with 100 hit points and puts it in the Cover group, which attacks receive as
   // their fourth trigger argument. The pointer returned is for looking at the prop; tests must
   // not delete it, since it is registered and belongs to the group.
   CoverDouble* cover(const char* name, const Point3F& at)
   {
      auto* prop = new CoverDouble;
      prop->setWorldTransform(MatrixF::fromTranslation(at));
      // Written as field text before registration, so the prop already has its hit points when it
      // is registered.
      prop->writeField(StringTable::insert("hitPoints"), nullptr, "100");
      EXPECT_TRUE(prop->registerObjectWithName(name));
      SimGroup* group = nullptr;
      Sim::findObject("Cover", group);
      group->addObject(prop);
      return prop;
   }
   static void place(Player* p, float x, float y, float z = 0)
   {
      MatrixF at;
      at.setPosition(Point3F(x, y, z));
      p->setWorldTransform(at);
   }
   // Lists the gathered characters in target order, each name followed by a space. Expected texts
   // therefore end in a space, and an attack without targets gives an empty text. Props do not
   // show up here; they are checked through CoverDouble::pending.
   std::string targets(const char* attack)
   {
      return eval(std::string("%s = \"\"; for (%i = 0; %i < ") + attack + ".getNumTargets(); %i++) %s = %s @ " +
                  attack + ".getTargetedPlayer(%i).getName() @ \" \"; return %s;");
   }
   Player* mStriker = nullptr;
   Player* mAlly = nullptr;
   std::vector<Player*> mFoes;
};

// Hard damage skips the rating and the roll, but the two script callbacks still scale it for each
// target. An answer of 0 or an empty text leaves the amount alone, as Orc0 shows.
TEST_F(AttackScript, HardAndScriptedDamageWithWeaknessAndResistance)
{
   CoverDouble* wall = cover("Wall", Point3F(0, 6, 0));
   run("new PartyAttack(Smash) { hardDamageAmount = 7; };"
       "function Smash::exploitsWeakness(%this, %db, %target) { return %target == Orc1.getId() ? 2 : 0; }"
       "function Smash::isResisted(%this, %db, %target) { return %target == Orc2.getId() ? 0.5 : \"\"; }"
       "Smash.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(targets("Smash"), "Orc0 Orc1 Orc2 ");
   // With hard damage the call itself returns 0, so the amounts must be read from the targets: 7
   // for Orc0, 7 x 2 = 14 for Orc1, and 7 x 0.5 = 3.5 cut to 3 for Orc2.
   EXPECT_EQ(eval("return Smash.calculateDamage(30, 0, 0, 0, 0);"), "0");
   EXPECT_EQ(mFoes[0]->mPendingDamage, 7);
   EXPECT_EQ(mFoes[1]->mPendingDamage, 14);
   EXPECT_EQ(mFoes[2]->mPendingDamage, 3);
   EXPECT_EQ(wall->pending, -1) << "a party attack takes no props";

   run("function Smash::calculateScriptedDamage(%this) { $calls++; return -4; }"
       "Smash.applyDamage(); Smash.scriptedDamage = true; $calls = 0;"
       "new SingleTargetAttack(Poke) { scriptedDamage = true; };"
       "function Poke::calculateScriptedDamage(%this) { $calls++; return -4; }"
       "Poke.setTargetPosition(Wall); Poke.attackTrigger(Striker, Foes, 0);");
   // The left side of SPC runs first, so $calls already counts this calculation. The counter was
   // reset just before Poke was made, so 1 means that the script was asked once.
   EXPECT_EQ(eval("return Poke.calculateDamage(1, 0, 0, 0, 0) SPC $calls;"), "0 1");
   // The change from -1 to 0 shows that the prop was reached although the trigger got no Cover
   // group: aiming at it was enough.
   EXPECT_EQ(wall->pending, 0) << "a negative amount gives the prop nothing";
}

// The rating limits are both 12, which turns the roll into a constant. The plain sum is then
// rating 30 + addend 1 + roll 12 = 43, where the addend is the sixth argument and is 1 when left
// out.
TEST_F(AttackScript, TheDamageFormulaWithPercentMagicAddendAndHealing)
{
   struct Case {
      const char* fields;
      const char* call; // calculateDamage arguments
      std::int32_t pending;
   };
   // Each product is cut separately. For the second row, 1.5 x 43 = 64.5 gives 64, then 6.4 gives
   // 6, so 70. In the third row -6.4 becomes -6 and the result is 58; rounding down would give 57.
   const Case cases[] = {
       {"damageModifier = 1.5;", "30, 0, 0, 0, 0", 64},       // trunc(1.5 x (30 + 1 + 12))
       {"damageModifier = 1.5;", "30, 10, 0, 0, 0", 70},      // + 64 x 10 / 100
       {"damageModifier = 1.5;", "30, -10, 0, 0, 0", 58},     // 64 - 6 (toward zero)
       {"isMagic = true;", "30, 0, 5, 0, 0", 18},             // the magic stat: 5 + 1 + 12
       {"", "30, 0, 5, 0, 0, 3.5", 45},                       // trunc(30 + 3.5 + 12)
       {"", "30, 0, 5, 0, 0, 1, 0.5", 21},                    // the target factor halves 43
       {"isHealing = true; damageModifier = 9;", "30, 50, 0, 0, 0", -12}, // the roll alone
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.fields) + " / " + c.call);
      // A new Hit for each row keeps fields and cached damage of the previous row out. Pending
      // damage is overwritten, not applied, so Orc0 keeps its hit points through the loop.
      run(std::string("if (isObject(Hit)) Hit.delete(); new SingleTargetAttack(Hit) { weaponRatingMin = 12; "
                      "weaponRatingMax = 12; ") +
          c.fields + " }; Hit.setTargetPosition(Orc0); Hit.attackTrigger(Striker, Foes, 0);");
      EXPECT_EQ(eval(std::string("return Hit.calculateDamage(") + c.call + ");"), std::to_string(c.pending));
      // The same number must reach the target, including the negative one: healing is pending
      // damage below zero.
      EXPECT_EQ(mFoes[0]->mPendingDamage, c.pending);
   }
   // The overkill bonus times the attacker's weapon damage bonus; healing ignores it.
   fighter("Bram");
   // The factor 2 is multiplied by Bram's bonus of 3, which adds 6 to the plain 43. Hit still has
   // the fields of the last row, so healing and the modifier of 9 are reset before the next
   // calculation.
   Con::setVariable("$KORUB::Combat::OverKillBonus", "2");
   run("Hit.applyDamage(); Hit.isHealing = false; Hit.damageModifier = 1; Hit.setTargetPosition(Orc0);"
       "Hit.attackTrigger(Bram, Foes, 0);");
   EXPECT_EQ(eval("return Hit.calculateDamage(30, 0, 0, 0, 0);"), "49"); // 30 + 1 + 12 + 2 x 3
   run("Hit.applyDamage(); Hit.isHealing = true; Hit.attackTrigger(Bram, Foes, 0);");
   // The aim on Orc0 is still in place from before. With the factor still set, a bonus would show
   // up as something other than the bare roll of 12.
   EXPECT_EQ(eval("return Hit.calculateDamage(30, 0, 0, 0, 0);"), "-12");
   run("Hit.applyDamage(); Hit.isHealing = false; Hit.attackTrigger(Striker, Foes, 0);");
   // Each of these steps starts with applyDamage; without it the cached -12 would be returned
   // again.
   EXPECT_EQ(eval("return Hit.calculateDamage(30, 0, 0, 0, 0);"), "43") << "no bonus for a character without one";
   // Cleared so that the factor does not stay set for the code that runs after this block.
   Con::setVariable("$KORUB::Combat::OverKillBonus", "");

   // Modified scripted damage replaces the formula (no bonus), the percent still applies.
   run("Hit.delete(); new SingleTargetAttack(Hit) { modifiedScriptedDamage = true; };"
       "function Hit::calculateModifiedScriptedDamage(%this) { return 40; }"
       "Hit.setTargetPosition(Orc0); Hit.attackTrigger(Striker, Foes, 0);");
   // The script's 40 plus 40 x 25 / 100 = 10. The rating of 30 plays no part.
   EXPECT_EQ(eval("return Hit.calculateDamage(30, 25, 0, 0, 0);"), "50");
}

// Follows one area attack through many rounds. The first calculation rolls, asks the script and
// stores the result; later calls return it until applyDamage. The roll is shared by the living
// targets, while a prop in range takes the undivided amount.
TEST_F(AttackScript, TheCacheTheRollAndTheLivingCount)
{
   CoverDouble* wall = cover("Wall", Point3F(0, 6, 0));
   run("new AreaAttack(Blast) { weaponRatingMin = 10; weaponRatingMax = 20; damageModifier = 1; radius = 50; };"
       "function Blast::exploitsWeakness(%this) { $asked++; return 0; }"
       "Blast.setTargetPositionWithPosition(\"1 5 0\"); Blast.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(eval("return Blast.getNumTargets();"), "3");
   std::set<std::int32_t> rolls;
   // For an even roll over eleven values, 400 rounds make it practically certain that each value
   // turns up, so the exact checks on the set do not fail by chance.
   for (int i = 0; i < 400; ++i) {
      // Each round costs every foe at least 3 points, so without refilling they would be dead
      // after 17 rounds, drop out of the gathering and change the divisor.
      for (Player* foe : mFoes)
         foe->mHitPoints = 50;
      run("$asked = 0; Blast.attackTrigger(Striker, Foes, 0, Cover);");
      const std::int32_t first = std::stoi(eval("return Blast.calculateDamage(-1, 0, 0, 0, 0, 0);"));
      // The rating of 99 would give a much higher result if it were used. $asked stays at 3, one
      // question for each foe from the first call.
      EXPECT_EQ(eval("return Blast.calculateDamage(99, 0, 0, 0, 0, 0) SPC $asked;"),
                std::to_string(first) + " 3") << "cached: no second roll, no script";
      // D = -1 + 0 + R is shared by the three living targets; the prop takes D whole.
      rolls.insert(wall->pending + 1);
      // With a roll of 10, D is 9 and each foe gets 3; with 20, D is 19 and each gets 6. A share
      // does not fall below 1.
      EXPECT_EQ(first, std::max(1, wall->pending / 3));
      run("Blast.applyDamage();");
   }
   // The set is sorted, so its ends are the lowest and highest roll. Both limits can be rolled,
   // and 10 to 20 makes eleven values.
   EXPECT_EQ(*rolls.begin(), 10);
   EXPECT_EQ(*rolls.rbegin(), 20);
   EXPECT_EQ(rolls.size(), 11u);

   // The cache survives a trigger; only applyDamage clears it.
   run("Blast.calculateDamage(0, 0, 0, 0, 0); Blast.attackTrigger(Striker, Foes, 0, Cover);");
   const std::string cached = eval("return Blast.calculateDamage(500, 0, 0, 0, 0);");
   // The stored result came from a rating of 0, so it is at most (0 + 1 + 20) / 3 = 7. A new
   // calculation with 500 would give at least 511 / 3 = 170, so 100 separates the two.
   EXPECT_LT(std::stoi(cached), 100);

   // All targets dead and no prop: the damage is not divided; with a prop: L is 0.
   run("Blast.applyDamage(); Blast.weaponRatingMin = 30; Blast.weaponRatingMax = 30;"
       "Blast.attackTrigger(Striker, Foes, 0);");
   // The targets stay in the list but no longer count as living. A count of zero must not be used
   // as a divisor, so the full roll of 30 comes back.
   for (Player* foe : mFoes)
      foe->mHitPoints = 0; // they died after the gathering
   EXPECT_EQ(eval("return Blast.calculateDamage(0, 0, 0, 0, 0, 0);"), "30");
   run("Blast.applyDamage(); Blast.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(eval("return Blast.getNumTargets();"), "0") << "the dead are not eligible";
   run("Blast.isHealing = true; Blast.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(eval("return Blast.getNumTargets();"), "3") << "healing takes the dead";
   // Earlier rounds left a value in pending, so it is set back to show whether healing hands
   // anything over.
   wall->pending = -1;
   // The dead are targets here but still not counted as living, so the 30 is not split.
   EXPECT_EQ(eval("return Blast.calculateDamage(0, 0, 0, 0, 0, 0);"), "-30");
   EXPECT_EQ(wall->pending, -1) << "healing gives props nothing";
}

// attemptBlock takes a target index and a flag that makes the attempt final. It returns 3 for a
// counterattack, 2 for a block, 1 for a partial block, 0 for none and -1 once the attack is
// locked.
TEST_F(AttackScript, BlockStatesTheLockAndARefusedCounterattack)
{
   run("new SingleTargetAttack(Jab) { hardDamageAmount = 100; };"
       "function Jab::onCounterattack(%this) { $countered++; return $answer; }");
   struct Case {
      const char* state;
      const char* answer;
      std::int32_t result;
      bool reduced;
   };
   // A script answer of 0 turns the counterattack down, and the attempt falls back to a full block
   // with result 2. An empty answer counts as consent.
   const Case cases[] = {
       {"Counterattack", "1", 3, true}, {"Counterattack", "0", 2, true},       {"Counterattack", "", 3, true},
       {"Blockable", "", 2, true},      {"PartiallyBlockable", "", 1, true}, {"Unblockable", "", 0, false},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.state) + " " + c.answer);
      run(std::string("$answer = \"") + c.answer + "\"; Jab.setBlockState" + c.state +
          "(); Jab.setTargetPosition(Orc0); Jab.attackTrigger(Striker, Foes, 0); Jab.calculateDamage(0, 0, 0, 0, 0);");
      // The later comparison with 100 means something only if the full amount was pending before
      // the attempt, so the round stops here otherwise.
      ASSERT_EQ(mFoes[0]->mPendingDamage, 100);
      EXPECT_EQ(eval("return Jab.attemptBlock(0, true);"), std::to_string(c.result));
      EXPECT_EQ(mFoes[0]->mPendingDamage < 100, c.reduced);
      // A locked attempt must also leave the damage as it is; a second reduction would make
      // blocking twice pay off.
      const std::int32_t after = mFoes[0]->mPendingDamage;
      EXPECT_EQ(eval("return Jab.attemptBlock(0, true) SPC Jab.attemptBlock(0, false);"), "-1 -1") << "locked";
      EXPECT_EQ(mFoes[0]->mPendingDamage, after);
      run("Jab.applyDamage();");
   }
   // A block that is not final leaves the next attempt open.
   run("Jab.setBlockStateBlockable(); Jab.attackTrigger(Striker, Foes, 0);");
   // SPC evaluates from left to right: the open attempt gives 2, the final one gives 2 and locks,
   // and the third is refused. Orc0 was killed by the unblockable 100, but a target aimed at
   // directly is taken even when dead.
   EXPECT_EQ(eval("return Jab.attemptBlock(0, false) SPC Jab.attemptBlock(0, true) SPC Jab.attemptBlock(0, true);"),
             "2 2 -1");
}

// Checks what applyDamage decides anew for each target after the damage is known: protection, the
// damage callback and the push. The three foes are changed between calculating and applying so
// that each takes a different path.
TEST_F(AttackScript, ModifyApplyProtectionsAndKnockBack)
{
   run("new PartyAttack(Wave) { hardDamageAmount = 20; appliesForce = true; };"
       "function Wave::onTargetDamaged(%this, %id) { $log = $log @ %id.getName() @ \";\"; }"
       "function Wave::onDamageApplied(%this) { $log = $log @ \"applied;\"; }"
       "Wave.setTargetPositionWithPosition(\"0 0 0\"); Wave.attackTrigger(Striker, Foes, 0);");
   EXPECT_EQ(eval("return Wave.getDamageModifier();"), "0") << "a trigger clears the scale";
   run("Wave.calculateDamage(0, 0, 0, 0, 0); Wave.modifyDamage(0.55);");
   EXPECT_EQ(eval("return Wave.getDamageModifier();"), "0.55");
   // modifyDamage scales what is already pending: 20 x 0.55 = 11.
   EXPECT_EQ(mFoes[0]->mPendingDamage, 11);
   // Orc1 already has 11 points pending, so keeping its 50 hit points proves that protection is
   // looked at again when damage is applied.
   mFoes[1]->mMeleeAttackProtected = true; // protected after the gathering
   mFoes[2]->mPendingDamage = 0;
   // At (3, 4) Orc0 is exactly 5 from the aim point, with direction (0.6, 0.8). The push is 50 / 5
   // = 10, so the expected velocity is (6, 8).
   place(mFoes[0], 3, 4);
   // Empties the log, so the next comparison holds just what applyDamage wrote.
   takeLog();
   run("Wave.applyDamage();");
   EXPECT_EQ(takeLog(), "Orc0;applied;") << "no callback without damage, none for the protected";
   EXPECT_EQ(mFoes[0]->getHitPoints(), 39);
   EXPECT_EQ(mFoes[1]->getHitPoints(), 50);
   EXPECT_EQ(eval("return Wave.isDamageApplied();"), "1");
   // Away from the aim point at 50 / r: r is 5.
   EXPECT_NEAR(mFoes[0]->mKnockbackVelocity.x, 0.6f * 10.0f, 1e-4f);
   EXPECT_NEAR(mFoes[0]->mKnockbackVelocity.y, 0.8f * 10.0f, 1e-4f);
   EXPECT_GT(mFoes[2]->mKnockbackVelocity.len(), 0.0f) << "pushed even without damage";

   // A ranged attack is stopped by the ranged flag only.
   mFoes[1]->mMeleeAttackProtected = false;
   // This time the flag is set before the trigger, so Orc1 is missing from the target list itself
   // and is not merely spared later.
   mFoes[1]->mRangedAttackProtected = true;
   run("Wave.isRanged = true; Wave.appliesForce = false; Wave.attackTrigger(Striker, Foes, 0);");
   EXPECT_EQ(targets("Wave"), "Orc0 Orc2 ");
}

// The callback is defined on SingleTargetAttack, and Duo and Lunge log through it too, so the
// three kinds share one way of aiming.
TEST_F(AttackScript, AimingAndTheSingleTargetForms)
{
   run("function SingleTargetAttack::onTargetSelect(%this, %id) { $log = $log @ \"select \" @ %id.getName() @ \";\"; }"
       "new SingleTargetAttack(Stab); new TeamUpSpecialAttack(Duo); new SpecialSingleTargetAttack(Lunge);");
   mFoes[1]->mHitPoints = 0;
   for (const char* name : {"Stab", "Duo", "Lunge"}) {
      SCOPED_TRACE(name);
      // Drops earlier entries, so that exactly one callback for each aimed attack can be checked.
      takeLog();
      run(std::string(name) + ".setTargetPosition(Orc1); " + name + ".attackTrigger(Striker, Foes, 0);");
      EXPECT_EQ(takeLog(), "select Orc1;");
      EXPECT_EQ(targets(name), "Orc1 ") << "a dead target is taken";
      EXPECT_EQ(eval(std::string("return ") + name + ".getAttackingPlayer();"), id(mStriker));
   }
   // The opponent form aims without a callback; no opponent, no target.
   run("Striker.setOpponent(Orc2); Stab.attackTrigger(Striker, Foes, 1);");
   EXPECT_EQ(takeLog(), "");
   // A third trigger argument of 1 takes the attacker's opponent in place of the stored aim, which
   // is still Orc1.
   EXPECT_EQ(targets("Stab"), "Orc2 ");
   run("Ally.setOpponent(0); Stab.attackTrigger(Ally, Foes, 1);");
   // The previous target Orc2 must be gone: a trigger that finds nobody clears the list.
   EXPECT_EQ(targets("Stab"), "");
   // A point or a prop: no character; nothing but a prop double is a prop.
   CoverDouble* wall = cover("Wall", Point3F(2, 2, 0));
   run("Stab.setTargetPositionWithPosition(\"1 2 3\"); Stab.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(targets("Stab"), "");
   run("Stab.setTargetPosition(Wall); Stab.hardDamageAmount = 5; Stab.attackTrigger(Striker, Foes, 0);"
       "Stab.calculateDamage(0, 0, 0, 0, 0); Stab.applyDamage();");
   // The prop had 100 hit points and takes the hard damage of 5 like a character would.
   EXPECT_EQ(wall->getCurrentHitPoints(), 95);
   run("new ScriptObject(Crate); Stab.setTargetPosition(Crate); Stab.attackTrigger(Striker, Foes, 0);");
   EXPECT_EQ(eval("return Stab.getNumTargets();"), "0");
   // The list is empty, so even index 0 is out of range. Negative and too large indexes also give
   // 0 and not an error value of their own.
   EXPECT_EQ(eval("return Stab.getTargetedPlayer(0) SPC Stab.getTargetedPlayer(-1) SPC Stab.getTargetedPlayer(8);"),
             "0 0 0");
   // Without an attacker or a party nothing changes (a party-less trigger only shows the outline).
   run("Stab.setTargetPosition(Orc0); Stab.attackTrigger(Striker, Foes, 0); Stab.attackTrigger(NoSuch, Foes, 0);"
       "Stab.attackTrigger(Ally, NoSuch, 0);");
   EXPECT_EQ(targets("Stab"), "Orc0 ");
   // The last refused trigger names Ally, a valid attacker, with a party that does not exist. Ally
   // must not be stored, so a trigger has to check both before it changes anything.
   EXPECT_EQ(eval("return Stab.getAttackingPlayer();"), id(mStriker));
}

// First asks isInArc directly about points at the limits, then checks what the gathering makes of
// it. The arc starts at the attacker, opens around the aim heading, reaches just short of 20 and
// spans about one radian to each side.
TEST_F(AttackScript, TheArcAtItsEdgesWithTheWrapAndFriends)
{
   place(mStriker, 0, 0);
   struct Case {
      Point3F at;
      bool taken;
   };
   const float off = 1.0001f; // radians off the aim heading (+y): just past the half-angle
   // Range excludes its limit: 19.9 is in, 20.0 is out. The points built with sine and cosine lie
   // 10 away, so the angle alone decides them, and the mirrored point shows that both sides are
   // treated alike.
   const Case cases[] = {
       {{0, 19.9f, 0}, true},
       {{0, 20.0f, 0}, false},
       {{0, 0, 19.9f}, true}, // straight up: the 3-D length counts, the heading is 0
       {{10 * std::sin(off), 10 * std::cos(off), 0}, false},
       {{10 * std::sin(0.99f), 10 * std::cos(0.99f), 0}, true},
       {{-10 * std::sin(0.99f), 10 * std::cos(0.99f), 0}, true},
       {{0.1f, -10, 0}, false}, // behind: near +pi
       {{-0.1f, -10, 0}, false},
   };
   auto* arc = new ArcAttack;
   ASSERT_TRUE(adopt(arc));
   for (const Case& c : cases) {
      EXPECT_EQ(arc->isInArc(Point3F(0, 0, 0), Point3F(0, 5, 0), c.at), c.taken) << c.at.x << " " << c.at.y << " " << c.at.z;
   }
   // The wrap: an aim heading of 170 degrees and a candidate at -170 differ by 20.
   const auto along = [](float degrees) {
      const float r = degrees * 3.14159265f / 180.0f;
      return Point3F(10 * std::sin(r), 10 * std::cos(r), 0);
   };
   // Plain subtraction gives 340 degrees, which would fall outside. Brought into the half circle
   // it is 20, inside the limit of about 57.
   EXPECT_TRUE(arc->isInArc(Point3F(0, 0, 0), along(170), along(-170)));
   EXPECT_FALSE(arc->isInArc(Point3F(0, 0, 0), along(10), along(-170)));

   // Gathering: the foes ahead, then with friends the ally ahead but never the attacker.
   place(mFoes[0], 0, 10);
   place(mFoes[1], 0, -10);
   // Orc2 is nearly straight ahead but about 30 away, so range alone keeps it out. Orc1 is near
   // enough but behind.
   place(mFoes[2], 5, 30);
   place(mAlly, 1, 5);
   CoverDouble* ahead = cover("Ahead", Point3F(0, 8, 0));
   cover("Behind", Point3F(0, -8, 0));
   run("new ArcAttack(Sweep); Sweep.setTargetPositionWithPosition(\"0 5 0\");"
       "Sweep.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(targets("Sweep"), "Orc0 ");
   run("Sweep.hardDamageAmount = 3; Sweep.calculateDamage(0, 0, 0, 0, 0);");
   EXPECT_EQ(ahead->pending, 3);
   run("Sweep.canDamageFriends = true; Sweep.applyDamage(); Sweep.attackTrigger(Striker, Foes, 0, Cover);");
   // Foes come first, then friends. Striker belongs to the same party as Ally and is still left
   // out.
   EXPECT_EQ(targets("Sweep"), "Orc0 Ally ");
   // No character in the arc: no props either.
   place(mFoes[0], 0, -10);
   place(mAlly, 0, -10);
   // The earlier steps changed pending, so -1 is restored. Damage was applied since the last
   // calculation, so the cache is empty and the next one really runs.
   ahead->pending = -1;
   run("Sweep.attackTrigger(Striker, Foes, 0, Cover); Sweep.calculateDamage(0, 0, 0, 0, 0);");
   EXPECT_EQ(targets("Sweep"), "");
   EXPECT_EQ(ahead->pending, -1);
}

// Three distance rules meet here. Foes are measured on the ground and may be off by their capsule
// radius, friends are measured in three dimensions, and props are measured in three dimensions
// without any allowance.
TEST_F(AttackScript, TheAreaEdgeWithTheCapsuleRadiusAndFriendsByDistance)
{
   const float capsule = mFoes[0]->getCapsuleRadius();
   place(mFoes[0], 10.0f + capsule - 0.01f, 0, 7); // height ignored
   place(mFoes[1], 10.0f + capsule + 0.01f, 0, 0);
   place(mFoes[2], 0, 10, 0);
   // The square root of 36 + 64 is exactly 10, so a friend on the limit is in.
   place(mAlly, 0, 6, 8); // 3-D distance 10
   place(mStriker, 0, 0, 0.005f); // at the centre
   // The two props differ by 0.01 in height: 10 is still within the radius, 10.01 is not.
   CoverDouble* near = cover("Near", Point3F(0, 0, 10));
   CoverDouble* far = cover("Far", Point3F(0, 0, 10.01f));
   run("new AreaAttack(Quake) { hardDamageAmount = 2; }; Quake.setTargetPositionWithPosition(\"0 0 0\");"
       "Quake.attackTrigger(Striker, Foes, 0, Cover);");
   EXPECT_EQ(eval("return Quake.radius;"), "10");
   EXPECT_EQ(targets("Quake"), "Orc0 Orc2 ");
   run("Quake.calculateDamage(0, 0, 0, 0, 0);");
   EXPECT_EQ(near->pending, 2);
   EXPECT_EQ(far->pending, -1);
   run("Quake.applyDamage(); Quake.canDamageFriends = true; Quake.attackTrigger(Striker, Foes, 0, Cover);");
   // Unlike the arc, the area takes the attacker too when friends can be hit; Striker stands at
   // its centre.
   EXPECT_EQ(targets("Quake"), "Orc0 Orc2 Striker Ally ") << "friends unchecked, by 3-D distance";
   // A targeted prop comes first, once.
   run("Quake.setTargetPosition(Far); Quake.attackTrigger(Striker, Foes, 0, Cover); Quake.applyDamage();"
       "Quake.calculateDamage(0, 0, 0, 0, 0);");
   // Far was out of reach while the area was centred on the origin. Aimed at directly, it gets the
   // hard damage of 2.
   EXPECT_EQ(far->pending, 2);
}

// Pushes attacks past their limits: too many foes, rating limits in the wrong order, no distance
// to the aim point, and target indexes that do not exist. Each must end in a defined result.
TEST_F(AttackScript, EightTargetsAtMostAndTheFaultsGuardedAgainst)
{
   for (int i = 3; i < 10; ++i) {
      fighter(("Orc" + std::to_string(i)).c_str(), 0, 5)->mHitPoints = 50;
      run("Foes.addMember(Orc" + std::to_string(i) + ");");
   }
   run("new PartyAttack(Storm);  Storm.attackTrigger(Striker, Foes, 0);");
   // The party really has ten members, so the eight targets come from the attack's own limit.
   EXPECT_EQ(eval("return Storm.getNumTargets() SPC Foes.getPartySize();"), "8 10");

   // A maximum below the minimum: an error naming the attack, the roll is the minimum.
   lines();
   run("new SingleTargetAttack(Odd) { weaponRatingMin = 15; weaponRatingMax = 5; damageModifier = 1; };"
       "Odd.setTargetPosition(Orc0); Odd.attackTrigger(Striker, Foes, 0);");
   EXPECT_EQ(eval("return Odd.calculateDamage(0, 0, 0, 0, 0, 0);"), "15");
   EXPECT_TRUE(printed("Attack Odd: weaponRatingMax 5 is below weaponRatingMin 15"));

   // A target on the aim point gets no knock-back (no NaN).
   run("Odd.applyDamage(); Odd.appliesForce = true; Odd.hardDamageAmount = 1; Odd.setTargetPosition(Orc0);"
       "Odd.attackTrigger(Striker, Foes, 0); Odd.calculateDamage(0, 0, 0, 0, 0); Odd.applyDamage();");
   // Orc0 is its own aim point, so its distance is 0 and 50 / r has no value. NaN is unequal to
   // everything, itself included, so this comparison would also catch it.
   EXPECT_EQ(mFoes[0]->mKnockbackVelocity, Point3F(0, 0, 0));

   // attemptBlock outside the targets: the result as given, no reduction, an error.
   run("Odd.setBlockStateBlockable(); Odd.attackTrigger(Striker, Foes, 0); Odd.hardDamageAmount = 100;"
       "Odd.calculateDamage(0, 0, 0, 0, 0);");
   lines();
   // The single target has index 0. Both calls return 2, the result of a full block, although no
   // target was reduced.
   EXPECT_EQ(eval("return Odd.attemptBlock(3, false) SPC Odd.attemptBlock(-1, false);"), "2 2");
   EXPECT_TRUE(printed("attemptBlock with target index 3 outside its 1 targets"));
   EXPECT_EQ(mFoes[0]->mPendingDamage, 100);

   // AI blocks roll the character's own odds.
   run("Odd.checkForAIBlock(Orc0); Odd.checkForAIBlock(NoSuch);");
}

// Covers the script-facing side: counting names, choosing between callbacks, field defaults, and
// how the director's rules tell attacks from other objects.
TEST_F(AttackScript, NamesFieldsButtonsAndTheRules)
{
   run("new ArcAttack(Named) { propName[0] = \"a\"; propName[1] = \"b\"; propName[3] = \"d\"; };"
       "function Named::onCounterattack(%this) { return \"own\"; }"
       "function ArcAttack::onCounterattack(%this) { return \"class\"; }"
       "new ArcAttack(Other);");
   // Counting stops at the first gap: entries 0 and 1 are set, 2 is empty, so entry 3 is not
   // counted.
   EXPECT_EQ(eval("return Named.getNumProps() SPC Other.getNumProps();"), "2 0");
   // A function on the object's own name wins over one on its class, which serves objects without
   // their own.
   EXPECT_EQ(eval("return Named.onCounterattack() SPC Other.onCounterattack();"), "own class");
   EXPECT_EQ(eval("return Other.weaponRatingMin SPC Other.weaponRatingMax SPC Other.closeDistance SPC "
                  "Other.movementTime SPC Other.anticipationTime SPC Other.initiativePoints SPC Other.blockable SPC "
                  "Other.debugRenderingOn SPC Other.turnTowardTarget;"),
             "10 20 2 250 1000 -1 1 1 1");

   run("datablock CombatButtonData(SlashButton) { buttonTextID = 12; menuName = \"Slash\"; };"
       "function SlashButton::label(%this) { return %this.menuName SPC %this.buttonTextID; }");
   EXPECT_EQ(eval("return SlashButton.label();"), "Slash 12");

   // Used directly and not installed, so the fixture's rules stay in force.
   DirectorCombatRules rules;
   run("new ScriptObject(NotAnAttack);");
   EXPECT_TRUE(rules.isAttack(StringTable::insert("Named")));
   EXPECT_FALSE(rules.isAttack(StringTable::insert("NotAnAttack")));
   EXPECT_FALSE(rules.isAttack(StringTable::insert("")));
   Attack* named = nullptr;
   ASSERT_TRUE(Sim::findObject("Named", named));
   named->blockResult = 3;
   EXPECT_EQ(rules.getAttackBlockResult(named), 3);
   // A character passed where an attack is expected gives 0, the same as an attack that was not
   // blocked.
   EXPECT_EQ(rules.getAttackBlockResult(mStriker), 0);
   EXPECT_EQ(Attack::asPropTarget(named), nullptr) << "only cover props are props";
}

} // namespace
