// Feeds random datagrams to an established client connection: as data packets (with a
// fresh sequence number, so they get past the order check) and as raw datagrams.
#include "console/console.h"
#include "console/sim/consoleObject.h"
#include "console/sim/simBase.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platformSDL/platformNet.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Ghost and data-block classes for the random class ids to land on.
class FuzzGhost : public NetObject {
   typedef NetObject Parent;

public:
   DECLARE_CONOBJECT(FuzzGhost);
   void unpackUpdate(NetConnection* conn, BitStream* stream) override
   {
      // Each field sits behind its own flag bit, so one random bit decides whether the field is
      // read or keeps its earlier value.
      if (stream->readFlag())
         stream->readAffineTransform(&mTransform);
      if (stream->readFlag())
         mName = conn->unpackNetStringHandle(stream);
      char text[64];
      if (stream->readFlag())
         stream->readString(text, sizeof(text));
   }
   MatrixF mTransform;
   NetStringHandle mName;
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzGhost);

class FuzzData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(FuzzData);
   void unpackData(BitStream* stream) override
   {
      char text[256];
      stream->readString(text, sizeof(text));
      stream->readPlaneF(&mPlane);
      Point3F p;
      stream->readPackedPoint(&p, 0.01f);
   }
   PlaneF mPlane;
};
IMPLEMENT_CO_DATABLOCK_V1(FuzzData);

namespace {
void quiet(Con::ConsoleLogLevel, const char*) {}

class FuzzGame : public GameInterface {
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { GNetInterface->processPacketReceiveEvent(e); }
};

struct World {
   FuzzGame game;
   GameConnection* client = nullptr;
   SimObjectPtr<GameConnection> server;
   // Incremented before use, so the first data packet carries 1001. It isn't reset on a reconnect
   // and keeps rising across inputs.
   std::uint32_t sequence = 1000;
   std::unique_ptr<PacketReceiveEvent> event = std::make_unique<PacketReceiveEvent>();

   World()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Net::init();
      NetStringTable::create();
      GNetInterface->setAllowsConnections(true);
      client = new GameConnection;
      client->registerObject();
      client->connect("loopback");
      // Client and server share this process, so both ends move forward only when these two calls
      // are made. The result isn't checked here: the entry point tests isEstablished before it
      // uses the client.
      for (int i = 0; i < 2; ++i) {
         Net::process();
         game.processEvents();
      }
      server = GameConnection::getLocalClientConnection();
   }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (!world->client->isEstablished() || size > NetConnection::kMaxPacketSize)
      return 0;
   PacketReceiveEvent& e = *world->event;
   e.sourceAddress = NetAddress{};
   // The port holds the client's peer slot, which makes the datagram look as if it came from the
   // client's own loopback peer.
   e.sourceAddress.port = std::uint16_t(world->client->getPeerSlot());
   std::size_t length = 0;
   // The top bit of the first byte picks the form. A raw datagram keeps that byte as its own first
   // byte; a data packet drops it and puts the packet type there. Empty input takes the data
   // packet branch.
   if (size > 0 && (data[0] & 0x80)) {
      std::memcpy(e.data, data, size); // a raw datagram of any type
      length = size;
   }
   else {
      e.data[0] = NetConnection::DataPacket;
      const std::uint32_t seq = ++world->sequence;
      std::memcpy(e.data + 1, &seq, 4);
      if (size)
         std::memcpy(e.data + 5, data + 1, size - 1);
      // One type byte and four sequence bytes replace the dropped byte. An input of 10 bytes
      // copies 9 after them, giving 1 + 4 + 9 = 14; empty input leaves the bare 5.
      length = size ? size + 4 : 5;
   }
   e.size = std::uint16_t(PacketReceiveEvent::kHeaderSize + length);
   GNetInterface->processPacketReceiveEvent(&e);
   // A datagram may have disconnected the client: connect again for the next input.
   if (!world->client->isEstablished()) {
      // The server end may already be gone with the disconnect, hence the null test on its
      // SimObjectPtr. Both old ends are deleted before a new pair is made, so connections don't
      // pile up from input to input.
      world->client->deleteObject();
      if (!world->server.isNull())
         world->server->deleteObject();
      world->client = new GameConnection;
      world->client->registerObject();
      world->client->connect("loopback");
      for (int i = 0; i < 2; ++i) {
         Net::process();
         world->game.processEvents();
      }
      world->server = GameConnection::getLocalClientConnection();
   }
   return 0;
}
