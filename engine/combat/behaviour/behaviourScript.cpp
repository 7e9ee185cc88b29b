// The script face of the behaviours: the path walker's disable and the choreographer's
// restart, enable and addNPCToCombat.
#include "combat/behaviour/combatChoreographer.h"
#include "combat/behaviour/pathfinder.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/player/player.h"
#include "game/world/npcSpawnMarker.h"
#include "sim/marker.h"

// The argument counts include the method name and the object, so 2, 2 means that script passes
// nothing more.
ConsoleMethod(Pathfinder, disable, void, 2, 2, "() - halts the walked characters and stops walking.")
{
   object->disable();
}

ConsoleMethod(CombatChoreographer, restart, void, 2, 2, "() - disabled and not launched again.")
{
   object->restart();
}

ConsoleMethod(CombatChoreographer, enable, bool, 2, 2,
              "() - starts staging the fight; false without characters or spawn markers.")
{
   return object->enable();
}

// With counts of 3 to 4, the character in argv[2] is required and the marker in argv[3] may be
// left out.
ConsoleMethod(CombatChoreographer, addNPCToCombat, void, 3, 4,
              "(character, [marker]) - brings the character into the running fight.")
{
   auto* character = dynamic_cast<Player*>(Sim::findObjectByPath(argv[2]));
   if (!character) {
      Con::printError("addNPCToCombat: %s is no character", argv[2]);
      return;
   }
   Marker* marker = nullptr;
   // A missing or empty marker argument leaves marker null without a message. A name that finds no
   // Marker prints an error and also goes on with null, so the choreographer's own choice of
   // marker covers both cases.
   if (argc > 3 && *argv[3]) {
      marker = dynamic_cast<Marker*>(Sim::findObjectByPath(argv[3]));
      if (!marker)
         Con::printError("addNPCToCombat: %s is no marker; a default one is taken", argv[3]);
   }
   object->addNPCToCombat(character, marker);
}
