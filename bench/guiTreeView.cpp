// The object browser on the GL recorder, inspecting 10,000 objects in nested groups (1,000
// groups of 9 objects under one root, every group expanded): rebuilding the rows (goal: at
// most 10 ms a rebuild), the periodic refresh a frame (one rebuild every 31 frames), and a frame
// of the tree in a scroll control scrolled one line a frame (goal: at 10,000 objects within
// 20 % of the time at 100, only the visible rows being drawn).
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
#include "gui/core/guiCanvas.h"
#include "gui/editor/guiTreeViewCtrl.h"
#include "platformSDL/video.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A console consumer that drops whatever it is handed.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Builds a text font descriptor for the 95 characters from space (32) to 126, all placed at the
// corner of one page image.
std::string descriptor()
{
   std::string s = "info face=\"Book\" size=14 bold=0 italic=0\ncommon lineHeight=16 base=12 pages=1\n";
   s += "page id=0 file=\"sheet.png\"\nchars count=95\n";
   for (int c = 32; c < 127; ++c) {
      // Widths run from 5 to 10 so that text does not have uniform spacing: for 'A' (65), 455 % 6
      // = 5 gives a width of 10 and an advance of 11. The space has no pixels and advances by 4.
      const int w = c == ' ' ? 0 : 5 + (c * 7) % 6;
      s += "char id=" + std::to_string(c) + " x=0 y=0 width=" + std::to_string(w) +
           " height=12 xoffset=0 yoffset=2 xadvance=" + std::to_string(c == ' ' ? 4 : w + 1) + " page=0 chnl=15\n";
   }
   return s;
}

// Fills all four channels with the same byte, alpha included, so 0 gives a fully transparent
// bitmap. The caller receives a newly allocated object.
GBitmap* flat(std::uint32_t w, std::uint32_t h, std::uint8_t value)
{
   auto* b = new GBitmap(w, h, false, GBitmap::RGBA);
   std::memset(b->getBits(), value, std::size_t(w) * h * 4);
   return b;
}

// Thirteen 16 x 20 pieces in one row, framed by magenta separator lines.
GBitmap* bitmapArray()
{
   // Each piece takes 17 columns, 16 of picture and 1 of separator, which makes the sheet 221
   // wide. The height is 20 rows of picture plus a line above and one below.
   constexpr std::uint32_t kPieces = 13, w = kPieces * 17, h = 22;
   GBitmap* b = flat(w, h, 0);
   std::uint8_t* p = b->getBits();
   for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
         // Column 16 closes piece 0 and column 17 starts piece 1; the last column, 220 = 12 * 17 +
         // 16, closes piece 12. The first piece starts at column 0 with no separator on its left.
         const bool separator = y == 0 || y == h - 1 || x % 17 == 16;
         std::uint8_t* px = p + (std::size_t(y) * w + x) * 4;
         // Red rises by 10 from piece to piece, from 0 to 120, so neighbouring pieces differ.
         // Green and blue stay at 90 and 60, which keeps them apart from the magenta lines.
         px[0] = separator ? 255 : std::uint8_t(10 * (x / 17));
         px[1] = separator ? 0 : 90;
         px[2] = separator ? 255 : 60;
         px[3] = 255;
      }
   return b;
}

// One complete GUI world for a single benchmark call: the constructor leaves an awake tree that
// already inspects the scene, and the destructor takes down the objects and the device state. The
// recorder is the first member, so it outlives the destructor body that still resets the device.
struct Session {
   GfxGLRecorder gl;
   GuiCanvas* canvas = nullptr;
   GuiScrollCtrl* scroll = nullptr;
   GuiTreeViewCtrl* tree = nullptr;
   // Holds the three textures under the names that the font page, the tree's profile and the icon
   // table refer to. They are released before the graphics resources are reset.
   TextureRef art[3];

   explicit Session(int objects)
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
      // The mounted archive and the resource readers are set up once per process. The destructor
      // leaves them in place, so later sessions rely on them.
      static const bool resources = [] {
         ArchiveWriter w;
         const std::string font = descriptor();
         // The file name joins the profile's font type and size, "Book" and 14, under the folder
         // given by $fontPath.
         w.add("fonts/Book 14.fnt", std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()),
               ArchiveFormat::Deflate);
         ArchiveMgr::getShared()->mountImage("benchTree.qxa", w.build());
         EngineResourceReaders readers;
         addBitmapResourceReaders(readers);
         addFontResourceReaders(readers);
         registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
         return true;
      }();
      (void)resources;
      TextureSeams::createManager();
      // The archive holds only the descriptor. Its page image, sheet.png, is supplied here as a
      // ready texture with the matching name in the same folder.
      art[0].initFromBitmap("fonts/sheet", flat(64, 64, 200), BitmapTexture, true);
      art[1].initFromBitmap("bench/tree", bitmapArray(), BitmapTexture, false);
      art[2].initFromBitmap("bench/icon", flat(16, 16, 120), BitmapTexture, false);
      Con::setVariable("$fontPath", "fonts");
      Video::setCurrentMode(Resolution{1920, 1080, 32}, false);
      // The profiles must exist before the controls that name them are created, and "bench/tree"
      // must already be a texture.
      Con::evaluate("new GuiControlProfile(GuiDefaultProfile) { fontType = \"Book\"; fontSize = 14; };"
                    "new GuiControlProfile(BenchTree : GuiDefaultProfile) { bitmap = \"bench/tree\"; };"
                    "new GuiControlProfile(BenchScroll) { opaque = true; border = 1; modal = true; };",
                    false, "bench");
      canvas = new GuiCanvas;
      canvas->registerObjectWithName("Canvas");
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);

      // The scene: groups of 9 objects under one root, every group expanded, so that every
      // size shows the same pattern of rows.
      auto* root = new SimGroup;
      root->registerObjectWithName("BenchScene");
      root->setExpanded(true);
      // A group and its 9 objects make ten entries: 10000 gives 1,000 groups with 9,000 objects in
      // them, and 100 gives 10 groups. Anything below 20 still gets one group.
      const int groups = std::max(1, objects / 10);
      for (int g = 0; g < groups; ++g) {
         auto* group = new SimGroup;
         group->registerObject();
         group->setExpanded(true);
         root->addObject(group);
         for (int i = 0; i < 9; ++i) {
            auto* o = new SimObject;
            o->registerObject();
            group->addObject(o);
         }
      }

      auto* screen = new GuiControl;
      screen->registerObject();
      screen->setBounds(Point2F(0, 0), Point2F(1280, 800));
      scroll = new GuiScrollCtrl;
      scroll->registerObject();
      scroll->setFieldFromString("profile", "BenchScroll");
      tree = new GuiTreeViewCtrl;
      tree->registerObject();
      tree->setFieldFromString("profile", "BenchTree");
      scroll->addObject(tree);
      screen->addObject(scroll);
      scroll->setBounds(Point2F(300, 100), Point2F(600, 600));
      // Taken before the tree goes on screen, because waking can end with the tree removed.
      // Testing the reference avoids touching a pointer that may no longer be valid.
      const SimObjectRef awake(tree);
      canvas->setContentControl(screen);
      // Everything after this point, and each benchmark, uses the tree pointer, so the process
      // stops here if the tree is gone.
      if (!awake.resolve()) {
         std::fprintf(stderr, "the tree did not wake (no bitmap array)\n");
         std::abort();
      }
      // Every icon slot on one small texture, so icon drawing is part of the frame.
      std::string icons;
      // The table is one string with its 30 entries split by colons, and the first entry has no
      // colon before it.
      for (int i = 0; i < 30; ++i)
         icons += (i ? ":" : "") + std::string("bench/icon");
      tree->inspectObject("BenchScene", true, false);
      tree->buildIconTable(icons.c_str());
   }
   ~Session()
   {
      // The canvas goes while Sim is still up, then Sim with the scene, then the textures, and
      // only then the graphics state they were made in.
      canvas->deleteObject();
      Sim::shutdown();
      for (TextureRef& t : art)
         t.release();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
      Video::setCurrentMode(Resolution{}, false);
   }
};

// Setup stays outside the timed loop. The row counter shows how large the rebuilt list was, so a
// scene that failed to expand would be visible in the results.
void BM_TreeRebuild10000(benchmark::State& state)
{
   Session s(10000);
   for (auto _ : state)
      s.tree->rebuildVisibleList();
   state.counters["rows"] = double(s.tree->getVisibleItems().size());
}
BENCHMARK(BM_TreeRebuild10000)->Unit(benchmark::kMillisecond);

// Calls the pre-render step directly, so no drawing is timed. The reported time is a mean over
// many cheap calls and the occasional rebuild, not the cost of the worst frame.
void BM_TreePeriodicRefresh10000(benchmark::State& state)
{
   Session s(10000);
   for (auto _ : state)
      s.tree->onPreRender();
   state.counters["rows"] = double(s.tree->getVisibleItems().size());
}
BENCHMARK(BM_TreePeriodicRefresh10000)->Unit(benchmark::kMicrosecond);

void BM_TreeScrolledFrame(benchmark::State& state)
{
   Session s(int(state.range(0)));
   // The periodic rebuild is timed on its own above.
   s.tree->setFieldFromString("refreshRate", "2000000000");
   // The first frame may load textures and font data, so it is drawn before the call count is
   // taken.
   s.canvas->renderFrame(false, false);
   const std::uint64_t before = s.gl.callCount();
   for (auto _ : state) {
      // Starts over at the top once the visible part reaches the end of the tree. With 600 units
      // visible and a tree 1,616 high, an offset of 1,016 wraps. A tree that fits entirely stays
      // at the top.
      if (s.scroll->getScrollPosition().y + s.scroll->getContentExtent().y >= s.tree->getExtent().y)
         s.scroll->scrollTo(0, 0);
      else
         s.scroll->scrollByRegion(GuiScrollCtrl::DownArrow);
      s.canvas->renderFrame(false, false);
   }
   // Averages the calls made since the warm-up frame; max() keeps the divisor from being 0.
   state.counters["glCallsPerFrame"] =
      double(s.gl.callCount() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
   state.counters["rows"] = double(s.tree->getVisibleItems().size());
}
// Both sizes have the same pattern of rows, so their times can be compared directly.
BENCHMARK(BM_TreeScrolledFrame)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
