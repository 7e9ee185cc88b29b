// The character's script face for navigation: the leader's and followers' navigators, the
// party proximity test, the return marker and the pedestrians' destinations.
#include "game/player/player.h"

#include "console/console.h"

ConsoleMethod(Player, setLeaderNavigation, void, 2, 2, "() - follows the player's clicks.")
{
   object->makeLeaderNavigation();
}

ConsoleMethod(Player, setFollowerNavigation, void, 2, 2, "() - keeps near the party leader.")
{
   object->makeFollowerNavigation();
}

// Does exactly what setFollowerNavigation does, including the discard of a parked navigator.
ConsoleMethod(Player, setAsComrade, void, 2, 2, "() - keeps near the party leader.")
{
   object->makeFollowerNavigation();
}

// Without an earlier disableAIFollowMode this only restarts the current navigator from where the
// character stands.
ConsoleMethod(Player, enableAIFollowMode, void, 2, 2, "() - the navigator takes over again.")
{
   object->restoreNavigation();
}

// Calling this twice in a row is harmless; the navigator stays parked until it is restored or a
// new one is made.
ConsoleMethod(Player, disableAIFollowMode, void, 2, 2, "() - the navigator rests.")
{
   object->suspendNavigation();
}

ConsoleMethod(Player, onCelltransition, void, 2, 2, "() - after a cell transition.")
{
   object->onCellTransition();
}

ConsoleMethod(Player, testForPartyProximity, bool, 2, 2, "() - a party member stands within 3 units.")
{
   return object->testForPartyProximity();
}

ConsoleMethod(Player, returnToReturnMarker, void, 2, 2, "() - walks back to the return marker.")
{
   object->returnToReturnMarker();
}

ConsoleMethod(Player, gotoRandomPedDestination, bool, 3, 3, "(group) - walks to a random visible member.")
{
   // Null to begin with, so a lookup that leaves it untouched ends in a false result from
   // gotoRandomPedDestination.
   SimSet* group = nullptr;
   Sim::findObject(argv[2], group);
   return object->gotoRandomPedDestination(group);
}

