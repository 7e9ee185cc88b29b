// GuiFlash in a real window (llvmpipe under Xvfb): a generated 1280 x 800 movie of 200 moving
// shapes (filled curves with outlines, bitmap fills, text) played and drawn each frame through
// the Flash render handler, with frames per second; and the movie's load from the archives
// with and without its cache. Needs an X display: run under xvfb-run.
#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "gui/flash/guiFlash.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/sdlDevice.h"
#include "platformSDL/video.h"
#include "services/renderingSystem.h"
#include "services/subsystems.h"
#include "swf/swfFile.h"
#include "swf/swfKit.h"
#include "swfBuild.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>

namespace {

// Builds one movie in memory, mounts it under two archive paths, and times playing and loading it.
// The first call to session() does the setup: it compiles the script from movieText(), opens the
// window, then mounts plain.qxa with the bare movie and cached.qxa with the movie and its
// precomputed .csh data. The frame benchmark plays the cached copy, and the two load benchmarks
// differ only in the path given to load(). Each benchmark calls session() before it creates a
// GuiFlash, because the mounts and the device must exist by then.
std::string movieText()
{
   std::string t = "movie 1280 800 30\nbackground 20 24 32\nfont 1 DejaVuSans.ttf\nbitmap 2 checker.png\n";
   for (int i = 0; i < 200; ++i) {
      // Ids run from 10 to 209, which keeps them clear of font 1 and bitmap 2 declared above.
      const int id = 10 + i;
      if (i % 10 == 9)
         t += "text " + std::to_string(id) + " 1 20 230 220 170 \"Shape " + std::to_string(i) + "\"\n";
      else {
         t += "shape " + std::to_string(id) + "\n";
         // Every third i gets the bitmap; for the rest the first fill number, 40 + i, stays below
         // 256.
         t += i % 3 == 0 ? "  fill bitmap 2 repeat 0 0 8\n" : "  fill " + std::to_string(40 + i) + " 90 140\n";
         t += "  line 40 230 220 170\n  circle 0 0 " + std::to_string(12 + i % 17) + "\nend\n";
      }
   }
   // The number i + 1 names the placement, and the move lines below reuse it. The grid has 20
   // columns and 10 rows, so i = 199 lands at 1208, 715, still inside the stage.
   for (int i = 0; i < 200; ++i)
      t += "place " + std::to_string(i + 1) + " " + std::to_string(10 + i) + " at " + std::to_string(30 + (i % 20) * 62) +
           " " + std::to_string(40 + (i / 20) * 75) + "\n";
   // Rotation ends at 29 * 12 = 348, one step short of a full turn, so it carries on evenly when
   // the movie loops.
   for (int f = 0; f < 30; ++f) {
      for (int i = 0; i < 200; ++i)
         t += "move " + std::to_string(i + 1) + " at " + std::to_string(30 + (i % 20) * 62 + f) + " " +
              std::to_string(40 + (i / 20) * 75 + (f % 10)) + " rotate " + std::to_string(f * 12) + "\n";
      t += "frame\n";
   }
   return t;
}

struct Session {
   std::filesystem::path user;
   Session()
   {
      Con::init();
      FrameAllocator::init();
      // The process id keeps two runs at the same time from sharing a user folder.
      user = std::filesystem::temp_directory_path() / ("mw_bench_flash_" + std::to_string(::getpid()));
      std::filesystem::create_directories(user);
      Platform::overrideBaseFolders(user.string(), "");
      MwSwf::BuildOptions options;
      options.baseFolder = std::string(MW_SOURCE_DIR) + "/sample/ui";
      options.fontFolder = MW_SWF_FONT_DIR;
      std::vector<std::uint8_t> movie;
      std::string error;
      if (!MwSwf::buildMovie("bench.txt", movieText(), options, movie, error))
         std::abort();
      {
         // Both copies of the movie are Stored, so reading it costs the two load benchmarks the
         // same; only the .csh entry is deflated.
         ArchiveWriter plain;
         plain.add("bench/many.swf", movie, ArchiveFormat::Stored);
         ArchiveMgr::getShared()->mountImage("plain.qxa", plain.build());
      }
      Subsystems::current().rendering().gfxInit();
      SDLDevice::backend().listModes = [] { return std::vector<std::pair<int, int>>{{800, 600}, {1280, 800}}; };
      if (!Platform::initVideo(800, 600, "bench_flash"))
         std::abort();
      Video::setScreenMode(1280, 800, 32, false);
      GuiFlash probe;
      probe.loadMovie("bench/many.swf"); // sets the kit up and writes the cache to the user folder
      // The cache as the player writes it, in an archive beside a second copy of the movie.
      MemStream cache;
      gameswf::stream_file out(&cache, nullptr);
      gameswf::smart_ptr<gameswf::movie_definition> d = gameswf::create_movie("bench/many.swf");
      d->precompute_cached_data();
      d->output_cached_data(&out, true);
      ArchiveWriter cached;
      cached.add("cached/many.swf", movie, ArchiveFormat::Stored);
      cached.add("cached/many.swf.csh", std::vector<std::uint8_t>(cache.data(), cache.data() + cache.getStreamSize()),
                 ArchiveFormat::Deflate);
      ArchiveMgr::getShared()->mountImage("cached.qxa", cached.build());
   }
};

Session& session()
{
   // Built on the first call and then shared, so setup runs once and outside the timed loops.
   static Session s;
   return s;
}

void BM_Flash200ShapesFrame(benchmark::State& state)
{
   Session& s = session();
   (void)s;
   GuiFlash flash;
   flash.setBounds(Point2F(0, 0), Point2F(1280, 800));
   flash.loadMovie("cached/many.swf");
   // The script has only 30 frames, far fewer than a two-second run may draw.
   flash.setLooping(true);
   flash.playMovie();
   for (auto _ : state) {
      gfxBeginFrame();
      gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 0, 0, 0, 1);
      gfxResetStencilBits();
      flash.onPreRender();
      flash.onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
      gfxEndFrame();
      Video::swapBuffers();
   }
   state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used so that waiting in swapBuffers() counts, and the fps rate is divided by that
// same time.
BENCHMARK(BM_Flash200ShapesFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void load(benchmark::State& state, const char* path)
{
   session();
   for (auto _ : state) {
      // A new GuiFlash per iteration puts its construction and destruction inside the measured
      // time.
      GuiFlash flash;
      flash.loadMovie(path);
      benchmark::DoNotOptimize(flash.getMovie());
   }
}
void BM_FlashLoadWithoutCache(benchmark::State& state) { load(state, "bench/many.swf"); }
BENCHMARK(BM_FlashLoadWithoutCache)->Unit(benchmark::kMillisecond);
void BM_FlashLoadWithCache(benchmark::State& state) { load(state, "cached/many.swf"); }
BENCHMARK(BM_FlashLoadWithCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
