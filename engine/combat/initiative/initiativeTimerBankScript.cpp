// The script face of InitiativeTimerBank.
#include "combat/initiative/initiativeTimerBank.h"

#include "combat/attack/attack.h"
#include "combat/inventory/inventory.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/shapeBase/shapeBase.h"

#include <cstdlib>

namespace {

// Trailing characters are ignored ("12abc" is 12) and text that is no number gives 0. As 0 can be
// a real handle, such text does not mean "no timer".
std::int32_t intArg(const char* text)
{
   return std::int32_t(std::strtol(text, nullptr, 10));
}

float floatArg(const char* text)
{
   return std::strtof(text, nullptr);
}

// Null both when nothing is found under the text and when the object is of another class, so one
// test covers both.
template <class T>
T* objectArg(const char* text)
{
   return dynamic_cast<T*>(Sim::findObjectByPath(text));
}

} // namespace

ConsoleMethod(InitiativeTimerBank, isActive, bool, 2, 2, "() - whether the bank ticks.")
{
   return object->isTickProcessing();
}

// Goes through setTicking because that also marks the bank changed, which sends the switch to the
// client copy.
ConsoleMethod(InitiativeTimerBank, activate, void, 2, 2, "() - the bank ticks.")
{
   object->setTicking(true);
}

ConsoleMethod(InitiativeTimerBank, deactivate, void, 2, 2, "() - the bank stops ticking.")
{
   object->setTicking(false);
}

ConsoleMethod(InitiativeTimerBank, pause, void, 2, 2, "() - in use: one more pause; otherwise one fewer.")
{
   object->pause();
}

// Pauses nest: after two pause calls on a bank in use, one unpause leaves a count of 1 and the
// countdown still stands.
ConsoleMethod(InitiativeTimerBank, unpause, void, 2, 2, "() - one pause fewer.")
{
   object->unpause();
}

ConsoleMethod(InitiativeTimerBank, clear, void, 2, 2, "() - drops every timer, the owner and the inventory.")
{
   object->detach();
}

ConsoleMethod(InitiativeTimerBank, isInUse, bool, 2, 2, "() - whether an inventory is attached.")
{
   return object->isInUse();
}

// The timers go to 0.001 s rather than 0, so the next 0.032 s tick takes them past 0 and they
// expire in the usual way.
ConsoleMethod(InitiativeTimerBank, zeroAllTimers, void, 2, 2, "() - every timer runs out on the next tick.")
{
   object->zeroAll();
}

ConsoleMethod(InitiativeTimerBank, restartTimers, void, 2, 2, "() - every timer back to its maximum.")
{
   object->restartAll();
}

// Unlike restartTimers this leaves the restarted flag alone, so button timers the client copy made
// itself are not refilled by the update.
ConsoleMethod(InitiativeTimerBank, resetAllTimers, void, 2, 2, "() - every timer back to its maximum.")
{
   object->resetAllTimers();
}

// If the timer has a max of 5, every used timer gains 5 s, itself included: using a slow action
// delays all the others too.
ConsoleMethod(InitiativeTimerBank, resetInitiative, void, 3, 3, "(handle) - every timer grows by that timer's maximum.")
{
   object->resetInitiative(intArg(argv[2]));
}

ConsoleMethod(InitiativeTimerBank, resetSingleTimerInitiative, void, 3, 3, "(handle) - that timer back to its maximum.")
{
   object->resetSingleTimerInitiative(intArg(argv[2]));
}

ConsoleMethod(InitiativeTimerBank, resetTeamUpInitiative, void, 2, 2, "() - resetInitiative with the special-attack timer.")
{
   object->resetTeamUpInitiative();
}

// With an item maximum of 3, a timer with a max of 10 ends at 7, and one with a max of 2 ends at
// -1, which counts as ready.
ConsoleMethod(InitiativeTimerBank, resetToItemInitiative, void, 2, 2, "() - full timers less the item maximum.")
{
   object->resetToItemInitiative();
}

// A fraction of the time left, not a percentage: 2.5 s of 10 gives 0.25, and a timer that is ready
// gives 0 or less.
ConsoleMethod(InitiativeTimerBank, getInitiativePercentage, float, 3, 3, "(handle) - current / max; -1 when none.")
{
   return object->getTimerFraction(intArg(argv[2]));
}

// Does not mark the bank changed, so the client copy sees the new values only with an update that
// another call causes.
ConsoleMethod(InitiativeTimerBank, calculatePostCombatInitiative, void, 3, 3, "(amount) - every timer grows by the amount.")
{
   object->calculatePostCombatInitiative(floatArg(argv[2]));
}

// The larger share comes first: with high 0.5 and low 0.1, a timer with a max of 10 loses between
// 1 and 5 s, stopping at 0.
ConsoleMethod(InitiativeTimerBank, subtractRandomInitiative, void, 3, 4,
              "(high, [low = 0]) - every timer loses a random part of its maximum.")
{
   object->subtractRandomInitiative(floatArg(argv[2]), argc > 3 ? floatArg(argv[3]) : 0.0f);
}

// The fraction comes before the handle, the reverse of setTimerMax, so that the handle can be left
// out to set every used timer.
ConsoleMethod(InitiativeTimerBank, setTimePercentage, void, 3, 4,
              "(fraction, [handle = -1]) - that timer (every timer for -1) at the fraction of its maximum.")
{
   object->setTimerFraction(argc > 3 ? intArg(argv[3]) : -1, floatArg(argv[2]));
}

ConsoleMethod(InitiativeTimerBank, setTimerMax, void, 4, 4, "(handle, max)")
{
   object->setTimerMax(intArg(argv[2]), floatArg(argv[3]));
}

ConsoleMethod(InitiativeTimerBank, getTimerType, std::int32_t, 3, 3, "(handle) - the timer's type; 0 when none.")
{
   return std::int32_t(object->getTimerType(intArg(argv[2])));
}

ConsoleMethod(InitiativeTimerBank, getItemTimer, std::int32_t, 2, 2, "() - the item timer's handle; -1 when none.")
{
   return object->findTimerOfType(InitiativeTimerType::Item);
}

ConsoleMethod(InitiativeTimerBank, isSpecialAttackReady, bool, 2, 2, "() - whether the special-attack timer ran out.")
{
   return object->isSpecialAttackReady();
}

// An argument that names no fitting object arrives as null; without the inventory or any character
// the call does nothing, and no error is printed here.
ConsoleMethod(InitiativeTimerBank, attachToInventory, void, 4, 5, "(inventory, character, [statsCharacter])")
{
   object->attachToInventory(objectArg<Inventory>(argv[2]), objectArg<ShapeBase>(argv[3]),
                             argc > 4 ? objectArg<ShapeBase>(argv[4]) : nullptr);
}

ConsoleMethod(InitiativeTimerBank, syncToAttackObject, void, 3, 3, "(attack) - only the timer of that attack is kept.")
{
   const Attack* attack = objectArg<Attack>(argv[2]);
   // A mistyped name must not reach syncToAttack, which drops the bank's timers.
   if (!attack) {
      Con::printError("InitiativeTimerBank::syncToAttackObject: '%s' is no attack", argv[2]);
      return;
   }
   object->syncToAttack(attack);
}

ConsoleMethod(InitiativeTimerBank, createButtonTimer, std::int32_t, 4, 4, "(max, menuId) - the new timer's handle.")
{
   return object->createButtonTimer(floatArg(argv[2]), intArg(argv[3]));
}

ConsoleMethod(InitiativeTimerBank, setTimerCallback, void, 2, 2, "() - \"onTimerExpiration\" is raised.")
{
   object->setCallbacksEnabled(true);
}

ConsoleMethod(InitiativeTimerBank, clearTimerCallback, void, 2, 2, "() - \"onTimerExpiration\" is not raised.")
{
   object->setCallbacksEnabled(false);
}

ConsoleMethod(InitiativeTimerBank, getPlayer, std::int32_t, 2, 2, "() - the owner's id; 0 when none.")
{
   return std::int32_t(object->getOwnerId());
}
