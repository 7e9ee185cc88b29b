// The script face of CombatItem.
#include "combat/items/combatItem.h"

#include "console/consoleRegistration.h"

// The argument counts include the method name and the object, so 2, 2 means a call without
// arguments.
ConsoleMethod(CombatItem, triggerParticleEffect, void, 2, 2, "() - starts the data block's particle effect.")
{
   object->triggerParticleEffect();
}

ConsoleMethod(CombatItem, disableCollision, void, 2, 2, "() - stops the item and takes it out of the physical world.")
{
   object->disableItemCollision();
}
