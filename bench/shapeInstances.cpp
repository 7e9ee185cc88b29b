// Fifty walking instances of a 2,000-vertex skinned character (the sample character's
// description with finer boxes) drawn a frame on the real GL device (llvmpipe under Xvfb):
// frames per second, and the CPU time per instance of animation, skinning and draw calls.
// Needs an X display and the built sample archive; skips without them.
#include "shapeBuild.h"

#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "dgl/texture/textureSeams.h"
#include "dgl/shader/toonShader.h"
#include "platformSDL/video.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int kInstances = 50;
constexpr int kW = 800, kH = 600;

std::string readText(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), {}};
}

// The character with every box divided 6 x 6 a face (about 2,000 vertices), and its walk.
bool buildCharacter(TSShape& shape, std::string& why)
{
   const std::string source = std::string(MW_SOURCE_DIR) + "/sample/shapes/";
   // Works on copies in the temporary directory, so the finer character never touches the sample's
   // sources.
   const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mw_bench_shapes";
   std::filesystem::create_directories(dir);
   std::filesystem::copy_file(source + "skeleton.txt", dir / "skeleton.txt",
                              std::filesystem::copy_options::overwrite_existing);
   std::filesystem::copy_file(source + "walk.txt", dir / "walk.txt", std::filesystem::copy_options::overwrite_existing);
   const std::string fine = std::regex_replace(readText(source + "character.txt"), std::regex("div 2"), "div 6");
   // The temporary stream is destroyed at the end of this statement, which writes out and closes
   // the file before the build below reads it.
   std::ofstream(dir / "character.txt", std::ios::binary) << fine;
   TSShape built, walk;
   MwShape::BuildError error;
   // The || skips the walk when the character fails, so error describes the first failure. The
   // return below uses the comma operator: it stores the message and yields false.
   if (!MwShape::buildFromDescription((dir / "character.txt").string(), built, error) ||
       !MwShape::buildFromDescription((dir / "walk.txt").string(), walk, error))
      return why = error.message, false;
   // The built shape is written to bytes and read back, so what is drawn has gone through the
   // shape reader.
   if (!shape.read(built.write(), why, "shapes"))
      return false;
   // Comes last because the walk's sequences are added to a shape that must already be loaded.
   return shape.importSequences(walk, why);
}

std::vector<std::uint8_t> readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), {}};
}

void BM_FiftySkinnedInstances(benchmark::State& state)
{
   if (!std::getenv("DISPLAY")) {
      state.SkipWithError("needs an X display (run under xvfb-run)");
      return;
   }
   Con::init();
   if (!ArchiveMgr::getShared()->mountImage("sample.qxa",
                                            readFile(std::string(MW_BINARY_DIR) + "/game/data/sample.qxa"))) {
      state.SkipWithError("the sample archive is not built");
      return;
   }
   // The readers are filled in before they are handed to the resource manager, and both steps
   // precede the first use of a resource.
   EngineResourceReaders readers;
   addBitmapResourceReaders(readers);
   registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   TextureSeams::createManager();
   FrameAllocator::init();
   if (!Platform::initVideo(kW, kH, "bench")) {
      state.SkipWithError("no OpenGL window");
      return;
   }
   {
      // The shape, its instances and the light live in an inner block, so they are gone before the
      // video and resource teardown after it.
      auto* shape = new TSShape();
      shape->setPath("shapes/benchCharacter.dts");
      std::string why;
      if (!buildCharacter(*shape, why)) {
         state.SkipWithError(why.c_str());
         RefCountedObj::release(shape);
         return;
      }
      std::size_t vertices = 0;
      for (const auto& m : shape->meshes)
         vertices += m->verts.size();
      std::vector<std::unique_ptr<TSShapeInstance>> instances;
      std::vector<TSAnimThread*> threads;
      for (int i = 0; i < kInstances; ++i) {
         instances.push_back(std::make_unique<TSShapeInstance>(shape, true));
         threads.push_back(instances.back()->addThread());
         // Spreads the walk over the crowd: instance 25 starts at 25 / 50 = 0.5, half a cycle from
         // instance 0, so the instances do not share one pose.
         instances.back()->setPos(threads.back(), float(i) / kInstances);
      }
      LightRecord sun;
      sun.type = LightRecord::Vector;
      // The manager is given the address of a local, so removeLight has to run before this block
      // ends.
      clientLightManager().addLight(&sun);

      double animateSeconds = 0.0, drawSeconds = 0.0;
      std::int64_t frames = 0;
      using Clock = std::chrono::steady_clock;
      const auto wallStart = Clock::now();
      for (auto _ : state) {
         gfxSetViewport(0, 0, kW, kH);
         GSurface::setFrustum(-0.07f, 0.07f, -0.05f, 0.05f, 0.1f, 200.0f, false);
         // Ten units back, looking along +y at a 10 x 5 grid of characters.
         MatrixF view = MatrixF::fromTranslation(Point3F(0, 10, -2));
         gfxLoadMatrix(kGfxView, &view);
         gfxClear(1 | 2, 0, 0, 0, 1);
         clientLightManager().selectLights(Point3F(0, 0, 0), 100.0f, ~0u);
         ToonShader::advanceColorMatrix(0.016f);
         gfxBeginFrame();
         gfxFlushState(kGfxAllFlags);
         // View, clear and light selection are done by now; they count toward fps but not toward
         // the animation time.
         const auto a0 = Clock::now();
         // All instances are animated before any is drawn, which lets one pair of clock readings
         // separate the two costs.
         for (int i = 0; i < kInstances; ++i) {
            instances[std::size_t(i)]->advanceThreadTime(threads[std::size_t(i)], 0.016f);
            instances[std::size_t(i)]->animateCurrentDetail();
         }
         const auto a1 = Clock::now();
         for (int i = 0; i < kInstances; ++i) {
            // Ten columns 1.6 apart, centred on x = 0 from -7.2 to 7.2, and five rows 2 apart. i /
            // 10 is an integer division: instance 23 is in column 3, row 2, at x = -2.4, y = 4.
            MatrixF world = MatrixF::fromTranslation(Point3F(float(i % 10) * 1.6f - 7.2f, float(i / 10) * 2.0f, 0));
            // Loaded before render, which would otherwise draw with the previous instance's
            // placement.
            gfxLoadMatrix(kGfxWorld, &world);
            instances[std::size_t(i)]->render(0, 0.0f);
         }
         Shader::setActive(nullptr, 0);
         gfxEndFrame();
         // Read before the buffers are swapped, so presenting the frame lowers fps without
         // entering the draw time.
         const auto a2 = Clock::now();
         Video::swapBuffers();
         animateSeconds += std::chrono::duration<double>(a1 - a0).count();
         drawSeconds += std::chrono::duration<double>(a2 - a1).count();
         ++frames;
      }
      const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
      // 120 frames of 50 instances make 6,000 instance draws to share the summed times.
      const double perInstance = double(frames) * kInstances;
      state.counters["fps"] = wall > 0.0 ? double(frames) / wall : 0.0;
      state.counters["animateUsPerInstance"] = perInstance > 0 ? animateSeconds * 1e6 / perInstance : 0.0;
      state.counters["skinAndDrawUsPerInstance"] = perInstance > 0 ? drawSeconds * 1e6 / perInstance : 0.0;
      state.counters["vertices"] = double(vertices);
      clientLightManager().removeLight(&sun);
      // The instances were made from the shape, so they go before the last reference held here is
      // released.
      instances.clear();
      RefCountedObj::release(shape);
   }
   // The window closes first, then the texture, resource and archive managers go, and the frame
   // allocator last.
   Video::shutdown();
   TextureSeams::destroyManager();
   ResourceMgr::releaseShared();
   ArchiveMgr::releaseShared();
   FrameAllocator::destroy();
}
// A fixed count keeps the library from calling the function repeatedly to find one, so window and
// archive are set up once. At 0.016 s a frame the walk advances 1.92 s.
BENCHMARK(BM_FiftySkinnedInstances)->Unit(benchmark::kMillisecond)->Iterations(120);

} // namespace

BENCHMARK_MAIN();
