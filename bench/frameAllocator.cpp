// Frame allocator: small scratch allocations and resets, in the buffer and past it.
#include "core/frameAllocator.h"

#include <benchmark/benchmark.h>

namespace {

// Times bursts of small scratch allocations that a FrameAllocatorMarker frees together, first
// starting from an empty buffer and then with the buffer already used up.
void BM_AllocAndReset(benchmark::State& state)
{
   FrameAllocator::init();
   const auto count = state.range(0);
   for (auto _ : state) {
      FrameAllocatorMarker marker;
      for (std::int64_t i = 0; i < count; ++i)
         benchmark::DoNotOptimize(marker.alloc(std::size_t(24 + (i & 7))));
   }
   state.SetItemsProcessed(state.iterations() * count);
   FrameAllocator::destroy();
}
BENCHMARK(BM_AllocAndReset)->Arg(1)->Arg(64)->Arg(1024);

void BM_OverflowAndReset(benchmark::State& state)
{
   FrameAllocator::init();
   // Allocated outside the loop's markers, this block stays in place, so each alloc(256) below
   // finds the buffer full.
   FrameAllocator::alloc(FrameAllocator::kBufferSize);
   for (auto _ : state) {
      FrameAllocatorMarker marker;
      for (int i = 0; i < 16; ++i)
         benchmark::DoNotOptimize(marker.alloc(256));
   }
   state.SetItemsProcessed(state.iterations() * 16);
   FrameAllocator::destroy();
}
BENCHMARK(BM_OverflowAndReset);

} // namespace

BENCHMARK_MAIN();
