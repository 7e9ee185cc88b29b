// Feeds random ghost updates to characters over the loopback connection: the source's update
// is the fuzz input, read by the real character ghost's code, then the ghost's tick with and
// without its server object. A second update carries the input's second half.
#include "ghostLoopback.h"

#include "sim/tickable.h"
#include "game/player/player.h"
#include "game/player/playerData.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzPlayer, Player);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   PlayerData* data = nullptr;

   World()
   {
      data = new PlayerData;
      data->boundingBox = Point3F(1, 1, 2);
      GhostFuzz::addPreloadedDataBlock(data, 3);
      connect();
   }
};

void tick()
{
   ITickable::advanceTime(std::uint32_t(32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 1024)
      return 0;
   auto* source = new FuzzPlayer;
   source->setDataBlock(world->data);
   source->setScopeAlways(true);
   world->sendUpdates(source, data, size, 0x7FFFFFu, {.afterUpdate = [](NetObject*) { tick(); }, .afterDelete = tick});
   return 0;
}
