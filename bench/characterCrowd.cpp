// Walking characters at growing counts: the time per character per server tick, the physics
// steps of that tick included, from 10 to 2,000 characters on one floor (a square of them,
// each walking to its mirror across the middle and back, so they steer, push and touch).
// The last line gives the per-character cost at each count over the cost at 10.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr float kSpacing = 2.5f;
// Simulated seconds per tick, the same for each count, so the characters cover equal distances
// however long the tick takes to compute.
constexpr float kTickSeconds = 0.032f;

void quiet(Con::ConsoleLogLevel, const char*) {}

// players and homes run in parallel: homes[i] is where players[i] started. The floor is destroyed
// by the benchmark itself, after its last tick.
struct Crowd {
   std::vector<Player*> players;
   std::vector<Point3F> homes;
   dGeomID floor = nullptr;
};

// Builds a new simulation and physics world for each call, since the benchmark shuts the
// simulation down at its end. Only the console setup is kept for the whole process.
Crowd makeCrowd(int count)
{
   static bool once = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)once;
   Sim::init();
   Physics::initPhysicsWorld();
   Con::evaluate("datablock PlayerData(Walker) { boundingBox = \"1 1 2\"; maxForwardSpeed = 5; };");
   Crowd crowd;
   crowd.floor = dCreateBox(nullptr, 1000, 1000, 1);
   // The box is 1 thick, so centring it at -0.5 puts its top at z = 0, the height at which the
   // characters are placed.
   dGeomSetPosition(crowd.floor, 0, 0, -0.5);
   dGeomSetCategoryBits(crowd.floor, 1);
   dGeomSetCollideBits(crowd.floor, 0);
   Physics::assignCollisionSpace(crowd.floor);
   // The smallest square that holds everyone: 10 characters give a side of 4, in rows of 4, 4 and
   // 2.
   const int side = int(std::ceil(std::sqrt(double(count))));
   for (int i = 0; i < count; ++i) {
      const int row = i / side, column = i % side;
      auto* player = new Player;
      player->writeField(StringTable::insert("dataBlock"), nullptr, "Walker");
      player->registerObject();
      Sim::getRootGroup()->addObject(player);
      const Point3F home((float(column) - float(side) / 2) * kSpacing, (float(row) - float(side) / 2) * kSpacing, 0);
      MatrixF at;
      at.setPosition(home);
      player->setWorldTransform(at);
      crowd.players.push_back(player);
      crowd.homes.push_back(home);
   }
   Physics::stepPhysicsWorld(0.1f);
   return crowd;
}

// Gives a new order only to characters that have stopped, so those under way keep their route.
void keepWalking(Crowd& crowd)
{
   for (std::size_t i = 0; i < crowd.players.size(); ++i) {
      Player* player = crowd.players[i];
      if (player->isMoving())
         continue;
      const Point3F home = crowd.homes[i];
      // The extra spacing makes the mirror land on a grid row: row r goes to row side - 1 - r.
      // With a side of 4, home y = -5 leads to y = 2.5.
      const Point3F away(home.x, -home.y - kSpacing, 0);
      // Within one unit counts as home. A character that stopped elsewhere, even halfway, is sent
      // home.
      const bool atHome = (player->getWorldPosition() - home).len() < 1.0f;
      player->startMoveToDestination(atHome ? away : home, true, false);
   }
}

// Sorted by count, so the closing table prints in ascending order. Repeated calls for one count
// keep the latest figure.
std::map<int, double>& perCharacter()
{
   static std::map<int, double> m;
   return m;
}

void BM_WalkingCrowd(benchmark::State& state)
{
   const int count = int(state.range(0));
   Crowd crowd = makeCrowd(count);
   double seconds = 0;
   std::int64_t ticks = 0;
   for (auto _ : state) {
      // Times the tick with its own clock, because the figure per character is also needed in
      // main. Move orders, the physics step and the character ticks are all included.
      const auto t0 = std::chrono::steady_clock::now();
      keepWalking(crowd);
      Physics::stepPhysicsWorld(kTickSeconds);
      for (Player* player : crowd.players)
         player->processTick(nullptr);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++ticks;
   }
   // For example, 0.5 s over 100 ticks with 200 characters is 25 us each.
   const double us = seconds * 1e6 / double(ticks) / double(count);
   perCharacter()[count] = us;
   state.counters["us_per_character"] = us;
   state.SetItemsProcessed(state.iterations() * std::int64_t(count));
   Physics::destroyGeomAndBody(crowd.floor, nullptr);
   Sim::shutdown();
}
BENCHMARK(BM_WalkingCrowd)->Arg(10)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

// Written out instead of using BENCHMARK_MAIN, so the table can be printed after all counts have
// run.
int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   const auto& m = perCharacter();
   // Without a result for 10 characters, as when a filter leaves it out, there is no base and no
   // table is printed.
   if (auto base = m.find(10); base != m.end())
      for (const auto& [count, us] : m)
         std::printf("walking %5d characters: %7.2f us each a tick, %.2f x the cost at 10\n", count, us,
                     us / base->second);
   return 0;
}
