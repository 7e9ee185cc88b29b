// Fifty combat items on one floor: the time of one 1/60 s physics step with their contacts
// and the items' contact filters, while they slide (relaunched whenever one has stopped) and
// while they rest. The goal: at most 0.5 ms a step sliding; the last lines print both.
#include "combat/items/combatItem.h"
#include "combat/items/combatItemData.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "physics/physicsWorld.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kItems = 50;
// Rows lie this far apart in y and columns four times as far in x, the direction in which launch
// sends the items.
constexpr float kSpacing = 3.0f;
constexpr float kSlideSpeed = 4.0f;
// The script text in makeField repeats this path; the two must stay the same, or the data block
// names a shape that installPebble did not add.
constexpr const char* kShapePath = "bench/pebble.dts";

void quiet(Con::ConsoleLogLevel, const char*) {}

// The two vectors run in parallel: homes[i] is the start position of items[i], and the relaunch
// depends on it. The floor is no simulation object, so whoever holds the Field has to destroy it.
struct Field {
   std::vector<CombatItem*> items;
   std::vector<Point3F> homes;
   dGeomID floor = nullptr;
};

// Builds a shape of one root node in memory and adds it under kShapePath, so the data block finds
// it without a file on disk.
void installPebble()
{
   // makeField runs once for each call of the benchmark, while the shape may still be there from
   // the call before.
   if (ResourceMgr::getShared()->find(kShapePath))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   root.parentIndex = -1;
   shape->nodes.push_back(root);
   // A cube of half a unit around the origin: an item lying on the floor at z = 0 has its centre
   // at z = 0.25.
   shape->bounds = Box3F(-0.25f, -0.25f, -0.25f, 0.25f, 0.25f, 0.25f);
   shape->setPath(kShapePath);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

// Needs a registered item with a body. With sliding false only the position is set and the
// velocity stays as it was.
void launch(CombatItem* item, const Point3F& home, bool sliding)
{
   MatrixF at;
   at.setPosition(home);
   item->setWorldTransform(at);
   if (sliding)
      dBodySetLinearVel(item->getBody(), kSlideSpeed, 0, 0);
}

Field makeField(bool sliding)
{
   // The console is set up once per process. The simulation and the physics world are shut down at
   // the end of each benchmark call, so they are started anew below.
   static bool once = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)once;
   Sim::init();
   Physics::initPhysicsWorld();
   installPebble();
   Con::evaluate("datablock CombatItemData(BenchPebble) { shapeFile = \"bench/pebble.dts\"; };");
   Field field;
   // The box is 1 thick with its centre at z = -0.5, which puts its upper face at z = 0.
   field.floor = dCreateBox(nullptr, 1000, 1000, 1);
   dGeomSetPosition(field.floor, 0, 0, -0.5);
   // ODE tests a pair when the category bits of one geom meet the collide bits of the other. With
   // no collide bits of its own, the floor meets only geoms whose collide bits include 1.
   dGeomSetCategoryBits(field.floor, 1);
   dGeomSetCollideBits(field.floor, 0);
   Physics::assignCollisionSpace(field.floor);
   for (int i = 0; i < kItems; ++i) {
      auto* item = new CombatItem;
      item->writeField(StringTable::insert("dataBlock"), nullptr, "BenchPebble");
      item->registerObject();
      Sim::getRootGroup()->addObject(item);
      // Rows far enough apart that the items touch only the floor.
      const Point3F home(float(i % 10) * kSpacing * 4, float(i / 10) * kSpacing, 1.0f);
      // For example, item 23 stands in column 3 and row 2, so its home is (36, 6, 1).
      field.items.push_back(item);
      field.homes.push_back(home);
      launch(item, home, sliding);
   }
   // Past the first touch: the items are landed and lie on the floor.
   for (int i = 0; i < 60; ++i) {
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      for (CombatItem* item : field.items)
         item->advanceItemFrame(Physics::kStepSeconds);
   }
   return field;
}

// Keyed by the benchmark's argument, 1 for sliding and 0 for resting. A repeated call overwrites
// the value, so main prints the last one.
std::map<int, double>& stepMicros()
{
   static std::map<int, double> m;
   return m;
}

void BM_ItemsStep(benchmark::State& state)
{
   const bool sliding = state.range(0) != 0;
   Field field = makeField(sliding);
   double seconds = 0;
   std::int64_t steps = 0;
   for (auto _ : state) {
      if (sliding) {
         state.PauseTiming();
         for (std::size_t i = 0; i < field.items.size(); ++i) {
            const dReal* v = dBodyGetLinearVel(field.items[i]->getBody());
            // An item slower than 0.5 along x counts as stopped. Its home is at z = 1, and taking
            // off 0.75 gives 0.25, so it starts again on the floor instead of dropping onto it.
            if (v[0] < 0.5)
               launch(field.items[i], field.homes[i] - Point3F(0, 0, 0.75f), true);
         }
         state.ResumeTiming();
      }
      // This clock covers the physics step alone. The library's own time also includes
      // advanceItemFrame, so "us_per_step" is the figure to hold against the goal.
      const auto t0 = std::chrono::steady_clock::now();
      Physics::stepPhysicsWorld(Physics::kStepSeconds);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++steps;
      for (CombatItem* item : field.items)
         item->advanceItemFrame(Physics::kStepSeconds);
   }
   const double us = seconds * 1e6 / double(steps);
   stepMicros()[int(sliding)] = us;
   state.counters["us_per_step"] = us;
   // The floor and the simulation's objects go first, while the physics world that their geoms and
   // bodies belong to still exists.
   Physics::destroyGeomAndBody(field.floor, nullptr);
   Sim::shutdown();
   Physics::shutdownPhysicsWorld();
}
BENCHMARK(BM_ItemsStep)->ArgName("sliding")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   // Initialize has taken the library's own flags out of argv; whatever is left is unknown and
   // ends the program with 1.
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   const auto& m = stepMicros();
   // Looked up with find because a benchmark filter can leave out either run, and then its line is
   // not printed.
   if (auto sliding = m.find(1); sliding != m.end())
      std::printf("50 items sliding: %.1f us a step (goal: at most 500 us)\n", sliding->second);
   if (auto resting = m.find(0); resting != m.end())
      std::printf("50 items at rest: %.1f us a step\n", resting->second);
   return 0;
}
