// Feeds random ghost updates of the game object classes (GameBase, ContextZone, Trigger) to a
// client over the loopback connection: the server object of the class the first byte picks
// writes the rest of the input as its first update and, halved, as a second one; the client's
// ghost reads them with the class's own unpackUpdate.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/world/contextDatablock.h"
#include "game/world/contextZone.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/world/trigger.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Server-side stand-ins whose ghosts are the real classes' code (the ghost is made of the
// server object's class, which inherits every read).
class FuzzGameBase : public GameBase {
   typedef GameBase Parent;

public:
   DECLARE_CONOBJECT(FuzzGameBase);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzGameBase);

class FuzzZone : public ContextZone {
   typedef ContextZone Parent;

public:
   DECLARE_CONOBJECT(FuzzZone);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzZone);

class FuzzTrigger : public Trigger {
   typedef Trigger Parent;

public:
   DECLARE_CONOBJECT(FuzzTrigger);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzTrigger);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   GameBaseData* plain = nullptr;
   TriggerData* triggerData = nullptr;

   World()
   {
      // Ids 3 to 5 (0 to 2 on the wire): a plain data block, a trigger's and a context.
      plain = new GameBaseData;
      plain->registerObjectWithId(3);
      triggerData = new TriggerData;
      triggerData->registerObjectWithId(4);
      (new ContextDatablock)->registerObjectWithId(5);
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
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   GameBase* source = makeSource(data[0], *world);
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   world->sendFirstUpdate(data + 1, size - 1);
   world->sendSecondUpdate(source, 0xFFFFu);
   source->deleteObject();
   world->pump();
   return 0;
}
