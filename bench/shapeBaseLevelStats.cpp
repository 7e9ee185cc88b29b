// The level-record choice of a shape object over 2,000 LevelStats (20 character types of
// 100 levels each), as every data-block change, experience gain and damage roll makes it.
#include "combat/director/directorCombatRules.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kTypes = 20;
constexpr int kLevels = 100;

void quiet(Con::ConsoleLogLevel, const char*) {}

ShapeBase* makeWorld()
{
   // Console setup happens once per process; Sim and the records are rebuilt for each call of the
   // benchmark function.
   static bool once = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)once;
   Sim::init();
   DirectorCombatRules::installForProgram();
   // One script creates everything inside a single group. Level 50 of a type, for example, gets XP
   // 5000 and difficulty 50 % 3 = 2.
   std::string script = "new SimGroup(LevelStatObjects) {";
   for (int type = 0; type < kTypes; ++type)
      for (int level = 1; level <= kLevels; ++level)
         script += "new LevelStats() { name = \"type" + std::to_string(type) + "\"; level = " + std::to_string(level) +
                   "; XP = " + std::to_string(level * 100) + "; difficulty = " + std::to_string(level % 3) + "; };";
   script += "new LevelStats(defaultLevelStat) { name = \"default\"; }; };";
   // type19 is the last type created, so 1,900 records of other types come before its own.
   script += "datablock ShapeBaseData(Hero) { characterType = \"type19\"; };";
   Con::evaluate(script.c_str());
   auto* shape = new ShapeBase;
   shape->writeField(StringTable::insert("dataBlock"), nullptr, "Hero");
   shape->registerObject();
   return shape;
}

void BM_SelectLevelStats(benchmark::State& state)
{
   ShapeBase* shape = makeWorld();
   // 5050 lies between the XP of level 50 (5000) and that of level 51 (5100).
   shape->mXP = 5050; // level 50 of the last type: every record is read
   LevelStatRecord record;
   for (auto _ : state) {
      // Both the return value and the filled record are kept observable, so the compiler cannot
      // drop the selection.
      benchmark::DoNotOptimize(shape->selectLevelStats(record));
      benchmark::DoNotOptimize(record.level);
   }
   // Counts the 2,000 typed records per call; the default record is left out.
   state.SetItemsProcessed(state.iterations() * kTypes * kLevels);
   Sim::shutdown();
}
BENCHMARK(BM_SelectLevelStats)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
