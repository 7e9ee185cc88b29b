// Scene-container radius searches and ray casts over 1,000 and 5,000 objects, and path
// evaluation over 1,000 knots. The scenes mix object sizes (props, walls, a few large
// pieces), spread them over a 2 km area that wraps the bin grid, and move a share of them
// between queries as characters do. A growth series times ray casts alone at 10,000 and
// 100,000 objects and prints the cost at 100,000 over the cost at 10,000.
#include "console/console.h"
#include "sim/pathManager.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

class BenchPiece final : public SceneObject {
public:
   BenchPiece() { mTypeMask = 0x1; }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit) override
   {
      float t = 0.0f;
      if (!mObjBox.collideLine(start, end, &t, &hit->normal))
         return false;
      hit->t = t;
      return true;
   }
};

struct Scene {
   SceneContainer container;
   std::vector<std::unique_ptr<BenchPiece>> pieces;
   std::mt19937 rng{12345};

   Point3F randomPoint(float spread)
   {
      std::uniform_real_distribution<float> xy(-spread, spread), z(0.0f, 20.0f);
      return {xy(rng), xy(rng), z(rng)};
   }

   explicit Scene(int count)
   {
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      for (int i = 0; i < count; ++i) {
         auto p = std::make_unique<BenchPiece>();
         const float kind = unit(rng);
         // Mostly props of a metre or two, some walls, a few large pieces.
         const Point3F half = kind < 0.8f ? Point3F(0.5f + unit(rng), 0.5f + unit(rng), 1.0f)
                              : kind < 0.97f ? Point3F(8.0f * unit(rng) + 1.0f, 0.5f, 3.0f)
                                             : Point3F(60.0f * unit(rng) + 20.0f, 60.0f * unit(rng) + 20.0f, 10.0f);
         p->setObjectBox(Box3F(-half, half));
         MatrixF m = MatrixF::fromAxisAngle(Point3F(0, 0, 1), unit(rng) * 6.283f);
         // Two spreads: a dense town and the country around it.
         m.setPosition(randomPoint(i % 3 == 0 ? 1000.0f : 250.0f));
         p->setWorldTransform(m);
         container.addObject(p.get());
         pieces.push_back(std::move(p));
      }
   }
   // Moves every tenth object a few metres, as walking characters do between frames.
   void moveSome()
   {
      std::uniform_real_distribution<float> step(-3.0f, 3.0f);
      for (std::size_t i = 0; i < pieces.size(); i += 10) {
         Point3F p = pieces[i]->getWorldPosition() + Point3F(step(rng), step(rng), 0.0f);
         pieces[i]->setWorldPosition(p);
      }
   }
};

void BM_RadiusSearch(benchmark::State& state)
{
   Con::addOutputConsumer(&quiet);
   Scene scene(int(state.range(0)));
   std::uniform_real_distribution<float> radius(5.0f, 40.0f);
   std::size_t found = 0;
   for (auto _ : state) {
      scene.moveSome();
      for (int q = 0; q < 16; ++q) {
         scene.container.initRadiusSearch(scene.randomPoint(300.0f), radius(scene.rng), 0x1);
         while (scene.container.radiusSearchNext())
            ++found;
      }
   }
   benchmark::DoNotOptimize(found);
   state.SetItemsProcessed(state.iterations() * 16);
   Con::removeOutputConsumer(&quiet);
}
BENCHMARK(BM_RadiusSearch)->Arg(1000)->Arg(5000);

void BM_ContainerRayCast(benchmark::State& state)
{
   Scene scene(int(state.range(0)));
   std::uniform_real_distribution<float> length(5.0f, 400.0f), angle(0.0f, 6.283f);
   int hits = 0;
   for (auto _ : state) {
      scene.moveSome();
      for (int q = 0; q < 16; ++q) {
         // Ground tests straight down, picking and sight lines across the town.
         const Point3F start = scene.randomPoint(300.0f);
         const float a = angle(scene.rng), l = length(scene.rng);
         const Point3F end = q % 4 == 0 ? start - Point3F(0, 0, 30)
                                        : start + Point3F(std::cos(a) * l, std::sin(a) * l, -2.0f);
         SceneRayHit hit;
         hits += scene.container.castRay(start, end, 0x1, &hit);
      }
   }
   benchmark::DoNotOptimize(hits);
   state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_ContainerRayCast)->Arg(1000)->Arg(5000);

std::map<int, double>& usPerRay()
{
   static std::map<int, double> m;
   return m;
}

// The same rays at 10,000 and 100,000 objects (ten times as many along each ray), the casts
// alone timed.
void BM_ContainerRayCastAtCount(benchmark::State& state)
{
   Scene scene(int(state.range(0)));
   std::uniform_real_distribution<float> length(5.0f, 400.0f), angle(0.0f, 6.283f);
   int hits = 0;
   double seconds = 0;
   std::int64_t rays = 0;
   for (auto _ : state) {
      state.PauseTiming();
      scene.moveSome();
      state.ResumeTiming();
      const auto t0 = std::chrono::steady_clock::now();
      for (int q = 0; q < 16; ++q) {
         const Point3F start = scene.randomPoint(300.0f);
         const float a = angle(scene.rng), l = length(scene.rng);
         const Point3F end = q % 4 == 0 ? start - Point3F(0, 0, 30)
                                        : start + Point3F(std::cos(a) * l, std::sin(a) * l, -2.0f);
         SceneRayHit hit;
         hits += scene.container.castRay(start, end, 0x1, &hit);
      }
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      rays += 16;
   }
   benchmark::DoNotOptimize(hits);
   const double us = seconds * 1e6 / double(rays);
   auto& best = usPerRay()[int(state.range(0))];
   best = best == 0 ? us : std::min(best, us);
   state.counters["us_per_ray"] = us;
   state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_ContainerRayCastAtCount)->Arg(10000)->Arg(100000);

void BM_PathPosition(benchmark::State& state)
{
   PathManager paths;
   const std::uint32_t index = paths.allocatePath();
   std::mt19937 rng(99);
   std::uniform_real_distribution<float> xy(-500.0f, 500.0f);
   std::uniform_int_distribution<int> travel(200, 3000), delay(0, 800), smoothing(0, 2);
   std::vector<PathKnot> knots(1000);
   for (PathKnot& k : knots) {
      k.position = Point3F(xy(rng), xy(rng), 10.0f);
      k.rotation = QuatF(AngAxisF(Point3F(0, 0, 1), xy(rng) * 0.01f));
      k.msToNext = travel(rng);
      k.delayMs = delay(rng) < 600 ? 0 : delay(rng);
      k.smoothing = smoothing(rng);
   }
   paths.updatePath(index, knots, true);
   const double total = double(paths.getPathTotalTime(index));
   std::uniform_real_distribution<double> when(0.0, total);
   Point3F p;
   QuatF q;
   for (auto _ : state) {
      paths.getPathPosition(index, when(rng), p, q);
      benchmark::DoNotOptimize(p);
      benchmark::DoNotOptimize(q);
   }
}
BENCHMARK(BM_PathPosition);

} // namespace

int main(int argc, char** argv)
{
   benchmark::Initialize(&argc, argv);
   if (benchmark::ReportUnrecognizedArguments(argc, argv))
      return 1;
   benchmark::RunSpecifiedBenchmarks();
   benchmark::Shutdown();
   const auto& m = usPerRay();
   if (m.count(10000) && m.count(100000))
      std::printf("container ray cast: %.2f us at 10,000 objects, %.2f us at 100,000: %.2f x for 10 x the objects\n",
                  m.at(10000), m.at(100000), m.at(100000) / m.at(10000));
   return 0;
}
