// The Flash player: the sample's title movie loaded and shown once, with and without its cache
// (the cache saves the tessellation of the first display), and one advance and display of a
// movie of 200 moving shapes, all to a handler that draws nothing.
#include "core/memStream.h"
#include "swf/swfFile.h"
#include "swf/swfMovieDef.h"
#include "swfBuild.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// The movies are played entirely from memory. setUp builds them from text into files(), the player
// asks openMemory for them by name, and the drawing ends here, where nothing is drawn and only
// vertices are counted. setUp has to come before create_movie, since it registers both the opener
// and this handler. The benchmarks then differ in what they put in the loop: the title is loaded
// anew each time, while the movie of many shapes is loaded once and only advanced and shown.
struct NullRender : gameswf::render_handler {
   struct Bitmap : gameswf::bitmap_info {};
   long vertices = 0;
   gameswf::bitmap_info* create_bitmap_info_empty() override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_alpha(int, int, const std::uint8_t*) override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_rgb(const gameswf::image*) override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_rgba(const gameswf::image*) override { return new Bitmap; }
   void* create_video_handler() override { return nullptr; }
   void begin_display(gameswf::rgba, float, float, float, float, float, float, float, float) override {}
   void end_display() override {}
   void set_matrix(const gameswf::matrix&) override {}
   void set_cxform(const gameswf::cxform&) override {}
   // Every buffer gets the same handle, which is enough because the draw calls here ignore the
   // handle and destroying one does nothing.
   int create_vertex_buffer(const float*, int) override { return 1; }
   void destroy_vertex_buffer(int) override {}
   void draw_mesh_strip(const std::int16_t*, int n) override { vertices += n; }
   void draw_mesh_strip_float(const float*, int n) override { vertices += n; }
   void draw_mesh_strip_buffer(int, int n) override { vertices += n; }
   void draw_triangle_list(const std::int16_t*, int n) override { vertices += n; }
   void draw_triangle_list_float(const float*, int n) override { vertices += n; }
   void draw_triangle_list_buffer(int, int n) override { vertices += n; }
   void draw_line_strip(const std::int16_t*, int n) override { vertices += n; }
   void fill_style_disable(int) override {}
   void fill_style_color(int, gameswf::rgba) override {}
   void fill_style_bitmap(int, gameswf::bitmap_info*, const gameswf::matrix&, gameswf::bitmap_wrap_mode) override {}
   void line_style_disable() override {}
   void line_style_color(gameswf::rgba) override {}
   void line_style_width(float) override {}
   void draw_bitmap(const gameswf::matrix&, gameswf::bitmap_info*, const gameswf::rect&, const gameswf::rect&,
                    gameswf::rgba) override {}
   void set_antialiased(bool) override {}
   void begin_submit_mask() override {}
   void end_submit_mask() override {}
   void disable_mask() override {}
};

std::map<std::string, std::vector<std::uint8_t>>& files()
{
   // The map is made on first use. A std::map leaves its entries where they are when others are
   // added, so storing a new movie does not move the vector of an earlier one.
   static std::map<std::string, std::vector<std::uint8_t>> f;
   return f;
}

struct Memory : gameswf::stream_file {
   explicit Memory(const std::vector<std::uint8_t>& bytes)
       : gameswf::stream_file(new MemStream(bytes.data(), std::uint32_t(bytes.size())), [](Stream* s) { delete s; })
   {
   }
};

gameswf::file* openMemory(const char* path)
{
   const auto it = files().find(path);
   // find is used rather than [] because [] would add an empty entry for an unknown name; such a
   // name gives nullptr instead.
   return it == files().end() ? nullptr : new Memory(it->second);
}

NullRender& render()
{
   static NullRender r;
   return r;
}

void setUp()
{
   // Each benchmark calls setUp, and a filled map marks the work as done. A half-finished set is
   // never taken for a full one, as a failed build aborts the process.
   if (!files().empty())
      return;
   // The opener must be registered before create_movie below, which finds "title.swf" through it.
   gameswf::register_file_opener_callback(openMemory);
   gameswf::set_render_handler(&render());
   const std::string dir = std::string(MW_SOURCE_DIR) + "/sample/ui";
   std::ifstream in(dir + "/title.txt");
   const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
   MwSwf::BuildOptions options;
   options.baseFolder = dir;
   options.fontFolder = MW_SWF_FONT_DIR;
   std::string error;
   if (!MwSwf::buildMovie("title.txt", text, options, files()["title.swf"], error))
      std::abort();
   auto def = gameswf::create_movie("title.swf");
   // The cached data has to be computed before it is written out below.
   def->precompute_cached_data();
   MemStream cache;
   // The stream lives on the stack, so no closing function is passed, unlike in Memory. Its bytes
   // are copied into files() before it goes.
   gameswf::stream_file out(&cache, nullptr);
   def->output_cached_data(&out, true);
   files()["title.swf.csh"].assign(cache.data(), cache.data() + cache.getStreamSize());

   // The movie is written as text: 200 circles with radii from 10 to 29, placed 6 units apart, so
   // the last one sits at x = 1200 of 1280.
   std::string many = "movie 1280 800 24\n";
   for (int i = 1; i <= 200; ++i)
      many += "shape " + std::to_string(i) + "\n  fill " + std::to_string(i) + " 80 120\n  circle 0 0 " +
              std::to_string(10 + i % 20) + "\nend\n";
   for (int i = 1; i <= 200; ++i)
      many += "place " + std::to_string(i) + " " + std::to_string(i) + " at " + std::to_string(i * 6) + " 100\n";
   // Every frame moves all 200 shapes, so no frame is cheaper by having less to move. Over the 24
   // frames y goes from 100 to 560 and the angle from 0 to 345 degrees.
   for (int f = 0; f < 24; ++f) {
      for (int i = 1; i <= 200; i += 1)
         many += "move " + std::to_string(i) + " at " + std::to_string(i * 6) + " " + std::to_string(100 + f * 20) +
                 " rotate " + std::to_string(f * 15) + "\n";
      many += "frame\n";
   }
   if (!MwSwf::buildMovie("many.txt", many, options, files()["many.swf"], error))
      std::abort();
}

void loadTitle(benchmark::State& state, const char* cache)
{
   setUp();
   for (auto _ : state) {
      // Loading stands inside the loop because it is part of what is measured; a null cache name
      // means loading without one.
      auto def = gameswf::create_movie("title.swf", cache);
      gameswf::smart_ptr<gameswf::movie_interface> m(def->create_instance());
      m->advance(0);
      m->display();
      benchmark::DoNotOptimize(render().vertices);
   }
}

void BM_TitleLoadAndShow(benchmark::State& state) { loadTitle(state, nullptr); }
BENCHMARK(BM_TitleLoadAndShow)->Unit(benchmark::kMicrosecond);

// The name must match the key under which setUp stored the cache.
void BM_TitleLoadAndShowCached(benchmark::State& state) { loadTitle(state, "title.swf.csh"); }
BENCHMARK(BM_TitleLoadAndShowCached)->Unit(benchmark::kMicrosecond);

void BM_AdvanceAndShow200Shapes(benchmark::State& state)
{
   setUp();
   auto def = gameswf::create_movie("many.swf");
   gameswf::smart_ptr<gameswf::movie_interface> m(def->create_instance());
   // The first advance and display are done before the loop, which keeps the one-time work of a
   // first showing out of the figure.
   m->advance(0);
   m->display();
   for (auto _ : state) {
      // The step is one frame at the movie's 24 frames a second, so the shapes move on with each
      // iteration.
      m->advance(1.0f / 24.0f);
      m->display();
   }
   benchmark::DoNotOptimize(render().vertices);
}
BENCHMARK(BM_AdvanceAndShow200Shapes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
