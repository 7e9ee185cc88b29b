// ShapeBase: the role-playing values (hit points, experience, level records, buffs,
// protections) and their rules.
#include "combat/combatRules.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "sim/marker.h"

#include <cstdio>
#include <string>

namespace {

// Takes 64 bits so that changeHitPoints can pass the difference of two 32-bit values without
// overflow.
std::string intText(std::int64_t value)
{
   return std::to_string(value);
}

// A record with difficulty 0 fits every game difficulty; any other value has to match exactly.
bool matchesDifficulty(const LevelStatRecord& record, std::int32_t difficulty)
{
   return record.difficulty == 0 || record.difficulty == difficulty;
}

} // namespace

//------------------------------------------------------------------------------ hit points

std::int32_t ShapeBase::getGameStateBonus(std::int32_t stat) const
{
   // The reference is resolved on each call, and when it yields no object the bonus is simply 0.
   SimObject* calculator = mStatBonusObject.resolve();
   return calculator ? CombatRules::current().getStatBonus(calculator, stat) : 0;
}

std::int32_t ShapeBase::getMaxHitPoints() const
{
   // Adding in double keeps large bonuses from overflowing a 32-bit sum before the conversion
   // back. The result has no lower limit here, so negative bonuses can bring the maximum to 0 or
   // less.
   return truncateToInt(double(mBaseHitPoints) + mHPMaxBonus + getGameStateBonus(HitPointsStat));
}

float ShapeBase::getHitPointFraction() const
{
   return float(mHitPoints) / float(getMaxHitPoints());
}

std::int32_t ShapeBase::getCombatRatingWithBonus() const
{
   return truncateToInt(double(mCombatRating) + mCombatRatingBonus + getGameStateBonus(CombatStat));
}

std::int32_t ShapeBase::getToughnessWithBonus() const
{
   return truncateToInt(double(mToughness) + getGameStateBonus(ToughnessStat));
}

// Caps the value to 0..maximum and stores it before any script callback runs, so callbacks see the
// new value. With 30 points and newValue -20, 0 is stored, onDamage gets 30 (actual) and 50
// (requested), and onKilled follows. Healing reports negative numbers: from 90 to 120 with a
// maximum of 100 gives -10 and -30.
void ShapeBase::changeHitPoints(std::int32_t newValue, bool notify)
{
   const std::int32_t old = mHitPoints;
   std::int32_t value = std::min(newValue, getMaxHitPoints());
   if (value <= 0)
      value = 0;
   mHitPoints = value;
   // A client object takes the value but marks nothing for sending and calls no script; an
   // unchanged value is equally silent.
   if (value == old || isClientObject())
      return;
   setMaskBits(CharacterValuesMask);
   if (!notify)
      return;
   // Coming back from 0 is reported as a resurrection in place of onDamage, not in addition to it.
   if (old <= 0 && value > 0) {
      callDataBlock("onResurrect");
      return;
   }
   const std::string actual = intText(std::int64_t(old) - value);
   const std::string requested = intText(std::int64_t(old) - newValue);
   callDataBlock("onDamage", {actual.c_str(), requested.c_str()});
   if (value == 0)
      callDataBlock("onKilled");
}

//------------------------------------------------------------------------------ level records

bool ShapeBase::selectLevelStats(LevelStatRecord& out) const
{
   CombatRules& rules = CombatRules::current();
   const StringTableEntry type = mShapeData ? mShapeData->characterType : nullptr;
   const std::int32_t difficulty = rules.getGameDifficulty();
   const std::int32_t fixedLevel = mShapeData ? mShapeData->level : 0;
   bool found = false;
   // The callback's result steers the walk: true goes on to the next record, false ends it.
   rules.forEachLevelStat(type, [&](const LevelStatRecord& record) {
      if (!matchesDifficulty(record, difficulty))
         return true;
      // A level fixed by the data block wins over experience: the first record of that level is
      // taken and mXP is not looked at.
      if (fixedLevel > 0) {
         if (record.level != fixedLevel)
            return true;
         out = record;
         found = true;
         return false;
      }
      // Picks the highest level the experience pays for, without going below mLevel. With mXP 500
      // and mLevel 2, records of level 1 (0 XP), 2 (300) and 3 (600) give level 2. Of two records
      // with the same level the first stays.
      if (record.xp <= mXP && record.level >= mLevel && (!found || record.level > out.level)) {
         out = record;
         found = true;
      }
      return true;
   });
   if (found)
      return true;
   Con::printError("%s using default level stat!", mShapeData && mShapeData->getName() ? mShapeData->getName() : "");
   // The result now depends on whether the rules have a default record, so callers still have to
   // check it.
   return rules.findDefaultLevelStat(out);
}

bool ShapeBase::findTopLevelStats(LevelStatRecord& out) const
{
   const StringTableEntry type = mShapeData ? mShapeData->characterType : nullptr;
   bool found = false;
   // Difficulty is not compared here, unlike in selectLevelStats; the first record of the highest
   // level wins.
   CombatRules::current().forEachLevelStat(type, [&](const LevelStatRecord& record) {
      if (!found || record.level > out.level) {
         out = record;
         found = true;
      }
      return true;
   });
   return found;
}

std::int32_t ShapeBase::getXPForLevel(std::int32_t level) const
{
   const StringTableEntry type = mShapeData ? mShapeData->characterType : nullptr;
   // -1 means that no record has this level. Otherwise the first match counts, whatever its
   // difficulty.
   std::int32_t xp = -1;
   CombatRules::current().forEachLevelStat(type, [&](const LevelStatRecord& record) {
      if (record.level != level)
         return true;
      xp = record.xp;
      return false;
   });
   return xp;
}

std::int32_t ShapeBase::countAvailableAttacks() const
{
   LevelStatRecord record;
   if (!selectLevelStats(record))
      return 0;
   CombatRules& rules = CombatRules::current();
   std::int32_t count = 0;
   for (int i = 0; i < 4; ++i)
      if (rules.isAttack(record.attacks[i]))
         ++count;
   return count;
}

const char* ShapeBase::getBestAttackName() const
{
   LevelStatRecord record;
   if (!selectLevelStats(record))
      return "";
   // Searches from the last slot down, so the highest filled slot wins; the name is not checked
   // with isAttack.
   for (int i = 3; i >= 0; --i)
      if (record.attacks[i] && *record.attacks[i])
         return record.attacks[i];
   return "";
}

//------------------------------------------------------------------------------ experience

bool ShapeBase::addXP(std::int32_t amount)
{
   // Counted before the experience changes, because the flag below is set only if the count has
   // grown.
   const std::int32_t attacksBefore = countAvailableAttacks();
   mXP = truncateToInt(double(mXP) + amount);
   const std::string amountText = intText(amount);
   // Script hears of the gain before the level stats are applied; setXP does these two steps the
   // other way round.
   callDataBlock("onXPAdded", {amountText.c_str()});
   const bool applied = applyLevelStats();
   if (applied)
      callDataBlock("onLevelUp");
   setMaskBits(CharacterValuesMask);
   if (countAvailableAttacks() > attacksBefore)
      mStatIncreaseFlags |= MoreAttacksAvailable;
   return applied;
}

void ShapeBase::setXP(std::int32_t xp)
{
   if (xp < 0)
      return;
   const std::int32_t attacksBefore = countAvailableAttacks();
   mXP = xp;
   // selectLevelStats skips records below mLevel, so without this reset a smaller experience value
   // could not lead to a lower level.
   mLevel = 0;
   applyLevelStats();
   const std::string xpText = intText(xp);
   // Passes the new total, whereas addXP passes the amount added.
   callDataBlock("onXPAdded", {xpText.c_str()});
   setMaskBits(CharacterValuesMask);
   if (countAvailableAttacks() > attacksBefore)
      mStatIncreaseFlags |= MoreAttacksAvailable;
}

void ShapeBase::setLevel(std::int32_t level)
{
   const std::int32_t xp = getXPForLevel(level);
   // An unknown level gives -1 and changes nothing.
   if (xp >= 0)
      setXP(xp);
}

void ShapeBase::setAlmostMaxLevel()
{
   LevelStatRecord top;
   // Ends 10 XP short of the top record: 5000 becomes 4990. A top record below 10 XP gives a
   // negative value, which setXP ignores.
   if (findTopLevelStats(top))
      setXP(truncateToInt(double(top.xp) - 10));
}

//------------------------------------------------------------------------------ buffs

void ShapeBase::addBuff(std::int32_t amount, float seconds, std::int32_t type)
{
   // There is one buff slot, so a new buff replaces a running one of any type. Time is kept in
   // milliseconds: 2.5 seconds become 2500.
   mBuffAmount = amount;
   mBuffType = type;
   mBuffTimeLeft = truncateToInt(double(seconds) * 1000.0);
   callDataBlock("onBuffStatusChange");
}

std::int32_t ShapeBase::getActiveBuff(std::int32_t type) const
{
   return mBuffTimeLeft > 0 && mBuffType == type ? mBuffAmount : 0;
}

void ShapeBase::clearBuffs()
{
   // Calls no script. The type may stay, since getActiveBuff gives 0 once no time is left.
   mBuffTimeLeft = 0;
   mBuffAmount = 0;
}

void ShapeBase::stepBuff()
{
   // A buff's time stands still while the initiative clock is stopped.
   if (mBuffTimeLeft <= 0 || !CombatRules::current().isInitiativeClockRunning())
      return;
   mBuffTimeLeft -= kTickMs;
   // Reached once per buff, on the tick that uses up its time, because later ticks leave at the
   // first test.
   if (mBuffTimeLeft <= 0)
      callDataBlock("onBuffStatusChange");
}

//------------------------------------------------------------------------------ protections, banks

InitiativeTimerBank* ShapeBase::findInitiativeTimerBank() const
{
   return InitiativeTimerBank::findByOwner(getId());
}

void ShapeBase::setProtectionsFromMarker(SimObject* markerObject)
{
   // No marker means no protection, and this holds even when script has claimed the protections;
   // mProtectedByScript only blocks values taken from a marker.
   if (!markerObject) {
      mMeleeAttackProtected = false;
      mRangedAttackProtected = false;
   } else if (!mProtectedByScript) {
      // Only path markers carry protections; any other object leaves them as they are.
      if (auto* marker = dynamic_cast<Marker*>(markerObject)) {
         mMeleeAttackProtected = marker->mMeleeAttackProtected;
         mRangedAttackProtected = marker->mRangedAttackProtected;
      }
   }
   setMaskBits(CharacterValuesMask);
}

void ShapeBase::clearProtections()
{
   // Does not look at mProtectedByScript and leaves that flag as it is.
   mMeleeAttackProtected = false;
   mRangedAttackProtected = false;
   setMaskBits(CharacterValuesMask);
}

void ShapeBase::setStatBonusObject(SimObject* calculator)
{
   mStatBonusObject = SimObjectRef(calculator);
   // Applies the level stats again at once instead of waiting for the next change of experience.
   applyLevelStats();
}
