// The script face of Party: character arguments by name or id, Players only.
#include "combat/party/party.h"

#include "combat/items/combatItem.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/player/player.h"
#include "platformSDL/platformStrings.h"

#include <cstdlib>

namespace {

// Null when the text finds nothing or finds an object that is no Player. The party methods called
// with the result answer false for null, so a bad argument changes nothing.
Player* characterArg(const char* text)
{
   return dynamic_cast<Player*>(Sim::findObjectByPath(text));
}

// Scripts get ids rather than pointers, and 0 stands for no object.
std::int32_t idOf(const SimObject* object)
{
   return object ? std::int32_t(object->getId()) : 0;
}

std::int32_t intArg(const char* text)
{
   // Reading stops at the first character that is no digit, so "2.7" gives 2, and text without a
   // leading number gives 0.
   return std::int32_t(std::strtol(text, nullptr, 10));
}

} // namespace

// argv[2] is the first script argument, after the method name and the object. Call this before
// addMember, because members already in keep the mark they joined with.
ConsoleMethod(Party, setEnemyParty, void, 3, 3, "(flag) - characters joining from now on are enemies.")
{
   object->setEnemyParty(stringToBool(argv[2]));
}

// Also false when the argument is no Player. Adding a present member again gives true, except in a
// full party, where the size is tested first.
ConsoleMethod(Party, addMember, bool, 3, 3, "(character) - false when the party is full.")
{
   return object->addMember(characterArg(argv[2]));
}

ConsoleMethod(Party, removeMember, bool, 3, 3, "(character) - the last member takes the freed slot.")
{
   return object->removeMember(characterArg(argv[2]));
}

ConsoleMethod(Party, isInParty, bool, 3, 3, "(character)")
{
   return object->isInParty(characterArg(argv[2]));
}

ConsoleMethod(Party, flush, void, 2, 2, "() - every member leaves.")
{
   object->flush();
}

// Includes slots whose character was deleted, so a script looping up to this number must expect 0
// from getPlayer.
ConsoleMethod(Party, getPartySize, std::int32_t, 2, 2, "() - the slots in use.")
{
   return std::int32_t(object->getMemberCount());
}

ConsoleMethod(Party, getLivingPartySize, std::int32_t, 2, 2, "() - members with hit points.")
{
   return std::int32_t(object->getLivingCount());
}

// Also true for an empty party.
ConsoleMethod(Party, areAllPlayersDead, bool, 2, 2, "() - true when no member has hit points.")
{
   return object->areAllPlayersDead();
}

ConsoleMethod(Party, getPlayer, std::int32_t, 3, 3, "(index) - the member's id, 0 when none.")
{
   // Text that is no number reads as 0 and so asks for the first slot.
   return idOf(object->getMember(intArg(argv[2])));
}

ConsoleMethod(Party, getPlayerByName, std::int32_t, 3, 3, "(name) - the member's id, 0 when none.")
{
   return idOf(object->getPlayerByName(argv[2]));
}

// Can answer 0 although members exist, when the draw hits an emptied slot; getLiveRandomMember
// draws among the living instead.
ConsoleMethod(Party, getRandomMember, std::int32_t, 2, 2, "() - a random slot's member, 0 when none.")
{
   return idOf(object->getRandomMember());
}

ConsoleMethod(Party, getLiveRandomMember, std::int32_t, 2, 2, "() - a random living member, 0 when none.")
{
   return idOf(object->pickRandomLivingMember());
}

ConsoleMethod(Party, refreshMemberHitPoints, void, 2, 2, "() - every member to full hit points.")
{
   object->refreshMemberHitPoints();
}

ConsoleMethod(Party, addXPToLivingPlayers, bool, 3, 3, "(amount) - true when someone rose a level.")
{
   return object->addXPToLivingPlayers(intArg(argv[2]));
}

// Dead members receive experience here, unlike in addXPToLivingPlayers.
ConsoleMethod(Party, addXPToAllPlayers, bool, 3, 3, "(amount) - true when someone rose a level.")
{
   return object->addXPToAllPlayers(intArg(argv[2]));
}

ConsoleMethod(Party, getTotalXP, std::int32_t, 2, 2, "() - the members' experience summed.")
{
   return object->getTotalXP();
}

ConsoleMethod(Party, setPartyLevel, void, 3, 3, "(level) - members with stats for it take its experience.")
{
   object->setPartyLevel(intArg(argv[2]));
}

ConsoleMethod(Party, setPartyToAlmostMaxLevel, void, 2, 2, "() - 10 experience below the top level.")
{
   object->setPartyToAlmostMaxLevel();
}

// Affects those in the party at the time of the call; a character added afterwards is not locked
// by it.
ConsoleMethod(Party, lockPartyMovement, void, 2, 2, "() - members ignore movement orders.")
{
   object->setMovementLocked(true);
}

ConsoleMethod(Party, unlockPartyMovement, void, 2, 2, "() - members obey movement orders again.")
{
   object->setMovementLocked(false);
}

ConsoleMethod(Party, refreshProtections, void, 2, 2, "() - protections from the return markers.")
{
   object->refreshProtections();
}

ConsoleMethod(Party, lureMembersToItem, std::int32_t, 4, 4, "(item, lureValue) - members walk to the item; the number sent.")
{
   // An argument that is no CombatItem becomes null, and the party then sends nobody and answers
   // 0.
   return object->lureMembersToItem(dynamic_cast<CombatItem*>(Sim::findObjectByPath(argv[2])), intArg(argv[3]));
}

ConsoleMethod(Party, returnToReturnMarkers, void, 2, 2, "() - members walk back to their markers.")
{
   object->returnToReturnMarkers();
}

ConsoleMethod(Party, restartTimers, void, 2, 2, "() - the members' timers back to their maximum.")
{
   object->restartTimers();
}

ConsoleMethod(Party, pauseTimers, void, 2, 2, "() - pauses the members' timer banks.")
{
   object->pauseTimers();
}

ConsoleMethod(Party, unpauseTimers, void, 2, 2, "() - unpauses the members' timer banks.")
{
   object->unpauseTimers();
}
