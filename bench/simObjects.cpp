// Costs of the Sim layer at 100,000 objects: registration and deletion, name lookup and the
// event queue.
#include "console/bind/simConsoleEvents.h"
#include "console/console.h"
#include "console/sim/simBase.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each benchmark calls startSim, times its loop on real objects and ends with Sim::shutdown. The
// library may call a benchmark function several times while it looks for a good iteration count,
// so start and shutdown have to pair up within each call. The object count is also the factor that
// turns iterations into items, except for the name lookup, where one iteration is one item.
constexpr int kObjects = 100000;

void startSim()
{
   // The static's initialiser runs once per process, so the console is started once, while
   // Sim::init below runs on each call to match the shutdown that ends each benchmark.
   static bool once = [] {
      Con::init();
      return true;
   }();
   (void)once;
   Sim::init();
}

class NopEvent final : public SimEvent {
public:
   // Doing nothing else here leaves the cost of the queue and the virtual call in the figure.
   void process(SimObject*) override { benchmark::DoNotOptimize(this); }
};

void BM_RegisterAndDeleteInGroup(benchmark::State& state)
{
   startSim();
   for (auto _ : state) {
      SimGroup* group = new SimGroup;
      group->registerObject();
      for (int i = 0; i < kObjects; ++i) {
         SimObject* o = new SimObject;
         o->registerObject();
         group->addObject(o);
      }
      // The members get no delete of their own; the loop relies on the group to take them with it.
      group->deleteObject();
   }
   state.SetItemsProcessed(state.iterations() * kObjects);
   Sim::shutdown();
}
BENCHMARK(BM_RegisterAndDeleteInGroup)->Unit(benchmark::kMillisecond);

void BM_RegisterAndDeleteOneByOne(benchmark::State& state)
{
   startSim();
   std::vector<SimObject*> objects(kObjects);
   for (auto _ : state) {
      for (SimObject*& o : objects) {
         o = new SimObject;
         o->registerObject();
      }
      // The newest object goes first. The pointers left in the vector are stale afterwards, but
      // the next iteration overwrites each one before using it.
      for (auto it = objects.rbegin(); it != objects.rend(); ++it)
         (*it)->deleteObject();
   }
   state.SetItemsProcessed(state.iterations() * kObjects);
   Sim::shutdown();
}
BENCHMARK(BM_RegisterAndDeleteOneByOne)->Unit(benchmark::kMillisecond);

void BM_NameLookup(benchmark::State& state)
{
   startSim();
   std::vector<std::string> names;
   for (int i = 0; i < kObjects; ++i) {
      names.push_back("Object" + std::to_string(i));
      (new SimObject)->registerObjectWithName(names.back().c_str());
   }
   std::size_t i = 0;
   for (auto _ : state) {
      benchmark::DoNotOptimize(Sim::findObjectByPath(names[i].c_str()));
      // 7919 shares no factor with 100,000, so the walk visits every name once before it repeats,
      // in scattered order: 0, 7919, ..., 95028, then 2947.
      i = (i + 7919) % names.size();
   }
   state.SetItemsProcessed(state.iterations());
   // Objects outside the root group go with a walk of the id range.
   for (SimObjectId id = DynamicObjectIdFirst; id < Sim::getNextObjectId(); ++id)
      if (SimObject* o = Sim::findObjectById(id); o && !o->getGroup())
         o->deleteObject();
   Sim::shutdown();
}
BENCHMARK(BM_NameLookup);

void BM_PostAndAdvance(benchmark::State& state)
{
   startSim();
   SimObject* target = new SimObject;
   target->registerObject();
   for (auto _ : state) {
      const SimTime now = Sim::getCurrentTime();
      for (int i = 0; i < kObjects; ++i)
         Sim::postEvent(target, std::make_unique<NopEvent>(), now + SimTime(i % 64)); // a short horizon, as in play
      // Due times run from now to now + 63, so a step of 64 passes them all and the next iteration
      // does not start with a backlog.
      Sim::advanceTime(64);
   }
   state.SetItemsProcessed(state.iterations() * kObjects);
   target->deleteObject();
   Sim::shutdown();
}
BENCHMARK(BM_PostAndAdvance)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
