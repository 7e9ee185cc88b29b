#pragma once
// Helpers of the player tests: movies built from mwswf descriptions into an in-memory file
// set the kit reads through, and handlers that record what the kit asks of them.

#include "swf/swfKit.h"

#include <map>
#include <string>
#include <vector>

namespace SwfTest {

// The movies and caches the test file opener serves, by path.
std::map<std::string, std::vector<std::uint8_t>>& files();
// Registers the in-memory opener (once) and clears the files.
void resetFiles();
// Builds a description into files()[path]; fails the test on a description error.
std::vector<std::uint8_t> build(const std::string& path, const std::string& description, bool compress = false,
                                const std::string& baseFolder = {});

struct RecordingRender : gameswf::render_handler {
   std::vector<std::string> calls; // one short line per call
   int triangles = 0;              // triangle-list vertices / 3 drawn
   std::vector<std::vector<float>> lists;
   gameswf::rgba lastFill;
   gameswf::matrix lastMatrix;
   gameswf::rect bounds;
   std::vector<gameswf::image> images; // copies of the bitmaps handed over

   struct Bitmap : gameswf::bitmap_info {
      int textures = 0, releases = 0;
      void create_texture() override { ++textures; }
      void release_texture() override { ++releases; }
   };

   gameswf::bitmap_info* create_bitmap_info_empty() override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_alpha(int, int, const std::uint8_t*) override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_rgb(const gameswf::image*) override;
   gameswf::bitmap_info* create_bitmap_info_rgba(const gameswf::image*) override;
   void* create_video_handler() override { return nullptr; }
   void begin_display(gameswf::rgba bg, float, float, float, float, float x0, float x1, float y0, float y1) override;
   void end_display() override { calls.push_back("end"); }
   void set_matrix(const gameswf::matrix& m) override { lastMatrix = m; }
   void set_cxform(const gameswf::cxform&) override {}
   int create_vertex_buffer(const float*, int n) override
   {
      calls.push_back("create buffer " + std::to_string(n));
      return ++buffers;
   }
   void destroy_vertex_buffer(int h) override { calls.push_back("destroy buffer " + std::to_string(h)); }
   int buffers = 0;
   void draw_mesh_strip(const std::int16_t*, int) override { calls.push_back("strip"); }
   void draw_mesh_strip_float(const float*, int) override { calls.push_back("strip"); }
   void draw_mesh_strip_buffer(int, int) override { calls.push_back("strip"); }
   void draw_triangle_list(const std::int16_t*, int n) override { calls.push_back("list"); triangles += n / 3; }
   void draw_triangle_list_float(const float* c, int n) override;
   void draw_triangle_list_buffer(int h, int n) override { calls.push_back("list buffer " + std::to_string(h)); triangles += n / 3; }
   void draw_line_strip(const std::int16_t*, int n) override { calls.push_back("line " + std::to_string(n)); }
   void fill_style_disable(int) override {}
   void fill_style_color(int, gameswf::rgba c) override;
   void fill_style_bitmap(int, gameswf::bitmap_info*, const gameswf::matrix&, gameswf::bitmap_wrap_mode w) override;
   void line_style_disable() override {}
   void line_style_color(gameswf::rgba c) override;
   void line_style_width(float w) override { calls.push_back("width " + std::to_string(int(w))); }
   void draw_bitmap(const gameswf::matrix&, gameswf::bitmap_info*, const gameswf::rect&, const gameswf::rect&,
                    gameswf::rgba) override {}
   void set_antialiased(bool) override {}
   void begin_submit_mask() override { calls.push_back("mask begin"); }
   void end_submit_mask() override { calls.push_back("mask end"); }
   void disable_mask() override { calls.push_back("mask off"); }
};

struct RecordingSound : gameswf::sound_handler {
   std::vector<std::string> calls;
   int next = 0;
   int create_sound(const void*, int bytes, int samples, format_type f, int rate, bool stereo) override;
   void append_sound(int, const void*, int) override {}
   void play_sound(int id, int loops) override { calls.push_back("play " + std::to_string(id) + " " + std::to_string(loops)); }
   void set_volume(int, int) override {}
   void stop_sound(int id) override { calls.push_back("stop " + std::to_string(id)); }
   void delete_sound(int id) override { calls.push_back("delete " + std::to_string(id)); }
   int get_stream_position() override { return 0; }
   void stop_all_sounds() override { calls.push_back("stop all"); }
   void delete_all_sounds() override {}
};

// Fscommands, Mouse calls and log lines of the kit, as lines.
std::vector<std::string>& events();
void registerEventCallbacks();

} // namespace SwfTest
