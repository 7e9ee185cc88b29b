#pragma once
// The world the ghost-update fuzz targets share: the console (silenced), the simulation, the
// network and the physics world up, and a client connected over loopback to the local server
// with ghosting on. A target derives from it, adds its data blocks, then calls connect(). Its
// server-side stand-ins write the payload (the input) as their updates instead of their own.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GhostFuzz {

inline void quiet(Con::ConsoleLogLevel, const char*) {}

// The bytes the stand-ins' next update writes.
inline std::vector<std::uint8_t>& payload()
{
   static std::vector<std::uint8_t> bytes;
   return bytes;
}

// A stand-in's packUpdate.
inline void writePayload(BitStream* stream)
{
   for (std::uint8_t byte : payload())
      stream->writeInt(byte, 8);
}

// Reads a data block's wire image from the input; what was read must write again.
template <class Block>
void readDataBlock(const std::uint8_t* data, std::size_t size)
{
   std::vector<std::uint8_t> bytes(data, data + size);
   BitStream stream(bytes.data(), std::uint32_t(bytes.size()));
   Block block;
   block.unpackData(&stream);
   std::vector<std::uint8_t> out(2048);
   BitStream back(out.data(), std::uint32_t(out.size()));
   block.packData(&back);
}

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
   // The input as a new ghost's first update.
   void sendFirstUpdate(const std::uint8_t* data, std::size_t size)
   {
      payload().assign(data, data + size);
      pump();
   }
   // A second update of the same ghost under the given mask bits: the later half of the input.
   void sendSecondUpdate(NetObject* source, std::uint32_t mask)
   {
      std::vector<std::uint8_t>& bytes = payload();
      bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
      source->setMaskBits(mask);
      pump();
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
