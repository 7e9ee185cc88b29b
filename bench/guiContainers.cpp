// Layout containers on the GL recorder. A grid of 1,000 children laid out again on a resize
// (goal: at most 1 ms). A scroll control over a column of 100 or 10,000 rows scrolled one line a
// frame and drawn, the column drawing only the rows inside the window it is given (goal: the
// time per frame at 10,000 rows within 20 % of that at 100).
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiGridCtrl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

// A column of equal rows that draws only the rows crossing the update rectangle, as a list does.
class BenchRowColumn : public GuiControl {
public:
   static constexpr float kRow = 20.0f;
   void onRender(const Point2F& offset, const RectF& update) override
   {
      // Both edges are moved into the column's own space, where row r covers r * 20 to r * 20 +
      // 20. Scrolled 105 down with a window 598 high, top is 105 and bottom 703, so first is 5 and
      // last is 36: 31 rows are drawn however long the column is.
      const float top = update.point.y - offset.y, bottom = top + update.extent.y;
      const auto first = std::int32_t(std::max(0.0f, std::floor(top / kRow)));
      // The row count caps last at the column's end. A window wholly above the column gives a last
      // of zero or less, and the loop draws nothing.
      const auto last = std::int32_t(std::min(mExtent.y / kRow, std::ceil(bottom / kRow)));
      for (std::int32_t r = first; r < last; ++r)
         GSurface::fillRect(RectF(offset.x, offset.y + float(r) * kRow, mExtent.x, kRow - 2.0f),
                            (r & 1) ? ColorI(40, 60, 90, 255) : ColorI(90, 60, 40, 255));
   }
   // The vertical line step equals one row and follows kRow, so a DownArrow step in
   // BM_ScrollRowsFrame shifts the drawn range by one row.
   void getScrollLineSizes(std::uint32_t* row, std::uint32_t* column) override
   {
      *row = std::uint32_t(kRow);
      *column = 30;
   }
};

// Built anew for each run of a benchmark function, which the library may repeat with growing
// iteration counts. gl is the first member, so it exists before the constructor body resets the
// device and outlives the resets in the destructor.
struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;

   Session()
   {
      gl.setLogging(false);
      // The console is started once per process, since the destructor does not shut it down; the
      // static's initializer runs for the first Session and is skipped for later ones.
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
      Video::setCurrentMode(Resolution{1920, 1080, 32}, false);
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { };"
                    "new GuiControlProfile(BenchScroll) { opaque = true; border = 1; modal = true; };",
                    false, "bench");
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
   }
   ~Session()
   {
      // The canvas goes while Sim is still up, and Sim's remaining objects go before the graphics
      // resources and the device are reset.
      canvas->deleteObject();
      Sim::shutdown();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
};

void BM_GridLayout1000(benchmark::State& state)
{
   Session s;
   auto* grid = new GuiGridCtrl;
   grid->registerObject();
   grid->setFieldFromString("gridSize", "25 -1");
   grid->setFieldFromString("cellPadding", "2 2");
   grid->setFieldFromString("cellSpacing", "4 4");
   for (int i = 0; i < 1000; ++i) {
      auto* c = new GuiControl;
      c->registerObject();
      grid->addObject(c);
   }
   s.canvas->setContentControl(grid);
   bool wide = false;
   for (auto _ : state) {
      // The width flips between 1000 and 1280, so no pass repeats the size of the one before it
      // and the grid has a real change to lay out.
      grid->setBounds(Point2F(0, 0), Point2F(wide ? 1280.0f : 1000.0f, 800.0f));
      wide = !wide;
   }
   state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_GridLayout1000)->Unit(benchmark::kMicrosecond);

void BM_ScrollRowsFrame(benchmark::State& state)
{
   Session s;
   const auto rows = std::int32_t(state.range(0));
   auto* screen = new GuiControl;
   screen->registerObject();
   screen->setBounds(Point2F(0, 0), Point2F(1280, 800));
   auto* scroll = new GuiScrollCtrl;
   scroll->registerObject();
   scroll->setControlProfile(static_cast<GuiControlProfile*>(Sim::findObjectByName(StringTable::insert("BenchScroll"))));
   auto* column = new BenchRowColumn;
   column->registerObject();
   column->setBounds(Point2F(1, 1), Point2F(560, float(rows) * BenchRowColumn::kRow));
   scroll->addObject(column);
   screen->addObject(scroll);
   scroll->setBounds(Point2F(300, 100), Point2F(600, 600));
   s.canvas->setContentControl(screen);
   // One frame is drawn before the count is taken, which keeps first-frame work out of
   // glCallsPerFrame.
   s.canvas->renderFrame(false, false);
   const std::uint64_t before = s.gl.callCount();
   for (auto _ : state) {
      // Once the window's lower edge reaches the column's end the view jumps back to the top, so
      // the scrolling goes on for any number of iterations.
      if (scroll->getScrollPosition().y + scroll->getContentExtent().y >= column->getExtent().y)
         scroll->scrollTo(0, 0);
      else
         scroll->scrollByRegion(GuiScrollCtrl::DownArrow);
      s.canvas->renderFrame(false, false);
   }
   state.counters["glCallsPerFrame"] =
       double(s.gl.callCount() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ScrollRowsFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
