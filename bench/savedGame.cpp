// Saving and loading a large game state (every field and 1,000 "Encounter_" fields): the save
// text built (goal: at most 2 ms), the text read and applied as the new state (at most 5 ms),
// and the whole save through the whole-or-nothing writer with the disk's flush, reported beside.
#include "combat/gameState/gameState.h"
#include "combat/gameState/savedGame.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/safeFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

GameState* makeState()
{
   static bool once = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)once;
   Sim::init();
   Con::evaluate("new GameState(Story);");
   std::string script;
   for (int i = 0; i < 1000; ++i)
      script += "Story.Encounter_Cell" + std::to_string(i) + " = " + std::to_string(i % 3) + ";";
   script += "Story.DLG_selectedChoices = \"1 2 3 4 5 6 7 8\"; Story.RuviName = \"Ruvi \\\"Q\\\"\";";
   Con::evaluate(script.c_str());
   return GameState::current();
}

void BM_BuildSaveText(benchmark::State& state)
{
   GameState* story = makeState();
   std::size_t bytes = 0;
   for (auto _ : state) {
      const std::string text = SavedGame::buildText(*story);
      bytes = text.size();
      benchmark::DoNotOptimize(text.data());
   }
   state.counters["bytes"] = double(bytes);
   Sim::shutdown();
}
BENCHMARK(BM_BuildSaveText)->Unit(benchmark::kMillisecond);

void BM_ReadAndApplySave(benchmark::State& state)
{
   const std::string text = SavedGame::buildText(*makeState());
   for (auto _ : state) {
      SavedGame::Contents contents;
      benchmark::DoNotOptimize(SavedGame::parseText(text, contents));
      benchmark::DoNotOptimize(SavedGame::apply(contents));
   }
   Sim::shutdown();
}
BENCHMARK(BM_ReadAndApplySave)->Unit(benchmark::kMillisecond);

void BM_WholeSaveWithFlush(benchmark::State& state)
{
   GameState* story = makeState();
   const std::string path = (std::filesystem::temp_directory_path() /
                             ("mw_bench_save_" + std::to_string(::getpid()) + ".sav")).string();
   for (auto _ : state) {
      const std::string text = SavedGame::buildText(*story);
      benchmark::DoNotOptimize(SafeFileWriter::writeWhole(path.c_str(), text.data(), text.size()));
   }
   std::remove(path.c_str());
   Sim::shutdown();
}
BENCHMARK(BM_WholeSaveWithFlush)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
