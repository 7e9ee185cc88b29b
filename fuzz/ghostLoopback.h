#pragma once
// The world the ghost-update fuzz targets share: the console (silenced), the simulation, the
// network and the physics world up, and a client connected over loopback to the local server
// with ghosting on. A target derives from it, adds its shapes and data blocks, then calls
// connect(). Its server-side stand-ins (MW_GHOST_FUZZ_SOURCE) write the payload (the input)
// as their updates instead of their own; sendUpdates() runs one input's round.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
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

struct BlockRead {
   // Preload the block as the client does once it has read it.
   bool preload = false;
   // Room for writing it again.
   std::size_t outBytes = 2048;
};

// Reads a data block's wire image from the input; what was read must write again.
template <class Block>
void readDataBlock(const std::uint8_t* data, std::size_t size, const BlockRead& read = {})
{
   std::vector<std::uint8_t> bytes(data, data + size);
   BitStream stream(bytes.data(), std::uint32_t(bytes.size()));
   Block block;
   block.unpackData(&stream);
   if (read.preload) {
      char error[256] = "";
      block.preload(false, error);
   }
   std::vector<std::uint8_t> out(read.outBytes);
   BitStream back(out.data(), std::uint32_t(out.size()));
   block.packData(&back);
}

// Registers the data block under the id (the id less 3 on the wire); returns it.
template <class Block>
Block* addDataBlock(Block* block, SimObjectId id)
{
   block->registerObjectWithId(id);
   return block;
}

// The same, then preloaded as the server does.
template <class Block>
Block* addPreloadedDataBlock(Block* block, SimObjectId id)
{
   addDataBlock(block, id);
   char error[256] = "";
   block->preload(true, error);
   return block;
}

struct ShapeSequence {
   const char* name;
   bool cyclic = false;
};

// A shape of that path in the resource manager: the nodes (the first the root, the others
// its children) and the sequences, each lasting duration seconds.
inline void addShape(const char* path, const Box3F& bounds, std::initializer_list<const char*> nodes,
                     std::initializer_list<ShapeSequence> sequences = {}, float duration = 0.0f)
{
   auto* shape = new TSShape;
   for (const char* name : nodes) {
      TSShape::Node node;
      node.nameIndex = shape->addName(name);
      node.parentIndex = shape->nodes.empty() ? -1 : 0;
      shape->nodes.push_back(node);
   }
   for (const ShapeSequence& entry : sequences) {
      TSShape::Sequence sequence;
      sequence.nameIndices.push_back(shape->addName(entry.name));
      sequence.duration = duration;
      sequence.flags = entry.cyclic ? std::uint32_t(TSShape::Sequence::Cyclic) : 0u;
      shape->sequences.push_back(sequence);
   }
   shape->bounds = bounds;
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

// What a target does between the steps of sendUpdates; either may be left out.
struct RoundSteps {
   // After each update, with the source's ghost (null when none was made).
   std::function<void(NetObject* ghost)> afterUpdate;
   // After the source is deleted, before its removal reaches the client.
   std::function<void()> afterDelete;
};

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
   // A connection for the next input (a fresh one when the last input dropped it); false
   // when none could be made.
   bool ready()
   {
      reconnectIfDropped();
      return client->isEstablished();
   }
   // One input's round with a new stand-in: registered (or deleted, when there is no
   // connection or it will not register), the input as its ghost's first update, the
   // later half of the input as a second update under the given mask bits, then the
   // stand-in deleted and its removal sent.
   void sendUpdates(NetObject* source, const std::uint8_t* data, std::size_t size, std::uint32_t mask,
                    const RoundSteps& steps = {})
   {
      if (!ready() || !source->registerObject()) {
         delete source;
         return;
      }
      std::vector<std::uint8_t>& bytes = payload();
      bytes.assign(data, data + size);
      pump();
      if (steps.afterUpdate)
         steps.afterUpdate(ghostOf(source));
      bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
      source->setMaskBits(mask);
      pump();
      if (steps.afterUpdate)
         steps.afterUpdate(ghostOf(source));
      source->deleteObject();
      if (steps.afterDelete)
         steps.afterDelete();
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

// A server-side stand-in named Name of the class Base whose updates are the payload. Its ghost
// is made of the same class, which inherits every read of Base: the ghost runs Base's code.
#define MW_GHOST_FUZZ_SOURCE(Name, Base)                                                                               \
   class Name : public Base {                                                                                          \
      typedef Base Parent;                                                                                             \
                                                                                                                       \
   public:                                                                                                             \
      DECLARE_CONOBJECT(Name);                                                                                         \
      std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override                              \
      {                                                                                                                \
         GhostFuzz::writePayload(stream);                                                                              \
         return 0;                                                                                                     \
      }                                                                                                                \
   };                                                                                                                  \
   IMPLEMENT_CO_NETOBJECT_V1(Name)
