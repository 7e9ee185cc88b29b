// The Flash render handler on the GL recorder: a mesh-heavy 1280 x 800 movie frame (solid and
// bitmap fills, some with the additive second pass), vertices per second and GL draw calls
// per mesh.
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "gui/flash/flashRenderHandler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kMeshes = 400;
constexpr int kStripVertices = 120;

struct Frame {
   GfxGLRecorder gl;
   render_handler_qx handler;
   gameswf::smart_ptr<gameswf::bitmap_info> bitmap;
   std::vector<std::vector<float>> meshes;

   Frame()
   {
      gl.setWindowSize(1280, 800);
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      gameswf::image im;
      im.kind = gameswf::image::RGB;
      im.width = im.height = 64;
      im.pitch = 192;
      im.data.assign(192 * 64, 128);
      bitmap.reset(handler.create_bitmap_info_rgb(&im));
      // Wavy strips across the stage, in twips.
      for (int m = 0; m < kMeshes; ++m) {
         std::vector<float> strip;
         const float y0 = float(m % 40) * 400.0f, x0 = float(m / 40) * 2560.0f;
         for (int i = 0; i < kStripVertices; ++i) {
            strip.push_back(x0 + float(i / 2) * 40.0f);
            strip.push_back(y0 + float(i % 2) * 300.0f + 50.0f * std::sin(float(i) * 0.3f));
         }
         meshes.push_back(std::move(strip));
      }
   }
   ~Frame()
   {
      bitmap.reset();
      Shader::setActive(nullptr, 0);
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
   }
   // One frame; every fourth mesh a bitmap fill, every eighth with an additive offset.
   void draw()
   {
      gfxBeginFrame();
      handler.begin_display({24, 32, 48, 255}, 0, 0, 1280, 800, 0, 25600, 0, 16000);
      for (int m = 0; m < kMeshes; ++m) {
         gameswf::cxform cx;
         if (m % 8 == 4)
            cx.m[0][1] = 64;
         handler.set_cxform(cx);
         gameswf::matrix mat;
         mat.m[0][2] = float(m % 7);
         handler.set_matrix(mat);
         if (m % 4 == 0 || m % 8 == 4)
            handler.fill_style_bitmap(0, bitmap.get(), gameswf::matrix{}, gameswf::WRAP_REPEAT);
         else
            handler.fill_style_color(0, {std::uint8_t(m), 100, 200, 255});
         handler.draw_mesh_strip_float(meshes[std::size_t(m)].data(), kStripVertices);
      }
      handler.end_display();
      gfxEndFrame();
   }
};

void BM_FlashMeshFrame(benchmark::State& state)
{
   Frame f;
   // One logged frame for the draw calls per mesh: one, two with the additive pass.
   f.gl.setLogging(true);
   f.draw();
   f.gl.clear();
   f.draw();
   const double draws = double(f.gl.count("glDrawArrays")) - 1; // less the background quad
   f.gl.setLogging(false);
   for (auto _ : state)
      f.draw();
   state.counters["vertices/s"] =
       benchmark::Counter(double(kMeshes * kStripVertices) * double(state.iterations()), benchmark::Counter::kIsRate);
   state.counters["drawCallsPerMesh"] = draws / kMeshes;
   state.counters["additiveMeshes"] = kMeshes / 8;
}
BENCHMARK(BM_FlashMeshFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
