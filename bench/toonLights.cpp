// Light selection and narrowing for a frame (200 lights x 500 objects x 4 meshes), and the GL
// calls of the ARB toon apply when two materials alternate (counted on the recorder).
#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/resourcePath.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/device/gfxCaps.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/shader/toonShader.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Lights stand on a 20 x 10 grid 10 units apart and objects on a 25 x 20 grid over nearly the same
// area. With a light radius of 25, the objects have several lights in reach.
void selectionAndNarrowing(benchmark::State& state)
{
   GfxGLRecorder gl;
   gl.setLogging(false);
   gfxResetDevice();
   LightManager manager;
   std::vector<std::unique_ptr<LightRecord>> lights;
   for (int i = 0; i < 200; ++i) {
      auto l = std::make_unique<LightRecord>();
      l->position = {float(i % 20) * 10.0f, float(i / 20) * 10.0f, 0};
      l->radius = 25.0f;
      l->type = i % 10 == 0 ? LightRecord::Spot : LightRecord::Point;
      // The manager gets the raw pointer before ownership moves into the vector. Moving a
      // unique_ptr leaves the record where it is, so the address holds when the vector grows.
      manager.addLight(l.get());
      lights.push_back(std::move(l));
   }
   std::uint64_t meshes = 0;
   for (auto _ : state) {
      ++Video::smFrameCount;
      for (int o = 0; o < 500; ++o) {
         const Point3F centre{float(o % 25) * 8.0f, float(o / 25) * 5.0f, 0};
         manager.selectLights(centre, 3.0f, ~0u);
         // Translating by -centre puts the object at the origin, which is why the mesh boxes below
         // are given in object space.
         const MatrixF toObject = MatrixF::fromTranslation(-centre);
         for (int m = 0; m < 4; ++m) {
            // y runs from -2 to 1, so the four boxes are slabs one unit thick, stacked from y = -2
            // to y = 2.
            const float y = float(m) - 2.0f;
            manager.filterLightsByBox(toObject, {-1, y, -1}, {1, y + 1, 1}, 8);
            ++meshes;
         }
      }
      benchmark::DoNotOptimize(manager.getChangeStamp());
   }
   state.SetItemsProcessed(std::int64_t(meshes));
}
BENCHMARK(selectionAndNarrowing)->Unit(benchmark::kMillisecond);

void arbApplyTwoMaterials(benchmark::State& state)
{
   GfxGLRecorder gl;
   gl.setLogging(false);
   GLCapabilities caps;
   caps.multitexture = caps.textureEnvCombine = caps.textureEnvDot3 = true;
   caps.vertexProgram = caps.fragmentProgram = true;
   caps.textureUnits = 4;
   // The device code is handed the address of a local, so gfxUseCaps(nullptr) must run before this
   // function returns.
   gfxUseCaps(&caps);
   FrameAllocator::init();
   gfxResetDevice();
   gfxResetResources();
   Con::setVariable("$pref::Video::shading", "1");
   initShaders();
   {
      // The inner scope destroys both shaders before shutdownShaders() runs. The active shader is
      // set to null first, so that it doesn't point at a dead local.
      ToonShader a, b;
      // Making a active up front means the first timed call, for b, is already a change of
      // material, as is each call after it.
      Shader::setActive(&a, 0);
      gl.clear();
      std::uint64_t applies = 0;
      for (auto _ : state) {
         Shader::setActive(&b, 0);
         Shader::setActive(&a, 0);
         applies += 2;
      }
      state.counters["glCallsPerApply"] = double(gl.callCount()) / double(applies ? applies : 1);
      Shader::setActive(nullptr, 0);
   }
   shutdownShaders();
   gfxResetResources();
   gfxResetDevice();
   FrameAllocator::destroy();
   gfxUseCaps(nullptr);
}
BENCHMARK(arbApplyTwoMaterials);

} // namespace

BENCHMARK_MAIN();
