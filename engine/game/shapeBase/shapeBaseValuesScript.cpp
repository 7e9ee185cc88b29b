// The script methods of ShapeBase's role-playing values and calculateDamage.
#include "combat/combatRules.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/shapeBase/shapeBase.h"
#include "platformSDL/platformStrings.h"

#include <cstdlib>

namespace {

// Reads the leading decimal number and ignores the rest: "12abc" gives 12, and text without a
// number gives 0.
std::int32_t intArg(const char* text)
{
   return std::int32_t(std::strtol(text, nullptr, 10));
}

// Like intArg, gives 0 for text that does not start with a number.
float floatArg(const char* text)
{
   return std::strtof(text, nullptr);
}

} // namespace

// The counts 3, 3 include the method name and the object, so argv[2] is the first script argument;
// methods without arguments declare 2, 2.
ConsoleMethod(ShapeBase, setHitPoints, void, 3, 3, "(value)")
{
   object->changeHitPoints(intArg(argv[2]), true);
}

ConsoleMethod(ShapeBase, healHPPercentage, void, 3, 3, "(percent)")
{
   // The share is of the maximum, not of the current points. Multiplying first, in 64 bits, avoids
   // both overflow and early rounding: 25 percent of 130 is 3250 / 100, so 32.
   const std::int64_t heal = std::int64_t(intArg(argv[2])) * object->getMaxHitPoints() / 100;
   object->changeHitPoints(ShapeBase::truncateToInt(double(object->getHitPoints()) + double(heal)), true);
}

ConsoleMethod(ShapeBase, healHP, void, 3, 3, "(amount)")
{
   // A negative amount takes points away. changeHitPoints caps the result and tells script about
   // it.
   object->changeHitPoints(ShapeBase::truncateToInt(double(object->getHitPoints()) + intArg(argv[2])), true);
}

ConsoleMethod(ShapeBase, getHitPoints, std::int32_t, 2, 2, "()")
{
   return object->getHitPoints();
}

ConsoleMethod(ShapeBase, getMaxHitPoints, std::int32_t, 2, 2, "()")
{
   return object->getMaxHitPoints();
}

ConsoleMethod(ShapeBase, getHPMaxBonus, std::int32_t, 2, 2, "()")
{
   return object->mHPMaxBonus;
}

ConsoleMethod(ShapeBase, incrementHPMaxBonus, void, 2, 2, "()")
{
   // Raises the maximum by 1 and leaves the current hit points where they are.
   object->mHPMaxBonus = ShapeBase::truncateToInt(double(object->mHPMaxBonus) + 1);
   object->setMaskBits(ShapeBase::CharacterValuesMask);
}

ConsoleMethod(ShapeBase, setHPMaxBonus, void, 3, 3, "(value)")
{
   // A lower bonus does not cut the current hit points here; the cap is applied at the next
   // changeHitPoints.
   object->mHPMaxBonus = intArg(argv[2]);
   object->setMaskBits(ShapeBase::CharacterValuesMask);
}

ConsoleMethod(ShapeBase, refreshHitPoints, void, 2, 2, "()")
{
   // Done before the maximum is read, so that the points are filled up to the maximum that holds
   // after the level stats are applied.
   object->applyLevelStats();
   // With notify off, neither onDamage nor onResurrect is called, even when the object comes back
   // from 0.
   object->changeHitPoints(object->getMaxHitPoints(), false);
   // Needed here because changeHitPoints sets the mask only when the points change.
   object->setMaskBits(ShapeBase::CharacterValuesMask);
}

ConsoleMethod(ShapeBase, getLevel, std::int32_t, 2, 2, "()")
{
   return object->mLevel;
}

ConsoleMethod(ShapeBase, getLevelStatObject, std::int32_t, 2, 2, "()")
{
   LevelStatRecord record;
   // 0 stands for no object, whether no record was found or the record carries none.
   return object->selectLevelStats(record) && record.object ? std::int32_t(record.object->getId()) : 0;
}

ConsoleMethod(ShapeBase, getXP, std::int32_t, 2, 2, "()")
{
   return object->mXP;
}

ConsoleMethod(ShapeBase, setXP, void, 3, 3, "(xp)")
{
   object->setXP(intArg(argv[2]));
}

ConsoleMethod(ShapeBase, getXPForCurrentLevel, std::int32_t, 2, 2, "()")
{
   return object->getXPForLevel(object->mLevel);
}

ConsoleMethod(ShapeBase, getXPForNextLevel, std::int32_t, 2, 2, "()")
{
   // At the highest level there is no next record, so script gets -1.
   return object->getXPForLevel(ShapeBase::truncateToInt(double(object->mLevel) + 1));
}

ConsoleMethod(ShapeBase, getCombatRating, std::int32_t, 2, 2, "()")
{
   return object->getCombatRatingWithBonus();
}

ConsoleMethod(ShapeBase, getCombatRatingBonus, std::int32_t, 2, 2, "()")
{
   return object->mCombatRatingBonus;
}

ConsoleMethod(ShapeBase, incrementCombatRatingBonus, void, 2, 2, "()")
{
   object->mCombatRatingBonus = ShapeBase::truncateToInt(double(object->mCombatRatingBonus) + 1);
}

ConsoleMethod(ShapeBase, setCombatRatingBonus, void, 3, 3, "(value)")
{
   object->mCombatRatingBonus = intArg(argv[2]);
}

// Returned as stored, while getCombatRating and getToughness add their bonuses.
ConsoleMethod(ShapeBase, getMagicRating, std::int32_t, 2, 2, "()")
{
   return object->mMagicRating;
}

ConsoleMethod(ShapeBase, getToughness, std::int32_t, 2, 2, "()")
{
   return object->getToughnessWithBonus();
}

ConsoleMethod(ShapeBase, getSpeed, std::int32_t, 2, 2, "()")
{
   return object->mSpeed;
}

ConsoleMethod(ShapeBase, getDamagePercent, float, 2, 2, "()")
{
   // A fraction of the maximum that is left, not a number out of 100: 30 of 120 points give 0.25.
   return object->getHitPointFraction();
}

// Arguments: amount, an unused value, targetIsPlayer, isHeal, weakness, [resistance], [modifier].
ConsoleMethod(ShapeBase, calculateDamage, void, 7, 9, "(amount, unused, targetIsPlayer, isHeal, weakness, [resistance], [modifier])")
{
   // The optional arguments may be read only if argc covers them. Left out, they count as no
   // resistance and a factor of 1.
   const float resistance = argc > 7 ? floatArg(argv[7]) : 0.0f;
   const float modifier = argc > 8 ? floatArg(argv[8]) : 1.0f;
   // The order differs from the script's: modifier goes before weakness and resistance. argv[3] is
   // skipped.
   object->computePendingDamage(intArg(argv[2]), stringToBool(argv[4]), stringToBool(argv[5]), modifier,
                                floatArg(argv[6]), resistance, 1);
}

ConsoleMethod(ShapeBase, clearPrecalculatedDamage, void, 2, 2, "()")
{
   // From here on isBeingDamaged is false until new damage is worked out.
   object->mPendingDamage = 0;
}

ConsoleMethod(ShapeBase, isAlive, bool, 2, 2, "()")
{
   return object->getHitPoints() > 0;
}

ConsoleMethod(ShapeBase, currentAttackIsFatal, bool, 2, 2, "()")
{
   // Equality counts as fatal, since 10 pending against 10 points leaves 0, and isAlive needs more
   // than 0.
   return object->mPendingDamage >= object->getHitPoints();
}

ConsoleMethod(ShapeBase, isBeingDamaged, bool, 2, 2, "()")
{
   return object->mPendingDamage > 0;
}

ConsoleMethod(ShapeBase, addDamageBuff, void, 4, 4, "(amount, seconds)")
{
   // Damage, defense and initiative buffs share one slot, so adding one ends whichever was
   // running.
   object->addBuff(intArg(argv[2]), floatArg(argv[3]), ShapeBase::DamageBuff);
}

ConsoleMethod(ShapeBase, getDamageBuff, std::int32_t, 2, 2, "()")
{
   // Gives 0 when the running buff is of another type, as well as when there is none.
   return object->getActiveBuff(ShapeBase::DamageBuff);
}

ConsoleMethod(ShapeBase, addDefenseBuff, void, 4, 4, "(amount, seconds)")
{
   object->addBuff(intArg(argv[2]), floatArg(argv[3]), ShapeBase::DefenseBuff);
}

ConsoleMethod(ShapeBase, getDefenseBuff, std::int32_t, 2, 2, "()")
{
   return object->getActiveBuff(ShapeBase::DefenseBuff);
}

ConsoleMethod(ShapeBase, addInitiativeBuff, void, 4, 4, "(amount, seconds)")
{
   object->addBuff(intArg(argv[2]), floatArg(argv[3]), ShapeBase::InitiativeBuff);
}

ConsoleMethod(ShapeBase, getInitiativeBuff, std::int32_t, 2, 2, "()")
{
   return object->getActiveBuff(ShapeBase::InitiativeBuff);
}

ConsoleMethod(ShapeBase, clearBuffs, void, 2, 2, "()")
{
   object->clearBuffs();
}

ConsoleMethod(ShapeBase, findTimerBank, std::int32_t, 2, 2, "()")
{
   const InitiativeTimerBank* bank = object->findInitiativeTimerBank();
   return bank ? std::int32_t(bank->getId()) : 0;
}

ConsoleMethod(ShapeBase, setProtectionsFromMarker, void, 3, 3, "(marker)")
{
   // The flag is tested here too because the method clears both protections for a null marker
   // without looking at it. Otherwise a path that finds nothing would wipe out protections that
   // script has claimed.
   if (!object->mProtectedByScript)
      object->setProtectionsFromMarker(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(ShapeBase, clearProtections, void, 2, 2, "()")
{
   // Works even while script has claimed the protections.
   object->clearProtections();
}

ConsoleMethod(ShapeBase, setProtectionByScript, void, 3, 3, "(flag)")
{
   // Changes only who may set the protections; the melee and ranged flags keep their values.
   object->mProtectedByScript = stringToBool(argv[2]);
}

ConsoleMethod(ShapeBase, isProtectedByScript, bool, 2, 2, "()")
{
   return object->mProtectedByScript;
}

ConsoleMethod(ShapeBase, isProtected, bool, 3, 3, "(melee)")
{
   // True asks about melee attacks, anything else about ranged ones.
   return stringToBool(argv[2]) ? object->mMeleeAttackProtected : object->mRangedAttackProtected;
}

ConsoleMethod(ShapeBase, levelIncreased, bool, 2, 2, "()")
{
   // Any bit counts, including the MoreAttacksAvailable that addXP and setXP set, so this can be
   // true while the five specific queries below are false.
   return object->mStatIncreaseFlags != 0;
}

ConsoleMethod(ShapeBase, hitPointsIncreased, bool, 2, 2, "()")
{
   return (object->mStatIncreaseFlags & ShapeBase::HitPointsIncreased) != 0;
}

ConsoleMethod(ShapeBase, combatRatingIncreased, bool, 2, 2, "()")
{
   return (object->mStatIncreaseFlags & ShapeBase::CombatIncreased) != 0;
}

ConsoleMethod(ShapeBase, magicRatingIncreased, bool, 2, 2, "()")
{
   return (object->mStatIncreaseFlags & ShapeBase::MagicIncreased) != 0;
}

ConsoleMethod(ShapeBase, toughnessIncreased, bool, 2, 2, "()")
{
   return (object->mStatIncreaseFlags & ShapeBase::ToughnessIncreased) != 0;
}

ConsoleMethod(ShapeBase, speedIncreased, bool, 2, 2, "()")
{
   return (object->mStatIncreaseFlags & ShapeBase::SpeedIncreased) != 0;
}

ConsoleMethod(ShapeBase, setAlwayTakeCriticalHit, void, 3, 3, "(flag)")
{
   object->mAlwaysTakeCriticalHit = stringToBool(argv[2]);
}

ConsoleMethod(ShapeBase, setStatBonusObj, void, 3, 3, "(name)")
{
   // The calculator is looked up once, now; its bonuses are then asked for whenever a rating is
   // read.
   object->setStatBonusObject(CombatRules::current().findStatBonusCalculator(argv[2]));
}
