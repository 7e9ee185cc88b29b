// The script face of CombatStatePropInstance.
#include "combat/cover/combatStatePropInstance.h"

#include "console/consoleRegistration.h"
#include "platformSDL/platformStrings.h"

// The argument counts include the method name and the object id, so 3, 3 means exactly one script
// argument, found in argv[2].
ConsoleMethod(CombatStatePropInstance, markAsSelected, void, 3, 3, "(flag) - shows or hides the selection ring.")
{
   object->markAsSelected(stringToBool(argv[2]));
}

ConsoleMethod(CombatStatePropInstance, selectNextDamagedState, void, 2, 2, "() - drops into the next damaged band.")
{
   object->selectNextDamagedState();
}

ConsoleMethod(CombatStatePropInstance, resetState, void, 2, 2, "() - full hit points again.")
{
   object->resetState();
}

// The binding checks nothing itself; the test for an already destroyed prop is left to the
// instance.
ConsoleMethod(CombatStatePropInstance, setDestroyed, void, 2, 2, "() - destroyed unless it already is.")
{
   object->setDestroyed();
}

ConsoleMethod(CombatStatePropInstance, getHitPoints, std::int32_t, 2, 2, "() - the current hit points.")
{
   return object->getCurrentHitPoints();
}
