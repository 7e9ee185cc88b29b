// Feeds random ghost updates to a state prop instance over the loopback connection: the server
// object writes the input as its first update and, halved, as a second one; the ghost reads
// them with the instance's own unpackUpdate and then plays a few frames. Id 5 is a prop with
// two states and id 6 a context, so that updates naming them build and adopt.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/world/contextDatablock.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/stateProp/statePropInstance.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The server-side stand-in whose ghost runs the real read.
class FuzzStatePropInstance : public StatePropInstance {
   typedef StatePropInstance Parent;

public:
   DECLARE_CONOBJECT(FuzzStatePropInstance);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzStatePropInstance);

namespace {

StatePropState* makeState(const char* name, std::int32_t lifeTime, const char* next)
{
   auto* state = new StatePropState;
   state->name = StringTable::insert(name);
   state->lifeTime = lifeTime;
   state->nextStateName = StringTable::insert(next);
   state->registerObject();
   return state;
}

struct World : GhostFuzz::LoopbackWorld {
   World()
   {
      auto* prop = new StateProp;
      prop->states[0] = makeState("a", 40, "b");
      prop->states[1] = makeState("b", -1, "");
      auto* event = new StatePropEvent;
      event->stateName = prop->states[0]->name;
      event->triggerTime = 10;
      event->registerObject();
      prop->events[0] = event;
      prop->registerObjectWithId(5);
      auto* context = new ContextDatablock;
      context->registerObjectWithId(6);
      connect();
   }
   StatePropInstance* ghostOf(NetObject* source) const
   {
      return dynamic_cast<StatePropInstance*>(LoopbackWorld::ghostOf(source));
   }
};

void play(StatePropInstance* ghost)
{
   if (ghost)
      for (int i = 0; i < 4; ++i)
         ghost->advanceTime(0.032f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 1024)
      return 0;
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   auto* source = new FuzzStatePropInstance;
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   world->sendFirstUpdate(data, size);
   play(world->ghostOf(source));
   world->sendSecondUpdate(source, 0xFFFFFFFFu);
   play(world->ghostOf(source));
   source->deleteObject();
   world->pump();
   return 0;
}
