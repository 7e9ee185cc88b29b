// The object inspector on the GL recorder, on an object of 200 fields (one array of 200
// elements, a row each) and 100 dynamic fields: a first inspect, which builds every group and
// row (goal: at most 20 ms), and the re-inspect after an apply, which keeps the rows and
// refreshes their values (goal: at most 2 ms).
#include "console/console.h"
#include "console/consoleTypes.h"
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
#include "gui/core/guiCanvas.h"
#include "gui/editor/guiInspector.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class BenchInspected : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(BenchInspected);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      // One field name covers the whole array, and a row is then found by name and index together,
      // as "value7" in BM_ReinspectAfterApply.
      addField("value", TypeS32, FieldOf(BenchInspected, values));
   }
   std::int32_t values[200] = {};
};
IMPLEMENT_CONOBJECT(BenchInspected);

namespace {

// Takes console lines and drops them.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Builds a font description for characters 32 to 126, which are the 95 the chars line announces; a
// change to the loop must change that count too. The glyphs share the corner 0,0 of the sheet and
// are at most 10 by 12, so they fit its 64 by 64 pixels.
std::string descriptor()
{
   std::string s = "info face=\"Book\" size=14 bold=0 italic=0\ncommon lineHeight=16 base=12 pages=1\n";
   s += "page id=0 file=\"sheet.png\"\nchars count=95\n";
   for (int c = 32; c < 127; ++c) {
      // Widths run from 5 to 10. 'A' is 65, and 65 * 7 = 455 leaves 5 when divided by 6, so it is
      // 10 wide and advances 11. The space has no width and advances 4.
      const int w = c == ' ' ? 0 : 5 + (c * 7) % 6;
      s += "char id=" + std::to_string(c) + " x=0 y=0 width=" + std::to_string(w) +
           " height=12 xoffset=0 yoffset=2 xadvance=" + std::to_string(c == ' ' ? 4 : w + 1) + " page=0 chnl=15\n";
   }
   return s;
}

GBitmap* flat(std::uint32_t w, std::uint32_t h, std::uint8_t value)
{
   auto* b = new GBitmap(w, h, false, GBitmap::RGBA);
   // Fills the four channels, alpha included, with the same value. Casting w first makes the whole
   // product a size_t.
   std::memset(b->getBits(), value, std::size_t(w) * h * 4);
   return b;
}

struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   GuiInspector* inspector = nullptr;
   BenchInspected* target = nullptr;
   TextureRef sheet;

   Session()
   {
      gl.setLogging(false);
      static const bool consoleUp = [] {
         Con::init();
         Con::addOutputConsumer(&quiet);
         return true;
      }();
      (void)consoleUp;
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      GSurface::reset();
      Sim::init();
      // Done once per process: the destructor releases neither the archive manager nor the
      // resource manager, so the mounted image and the registered types are still there for the
      // next Session.
      static const bool resources = [] {
         ArchiveWriter w;
         const std::string font = descriptor();
         // The name has to agree with the $fontPath, fontType and fontSize set further down:
         // "fonts", "Book" and 14. font stays alive until build() has run, so the span remains
         // valid throughout.
         w.add("fonts/Book 14.fnt", std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()),
               ArchiveFormat::Deflate);
         ArchiveMgr::getShared()->mountImage("benchInspector.qxa", w.build());
         EngineResourceReaders readers;
         addBitmapResourceReaders(readers);
         addFontResourceReaders(readers);
         registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
         return true;
      }();
      (void)resources;
      TextureSeams::createManager();
      // The name is the page file of the descriptor, "sheet.png", without its extension and in the
      // font's folder. The member keeps a reference for as long as the Session lives.
      sheet.initFromBitmap("fonts/sheet", flat(64, 64, 200), BitmapTexture, true);
      Con::setVariable("$fontPath", "fonts");
      Video::setCurrentMode(Resolution{1920, 1080, 32}, false);
      // GuiDefaultProfile has to come first, because the second profile copies its fields.
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Book\"; fontSize = 14; };"
                    "new GuiControlProfile(GuiInspectorTextEditProfile : GuiDefaultProfile) { canKeyFocus = true; };",
                    false, "bench");
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      auto* screen = new GuiControl;
      screen->registerObject();
      screen->setBounds(Point2F(0, 0), Point2F(1280, 800));
      inspector = new GuiInspector;
      inspector->registerObject();
      inspector->setBounds(Point2F(0, 0), Point2F(400, 20));
      screen->addObject(inspector);
      canvas->setContentControl(screen);
      target = new BenchInspected;
      target->registerObjectWithName("BenchTarget");
      // The class declares no field called dyn0 to dyn99, so these writes create the 100 dynamic
      // fields on the object itself.
      for (int i = 0; i < 100; ++i)
         target->writeField(StringTable::insert(("dyn" + std::to_string(i)).c_str()), nullptr, "1");
   }
   ~Session()
   {
      canvas->deleteObject();
      Sim::shutdown();
      // Released by hand because a member's own destructor would run after this body, when the
      // resources and the device have already been reset.
      sheet.release();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
   // Sums the rows over the inspector's groups. The benchmarks report it as a counter, so a run
   // that built too few rows shows up beside its time.
   std::size_t rows() const
   {
      std::size_t n = 0;
      for (const GuiInspectorGroup* g : inspector->getGroups())
         n += g->getRows().size();
      return n;
   }
};

void BM_InspectFirst(benchmark::State& state)
{
   Session s;
   for (auto _ : state) {
      s.inspector->inspect(s.target);
      // Taking the groups down again is left out of the timing. Without it the second pass would
      // find the rows of the first and measure a refresh, not a build.
      state.PauseTiming();
      s.inspector->removeAllGroups();
      s.inspector->clearTarget();
      state.ResumeTiming();
   }
   // The last pass of the loop has emptied the inspector, so it is filled once more for the row
   // count.
   s.inspector->inspect(s.target);
   state.counters["rows"] = double(s.rows());
}
BENCHMARK(BM_InspectFirst)->Unit(benchmark::kMillisecond);

void BM_ReinspectAfterApply(benchmark::State& state)
{
   Session s;
   s.inspector->inspect(s.target);
   // The pointer is looked up once and used after every later inspect, which holds only while
   // inspecting the same target again keeps its rows.
   GuiInspectorField* row = s.inspector->findGroup("General")->findFieldControl("value7");
   if (!row) {
      std::fprintf(stderr, "no row for value7\n");
      std::abort();
   }
   int n = 0;
   for (auto _ : state) {
      // The value counts up 1, 2, 3 and so on, so each pass writes something new and the refresh
      // has a changed value to show.
      row->writeValue(std::to_string(++n).c_str());
      s.inspector->inspect(s.target);
   }
   state.counters["rows"] = double(s.rows());
}
BENCHMARK(BM_ReinspectAfterApply)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
