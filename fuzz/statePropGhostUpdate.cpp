// Feeds random ghost updates to a state prop instance over the loopback connection: the server
// object writes the input as its first update and, halved, as a second one; the ghost reads
// them with the instance's own unpackUpdate and then plays a few frames. Id 5 is a prop with
// two states and id 6 a context, so that updates naming them build and adopt.
#include "ghostLoopback.h"

#include "game/stateProp/statePropInstance.h"
#include "game/world/contextDatablock.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzStatePropInstance, StatePropInstance);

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
      GhostFuzz::addDataBlock(prop, 5);
      GhostFuzz::addDataBlock(new ContextDatablock, 6);
      connect();
   }
};

void play(NetObject* object)
{
   if (auto* ghost = dynamic_cast<StatePropInstance*>(object))
      for (int i = 0; i < 4; ++i)
         ghost->advanceTime(0.032f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 1024)
      return 0;
   world->sendUpdates(new FuzzStatePropInstance, data, size, 0xFFFFFFFFu, {.afterUpdate = play});
   return 0;
}
