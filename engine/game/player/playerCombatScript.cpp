// The character's script face for fights: flags, attacks, opponents and targets, markers,
// the weapon, the hit counter, initiative, and the melee attack movement.
#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "services/scriptNumbers.h"
#include "game/ai/aiNavigator.h"
#include "game/player/player.h"
#include "game/player/playerAttackMove.h"
#include "platformSDL/platformStrings.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::int32_t intOf(const char* text)
{
   return ScriptNumbers::textToInt32(text);
}

float floatOf(const char* text)
{
   // atof reads the number the text starts with and gives 0 when there is none, so a malformed
   // argument passes as 0 without an error.
   return float(std::atof(text));
}

Point3F pointOf(const char* text)
{
   Point3F point;
   // Coordinates missing from the text keep what the Point3F constructor left in them, since the
   // count of values read is not checked.
   std::sscanf(text, "%g %g %g", &point.x, &point.y, &point.z);
   return point;
}

const char* formatPoint(const Point3F& point)
{
   // The text is returned to the script after this function has ended, so it needs the console's
   // return buffer and not a local array. %g keeps six significant digits: 1234.567 becomes
   // "1234.57".
   char* buffer = Con::getReturnBuffer(96);
   std::snprintf(buffer, 96, "%g %g %g", double(point.x), double(point.y), double(point.z));
   return buffer;
}

template <class T> T* find(const char* name)
{
   // Null both when nothing has that name and when the object is of another class, so callers need
   // just one test.
   return dynamic_cast<T*>(Sim::findObjectByPath(name));
}

std::int32_t idOf(const SimObject* object)
{
   // Scripts see 0 for "no object".
   return object ? std::int32_t(object->getId()) : 0;
}

// The target's position for attackers; false when it is no scene object.
bool targetPosition(const char* name, bool useMarker, Point3F& out)
{
   auto* target = find<SceneObject>(name);
   if (!target)
      return false;
   // useMarker becomes allowSubstitute: for a Player it lets the return marker stand in when no
   // proxy marker resolves.
   target->getCombatProxyPosition(out, useMarker);
   return true;
}

} // namespace

//------------------------------------------------------------------------------ flags

ConsoleMethod(Player, setIsSummon, void, 3, 3, "(flag) - a summoned character.")
{
   object->setIsSummon(stringToBool(argv[2]));
}

ConsoleMethod(Player, killedEnemyWithPerfectSpecialAttack, void, 2, 2, "() - counts a perfect special kill.")
{
   object->killedEnemyWithPerfectSpecialAttack();
}

ConsoleMethod(Player, inParty, bool, 2, 2, "() - a member of the player's party.")
{
   return object->isInParty();
}

ConsoleMethod(Player, isEnemy, bool, 2, 2, "() - on the enemy's side.")
{
   return object->mIsEnemy;
}

ConsoleMethod(Player, setBram, void, 3, 3, "(flag) - the fixed hero Bram.")
{
   // Uses the setter and not the field, so the party mask bit is set as well.
   object->setBram(stringToBool(argv[2]));
}

ConsoleMethod(Player, setOrrin, void, 3, 3, "(flag) - the fixed hero Orrin.")
{
   object->setOrrin(stringToBool(argv[2]));
}

ConsoleMethod(Player, isBram, bool, 2, 2, "() - the fixed hero Bram.")
{
   return object->isBram();
}

ConsoleMethod(Player, isOrrin, bool, 2, 2, "() - the fixed hero Orrin.")
{
   return object->isOrrin();
}

//------------------------------------------------------------------------------ attacks and targets

ConsoleMethod(Player, setCurrentAttack, void, 3, 3, "(attack) - the attack under way.")
{
   // An argument that is not a registered attack clears the current one.
   object->setCurrentAttack(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(Player, getNextAttackID, std::int32_t, 2, 2, "() - the attack the AI picked.")
{
   // Reads 0 when the last pick failed.
   return std::int32_t(object->getNextAttackID());
}

ConsoleMethod(Player, pickNextAttack, void, 2, 3, "([initiative bank]) - the AI picks its next attack.")
{
   // With no bank, or an argument that is not one, the attack is still picked; just the timer
   // synchronisation is left out.
   object->chooseNextAttack(argc > 2 ? dynamic_cast<InitiativeTimerBank*>(Sim::findObjectByPath(argv[2])) : nullptr);
}

ConsoleMethod(Player, getAttackByIndex, std::int32_t, 3, 3, "(type) - the level stats' attack of a type.")
{
   // A type outside 1 to 5 reads the first column; 0 comes back when that column names no valid
   // attack.
   return std::int32_t(object->getAttackByIndex(intOf(argv[2])));
}

ConsoleMethod(Player, setOpponent, void, 3, 3, "(player or prop) - what this character attacks.")
{
   // The success flag is dropped here: for an unsuitable object a script sees just the console
   // error, and the old opponent stays.
   object->setOpponentByObject(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(Player, getOpponent, std::int32_t, 2, 2, "() - the opponent's id, 0 without one.")
{
   return idOf(object->getOpponent());
}

ConsoleMethod(Player, onEndCombat, void, 2, 2, "() - resets the navigator and forgets the opponent.")
{
   // Not every character has a navigator; one without still forgets its opponent.
   if (AINavigator* navigator = object->getNavigator())
      navigator->reset(nullptr);
   object->clearOpponentQuietly();
}

ConsoleMethod(Player, setFavouredTarget, void, 3, 3, "(player) - the target the AI prefers.")
{
   // Passing something that is not a Player hands over null, and with no favourite
   // getAITargetSelection picks at random.
   object->setFavouredTarget(find<Player>(argv[2]));
}

ConsoleMethod(Player, getAITargetSelection, std::int32_t, 3, 3, "(party) - the favoured or a random living target.")
{
   return std::int32_t(object->getAITargetSelection(Sim::findObjectByPath(argv[2])));
}

ConsoleMethod(Player, setEncounter, void, 3, 3, "(encounter) - the character's encounter.")
{
   // Clears the encounter when the argument is not one, so the next proximity test searches the
   // groups again.
   object->setEncounter(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(Player, getEncounter, std::int32_t, 2, 2, "() - the encounter's id, 0 without one.")
{
   return idOf(object->getEncounter());
}

ConsoleMethod(Player, setReturnMarker, void, 3, 3, "(marker) - the character's combat spot.")
{
   // Any scene object will do as the combat spot, but setIsBlockedFromAttack writes its flags only
   // to one that is a Marker.
   object->setReturnMarker(find<SceneObject>(argv[2]));
}

ConsoleMethod(Player, getReturnMarker, std::int32_t, 2, 2, "() - the combat spot's id, 0 without one.")
{
   return idOf(object->getReturnMarker());
}

ConsoleMethod(Player, getDistractionCount, std::int32_t, 2, 2, "() - the distraction count.")
{
   return object->mDistractionCount;
}

ConsoleMethod(Player, setDistractionCount, void, 3, 3, "(n) - the distraction count.")
{
   // Stored as given, with no limit; the floor of 0 belongs to the decrement alone.
   object->mDistractionCount = intOf(argv[2]);
}

ConsoleMethod(Player, decrementDistractionCount, void, 2, 2, "() - one distraction less.")
{
   // Stops at 0, so surplus calls do not build up a debt that later distractions would have to pay
   // off.
   if (object->mDistractionCount > 0)
      --object->mDistractionCount;
}

ConsoleMethod(Player, setBlockingStateOff, void, 2, 2, "() - not blocking.")
{
   // This and the next two methods write 0, 1 and 2 to the same field, so the last call decides.
   object->mBlockingState = 0;
}

ConsoleMethod(Player, setBlockingStatePartial, void, 2, 2, "() - blocking partly.")
{
   object->mBlockingState = 1;
}

ConsoleMethod(Player, setBlockingStateOn, void, 2, 2, "() - blocking.")
{
   object->mBlockingState = 2;
}

ConsoleMethod(Player, setCannotAttack, void, 2, 3, "([flag]) - the character may not attack.")
{
   // Called without a flag it forbids attacking; allowing it again takes an explicit false.
   object->mCannotAttack = argc < 3 || stringToBool(argv[2]);
}

ConsoleMethod(Player, getCannotAttack, bool, 0, 0, "() - the character may not attack.")
{
   return object->mCannotAttack;
}

ConsoleMethod(Player, setIsBlockedFromAttack, void, 3, 3, "(flag) - both protections, here and on the marker.")
{
   object->setIsBlockedFromAttack(stringToBool(argv[2]));
}

//------------------------------------------------------------------------------ weapon

ConsoleMethod(Player, setWeapon, void, 3, 3, "(weapon) - mounts the weapon's props.")
{
   // The old weapon's props come off whatever the argument is, so an unknown weapon leaves the
   // character unarmed.
   object->setWeapon(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(Player, unmountWeapon, void, 3, 3, "(mount id) - unmounts and deletes that prop.")
{
   // This does not itself clear the character's weapon: getWeaponPowerRating goes on rating it
   // after its prop is gone.
   object->unmountWeapon(intOf(argv[2]));
}

ConsoleMethod(Player, setWeaponByUpgradeNumber, void, 3, 3, "(0..12) - the data block's weapon of that upgrade.")
{
   // The result is dropped; a number without a valid weapon prints an error and disarms the
   // character.
   object->setWeaponByUpgradeNumber(intOf(argv[2]));
}

ConsoleMethod(Player, getWeaponPowerRating, float, 2, 2, "() - the weapon's rating, 1 without one.")
{
   return object->getWeaponPowerRating();
}

ConsoleMethod(Player, getCurrentWeaponDamageBonus, std::int32_t, 2, 2, "() - the hero's weapon bonus.")
{
   // Adding 0 returns the stored bonus but is no pure read: the current level's counter is written
   // back, cut to its cap. It gives 0 off the server, for a character who is not a hero, and for a
   // weapon level outside 1 to 3.
   return object->addWeaponDamageBonus(0);
}

ConsoleMethod(Player, setPersistentPropName, void, 3, 3, "(image) - the image mounted when props come off.")
{
   object->setPersistentPropName(argv[2]);
}

ConsoleMethod(Player, throwItem, void, 4, 5, "(item, start, [target]) - throws a combat item.")
{
   // The pointer is handed over only when a target was given; null is what makes the throw a
   // forward toss. It points to a local, so it is valid only during the call.
   const Point3F target = argc > 4 ? pointOf(argv[4]) : Point3F();
   object->throwCombatItem(Sim::findObjectByPath(argv[2]), pointOf(argv[3]), argc > 4 ? &target : nullptr);
}

//------------------------------------------------------------------------------ hit counter and initiative

ConsoleMethod(Player, incrementHitCounter, bool, 2, 2, "() - one more consecutive hit (at most 40).")
{
   return object->incrementHitCounter();
}

ConsoleMethod(Player, resetHitCounter, void, 2, 2, "() - no consecutive hits.")
{
   // Takes the saving path, so a hero's stored counter becomes 0 too.
   object->resetHitCounter();
}

ConsoleMethod(Player, getHitCounterMultiplier, float, 2, 2, "() - the damage multiplier of the hits.")
{
   return object->getHitCounterMultiplier();
}

ConsoleMethod(Player, getHitCounter, std::int32_t, 2, 2, "() - consecutive hits.")
{
   return object->mHitCounter;
}

ConsoleMethod(Player, loadHitCounter, void, 3, 3, "(n) - sets the counter without saving it.")
{
   // Writes the field directly, past the maximum, the game state and the mask bit. The next hit
   // saves as usual: after loading 12, one increment stores 13.
   object->mHitCounter = intOf(argv[2]);
}

ConsoleMethod(Player, fillAttackInitiative, void, 2, 2, "() - the item and attack timers.")
{
   // The special attack timer is left as it is; fillCriticalInitiative below fills that one too.
   object->fillInitiative(false);
}

ConsoleMethod(Player, fillCriticalInitiative, void, 2, 2, "() - the item, attack and special timers.")
{
   object->fillInitiative(true);
}

//------------------------------------------------------------------------------ attack movement

ConsoleMethod(Player, doAttackMove, void, 6, 7, "(duration, distance, faceNow, target, [useMarker]) - the approach.")
{
   Point3F target;
   // When the target is no scene object no approach begins, so a script must not wait for
   // onAnticipateStart from this call. Leaving out useMarker means true.
   if (targetPosition(argv[5], argc < 7 || stringToBool(argv[6]), target))
      object->getAttackWalk().beginApproach(floatOf(argv[2]), floatOf(argv[3]), stringToBool(argv[4]), target);
}

ConsoleMethod(Player, doPositionedAttackMove, void, 6, 6, "(destination, facing, duration, faceNow) - an approach.")
{
   // Takes the destination as given, with no target object to look up and no distance to keep, so
   // the caller must work out the spot itself.
   object->getAttackWalk().beginToward(pointOf(argv[2]), pointOf(argv[3]), floatOf(argv[4]), stringToBool(argv[5]));
}

ConsoleMethod(Player, getBasicAttackPosition, const char*, 4, 5, "(distance, target, [useMarker]) - where it attacks.")
{
   Point3F target;
   // With no such target the character's own position serves as the reference, so the script still
   // gets a point.
   if (!targetPosition(argv[3], argc < 5 || stringToBool(argv[4]), target))
      target = object->getTransform().getPosition();
   // Only a query: no movement starts. With the character at 0 0 0, the target at 10 0 0 and a
   // distance of 2, the answer is "8 0 0"; a distance of 0 or less gives the character's own
   // position.
   return formatPoint(object->getAttackWalk().getApproachPoint(floatOf(argv[2]), target));
}

ConsoleMethod(Player, finishMeleeAttack, void, 3, 3, "(duration) - the return to the combat spot.")
{
   // Needs an attack movement under way; while idle it does nothing, so no onAttackComplete
   // follows from such a call.
   object->getAttackWalk().beginReturn(floatOf(argv[2]));
}

ConsoleMethod(Player, resetCombatMovement, void, 2, 2, "() - stops the attack movement.")
{
   object->getAttackWalk().reset();
}
