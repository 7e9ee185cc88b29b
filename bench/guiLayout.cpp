// Resizing a tree of 1,000 controls: mixed sizing rules on both axes, nesting from flat rows
// to deep chains and extents of every size, re-laid out from alternating root sizes.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "gui/core/guiControl.h"
#include "math/mRandom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kControls = 1000;

// A random tree: each new control joins a random earlier one, with a bias towards recent
// ones so that both wide levels and chains over ten deep occur.
GuiControl* buildTree()
{
   MRandomLCG random(7);
   auto* root = new GuiControl;
   root->registerObject();
   root->setBounds(Point2F(0, 0), Point2F(1280, 800));
   std::vector<GuiControl*> all{root};
   for (int i = 1; i < kControls; ++i) {
      const std::size_t back = std::size_t(random.randI(0, std::int32_t(std::min<std::size_t>(all.size(), 40)) - 1));
      GuiControl* parent = random.randI(0, 3) == 0 ? all[random.randI(0, std::int32_t(all.size()) - 1)]
                                                   : all[all.size() - 1 - back];
      auto* c = new GuiControl;
      c->registerObject();
      const Point2F& pe = parent->getExtent();
      const float w = 8.0f + random.randF() * pe.x * 0.8f, h = 2.0f + random.randF() * pe.y * 0.8f;
      c->setSizing(random.randI(0, 5), random.randI(0, 5));
      c->setBounds(Point2F(random.randF() * (pe.x - w), random.randF() * (pe.y - h)), Point2F(w, h));
      parent->addObject(c);
      all.push_back(c);
   }
   return root;
}

void BM_ResizeMixedTree(benchmark::State& state)
{
   static const bool consoleUp = [] {
      Con::init();
      return true;
   }();
   (void)consoleUp;
   Sim::init();
   GuiControl* root = buildTree();
   const Point2F sizes[] = {{1600, 900}, {1280, 800}, {1024, 768}, {1920, 1080}};
   std::size_t next = 0;
   for (auto _ : state) {
      root->setBounds(Point2F(0, 0), sizes[next++ % std::size(sizes)]);
      benchmark::DoNotOptimize(root->getExtent());
   }
   state.SetItemsProcessed(state.iterations() * kControls);
   Sim::shutdown();
}
BENCHMARK(BM_ResizeMixedTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
