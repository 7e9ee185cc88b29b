// 200 characters on a floor walking toward destinations that keep them moving (across each
// other's paths, so they steer, push and touch), beside 200 standing: the time per character
// per server tick, the physics steps of that tick included.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/player.h"
#include "physics/physicsWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times 200 Player objects on one floor box, once walking and once standing. makeWorld starts the
// simulation and physics and builds the grid, and endWorld takes it down, so the pair must enclose
// the timed loop. Each iteration steps physics, then calls processTick on every player; the
// walking case first gives stopped players a new destination. Entry i of homes belongs to entry i
// of players.
constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr float kSpacing = 2.5f;
constexpr float kTickSeconds = 0.032f;

void quiet(Con::ConsoleLogLevel, const char*) {}

struct World {
   std::vector<Player*> players;
   std::vector<Point3F> homes;
   dGeomID floor = nullptr;
};

World makeWorld()
{
   // The library may call a benchmark function more than once, so the console starts once per
   // process, but Sim and physics with each world.
   static bool once = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)once;
   Sim::init();
   Physics::initPhysicsWorld();
   Con::evaluate("datablock PlayerData(Walker) { boundingBox = \"1 1 2\"; maxForwardSpeed = 5; };");
   World world;
   world.floor = dCreateBox(nullptr, 400, 400, 1);
   // The box is 1 thick and centred at -0.5, which puts its top at z = 0, where the characters are
   // placed.
   dGeomSetPosition(world.floor, 0, 0, -0.5);
   dGeomSetCategoryBits(world.floor, 1);
   dGeomSetCollideBits(world.floor, 0);
   Physics::assignCollisionSpace(world.floor);
   for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column) {
         auto* player = new Player;
         player->writeField(StringTable::insert("dataBlock"), nullptr, "Walker");
         player->registerObject();
         Sim::getRootGroup()->addObject(player);
         // The halves are 10 and 5, so x runs from -25 to 22.5 and y from -12.5 to 10.
         const Point3F home((float(column) - kColumns / 2) * kSpacing, (float(row) - kRows / 2) * kSpacing, 0);
         MatrixF at;
         at.setPosition(home);
         player->setWorldTransform(at);
         world.players.push_back(player);
         world.homes.push_back(home);
      }
   Physics::stepPhysicsWorld(0.1f);
   return world;
}

void endWorld(World& world)
{
   Physics::destroyGeomAndBody(world.floor, nullptr);
   Sim::shutdown();
}

// Each character walks to its mirror across the middle row and back.
void keepWalking(World& world)
{
   for (std::size_t i = 0; i < world.players.size(); ++i) {
      Player* player = world.players[i];
      if (player->isMoving())
         continue;
      const Point3F home = world.homes[i];
      // The extra kSpacing makes up for the off-centre grid: row 0 at y = -12.5 goes to 10, the
      // home of row 9, where a plain mirror would give 12.5.
      const Point3F away(home.x, -home.y - kSpacing, 0);
      // A player that stopped short of both ends is not near home, so it heads home.
      const bool atHome = (player->getWorldPosition() - home).len() < 1.0f;
      player->startMoveToDestination(atHome ? away : home, true, false);
   }
}

void BM_WalkingCharacters(benchmark::State& state)
{
   World world = makeWorld();
   for (auto _ : state) {
      keepWalking(world);
      Physics::stepPhysicsWorld(kTickSeconds);
      for (Player* player : world.players)
         player->processTick(nullptr);
   }
   state.SetItemsProcessed(state.iterations() * std::int64_t(world.players.size()));
   endWorld(world);
}
BENCHMARK(BM_WalkingCharacters)->Unit(benchmark::kMicrosecond);

void BM_StandingCharacters(benchmark::State& state)
{
   World world = makeWorld();
   for (auto _ : state) {
      Physics::stepPhysicsWorld(kTickSeconds);
      for (Player* player : world.players)
         player->processTick(nullptr);
   }
   state.SetItemsProcessed(state.iterations() * std::int64_t(world.players.size()));
   endWorld(world);
}
BENCHMARK(BM_StandingCharacters)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
