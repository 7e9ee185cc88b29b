// ShapeBase: the damage rule, critical hits, the block reductions with their per-difficulty
// bounds, and the debugging switches that bypass them.
#include "combat/combatRules.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/shapeBase/shapeBase.h"
#include "math/mRandom.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int kDifficulties = 5;
using Bounds = std::array<float, kDifficulties>;

// One pair of bound tables: the fraction of the damage a kind of block lets through.
struct BlockBounds {
   const char* prefix;
   float minDefault;
   float maxDefault;
   // Both tables hold zeros until bindBounds fills them, and a fraction of 0 would scale the
   // pending damage to 0, so bindRuleVariables has to run before the first block.
   Bounds min;
   Bounds max;
};

// The switches and tables the console variables are bound to.
struct DamageRules {
   bool blockEverything = false;
   bool killEmAll = false;
   bool invulnerablePlayers = false;
   bool invulnerableEnemies = false;
   bool noCombat = false;
   BlockBounds counterattack{"CounterAttackBlockDamagePCT", 0.05f, 0.15f, {}, {}};
   BlockBounds block{"BlockDamagePCT", 0.2f, 0.35f, {}, {}};
   BlockBounds partial{"PartialBlockDamagePCT", 0.5f, 0.75f, {}, {}};
};

DamageRules& rules()
{
   // The console keeps pointers to these members, so the instance must stay at one address for the
   // rest of the program.
   static DamageRules instance;
   return instance;
}

// Entry 0 has no suffix and so no console variable; loops over the names start at 1, because
// appending the null pointer to a string is undefined.
constexpr const char* kDifficultyNames[kDifficulties] = {nullptr, "_Easy", "_Normal", "_Hard", "_Insane"};

void bindBounds(BlockBounds& bounds)
{
   // Fills entry 0 too, which no variable is bound to: it keeps the default for difficulties
   // outside the table.
   bounds.min.fill(bounds.minDefault);
   bounds.max.fill(bounds.maxDefault);
   for (int d = 1; d < kDifficulties; ++d) {
      const std::string minName = std::string(bounds.prefix) + "Min" + kDifficultyNames[d];
      const std::string maxName = std::string(bounds.prefix) + "Max" + kDifficultyNames[d];
      Con::bindVariable(minName.c_str(), TypeF32, &bounds.min[std::size_t(d)]);
      Con::bindVariable(maxName.c_str(), TypeF32, &bounds.max[std::size_t(d)]);
   }
}

// A difficulty outside the tables reads entry 0.
std::size_t tableEntry()
{
   const std::int32_t d = CombatRules::current().getGameDifficulty();
   return d >= 0 && d < kDifficulties ? std::size_t(d) : 0;
}

std::int32_t truncateProduct(double a, double b)
{
   return ShapeBase::truncateToInt(a * b);
}

} // namespace

std::int32_t ShapeBase::truncateToInt(double value)
{
   // NaN alone differs from itself. It must be caught first, since both range tests below are
   // false for it and the cast would be undefined.
   if (!(value == value))
      return 0;
   if (value >= 2147483647.0)
      return std::numeric_limits<std::int32_t>::max();
   if (value <= -2147483648.0)
      return std::numeric_limits<std::int32_t>::min();
   return std::int32_t(value);
}

void ShapeBase::bindRuleVariables()
{
   DamageRules& r = rules();
   const std::pair<const char*, bool*> switches[] = {
       {"korub::blockEverything", &r.blockEverything},
       {"korub::killEmAll", &r.killEmAll},
       {"korub::invulnerablePlayers", &r.invulnerablePlayers},
       {"korub::invulnerableEnemies", &r.invulnerableEnemies},
       {"korub::noCombat", &r.noCombat},
   };
   // Another call puts every switch back to false and, through bindBounds, every bound back to its
   // default.
   for (auto [name, flag] : switches) {
      *flag = false;
      Con::bindVariable(name, TypeBool, flag);
   }
   bindBounds(r.counterattack);
   bindBounds(r.block);
   bindBounds(r.partial);
}

// Truncates the percentage: a probability of 0.125 gives 12.
std::int32_t ShapeBase::recordThreshold(float LevelStatRecord::*probability) const
{
   LevelStatRecord record;
   if (!selectLevelStats(record))
      return 0;
   return truncateProduct(record.*probability, 100.0);
}

bool ShapeBase::rollCriticalHit()
{
   const std::int32_t threshold = recordThreshold(&LevelStatRecord::criticalHitProbability);
   const std::int32_t roll = MRandomLCG::shared().randPercent();
   // A roll equal to the threshold is a hit. The number is drawn even when the flag forces the
   // result.
   return roll <= threshold || mAlwaysTakeCriticalHit;
}

// Runs on the object being hit, whose own toughness and record are used, and overwrites
// mPendingDamage; hit points change only in applyPendingDamage. Each step truncates, so their
// order matters. Amount 50 against defence 20 leaves 30; modifier 1.5 makes 45, a critical hit 90,
// resistance 0.5 brings 45, and two targets get 22 each.
void ShapeBase::computePendingDamage(std::int32_t amount, bool targetIsPlayer, bool isHeal, float modifier,
                                     float weakness, float resistance, std::uint32_t targetCount)
{
   const DamageRules& r = rules();
   std::int32_t defence = truncateToInt(double(getGameStateBonus(ToughnessStat)) + mToughness);
   // Tested first, so it wins over both invulnerability switches.
   if (r.killEmAll) {
      mPendingDamage = getMaxHitPoints();
   } else if ((r.invulnerablePlayers && targetIsPlayer) || (r.invulnerableEnemies && !targetIsPlayer)) {
      mPendingDamage = 0;
   } else {
      // The buff amount is a percentage: defence 20 with a buff of 50 becomes 30. The 64-bit
      // product keeps large values from overflowing.
      if (mBuffTimeLeft > 0 && mBuffType == DefenseBuff)
         defence = truncateToInt(double(defence) + double(std::int64_t(defence) * mBuffAmount / 100));
      if (isHeal) {
         // Healing is negative damage, which applyPendingDamage subtracts and so adds to the hit
         // points. Defence, critical hits and multipliers don't touch it.
         mPendingDamage = truncateToInt(-double(amount));
      } else {
         std::int32_t damage = truncateToInt(double(amount) - defence);
         if (damage <= 0)
            damage = 1;
         damage = truncateProduct(damage, modifier);
         if (rollCriticalHit()) {
            damage = truncateProduct(damage, 2.0);
            callDataBlock("onCriticalHit");
            mCriticalHitTaken = true;
         }
         // A weakness or resistance of 0 or less means none: no scaling and no callback.
         if (weakness > 0.0f) {
            damage = truncateProduct(weakness, damage);
            callDataBlock("onWeaknessExploited");
         }
         if (resistance > 0.0f) {
            damage = truncateProduct(resistance, damage);
            callDataBlock("onAttackResisted");
         }
         if (mUseArbitraryDamageMultiplier)
            damage = truncateProduct(damage, mArbitraryDamageMultiplier);
         if (targetCount > 1) {
            // Signed: a negative amount shared out stays small instead of wrapping.
            damage = std::int32_t(std::int64_t(damage) / std::int64_t(targetCount));
            if (damage <= 0)
               damage = 1;
         }
         mPendingDamage = damage;
      }
   }
   setMaskBits(CharacterValuesMask);
}

// Takes the amount as given, without defence, buff, critical roll or debugging switches. With
// weakness 1.5 and resistance 0.5, 40 becomes 60, then 30.
void ShapeBase::setPendingDamage(std::int32_t amount, float weakness, float resistance)
{
   mPendingDamage = amount;
   if (weakness > 0.0f) {
      mPendingDamage = truncateProduct(weakness, amount);
      callDataBlock("onWeaknessExploited");
   }
   if (resistance > 0.0f) {
      mPendingDamage = truncateProduct(resistance, mPendingDamage);
      callDataBlock("onAttackResisted");
   }
   setMaskBits(CharacterValuesMask);
}

void ShapeBase::scalePendingDamage(float factor)
{
   mPendingDamage = truncateToInt(float(mPendingDamage) * factor);
   setMaskBits(CharacterValuesMask);
}

void ShapeBase::applyBlockFraction(float fraction, bool roundUp)
{
   const float product = float(mPendingDamage) * fraction;
   // Rounding up keeps at least 1 of a positive damage when the fraction is positive; rounding
   // down can reach 0.
   mPendingDamage = truncateToInt(roundUp ? std::ceil(product) : std::floor(product));
   if (mHitPoints > 0)
      onBlockOpponent();
   setMaskBits(CharacterValuesMask);
}

void ShapeBase::applyBlockReduction(bool counterattack)
{
   const BlockBounds& bounds = counterattack ? rules().counterattack : rules().block;
   const std::size_t d = tableEntry();
   const float r = MRandomLCG::shared().randF();
   // Picks a point between the bounds: with the defaults 0.2 and 0.35, r = 0.5 gives 0.275, so a
   // pending 10 becomes 2.75 and rounds up to 3.
   const float fraction = bounds.min[d] + r * (bounds.max[d] - bounds.min[d]);
   applyBlockFraction(fraction, !counterattack);
}

void ShapeBase::applyPartialBlockReduction()
{
   const BlockBounds& bounds = rules().partial;
   const std::size_t d = tableEntry();
   const float r = MRandomLCG::shared().randF();
   const float fraction = bounds.min[d] + r * (bounds.max[d] - bounds.min[d]);
   applyBlockFraction(fraction, false);
}

// Scales the damage already pending, so it belongs between computing and applying it. The callback
// is raised only when the block succeeds.
void ShapeBase::rollAIBlock(bool partial)
{
   const std::int32_t threshold = recordThreshold(&LevelStatRecord::blockProbability);
   const std::int32_t roll = MRandomLCG::shared().randPercent();
   if (roll > threshold && !rules().blockEverything)
      return;
   if (partial)
      applyPartialBlockReduction();
   else
      applyBlockReduction(false);
   callDataBlock("onAIBlock", {partial ? "1" : "0"});
}

void ShapeBase::applyPendingDamage()
{
   // Subtracts in double so that extreme values clamp instead of overflowing. The pending damage
   // and the critical flag are cleared afterwards, so callbacks raised by this call still see
   // them.
   changeHitPoints(truncateToInt(double(mHitPoints) - mPendingDamage), true);
   mPendingDamage = 0;
   mCriticalHitTaken = false;
   setMaskBits(CharacterValuesMask);
}
