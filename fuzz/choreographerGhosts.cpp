// Feeds random ghost updates to the combat choreographer over the loopback connection and
// random wire images to the behaviour data blocks. The first byte picks: bit 0 clear, a data
// block read (bit 1: an AI behaviour modifier's, else a plain behaviour's); set, a ghost
// update of a choreographer, whose movers are then interpolated through a frame.
#include "ghostLoopback.h"

#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/behaviour/combatChoreographer.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzChoreographer, CombatChoreographer);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   BehaviourBaseData* behaviour = nullptr;

   World()
   {
      behaviour = GhostFuzz::addPreloadedDataBlock(new BehaviourBaseData, 3);
      connect();
   }
};

void interpolate(NetObject* object)
{
   auto* ghost = dynamic_cast<CombatChoreographer*>(object);
   if (!ghost)
      return;
   for (float delta : {0.0f, 0.25f, 1.0f})
      ghost->interpolateTick(delta);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 4096)
      return 0;
   if ((data[0] & 1) == 0) {
      if (data[0] & 2)
         GhostFuzz::readDataBlock<AIBehaviourModifierData>(data + 1, size - 1, {.preload = false, .outBytes = 4096});
      else
         GhostFuzz::readDataBlock<BehaviourBaseData>(data + 1, size - 1);
      return 0;
   }
   auto* source = new FuzzChoreographer;
   source->setDataBlock(world->behaviour);
   world->sendUpdates(source, data + 1, size - 1, 0xFFFFFFFFu, {.afterUpdate = interpolate, .afterDelete = {}});
   return 0;
}
