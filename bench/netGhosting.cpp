// Ghosting throughput: 1,000 always-in-scope objects each change one small field per step;
// a step is the server's flush, the loopback delivery and the client's unpacking. Reports
// microseconds per step (the benchmark's time) and bytes per object update.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platformSDL/platformNet.h"

#include <benchmark/benchmark.h>

#include <vector>

// Client and server share one process here: a GameConnection connects to "loopback", and the
// server end is fetched with getLocalClientConnection and told to ghost before the objects are
// made. Each timed step marks StateMask on every BenchGhost and flushes the server's connections,
// so that packUpdate writes the field. The pass that follows routes received packets through
// BenchGame to GNetInterface, and from there to unpackUpdate. Set-up runs the same flush and pass
// once, which keeps the initial updates out of both the timing and the byte count.
class BenchGhost : public NetObject {
   typedef NetObject Parent;

public:
   enum : std::uint32_t { PositionMask = 1u << 1, StateMask = 1u << 2 };
   DECLARE_CONOBJECT(BenchGhost);
   BenchGhost()
   {
      setGhostable(true);
      setScopeAlways(true);
   }
   // Writes a flag for each mask group, then its value if the flag is set, in exactly the order
   // unpackUpdate reads them. Changing one side alone would shift every later read in the stream.
   // A step that marks only StateMask writes 1 + 1 + 8 = 10 bits here.
   std::uint32_t packUpdate(NetConnection*, std::uint32_t mask, BitStream* stream) override
   {
      if (stream->writeFlag(mask & PositionMask))
         stream->writeCompressedPoint(mPosition, 0.01f);
      if (stream->writeFlag(mask & StateMask))
         stream->writeInt(mState, 8);
      return 0;
   }
   void unpackUpdate(NetConnection*, BitStream* stream) override
   {
      if (stream->readFlag())
         stream->readCompressedPoint(&mPosition, 0.01f);
      if (stream->readFlag())
         mState = stream->readInt(8);
   }
   Point3F mPosition;
   std::uint32_t mState = 0;
};
IMPLEMENT_CO_NETOBJECT_V1(BenchGhost);

namespace {
void quiet(Con::ConsoleLogLevel, const char*) {}

class BenchGame : public GameInterface {
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { GNetInterface->processPacketReceiveEvent(e); }
};

// The order matters: what Net::process takes in is handed on by processEvents in the same call, so
// one flush and one pass make a complete step.
void pass(BenchGame& game)
{
   Net::process();
   game.processEvents();
}

void BM_GhostSmallUpdates(benchmark::State& state)
{
   const int objectCount = int(state.range(0));
   Con::init();
   Con::addOutputConsumer(&quiet);
   Sim::init();
   Net::init();
   NetStringTable::create();
   {
      BenchGame game;
      GNetInterface->setAllowsConnections(true);
      auto* client = new GameConnection;
      client->registerObject();
      Sim::getRootGroup()->addObject(client);
      client->connect("loopback");
      // Gives the connect request its turns through the packet path before the server end is
      // fetched.
      pass(game);
      pass(game);
      GameConnection* server = GameConnection::getLocalClientConnection();
      server->activateGhosting();
      std::vector<BenchGhost*> objects;
      for (int i = 0; i < objectCount; ++i) {
         auto* g = new BenchGhost;
         // Forty objects to a row: object 85 stands at x = 5, y = 2.
         g->mPosition.set(float(i % 40), float(i / 40), 0.0f);
         g->registerObject();
         Sim::getRootGroup()->addObject(g);
         objects.push_back(g);
      }
      GNetInterface->flushConnectionsToClients();
      pass(game); // initial updates
      if (client->getGhostCount() != std::uint32_t(objectCount))
         state.SkipWithError("not every object was ghosted");

      const std::uint32_t bytesBefore = server->getBytesSent();
      std::uint32_t step = 0;
      for (auto _ : state) {
         ++step;
         for (BenchGhost* g : objects) {
            // Keeps the value within the 8 bits packUpdate sends. Step 256 wraps to 0, which still
            // differs from the 255 before it, so every step is a real change.
            g->mState = step & 0xFF;
            g->setMaskBits(BenchGhost::StateMask);
         }
         GNetInterface->flushConnectionsToClients();
         pass(game);
      }
      const double updates = double(state.iterations()) * objectCount;
      state.counters["bytesPerUpdate"] = double(server->getBytesSent() - bytesBefore) / updates;
      // kIsRate divides by the elapsed time, so this shows object updates per second.
      state.counters["updates"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
      Sim::shutdown();
      GNetInterface->setAllowsConnections(false);
   }
   // The block above has ended, so game is destroyed while the network and the string table are
   // still up.
   Net::shutdown();
   NetStringTable::destroy();
}
BENCHMARK(BM_GhostSmallUpdates)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
