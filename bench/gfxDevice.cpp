// Device layer: GL calls and time per draw through the recorder (calls counted, not logged),
// for repeated identical draws, state changes between draws and a frame of immediate quads.
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"

#include <benchmark/benchmark.h>

namespace {

// Measures time and GL calls per draw for three drawing patterns, with a recorder in place of a
// real driver. Each benchmark creates its own Session, which resets device and resources, so state
// left by one run cannot change the count of the next. After its setup a benchmark clears the
// recorder, draws in the timed loop, and hands its number of draws to report(), which divides the
// recorded calls by it.
struct Session {
   GfxGLRecorder gl;
   Session()
   {
      gl.setLogging(false);
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      gfxSetViewport(0, 0, 800, 600);
      gfxSetOrtho(0, 800, 600, 0, -1, 1);
   }
   ~Session()
   {
      Shader::setActive(nullptr, 0);
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
   }
   void report(benchmark::State& state, std::uint64_t draws)
   {
      // With no draws the divisor becomes 1, which avoids a division by zero.
      state.counters["glCallsPerDraw"] = double(gl.callCount()) / double(draws ? draws : 1);
      state.SetItemsProcessed(std::int64_t(draws));
   }
};

void drawFromBuffer(GfxHandle vb)
{
   gfxSetVertexBuffer(vb);
   gfxDrawPrimitive(kGfxTriangles, 0, 36);
}

void BM_IdenticalBufferDraws(benchmark::State& state)
{
   Session s;
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormatPCT, 36, false);
   const GfxHandle tex = gfxCreateTexture(kGfxTexRGBA, 64, 64, 1, 1);
   gfxSetTexture(tex, 0);
   gfxSetTextureMode(4);
   // One draw before the clear takes the first-time state setup out of the count, leaving what a
   // repeated draw costs.
   drawFromBuffer(vb);
   s.gl.clear();
   std::uint64_t draws = 0;
   for (auto _ : state) {
      drawFromBuffer(vb);
      ++draws;
   }
   s.report(state, draws);
}
BENCHMARK(BM_IdenticalBufferDraws);

void BM_StateChangesBetweenDraws(benchmark::State& state)
{
   Session s;
   const GfxHandle vb = gfxCreateVertexBuffer(kGfxFormatPCT, 36, false);
   GfxHandle tex[2] = {gfxCreateTexture(kGfxTexRGBA, 64, 64, 1, 1), gfxCreateTexture(kGfxTexRGBA, 64, 64, 1, 1)};
   gfxSetTextureMode(4);
   s.gl.clear();
   std::uint64_t draws = 0;
   for (auto _ : state) {
      // k alternates between 0 and 1, so blend mode, depth write and texture all differ from the
      // previous draw.
      const int k = int(draws & 1);
      gfxPushState();
      gfxSetBlendMode(k ? 2 : 1);
      gfxSetDepthWrite(k);
      gfxSetTexture(tex[k], 0);
      gfxTranslate(kGfxWorld, 1, 0, 0);
      drawFromBuffer(vb);
      gfxPopState();
      ++draws;
   }
   s.report(state, draws);
}
BENCHMARK(BM_StateChangesBetweenDraws);

void BM_TenThousandImmediateQuads(benchmark::State& state)
{
   Session s;
   s.gl.clear();
   std::uint64_t draws = 0;
   for (auto _ : state) {
      gfxBeginFrame();
      for (int q = 0; q < 10000; ++q) {
         // The quads form a 100 by 100 grid of 8 x 6 cells that exactly fills 800 x 600; q = 101
         // starts at 8, 6.
         const float x = float(q % 100) * 8, y = float(q / 100) * 6;
         gfxBegin(kGfxQuads, kGfxFormatPC, 4);
         gfxVertex3f(x, y, 0);
         gfxColor4ub(255, 0, 0, 255);
         gfxVertex3f(x + 8, y, 0);
         gfxColor4ub(255, 0, 0, 255);
         gfxVertex3f(x + 8, y + 6, 0);
         gfxColor4ub(255, 0, 0, 255);
         gfxVertex3f(x, y + 6, 0);
         gfxColor4ub(255, 0, 0, 255);
         gfxEnd();
         // Counts quads, so the reported ratio is GL calls per quad, including those made by
         // beginning and ending the frame.
         ++draws;
      }
      Shader::setActive(nullptr, 0);
      gfxEndFrame();
   }
   s.report(state, draws);
}
BENCHMARK(BM_TenThousandImmediateQuads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
