// Tables that grow with their contents: the Sim id dictionary (a lookup among 1,000 to
// 1,000,000 registered objects) and the resource dictionary (a hit and a miss among 1,000 to
// 1,000,000 entries). The last lines give each cost at the largest count over the cost at
// 1,000.
//
// At the larger counts the tables outgrow the processor's caches: a lookup far from the last
// one then waits on memory whatever the table, which the in-order series leaves out.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceDict.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::map<long, double>>& costs()
{
   static std::map<std::string, std::map<long, double>> m;
   return m;
}

void note(benchmark::State& state, const char* what)
{
   // Filled in by the reporter below once the time per iteration is known.
   state.SetLabel(what);
}

void simIdLookup(benchmark::State& state, std::size_t stride, const char* label)
{
   static bool once = [] {
      Con::init();
      return true;
   }();
   (void)once;
   Sim::init();
   const long count = state.range(0);
   std::vector<SimObjectId> ids;
   ids.reserve(std::size_t(count));
   for (long i = 0; i < count; ++i) {
      auto* o = new SimObject;
      o->registerObject();
      ids.push_back(o->getId());
   }
   std::size_t i = 0;
   for (auto _ : state) {
      benchmark::DoNotOptimize(Sim::findObjectById(ids[i]));
      i = (i + stride) % ids.size();
   }
   note(state, label);
   for (SimObjectId id : ids)
      if (SimObject* o = Sim::findObjectById(id))
         o->deleteObject();
   Sim::shutdown();
}
// Ids far apart (each lookup a miss of the processor's caches at the larger counts), and ids
// in the order they were made, as a walk over a level's objects goes.
void BM_SimIdLookup(benchmark::State& state)
{
   simIdLookup(state, 7919, "simId");
}
BENCHMARK(BM_SimIdLookup)->Arg(1000)->Arg(300000)->Arg(1000000);

void BM_SimIdLookupInOrder(benchmark::State& state)
{
   simIdLookup(state, 1, "simIdInOrder");
}
BENCHMARK(BM_SimIdLookupInOrder)->Arg(1000)->Arg(300000)->Arg(1000000);

class PathResource final : public ResourceObj {};

void resourceLookup(benchmark::State& state, bool hit)
{
   const long count = state.range(0);
   auto* dict = RefCountedObj::retain(new ResourceDict);
   std::vector<std::string> paths;
   paths.reserve(std::size_t(count));
   for (long i = 0; i < count; ++i) {
      paths.push_back("game/data/shapes/set" + std::to_string(i % 97) + "/item" + std::to_string(i) + ".dts");
      auto* r = new PathResource;
      r->setPath(paths.back());
      dict->insert(r);
   }
   std::vector<std::string> misses;
   for (long i = 0; i < 1024; ++i)
      misses.push_back("game/data/shapes/missing/item" + std::to_string(i) + ".dts");
   std::size_t i = 0;
   for (auto _ : state) {
      if (hit) {
         benchmark::DoNotOptimize(dict->find(paths[i]));
         i = (i + 7919) % paths.size();
      } else {
         benchmark::DoNotOptimize(dict->find(misses[i]));
         i = (i + 1) & 1023;
      }
   }
   note(state, hit ? "resourceHit" : "resourceMiss");
   RefCountedObj::release(dict);
}

void BM_ResourceHit(benchmark::State& state)
{
   resourceLookup(state, true);
}
BENCHMARK(BM_ResourceHit)->Arg(1000)->Arg(200000)->Arg(1000000);

void BM_ResourceMiss(benchmark::State& state)
{
   resourceLookup(state, false);
}
BENCHMARK(BM_ResourceMiss)->Arg(1000)->Arg(200000)->Arg(1000000);

// Keeps the time of every run by its label and count, then reports as usual.
class Reporter final : public benchmark::ConsoleReporter {
public:
   void ReportRuns(const std::vector<Run>& runs) override
   {
      for (const Run& r : runs) {
         const std::string name = r.benchmark_name();
         const std::size_t slash = name.rfind('/');
         if (slash != std::string::npos && !r.report_label.empty())
            costs()[r.report_label][std::stol(name.substr(slash + 1))] = r.GetAdjustedRealTime();
      }
      ConsoleReporter::ReportRuns(runs);
   }
};

} // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   Reporter reporter;
   benchmark::RunSpecifiedBenchmarks(&reporter);
   benchmark::Shutdown();
   for (const auto& [what, byCount] : costs()) {
      const auto base = byCount.find(1000);
      if (base == byCount.end())
         continue;
      for (const auto& [count, ns] : byCount)
         std::printf("%-13s at %8ld entries: %9.1f ns, %.2f x the cost at 1,000\n", what.c_str(), count, ns,
                     ns / base->second);
   }
   return 0;
}
