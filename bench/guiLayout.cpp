// Resizing a tree of 1,000 controls: mixed sizing rules on both axes, nesting from flat rows
// to deep chains and extents of every size, re-laid out from alternating root sizes.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "gui/core/guiControl.h"
#include "math/mRandom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kControls = 1000;
constexpr std::int32_t kMaxDepth = 6;

// A random tree as screens are built: each new control joins a control picked at random
// among those less than six levels deep, or one of the last few made, so levels range from
// a few wide panes to full six-deep chains; every sizing rule on both axes, extents from the
// minimum to most of the parent.
GuiControl* buildTree()
{
   MRandomLCG random(7);
   auto* root = new GuiControl;
   root->registerObject();
   root->setBounds(Point2F(0, 0), Point2F(1280, 800));
   std::vector<GuiControl*> all{root};
   std::vector<std::int32_t> depths{0};
   std::vector<GuiControl*> open{root}; // may take children
   for (int i = 1; i < kControls; ++i) {
      const std::int32_t count = std::int32_t(open.size());
      GuiControl* parent = random.randI(0, 2) == 0 ? open[std::size_t(random.randI(std::max(0, count - 4), count - 1))]
                                                   : open[std::size_t(random.randI(0, count - 1))];
      auto* c = new GuiControl;
      c->registerObject();
      const Point2F& pe = parent->getExtent();
      const float w = 8.0f + random.randF() * pe.x * 0.8f, h = 2.0f + random.randF() * pe.y * 0.8f;
      // Panes near the top stretch with the screen (width, relative or fixed aspect); deeper
      // controls take any rule.
      const std::int32_t depth = depths[std::size_t(std::find(all.begin(), all.end(), parent) - all.begin())] + 1;
      constexpr std::int32_t kStretching[] = {GuiControl::horizResizeWidth, GuiControl::horizResizeRelative,
                                              GuiControl::horizResizeAspect};
      if (depth <= 2)
         c->setSizing(kStretching[random.randI(0, 2)], kStretching[random.randI(0, 1)]);
      else
         c->setSizing(random.randI(0, 5), random.randI(0, 5));
      c->setBounds(Point2F(random.randF() * std::max(0.0f, pe.x - w), random.randF() * std::max(0.0f, pe.y - h)),
                   Point2F(w, h));
      parent->addObject(c);
      all.push_back(c);
      depths.push_back(depth);
      if (depth < kMaxDepth)
         open.push_back(c);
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
   std::vector<Point2F> before;
   for (SimSetIterator it(root); it; ++it)
      before.push_back(static_cast<GuiControl*>(*it)->getExtent());
   root->setBounds(Point2F(0, 0), sizes[0]);
   std::size_t index = 0, resized = 0;
   for (SimSetIterator it(root); it; ++it, ++index)
      resized += static_cast<GuiControl*>(*it)->getExtent() == before[index] ? 0 : 1;
   state.counters["resized"] = double(resized);
   for (auto _ : state) {
      root->setBounds(Point2F(0, 0), sizes[++next % std::size(sizes)]);
      benchmark::DoNotOptimize(root->getExtent());
   }
   state.SetItemsProcessed(state.iterations() * kControls);
   Sim::shutdown();
}
BENCHMARK(BM_ResizeMixedTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
