// The list box on the GL recorder with a font of known metrics. 10,000 items of saved-game
// texts inserted (goal: at most 20 ms for all; the widest width is kept as items come, not
// measured again), "findItemText" of the last one, and a frame of a list of 100 or 10,000
// items in a scroll control drawing only the visible rows (goal: the time and the draw calls
// per frame at 10,000 within 20 % of those at 100).
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/font/gFontResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureSeams.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiListBoxCtrl.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Discards the console lines it is given.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Each glyph is 6 wide and advances 7, so a text's width is 7 times its length: "Marsh edge - save
// 0" has 19 characters and advances 133. The loop covers characters 32 to 126, and the count of 95
// must follow it.
std::string descriptor()
{
   std::string s = "info face=\"Mono\" size=10 bold=0 italic=0\ncommon lineHeight=16 base=12 pages=1\n";
   s += "page id=0 file=\"sheet.png\"\nchars count=95\n";
   for (int c = 32; c < 127; ++c)
      s += "char id=" + std::to_string(c) + " x=0 y=0 width=6 height=10 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=15\n";
   return s;
}

// Saved-game names as the load screen shows them.
std::vector<std::string> itemTexts(std::size_t n)
{
   // The index picks the place and ends the text, so no two items are equal. Item 7 takes place 7
   // % 5 = 2 and becomes "Lantern road - save 7".
   static const char* places[] = {"Marsh edge", "The old mill", "Lantern road", "Reed crossing", "Heron watch"};
   std::vector<std::string> out;
   for (std::size_t i = 0; i < n; ++i)
      out.push_back(std::string(places[i % 5]) + " - save " + std::to_string(i));
   return out;
}

// Holds the engine state for one run of a benchmark function. gl comes first among the members and
// so is destroyed last, after the destructor body has finished with the device.
struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   TextureRef sheet;
   GuiControlProfile* profile = nullptr;

   Session()
   {
      gl.setLogging(false);
      // Guarded by a static because a Session is built for each run while the console stays up
      // between them; a second pass would also add quiet again.
      static const bool started = [] {
         Con::init();
         Con::addOutputConsumer(&quiet);
         return true;
      }();
      (void)started;
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      Sim::init();
      ArchiveWriter w;
      const std::string font = descriptor();
      // The archive name is made of the $fontPath folder, the face and the size that BenchList
      // asks for below. font must outlive the build() call, as the span only points into it.
      w.add("fonts/Mono 10.fnt", std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()),
            ArchiveFormat::Deflate);
      ArchiveMgr::getShared()->mountImage("bench.qxa", w.build());
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      auto* bits = new GBitmap(64, 64, false, GBitmap::RGBA);
      std::memset(bits->getBits(), 200, std::size_t(64) * 64 * 4);
      // Registered under the descriptor's page name, "sheet.png" without the extension, in the
      // same folder as the font.
      sheet.initFromBitmap("fonts/sheet", bits, BitmapTexture, true);
      Con::setVariable("$fontPath", "fonts");
      Video::setCurrentMode(Resolution{1280, 800, 32}, false);
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { };"
                    "new GuiControlProfile(BenchList) { fontType = \"Mono\"; fontSize = 10; modal = true; };",
                    false, "bench");
      // Looked up after the script has run, since evaluate creates the object. showList gives this
      // profile to both the scroll control and the list.
      profile = static_cast<GuiControlProfile*>(Sim::findObjectByName(StringTable::insert("BenchList")));
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
   }
   ~Session()
   {
      canvas->deleteObject();
      Sim::shutdown();
      // Assigning an empty reference drops the texture now, before the resets below; left to the
      // member's destructor, it would be dropped after them.
      sheet = TextureRef();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
   // A list box of the given items in a scroll control on the canvas.
   GuiListBoxCtrl* showList(GuiScrollCtrl*& scroll, bool fitParent)
   {
      // Builds the chain screen, scroll control, list and puts it on the canvas, which the
      // destructor later deletes. The scroll control is handed back through the reference
      // parameter and the list is the return value.
      auto* screen = new GuiControl;
      screen->registerObject();
      screen->setBounds(Point2F(0, 0), Point2F(1280, 800));
      scroll = new GuiScrollCtrl;
      scroll->registerObject();
      scroll->setControlProfile(profile);
      auto* list = new GuiListBoxCtrl;
      list->setControlProfile(profile);
      // Set before registerObject, so the option is already in place when the list registers. The
      // insertion benchmark turns it off, the other two turn it on.
      list->setFieldFromString("FitParentWidth", fitParent ? "1" : "0");
      list->registerObject();
      scroll->addObject(list);
      screen->addObject(scroll);
      scroll->setBounds(Point2F(300, 100), Point2F(600, 600));
      canvas->setContentControl(screen);
      return list;
   }
};

void BM_ListBoxInsert10000(benchmark::State& state)
{
   Session s;
   GuiScrollCtrl* scroll = nullptr;
   GuiListBoxCtrl* list = s.showList(scroll, false);
   const std::vector<std::string> texts = itemTexts(10000);
   for (auto _ : state) {
      // Emptying the list is not timed, and it makes each pass insert into an empty list;
      // otherwise the list would grow by 10,000 items a pass.
      state.PauseTiming();
      list->clearItems();
      state.ResumeTiming();
      for (const std::string& t : texts)
         list->addItem(t.c_str());
   }
   // Counts items, not passes, so the reported rate is insertions per second.
   state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ListBoxInsert10000)->Unit(benchmark::kMillisecond);

void BM_ListBoxFindItemText(benchmark::State& state)
{
   Session s;
   GuiScrollCtrl* scroll = nullptr;
   GuiListBoxCtrl* list = s.showList(scroll, true);
   const std::vector<std::string> texts = itemTexts(10000);
   for (const std::string& t : texts)
      list->addItem(t.c_str());
   // The text sought is "Heron watch - save 9999", as 9999 % 5 is 4. It occurs once, at the very
   // end, so a search from the front passes the other 9,999 items first.
   const std::string last = texts.back();
   for (auto _ : state)
      benchmark::DoNotOptimize(list->findItemText(last.c_str(), false));
}
BENCHMARK(BM_ListBoxFindItemText)->Unit(benchmark::kMicrosecond);

void BM_ListBoxFrame(benchmark::State& state)
{
   Session s;
   GuiScrollCtrl* scroll = nullptr;
   GuiListBoxCtrl* list = s.showList(scroll, true);
   // The range-for keeps the returned vector alive until the loop ends, so t is valid at each
   // addItem call.
   for (const std::string& t : itemTexts(std::size_t(state.range(0))))
      list->addItem(t.c_str());
   // Item 3 is near the top and the list is never scrolled here, so the selected row is part of
   // the measured frames.
   list->setCurSel(3);
   // Drawn ahead of the count so that work done once, such as loading the font, is in neither the
   // time nor glCallsPerFrame.
   s.canvas->renderFrame(false, false);
   const std::uint64_t before = s.gl.callCount();
   for (auto _ : state)
      s.canvas->renderFrame(false, false);
   // The divisor is held to at least 1, which avoids a division by zero if no iteration ran.
   state.counters["glCallsPerFrame"] =
       double(s.gl.callCount() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ListBoxFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
