// The particle system at 20,000 live sprites over 100 emitters (200 each, steady: one born and
// one expiring every 5 ms): the update per particle, plain and drifting past four force
// sources; the sort and batch pass with its GL calls on the recorder; and a whole frame through
// the client scene graph on a real context at 1280 x 800 (Mesa llvmpipe under Xvfb). Every
// benchmark reports the heap allocations per frame after warm-up. A growth series runs the
// plain update at 10,000 and 100,000 particles (50 and 500 emitters) and prints the cost per
// particle at 100,000 over the cost at 10,000.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/particleForce.h"
#include "game/particles/spriteParticle.h"
#include "math/mRandom.h"
#include "platformSDL/video.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "services/subsystems.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <new>
#include <vector>

// The counting operator new below pairs with its own delete; GCC's check does not see that
// the replaced global operators belong together.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<std::uint64_t> gAllocations{0};

} // namespace

void* operator new(std::size_t size)
{
   ++gAllocations;
   if (void* p = std::malloc(size ? size : 1))
      return p;
   throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
   std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
   std::free(p);
}

namespace {

constexpr int kEmitters = 100;
constexpr std::uint32_t kFrameMs = 16;

class Source : public SceneObject {
public:
   const void* getParticleForceData() const override { return &force; }
   ParticleForce force;
};

// 100 emitters on a 10 x 10 grid in front of the camera, warmed up to their steady count.
class Field {
public:
   // The console and the simulation run already.
   explicit Field(bool drifting, int emitterCount = kEmitters)
   {
      MRandomLCG::shared().setSeed(7);
      mSprites = new SpriteParticleDataBlock;
      mSprites->assignName("BenchSprite");
      mSprites->textureName[0] = StringTable::insert("");
      mSprites->billboard = true;
      mSprites->lifetime = 1000;
      mSprites->period = 5;
      mSprites->ejectionVelocity = 1.0f;
      mSprites->thetaVariance = 180.0f;
      mSprites->phiVariance = 30.0f;
      mSprites->gravity = 0.1f;
      mSprites->drag = 0.2f;
      mSprites->allowDisplacement = drifting;
      mSprites->baseSizeX = mSprites->baseSizeY = 0.3f;
      mSprites->assignDataBlockId();
      mSprites->registerObject();
      mData = new NewParticleEmitterDataBlock;
      mData->name[0] = StringTable::insert("BenchSprite");
      mData->assignDataBlockId();
      mData->registerObject();
      for (int i = 0; i < emitterCount; ++i) {
         NewParticleEmitter* e = mData->createEmitter();
         e->bindDataBlock(mData);
         e->registerObject();
         mTransforms.push_back(MatrixF::fromTranslation(Point3F(float(i % 10) * 4 - 18, 40, float(i / 10) * 3 - 13)));
         mEmitters.push_back(e);
      }
      if (drifting)
         for (int i = 0; i < 4; ++i) {
            auto* s = new Source;
            s->registerObject();
            s->setRenderTransform(MatrixF::fromTranslation(Point3F(float(i) * 10 - 15, 40, 0)));
            s->force.radius = 25.0f;
            ParticleForce::registerForce(s);
            mSources.push_back(s);
         }
      for (int i = 0; i < 80; ++i) // more than a lifetime
         step();
   }
   ~Field()
   {
      for (Source* s : mSources) {
         ParticleForce::unregisterForce(s);
         s->deleteObject();
      }
      for (NewParticleEmitter* e : mEmitters)
         e->deleteObject();
   }
   void step()
   {
      for (std::size_t i = 0; i < mEmitters.size(); ++i) {
         mEmitters[std::size_t(i)]->emitParticles(false, mTransforms[std::size_t(i)], Point3F(0, 0, 0), kFrameMs, nullptr);
         mEmitters[std::size_t(i)]->advanceTime(float(kFrameMs) / 1000.0f);
      }
   }
   std::size_t liveParticles() const
   {
      std::size_t n = 0;
      for (const NewParticleEmitter* e : mEmitters)
         n += e->getParticleCount();
      return n;
   }
   const std::vector<NewParticleEmitter*>& emitters() const { return mEmitters; }

private:
   SpriteParticleDataBlock* mSprites = nullptr;
   NewParticleEmitterDataBlock* mData = nullptr;
   std::vector<NewParticleEmitter*> mEmitters;
   std::vector<MatrixF> mTransforms;
   std::vector<Source*> mSources;
};

void reportAllocations(benchmark::State& state, std::uint64_t before)
{
   state.counters["allocs/frame"] =
       benchmark::Counter(double(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

// The console and simulation for one benchmark.
struct SimSession {
   SimSession()
   {
      Con::init();
      Sim::init();
   }
   ~SimSession() { Sim::shutdown(); }
};

void update(benchmark::State& state, bool drifting)
{
   SimSession sim;
   Field field(drifting);
   state.counters["particles"] = double(field.liveParticles());
   const std::uint64_t before = gAllocations.load();
   for (auto _ : state)
      field.step();
   reportAllocations(state, before);
   state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(field.liveParticles()));
}

void BM_UpdatePlain(benchmark::State& state)
{
   update(state, false);
}
BENCHMARK(BM_UpdatePlain)->Unit(benchmark::kMillisecond);

std::map<int, double>& nsPerParticle()
{
   static std::map<int, double> m;
   return m;
}

void BM_UpdateAtCount(benchmark::State& state)
{
   SimSession sim;
   Field field(false, int(state.range(0)) / 200);
   state.counters["particles"] = double(field.liveParticles());
   double seconds = 0;
   std::size_t updated = 0;
   for (auto _ : state) {
      const std::size_t live = field.liveParticles();
      const auto t0 = std::chrono::steady_clock::now();
      field.step();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      updated += live;
   }
   const double ns = seconds * 1e9 / double(updated);
   nsPerParticle()[int(state.range(0))] = ns;
   state.counters["ns_per_particle"] = ns;
}
BENCHMARK(BM_UpdateAtCount)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UpdateDriftingFourSources(benchmark::State& state)
{
   update(state, true);
}
BENCHMARK(BM_UpdateDriftingFourSources)->Unit(benchmark::kMillisecond);

// The render pass of every emitter on the recorder: sort, batch protocol, vertices.
void BM_SortAndBatch(benchmark::State& state)
{
   GfxGLRecorder gl;
   gl.setLogging(false);
   FrameAllocator::init();
   gfxResetDevice();
   gfxResetResources();
   SimSession sim;
   Field field(false);
   SceneStateDesc desc;
   SceneState scene(nullptr, desc);
   const auto frame = [&] {
      for (NewParticleEmitter* e : field.emitters()) {
         e->prepRenderImage(scene, scene.getStateKey());
         e->renderObject(SceneRenderImage{});
      }
   };
   frame();
   const std::uint64_t before = gAllocations.load();
   const std::uint64_t callsBefore = gl.callCount();
   for (auto _ : state)
      frame();
   reportAllocations(state, before);
   state.counters["GL calls/frame"] =
       benchmark::Counter(double(gl.callCount() - callsBefore), benchmark::Counter::kAvgIterations);
   state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(field.liveParticles()));
   Shader::setActive(nullptr, 0);
   gfxResetResources();
   gfxResetDevice();
   FrameAllocator::destroy();
}
BENCHMARK(BM_SortAndBatch)->Unit(benchmark::kMillisecond);

// A whole frame on the real context: update, scene traversal, drawing, read-back of one
// pixel so the frame is finished. Skipped without a display.
void BM_FrameOnRealContext(benchmark::State& state)
{
   setenv("LP_NUM_THREADS", "0", 0);
   Con::init();
   if (!std::getenv("DISPLAY") || !Platform::initVideo(1280, 800, "particles")) {
      state.SkipWithError("needs an X display with GLX (run under xvfb-run)");
      return;
   }
   FrameAllocator::init();
   Shader::setActive(nullptr, 0);
   gfxResetDevice();
   gfxResetResources();
   {
      SimSession sim;
      Subsystems::current().scene().createSceneGraphs();
      Field field(true);
      std::uint64_t inUpdate = 0;
      std::uint64_t inScene = 0;
      const auto frame = [&] {
         const std::uint64_t start = gAllocations.load();
         field.step();
         inUpdate += gAllocations.load() - start;
         gfxBeginFrame();
         GSurface::setViewport(RectF(0, 0, 1280, 800));
         GSurface::setFrustum(-1, 1, -0.625f, 0.625f, 1, 200, false);
         const MatrixF view;
         gfxLoadMatrix(kGfxView, &view);
         gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
         const std::uint64_t sceneStart = gAllocations.load();
         gClientSceneGraph->renderScene(~0u);
         inScene += gAllocations.load() - sceneStart;
         std::uint8_t px[4];
         gfxReadPixels(640, 400, 1, 1, px);
         gfxEndFrame();
      };
      for (int i = 0; i < 5; ++i)
         frame();
      inUpdate = inScene = 0;
      const std::uint64_t before = gAllocations.load();
      for (auto _ : state)
         frame();
      reportAllocations(state, before);
      // The scene traversal's own records (its per-frame scene state) against the particles'.
      state.counters["allocs/frame in update"] = benchmark::Counter(double(inUpdate), benchmark::Counter::kAvgIterations);
      state.counters["allocs/frame in scene render"] =
          benchmark::Counter(double(inScene), benchmark::Counter::kAvgIterations);
      state.counters["particles"] = double(field.liveParticles());
   }
   Subsystems::current().scene().destroySceneGraphs();
   Shader::setActive(nullptr, 0);
   gfxResetResources();
   gfxResetDevice();
   FrameAllocator::destroy();
   Video::shutdown();
}
BENCHMARK(BM_FrameOnRealContext)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   const auto& m = nsPerParticle();
   if (m.count(10000) && m.count(100000))
      std::printf("particle update: %.1f ns each at 10,000, %.1f ns at 100,000: %.2f x\n", m.at(10000), m.at(100000),
                  m.at(100000) / m.at(10000));
   return 0;
}
