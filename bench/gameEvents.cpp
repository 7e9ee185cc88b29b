// Event queue throughput: posting from several threads while one thread dispatches, and
// dispatching a full pass.
#include "game/core/gameInterface.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace {

class CountingGame : public GameInterface {
public:
   void processInputEvent(const InputEvent*) override { ++handled; }
   std::atomic<std::int64_t> handled{0};
};

CountingGame* gGame = nullptr;

void BM_PostFromThreads(benchmark::State& state)
{
   if (state.thread_index() == 0)
      gGame = new CountingGame;
   InputEvent event;
   event.deviceInst = std::uint32_t(state.thread_index());
   std::int64_t posted = 0;
   for (auto _ : state) {
      gGame->postEvent(event);
      // Thread 0 plays the main loop so the buffers do not grow without end.
      if (state.thread_index() == 0 && (++posted & 255) == 0)
         gGame->processEvents();
   }
   state.SetItemsProcessed(state.iterations());
   if (state.thread_index() == 0) {
      gGame->processEvents();
      delete gGame;
      gGame = nullptr;
   }
}
BENCHMARK(BM_PostFromThreads)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

void BM_DispatchPass(benchmark::State& state)
{
   CountingGame game;
   const auto perPass = state.range(0);
   InputEvent event;
   for (auto _ : state) {
      state.PauseTiming();
      for (std::int64_t i = 0; i < perPass; ++i)
         game.postEvent(event);
      state.ResumeTiming();
      game.processEvents();
   }
   state.SetItemsProcessed(state.iterations() * perPass);
}
BENCHMARK(BM_DispatchPass)->Arg(16)->Arg(256)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
