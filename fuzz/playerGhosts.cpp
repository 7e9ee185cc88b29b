// Feeds random ghost updates to characters over the loopback connection: the source's update
// is the fuzz input, read by the real character ghost's code, then the ghost's tick with and
// without its server object. A second update carries the input's second half.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/player/player.h"
#include "game/player/playerData.h"
#include "sim/tickable.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> gPayload;

} // namespace

class FuzzPlayer : public Player {
   typedef Player Parent;

public:
   DECLARE_CONOBJECT(FuzzPlayer);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      for (std::uint8_t byte : gPayload)
         stream->writeInt(byte, 8);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzPlayer);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   PlayerData* data = nullptr;

   World()
   {
      data = new PlayerData;
      data->boundingBox = Point3F(1, 1, 2);
      data->registerObjectWithId(3);
      char error[256] = "";
      data->preload(true, error);
      connect();
   }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 1024)
      return 0;
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   auto* source = new FuzzPlayer;
   source->setDataBlock(world->data);
   source->setScopeAlways(true);
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   gPayload.assign(data, data + size);
   world->pump();
   gPayload.erase(gPayload.begin(), gPayload.begin() + std::ptrdiff_t(gPayload.size() / 2));
   source->setMaskBits(0x7FFFFFu);
   world->pump();
   ITickable::advanceTime(std::uint32_t(32));
   source->deleteObject();
   ITickable::advanceTime(std::uint32_t(32));
   world->pump();
   return 0;
}
