// Cost of one 32 ms tick per object: 10,000 tickables and 10,000 server process objects.
#include "game/core/processList.h"
#include "sim/tickable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The callbacks do next to nothing, so the time measured is mostly that of walking the list and
// making the virtual calls.
struct Ticker final : ITickable {
   std::uint32_t ticks = 0;
   float shown = 0.0f;
   void interpolateTick(float d) override { shown = d; }
   void processTick() override { ++ticks; }
   void advanceTime(float) override {}
};

struct Processed final : ProcessObject {
   std::uint32_t ticks = 0;
   void processTick(const Move*) override { ++ticks; }
};

constexpr int kObjects = 10000;

void BM_TickablesOneTick(benchmark::State& state)
{
   std::vector<std::unique_ptr<Ticker>> objects;
   for (int i = 0; i < kObjects; ++i)
      objects.push_back(std::make_unique<Ticker>());
   // A zero-length advance comes first, so whatever a first call does falls outside the timed
   // loop.
   ITickable::advanceTime(std::uint32_t(0));
   for (auto _ : state)
      benchmark::DoNotOptimize(ITickable::advanceTime(std::uint32_t(ITickable::kTickMs)));
   state.SetItemsProcessed(state.iterations() * kObjects);
   // A rate divides the value by elapsed seconds and kInvert turns that over, giving seconds per
   // object tick. For example, 100 iterations over 10,000 objects in 0.01 s give 0.01 / 1,000,000
   // = 1e-8 s, or 10 ns.
   state.counters["ns/object/tick"] = benchmark::Counter(double(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickablesOneTick)->Unit(benchmark::kMicrosecond);

void BM_ServerProcessListOneTick(benchmark::State& state)
{
   // The list is declared before the objects, so the objects are destroyed first, while the list
   // still exists.
   ProcessList list(true);
   std::vector<std::unique_ptr<Processed>> objects;
   for (int i = 0; i < kObjects; ++i) {
      objects.push_back(std::make_unique<Processed>());
      list.addObject(objects.back().get());
      // Links run 4 after 3, 8 after 7 and so on up to 9996 after 9995. The object followed never
      // has a link of its own, so no chains form.
      if (i > 0 && i % 4 == 0) // some process-after links, as riders and mounts have
         objects.back()->processAfter(objects[std::size_t(i - 1)].get());
   }
   // This explicit ordering pass runs once, after the last link is made and before timing starts.
   list.orderList();
   for (auto _ : state)
      benchmark::DoNotOptimize(list.advanceServerTime(ProcessList::kTickMs));
   state.SetItemsProcessed(state.iterations() * kObjects);
   state.counters["ns/object/tick"] = benchmark::Counter(double(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServerProcessListOneTick)->Unit(benchmark::kMicrosecond);

void BM_GhostProcessListOneTick(benchmark::State& state)
{
   // Unlike the server case, this one makes no processAfter links and doesn't call orderList, so
   // the two results differ by more than the advance function.
   ProcessList list(false);
   std::vector<std::unique_ptr<Processed>> objects;
   for (int i = 0; i < kObjects; ++i) {
      objects.push_back(std::make_unique<Processed>());
      list.addObject(objects.back().get());
   }
   for (auto _ : state)
      benchmark::DoNotOptimize(list.advanceClientTime(ProcessList::kTickMs));
   state.SetItemsProcessed(state.iterations() * kObjects);
   state.counters["ns/object/tick"] = benchmark::Counter(double(state.iterations()) * kObjects,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GhostProcessListOneTick)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
