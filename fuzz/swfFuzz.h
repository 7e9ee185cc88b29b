/*
 * Supplies stub drawing callbacks, so a movie can be displayed without a graphics device. Draw
 * calls add to the counter calls, while state setters do nothing. Two of the draw calls also read
 * the first coordinate they are given, so the array pointer is really used.
 */
#pragma once
// A render handler that takes every call and draws nothing, for the player's fuzz targets.

#include "swf/swfKit.h"

struct NullRender : gameswf::render_handler {
   struct Bitmap : gameswf::bitmap_info {};
   long calls = 0;
   // The handler keeps no pointer to a bitmap it hands out, so its lifetime is in the hands of the
   // code that asked for it.
   gameswf::bitmap_info* create_bitmap_info_empty() override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_alpha(int, int, const std::uint8_t*) override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_rgb(const gameswf::image*) override { return new Bitmap; }
   gameswf::bitmap_info* create_bitmap_info_rgba(const gameswf::image*) override { return new Bitmap; }
   void* create_video_handler() override { return nullptr; }
   void begin_display(gameswf::rgba, float, float, float, float, float, float, float, float) override { ++calls; }
   void end_display() override { ++calls; }
   void set_matrix(const gameswf::matrix&) override {}
   void set_cxform(const gameswf::cxform&) override {}
   // Buffers share the id 1 and hold nothing, so destroying one has nothing to undo.
   int create_vertex_buffer(const float*, int) override { return 1; }
   void destroy_vertex_buffer(int) override {}
   void draw_mesh_strip(const std::int16_t*, int) override { ++calls; }
   void draw_mesh_strip_float(const float*, int) override { ++calls; }
   void draw_mesh_strip_buffer(int, int) override { ++calls; }
   void draw_triangle_list(const std::int16_t*, int) override { ++calls; }
   // Comparing c[0] with itself forces a read of the array; a NaN adds 0 and another value adds 1.
   // With n at 0 or below the array is not touched.
   void draw_triangle_list_float(const float* c, int n) override { calls += n > 0 ? long(c[0] == c[0]) : 0; }
   void draw_triangle_list_buffer(int, int) override { ++calls; }
   // Adds the low bit of the first coordinate, so 7 adds 1 and 8 adds 0.
   void draw_line_strip(const std::int16_t* c, int n) override { calls += n > 0 ? c[0] & 1 : 0; }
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
