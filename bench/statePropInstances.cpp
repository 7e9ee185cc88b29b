// The per-frame cost of state prop instances: 1,000 server objects in a looping state, each
// pumping 16 events, advanced in frames of 32 ms. Reports the time per instance and frame.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/stateProp/statePropInstance.h"
#include "physics/physicsWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One state and one set of events hang on a single StateProp that all the instances share, so the
// loop measures the instances and not the building of their data. The console, Sim and the physics
// world are started in that order and shut down in reverse, after the instances are deleted.
void quiet(Con::ConsoleLogLevel, const char*) {}

void BM_AdvanceInstances(benchmark::State& state)
{
   Con::init();
   Con::addOutputConsumer(&quiet);
   Sim::init();
   Physics::initPhysicsWorld();
   auto* loop = new StatePropState;
   loop->name = StringTable::insert("idle");
   loop->lifeTime = 1000;
   // The state names itself as its successor, so an instance never runs out of work; at 32 ms a
   // frame one pass of 1000 ms takes a little over 31 frames.
   loop->nextStateName = loop->name;
   loop->registerObject();
   auto* prop = new StateProp;
   prop->states[0] = loop;
   for (int i = 0; i < StateProp::kEvents; ++i) {
      auto* event = new StatePropEvent;
      event->stateName = loop->name;
      // Sixteen events fall at 0, 30, ..., 450 ms, all inside the state's 1000 ms.
      event->triggerTime = 30 * i;
      event->registerObject();
      prop->events[i] = event;
   }
   prop->registerObject();

   const int count = int(state.range(0));
   std::vector<StatePropInstance*> instances;
   for (int i = 0; i < count; ++i) {
      auto* instance = new StatePropInstance;
      instance->setProp(prop);
      instance->registerObject();
      instance->setStateName("idle");
      instance->markStateSent();
      instances.push_back(instance);
   }
   for (auto _ : state) {
      for (StatePropInstance* instance : instances) {
         instance->advanceTime(0.032f);
         instance->markStateSent();
      }
   }
   state.SetItemsProcessed(state.iterations() * count);
   // The rate flag divides by the elapsed time and the invert flag turns that over into seconds
   // per item: 1,000 instances in 0.2 ms shows as 200 ns.
   state.counters["per instance and frame"] = benchmark::Counter(
       double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
   for (StatePropInstance* instance : instances)
      instance->deleteObject();
   Physics::shutdownPhysicsWorld();
   Sim::shutdown();
   Con::shutdown();
}
BENCHMARK(BM_AdvanceInstances)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
