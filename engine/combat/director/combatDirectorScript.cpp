// The script face of CombatDirector: fights, parties, initiative and the attack queue.
#include "combat/director/combatDirector.h"

#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/player/player.h"
#include "platformSDL/platformStrings.h"

#include <cstdlib>

namespace {

// Gives null both when the text finds no object and when the object is not a Player. The director
// methods that receive the result test for null, so the bindings do not.
Player* characterArg(const char* text)
{
   return dynamic_cast<Player*>(Sim::findObjectByPath(text));
}

// A null from here makes setParties keep the pair it already has.
Party* partyArg(const char* text)
{
   return dynamic_cast<Party*>(Sim::findObjectByPath(text));
}

// Reads leading decimal digits only: "12abc" gives 12, and text that starts with no number gives
// 0.
std::int32_t intArg(const char* text)
{
   return std::int32_t(std::strtol(text, nullptr, 10));
}

// The optional owner id: -1 when left out.
std::int32_t ownerArg(int argc, const char** argv)
{
   // The method name and the object fill argv[0] and argv[1], so a call without arguments has argc
   // 2 and addresses all banks. The owner must be given as a number; an object name is not looked
   // up and reads as 0.
   return argc > 2 ? intArg(argv[2]) : -1;
}

// Script tests 0 as false, so a missing object can be checked directly in a condition.
std::int32_t idOf(const SimObject* object)
{
   return object ? std::int32_t(object->getId()) : 0;
}

} // namespace

// The object must be a SimGroup; any other kind casts to null and gives false. The result is also
// false while the parties have not been set.
ConsoleMethod(CombatDirector, beginCombat, bool, 3, 3, "(enemyGroup) - starts a fight; false without the group.")
{
   return object->beginCombat(dynamic_cast<SimGroup*>(Sim::findObjectByPath(argv[2])));
}

ConsoleMethod(CombatDirector, endCombat, void, 2, 2, "() - ends the fight.")
{
   object->endCombat();
}

// Leaving out the flag does not silence the callback: onPlayerCombatStart still runs, with "0" as
// its last argument.
ConsoleMethod(CombatDirector, addToEnemyParty, void, 3, 4, "(character, [announce]) - the character joins the fight.")
{
   object->addEnemy(characterArg(argv[2]), argc > 3 && stringToBool(argv[3]));
}

ConsoleMethod(CombatDirector, removeFromEnemyParty, void, 3, 3, "(character) - the character leaves the fight.")
{
   object->removeEnemy(characterArg(argv[2]));
}

// Both texts must name parties. If one does not, neither side changes.
ConsoleMethod(CombatDirector, setParties, void, 4, 4, "(playerParty, enemyParty)")
{
   object->setParties(partyArg(argv[2]), partyArg(argv[3]));
}

// The result is 0 only when the character is not found or a party is missing. A character outside
// both parties gets the enemy party's id.
ConsoleMethod(CombatDirector, getParty, std::int32_t, 3, 3, "(character) - the id of its party, 0 when none.")
{
   return idOf(object->findPartyOf(characterArg(argv[2])));
}

ConsoleMethod(CombatDirector, getOpposingParty, std::int32_t, 3, 3, "(character) - the id of the other party.")
{
   return idOf(object->findOpposingParty(characterArg(argv[2])));
}

ConsoleMethod(CombatDirector, combatIsActive, bool, 2, 2, "()")
{
   return object->combatActive;
}

// Writes the flag alone: no member enters or leaves combat, the queue stays and no callback runs.
// beginCombat and endCombat do the full work.
ConsoleMethod(CombatDirector, setCombatActive, void, 3, 3, "(flag)")
{
   object->combatActive = stringToBool(argv[2]);
}

ConsoleMethod(CombatDirector, setItemBeingThrown, void, 3, 3, "(flag)")
{
   object->itemBeingThrown = stringToBool(argv[2]);
}

// The combat rules hand this flag on to other code, and endCombat clears it.
ConsoleMethod(CombatDirector, setEnemyBeingTargeted, void, 3, 3, "(flag)")
{
   object->enemyBeingTargeted = stringToBool(argv[2]);
}

// Ending a fight clears this too, so script need not reset it there.
ConsoleMethod(CombatDirector, setPreparingSpecialAttackFlag, void, 3, 3, "(flag)")
{
   object->preparingSpecialAttackFlag = stringToBool(argv[2]);
}

ConsoleMethod(CombatDirector, preparingSpecialAttack, bool, 2, 2, "()")
{
   return object->preparingSpecialAttackFlag;
}

ConsoleMethod(CombatDirector, activateAIBehaviourModifier, void, 3, 3,
              "(modifier) - its characters take its odds and choose their next attacks.")
{
   auto* modifier = dynamic_cast<AIBehaviourModifier*>(Sim::findObjectByPath(argv[2]));
   // A wrong object is reported here because the director's own method ignores a null modifier
   // without a word.
   if (!modifier) {
      Con::printError("activateAIBehaviourModifier: %s is no AIBehaviourModifier", argv[2]);
      return;
   }
   object->activateAIBehaviourModifier(modifier);
}

// A switch, not a count: one restartInitiative undoes any number of stops. With an owner id only
// that owner's banks change.
ConsoleMethod(CombatDirector, stopInitiative, void, 2, 3, "([ownerId]) - the banks stop counting.")
{
   object->setInitiativeRunning(0, ownerArg(argc, argv));
}

ConsoleMethod(CombatDirector, restartInitiative, void, 2, 3, "([ownerId]) - the banks count again.")
{
   object->setInitiativeRunning(1, ownerArg(argc, argv));
}

// Counted, unlike stopInitiative: three global pauses need three unpauses before the clock runs.
ConsoleMethod(CombatDirector, pauseInitiative, void, 2, 3, "([ownerId]) - one more pause.")
{
   object->changeInitiativePause(true, ownerArg(argc, argv));
}

// A global call beyond the number of global pauses is dropped and does not reach the banks.
ConsoleMethod(CombatDirector, unpauseInitiative, void, 2, 3, "([ownerId]) - one pause less.")
{
   object->changeInitiativePause(false, ownerArg(argc, argv));
}

// Looks at the global count only, so neither a pause for one owner nor stopInitiative shows up
// here.
ConsoleMethod(CombatDirector, isInitiativePaused, bool, 2, 2, "()")
{
   return object->initiativePauseCount > 0;
}

ConsoleMethod(CombatDirector, zeroInitiative, void, 2, 3, "([ownerId]) - the banks' timers run out.")
{
   object->zeroInitiative(ownerArg(argc, argv));
}

ConsoleMethod(CombatDirector, maxInitiative, void, 2, 3, "([ownerId]) - the banks' timers start full.")
{
   object->maxInitiative(ownerArg(argc, argv));
}

// Passing false also sets the initiative switch to running, even where stopInitiative had turned
// it off before.
ConsoleMethod(CombatDirector, pauseCombat, void, 3, 3, "(flag) - holds the queue and the initiative.")
{
   object->pauseCombat(stringToBool(argv[2]));
}

// Further calls in the same fight leave 1.2 in place; beginCombat puts it back to 1.0.
ConsoleMethod(CombatDirector, incrementComradeInitiativeMultiplier, void, 2, 2, "() - 1.0 becomes 1.2.")
{
   object->incrementComradeInitiativeMultiplier();
}

// Neither the start nor the end of a fight resets this, so it holds across fights until it is set
// again.
ConsoleMethod(CombatDirector, setFullDamageSpecialAttackFlag, void, 3, 3, "(flag)")
{
   object->isFullDamageSpecialAttack = stringToBool(argv[2]);
}

ConsoleMethod(CombatDirector, isFullDamageSpecialAttack, bool, 2, 2, "()")
{
   return object->isFullDamageSpecialAttack;
}

ConsoleMethod(CombatDirector, enableDebug, void, 3, 3, "(flag)")
{
   object->debugFlag = stringToBool(argv[2]);
}

//------------------------------------------------------------------------------ the queue

ConsoleMethod(CombatDirector, addCombatQueueItem, void, 9, 9,
              "(buttonId, attackers, target, extraText, scriptFlag, isAI, isPriority)")
{
   // The flags decide the place in the queue. isAI is tested before isPriority, so an item with
   // both set goes to the back like any AI item.
   CombatQueueItem item;
   item.buttonId = intArg(argv[2]);
   item.attackers = argv[3];
   item.target = argv[4];
   item.extraText = argv[5];
   item.scriptFlag = stringToBool(argv[6]);
   item.isAI = stringToBool(argv[7]);
   item.isPriority = stringToBool(argv[8]);
   object->insertQueueItem(std::move(item));
}

ConsoleMethod(CombatDirector, addAICombatQueueItem, void, 9, 9,
              "(unused, attackers, target, extraText, scriptFlag, isAI, attackName)")
{
   // argv[2] is skipped and buttonId stays 0. isAI still comes from the caller: when false, the
   // item is placed ahead of the waiting AI items.
   CombatQueueItem item;
   item.attackers = argv[3];
   item.target = argv[4];
   item.extraText = argv[5];
   item.scriptFlag = stringToBool(argv[6]);
   item.isAI = stringToBool(argv[7]);
   // Handed to script as the last argument of AttackDequeued; the other bindings leave it empty.
   item.attackName = argv[8];
   object->insertQueueItem(std::move(item));
}

ConsoleMethod(CombatDirector, addCounterattackQueueItem, void, 8, 8,
              "(buttonId, attackers, target, extraText, scriptFlag, isAI) - goes first, at once.")
{
   // isImmediate stays false, so the item reaches script through AttackDequeued although it goes
   // to the front. It still waits while another attack is being played or combat is paused.
   CombatQueueItem item;
   item.buttonId = intArg(argv[2]);
   item.attackers = argv[3];
   item.target = argv[4];
   item.extraText = argv[5];
   item.scriptFlag = stringToBool(argv[6]);
   item.isAI = stringToBool(argv[7]);
   object->addCounterattackItem(std::move(item));
}

ConsoleMethod(CombatDirector, addFleeingQueueItem, void, 2, 2, "() - the party flees next.")
{
   // With no attackers named, removePlayerAttacks cannot match this item; it leaves by being
   // dequeued or flushed.
   CombatQueueItem item;
   item.isFleeing = true;
   object->insertQueueItem(std::move(item));
}

ConsoleMethod(CombatDirector, addImmediateCombatQueueItem, void, 6, 6, "(buttonId, attackers, target, isAI)")
{
   CombatQueueItem item;
   item.buttonId = intArg(argv[2]);
   item.attackers = argv[3];
   item.target = argv[4];
   item.isAI = stringToBool(argv[5]);
   // Selects both the front of the queue and the ImmediateAttackStart callback, which gets no
   // extra text, script flag or attack name.
   item.isImmediate = true;
   object->insertQueueItem(std::move(item));
}

ConsoleMethod(CombatDirector, addEffectCombatQueueItem, void, 7, 7, "(buttonId, attackers, target, isAI, effectGroup)")
{
   CombatQueueItem item;
   item.buttonId = intArg(argv[2]);
   item.attackers = argv[3];
   item.target = argv[4];
   item.isAI = stringToBool(argv[5]);
   item.effectGroup = intArg(argv[6]);
   // Both flags are needed: isEffect places the item by its group, while isImmediate makes the
   // tick call ImmediateAttackStart for it.
   item.isImmediate = true;
   item.isEffect = true;
   object->insertQueueItem(std::move(item));
}

ConsoleMethod(CombatDirector, flushCombatQueue, void, 2, 2, "() - drops every queued attack.")
{
   object->flushCombatQueue();
}

ConsoleMethod(CombatDirector, removePlayerAttacks, void, 3, 3, "(character) - drops the character's attacks.")
{
   // The character must still exist, as its id comes from the object; for a deleted one nothing is
   // removed.
   if (SimObject* character = Sim::findObjectByPath(argv[2]))
      object->removePlayerAttacks(character->getId());
}

ConsoleMethod(CombatDirector, isAttackInQueue, bool, 3, 4, "(attacker, [target])")
{
   SimObject* attacker = Sim::findObjectByPath(argv[2]);
   SimObject* target = argc > 3 ? Sim::findObjectByPath(argv[3]) : nullptr;
   // A target that was given but cannot be found means false. Passing null on would instead ask
   // for an attack on any target.
   if (!attacker || (argc > 3 && !target))
      return false;
   return object->isAttackInQueue(attacker->getId(), target);
}

ConsoleMethod(CombatDirector, doNextAttack, void, 2, 2, "() - the played attack is over.")
{
   // Script has to call this after each dequeued attack, or the queue stands still. The pause
   // between attacks counts down only from here, because ticks do nothing while the flag is set.
   object->attackInProgress = false;
}

ConsoleMethod(CombatDirector, eraseAttackDelay, void, 2, 2, "() - the next dequeue starts no pause.")
{
   // Used up by one dequeue. A pause already running is not shortened.
   object->eraseAttackDelayFlag = true;
}
