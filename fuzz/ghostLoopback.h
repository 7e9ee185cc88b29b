#pragma once
// The world the ghost-update fuzz targets share: the console (silenced), the simulation, the
// network and the physics world up, and a client connected over loopback to the local server
// with ghosting on. A target derives from it, adds its data blocks, then calls connect().
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/gameConnection.h"
#include "game/gameInterface.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <cstdint>

namespace GhostFuzz {

inline void quiet(Con::ConsoleLogLevel, const char*) {}

class LoopbackGame : public GameInterface {
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { GNetInterface->processPacketReceiveEvent(e); }
};

class LoopbackWorld {
public:
   LoopbackWorld()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Net::init();
      NetStringTable::create();
      Physics::initPhysicsWorld();
      GNetInterface->setAllowsConnections(true);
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
   // A bad packet drops the connection: the next input starts on a fresh one.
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
   NetObject* ghostOf(NetObject* source) const
   {
      if (server.isNull())
         return nullptr;
      const std::int32_t index = server->findGhostIndex(source);
      return index < 0 ? nullptr : client->getGhostObject(index);
   }

   LoopbackGame game;
   GameConnection* client = nullptr;
   SimObjectPtr<GameConnection> server;
};

} // namespace GhostFuzz
