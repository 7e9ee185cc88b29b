// Feeds random ghost updates of the game object classes (GameBase, ContextZone, Trigger) to a
// client over the loopback connection: the server object of the class the first byte picks
// writes the rest of the input as its first update and, halved, as a second one; the client's
// ghost reads them with the class's own unpackUpdate.
#include "ghostLoopback.h"

#include "game/world/contextDatablock.h"
#include "game/world/contextZone.h"
#include "game/world/trigger.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzGameBase, GameBase);
MW_GHOST_FUZZ_SOURCE(FuzzZone, ContextZone);
MW_GHOST_FUZZ_SOURCE(FuzzTrigger, Trigger);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   GameBaseData* plain = nullptr;
   TriggerData* triggerData = nullptr;

   World()
   {
      // Ids 3 to 5 (0 to 2 on the wire): a plain data block, a trigger's and a context.
      plain = GhostFuzz::addDataBlock(new GameBaseData, 3);
      triggerData = GhostFuzz::addDataBlock(new TriggerData, 4);
      GhostFuzz::addDataBlock(new ContextDatablock, 5);
      connect();
   }
};

GameBase* makeSource(std::uint8_t pick, World& world)
{
   GameBase* object = nullptr;
   switch (pick % 3) {
   case 0: object = new FuzzGameBase; break;
   case 1: object = new FuzzZone; break;
   default: object = new FuzzTrigger; break;
   }
   object->setDataBlock(pick % 3 == 2 ? static_cast<GameBaseData*>(world.triggerData) : world.plain);
   object->setGhostable(true);
   object->setScopeAlways(true);
   return object;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 1024)
      return 0;
   world->sendUpdates(makeSource(data[0], *world), data + 1, size - 1, 0xFFFFu);
   return 0;
}
