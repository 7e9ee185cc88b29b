// A 200-control screen on the GL recorder (calls counted, not logged): whole canvas frames, and
// findControlAtPoint over points spread across the GUI space. The screen mixes depths from
// flat rows to five-deep chains, opaque bordered panels, labels in the sample's generated face
// (build/game/data/sample.qxa when it has been built; without it the labels draw no glyphs),
// hidden and non-modal controls, and dialogs on layers 0 and 1 above the content.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/font/gFontResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/texture/textureSeams.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/core/guiCanvas.h"
#include "math/mRandom.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kControls = 200;
constexpr std::int32_t kMaxDepth = 5;

struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   bool fonts = false;

   Session()
   {
      gl.setLogging(false);
      static const bool consoleUp = [] {
         Con::init();
         return true;
      }();
      (void)consoleUp;
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      Sim::init();
      fonts = ArchiveMgr::getShared()->mount(MW_BINARY_DIR "/game/data/sample", true);
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      Con::setVariable("$fontPath", "fonts");
      Video::setCurrentMode(Resolution{1920, 1080, 32}, false);

      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 20;"
                    "  fontColor = \"230 230 210 255\"; };"
                    "new GuiControlProfile(BenchPanel : GuiDefaultProfile) { opaque = true; modal = true; border = 1;"
                    "  fillColor = \"40 70 110 255\"; borderColor = \"200 200 220 255\"; };"
                    "new GuiControlProfile(BenchPane : GuiDefaultProfile) { modal = false; };",
                    false, "bench");
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      canvas->setContentControl(buildScreen(7, kControls - 2 * 12));
      canvas->pushDialogControl(buildScreen(11, 12), 0);
      canvas->pushDialogControl(buildScreen(13, 12), 1);
   }
   ~Session()
   {
      canvas->deleteObject();
      Sim::shutdown();
      TextureSeams::destroyManager();
      ResourceMgr::releaseShared();
      ArchiveMgr::releaseShared();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }

   // A random screen as they are built: each new control joins one picked among those less
   // than five deep, or one of the last few made; panels (opaque, bordered, modal), labels and
   // plain non-modal panes; one control in nine hidden.
   static GuiControl* buildScreen(std::uint32_t seed, int count)
   {
      MRandomLCG random(seed);
      auto* root = new GuiControl;
      root->registerObject();
      root->setBounds(Point2F(0, 0), Point2F(1280, 800));
      std::vector<GuiControl*> open{root};
      std::vector<std::int32_t> depths{0};
      for (int i = 1; i < count; ++i) {
         const std::int32_t n = std::int32_t(open.size());
         const std::size_t pick = std::size_t(random.randI(0, 2) == 0 ? random.randI(std::max(0, n - 4), n - 1)
                                                                        : random.randI(0, n - 1));
         GuiControl* parent = open[pick];
         const std::int32_t depth = depths[pick] + 1;
         GuiControl* c = nullptr;
         const std::int32_t kind = random.randI(0, 2);
         if (kind == 0) {
            auto* label = new GuiTextCtrl;
            label->registerObject();
            label->setText("Mirewatch: a label of the bench");
            c = label;
         } else {
            c = new GuiControl;
            c->registerObject();
            c->setControlProfile(
                static_cast<GuiControlProfile*>(Sim::findObjectByName(StringTable::insert(kind == 1 ? "BenchPanel" : "BenchPane"))));
         }
         const Point2F& pe = parent->getExtent();
         const float w = 16.0f + random.randF() * pe.x * 0.7f, h = 12.0f + random.randF() * pe.y * 0.7f;
         c->setBounds(Point2F(random.randF() * std::max(0.0f, pe.x - w), random.randF() * std::max(0.0f, pe.y - h)),
                      Point2F(w, h));
         if (random.randI(0, 8) == 0)
            c->setVisibility(false, false);
         parent->addObject(c);
         if (depth < kMaxDepth && kind != 0) {
            open.push_back(c);
            depths.push_back(depth);
         }
      }
      return root;
   }
};

void BM_CanvasFrame(benchmark::State& state)
{
   Session s;
   s.canvas->renderFrame(false, false); // fonts and textures load on the first frame
   const std::uint64_t before = s.gl.callCount();
   for (auto _ : state)
      s.canvas->renderFrame(false, false);
   state.counters["glCallsPerFrame"] = double(s.gl.callCount() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
   state.counters["fonts"] = s.fonts ? 1.0 : 0.0;
   state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_CanvasFrame)->Unit(benchmark::kMicrosecond);

void BM_FindControlAtPoint(benchmark::State& state)
{
   Session s;
   MRandomLCG random(3);
   std::vector<Point2F> points(512);
   for (Point2F& p : points)
      p = Point2F(random.randF() * 1280.0f, random.randF() * 800.0f);
   std::size_t next = 0, hitCanvas = 0;
   for (const Point2F& p : points)
      hitCanvas += s.canvas->findControlAtPoint(p, -1) == s.canvas ? 1 : 0;
   for (auto _ : state)
      benchmark::DoNotOptimize(s.canvas->findControlAtPoint(points[++next % points.size()], -1));
   state.counters["canvasHits"] = double(hitCanvas) / double(points.size());
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindControlAtPoint);

} // namespace

BENCHMARK_MAIN();
