// Feeds random ghost updates to a state prop instance over the loopback connection: the server
// object writes the input as its first update and, halved, as a second one; the ghost reads
// them with the instance's own unpackUpdate and then plays a few frames. Id 5 is a prop with
// two states and id 6 a context, so that updates naming them build and adopt.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/contextDatablock.h"
#include "game/gameConnection.h"
#include "game/gameInterface.h"
#include "game/stateProp/statePropInstance.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> gPayload;

} // namespace

// The server-side stand-in whose ghost runs the real read.
class FuzzStatePropInstance : public StatePropInstance {
   typedef StatePropInstance Parent;

public:
   DECLARE_CONOBJECT(FuzzStatePropInstance);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      for (std::uint8_t byte : gPayload)
         stream->writeInt(byte, 8);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzStatePropInstance);

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

class FuzzGame : public GameInterface {
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { GNetInterface->processPacketReceiveEvent(e); }
};

StatePropState* makeState(const char* name, std::int32_t lifeTime, const char* next)
{
   auto* state = new StatePropState;
   state->name = StringTable::insert(name);
   state->lifeTime = lifeTime;
   state->nextStateName = StringTable::insert(next);
   state->registerObject();
   return state;
}

struct World {
   FuzzGame game;
   GameConnection* client = nullptr;
   SimObjectPtr<GameConnection> server;

   World()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Net::init();
      NetStringTable::create();
      Physics::initPhysicsWorld();
      GNetInterface->setAllowsConnections(true);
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
   void deliver()
   {
      Net::process();
      game.processEvents();
   }
   void connect()
   {
      client = new GameConnection;
      client->registerObject();
      client->connect("loopback");
      deliver();
      deliver();
      server = GameConnection::getLocalClientConnection();
      if (server)
         server->activateGhosting();
   }
   void reconnectIfDropped()
   {
      if (client->isEstablished() && !server.isNull())
         return;
      client->deleteObject();
      if (!server.isNull())
         server->deleteObject();
      connect();
   }
   void pump()
   {
      GNetInterface->flushConnectionsToClients();
      deliver();
      GNetInterface->flushConnectionsToServer();
      deliver();
   }
   StatePropInstance* ghostOf(NetObject* source) const
   {
      if (server.isNull())
         return nullptr;
      const std::int32_t index = server->findGhostIndex(source);
      return index < 0 ? nullptr : dynamic_cast<StatePropInstance*>(client->getGhostObject(index));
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
   gPayload.assign(data, data + size);
   world->pump();
   play(world->ghostOf(source));
   gPayload.erase(gPayload.begin(), gPayload.begin() + std::ptrdiff_t(gPayload.size() / 2));
   source->setMaskBits(0xFFFFFFFFu);
   world->pump();
   play(world->ghostOf(source));
   source->deleteObject();
   world->pump();
   return 0;
}
