// Debris and precipitation over a physics floor: one tick of 5,000 drops with the camera
// standing still, the same after a 200-unit camera jump (every drop wrapped into the new box
// and cast again), and one 60 Hz step of 200 debris pieces that fall, spin and bounce.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/fx/debris.h"
#include "game/fx/precipitation.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// Passes received packets on to the net interface. Net::process takes them in, and processEvents
// then brings them to this override; without it the connection's packets would go unanswered.
class LoopbackGame : public GameInterface {
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { GNetInterface->processPacketReceiveEvent(e); }
};

// Console, simulation, physics with a floor of 1000 x 1000 at z = 0 and, for debris, a
// client connected over the loopback device.
class Session {
public:
   // Made anew for each benchmark call and torn down at its end, so no drops or pieces are left
   // for the next one. Only the debris benchmark passes true.
   explicit Session(bool connect)
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      Net::init();
      NetStringTable::create();
      Physics::initPhysicsWorld();
      mFloor = dCreateBox(nullptr, 1000, 1000, 1);
      dGeomSetPosition(mFloor, 0, 0, -0.5);
      dGeomSetCategoryBits(mFloor, 1);
      dGeomSetCollideBits(mFloor, 0);
      Physics::assignCollisionSpace(mFloor);
      if (!connect)
         return;
      // The process is server and client at once: its own interface has to accept connections
      // before the client below asks for one.
      GNetInterface->setAllowsConnections(true);
      mClient = new GameConnection;
      mClient->registerObject();
      mClient->connect("loopback");
      // Each round polls the net and then handles what came in, so an answer sent in one round can
      // be read in the next. Nothing here checks the outcome; the caller asks isConnected.
      for (int i = 0; i < 2; ++i) {
         Net::process();
         mGame.processEvents();
      }
   }
   // Objects are taken down first, while the physics world, the floor and the net are still there
   // for them. The floor goes before the world, and the string table after the net.
   ~Session()
   {
      Sim::shutdown();
      dGeomDestroy(mFloor);
      Physics::shutdownPhysicsWorld();
      GNetInterface->setAllowsConnections(false);
      Net::shutdown();
      NetStringTable::destroy();
      Con::removeOutputConsumer(&quiet);
   }
   // Also false for a session made without a connection, as mClient is then null.
   bool isConnected() const { return mClient && mClient->isEstablished(); }

private:
   LoopbackGame mGame;
   dGeomID mFloor = nullptr;
   GameConnection* mClient = nullptr;
};

// The data block is registered before the rain that uses it, and numDrops is set before the rain
// is registered.
Precipitation* makeRain()
{
   auto* data = new PrecipitationData;
   data->assignDataBlockId();
   data->registerObject();
   auto* rain = new Precipitation;
   rain->setDataBlock(data);
   rain->numDrops = 5000;
   rain->registerObject();
   // A fixed seed directly before the rebuild gives the drops the same std::rand sequence in every
   // run, so results can be compared.
   std::srand(3);
   rain->rebuildDrops();
   return rain;
}

void BM_PrecipitationTickSteady(benchmark::State& state)
{
   Session session(false);
   Precipitation* rain = makeRain();
   const MatrixF eye = MatrixF::fromTranslation(Point3F(0, 0, 20));
   // A hundred untimed ticks take the drops past their start, so that the timed ones show the
   // steady state.
   for (int i = 0; i < 100; ++i)
      rain->tickDrops(eye, 90.0f);
   for (auto _ : state)
      rain->tickDrops(eye, 90.0f);
   state.counters["drops"] = double(rain->getDrops().size());
   state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(rain->getDrops().size()));
}
BENCHMARK(BM_PrecipitationTickSteady)->Unit(benchmark::kMillisecond);

void BM_PrecipitationTickAfterCameraJump(benchmark::State& state)
{
   Session session(false);
   Precipitation* rain = makeRain();
   const MatrixF eyes[2] = {MatrixF::fromTranslation(Point3F(0, 0, 20)), MatrixF::fromTranslation(Point3F(200, 0, 20))};
   // Places the drops around the first eye, so that the first timed tick, which uses the second,
   // is already a jump.
   rain->tickDrops(eyes[0], 90.0f);
   int which = 0;
   for (auto _ : state) {
      // Flips between 1 and 0, so each timed tick moves the camera 200 units along x, there or
      // back.
      which ^= 1;
      rain->tickDrops(eyes[which], 90.0f); // every drop leaves the box and is cast again
   }
   state.counters["drops"] = double(rain->getDrops().size());
   state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(rain->getDrops().size()));
}
BENCHMARK(BM_PrecipitationTickAfterCameraJump)->Unit(benchmark::kMillisecond);

void BM_Debris200Pieces(benchmark::State& state)
{
   Session session(true);
   if (!session.isConnected()) {
      state.SkipWithError("no loopback connection");
      return;
   }
   auto* data = new DebrisData;
   // The high limits for bounces and lifetime keep the pieces from ending after a few bounces, so
   // the steps go on having pieces to move.
   data->numBounces = 10000;
   data->lifetime = 1000.0f;
   data->minSpinSpeed = 90.0f;
   data->maxSpinSpeed = 360.0f;
   data->assignDataBlockId();
   data->registerObject();
   std::vector<Debris*> pieces;
   for (int i = 0; i < 200; ++i) {
      auto* p = new Debris;
      p->setDataBlock(data);
      p->registerObject();
      // Spreads the pieces over a grid of 20 by 10 at seven heights, with differing sideways
      // speeds, so that they do not all hit the floor in the same step. Piece 47, for example,
      // starts at (-3, -3, 7) with velocity (1, 0, 4).
      p->launch(Point3F(float(i % 20) - 10.0f, float(i / 20) - 5.0f, 2.0f + float(i % 7)),
                Point3F(float(i % 3) - 1.0f, float(i % 5) - 2.0f, 4.0f));
      pieces.push_back(p);
   }
   int step = 0;
   for (auto _ : state) {
      for (Debris* p : pieces)
         p->advanceTime(1.0f / 60.0f);
      // Time advances at 60 Hz but a tick is due only on every second step, which makes 30 ticks
      // for each simulated second.
      if (++step % 2 == 0)
         for (Debris* p : pieces)
            p->processTick(nullptr);
   }
   state.counters["pieces"] = double(pieces.size());
   state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(pieces.size()));
}
BENCHMARK(BM_Debris200Pieces)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
