#pragma once
// The definitions a movie's tags make (shapes, bitmaps, fonts, texts, buttons, sounds,
// sprites) and the timeline records of its frames. Owned by the movie definition; read-only
// after the load except for the meshes, which a shape makes at its first display (or takes
// from a cache).

#include "swf/swfKit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gameswf {

class movie_def_impl;

enum class character_kind { shape, bitmap, font, text, button, sound, sprite };

struct character_def {
   explicit character_def(character_kind k) : kind(k) {}
   virtual ~character_def() = default;
   const character_kind kind;
};

struct fill_style {
   enum type_code { SOLID = 0x00, BITMAP_REPEAT = 0x40, BITMAP_CLAMP = 0x41 };
   int type = SOLID;
   rgba color;
   std::uint16_t bitmap_id = 0xFFFF;
   // Maps shape coordinates (twips) to bitmap pixels.
   matrix bitmap_matrix;
};

struct line_style {
   std::uint16_t width = 20; // twips
   rgba color;
};

struct point {
   float x = 0, y = 0;
};

// One run of edges between pen moves and style changes; indices into the shape's styles
// (0 none, else one-based).
struct path {
   int fill0 = 0, fill1 = 0, line = 0;
   std::vector<point> points; // flattened; the first is the start
};

// The triangles of one fill of a shape, as x, y float pairs in twips.
struct flash_mesh {
   int fill = 0; // one-based fill style index
   std::vector<float> strip; // triangle strip
   std::vector<float> list;  // triangle list
   bool use_vertex_buffer = false;
   int strip_buffer = 0, list_buffer = 0;
   std::int32_t strip_event = -1, list_event = -1;
   flash_mesh() = default;
   flash_mesh(const flash_mesh&) = delete;
   flash_mesh& operator=(const flash_mesh&) = delete;
   flash_mesh(flash_mesh&& o) noexcept;
   flash_mesh& operator=(flash_mesh&& o) noexcept;
   ~flash_mesh();
};

// Draws a mesh with its fill style through the current render handler.
void displayFlashMesh(flash_mesh& mesh, const fill_style& style, const movie_def_impl& movie, float ratio);
// Releases the mesh's vertex buffers and empties both arrays.
void destroyFlashMesh(flash_mesh& mesh);
// Device callbacks of a buffered mesh (user data: the mesh).
void rebuildMeshBuffers(void* mesh);
void releaseMeshBuffer(void* mesh);

struct shape_def : character_def {
   shape_def() : character_def(character_kind::shape) {}
   rect bounds;
   std::vector<fill_style> fills;
   std::vector<line_style> lines;
   std::vector<path> paths;
   std::vector<flash_mesh> meshes;
   bool tessellated = false;
   // Makes the meshes of every fill once; false when the shape is too large to fill.
   bool tessellate();
   // True when the point (twips, shape space) lies inside a filled triangle.
   bool hit_test(float x, float y);
};

struct bitmap_def : character_def {
   bitmap_def() : character_def(character_kind::bitmap) {}
   image img;
   smart_ptr<bitmap_info> info; // made by the render handler at first need
   int index = 0;               // among the movie's bitmaps
   bitmap_info* get_info();
};

struct font_def : character_def {
   font_def() : character_def(character_kind::font) {}
   bool font3 = false; // glyph units are 1/20 of DefineFont2's
   std::string name;
   std::vector<std::unique_ptr<shape_def>> glyphs;
   std::vector<std::uint16_t> codes;
   float glyph_scale() const { return font3 ? 1.0f / (1024.0f * 20.0f) : 1.0f / 1024.0f; }
};

struct text_glyph {
   std::uint32_t index = 0;
   float x = 0; // pen position of the glyph's origin
};

struct text_record {
   std::uint16_t font_id = 0;
   rgba color;
   float height = 240; // twips
   float y = 0;
   std::vector<text_glyph> glyphs;
};

struct text_def : character_def {
   text_def() : character_def(character_kind::text) {}
   rect bounds;
   matrix m;
   std::vector<text_record> records;
};

struct button_record {
   enum state_bit { UP = 1, OVER = 2, DOWN = 4, HIT = 8 };
   std::uint8_t states = 0;
   std::uint16_t character_id = 0;
   std::uint16_t depth = 0;
   matrix m;
   cxform cx;
};

struct button_action {
   std::uint16_t conditions = 0;
   std::shared_ptr<const std::vector<std::uint8_t>> code;
};

struct button_def : character_def {
   button_def() : character_def(character_kind::button) {}
   enum condition_bit {
      IDLE_TO_OVER_UP = 0x0001, OVER_UP_TO_IDLE = 0x0002, OVER_UP_TO_OVER_DOWN = 0x0004,
      OVER_DOWN_TO_OVER_UP = 0x0008, OVER_DOWN_TO_OUT_DOWN = 0x0010, OUT_DOWN_TO_OVER_DOWN = 0x0020,
      OUT_DOWN_TO_IDLE = 0x0040, IDLE_TO_OVER_DOWN = 0x0080, OVER_DOWN_TO_IDLE = 0x0100,
   };
   bool menu = false;
   std::vector<button_record> records;
   std::vector<button_action> actions;
};

struct sound_def : character_def {
   sound_def() : character_def(character_kind::sound) {}
   sound_handler::format_type format = sound_handler::FORMAT_NATIVE16;
   int rate = 44100;
   bool stereo = false;
   int sample_count = 0;
   std::vector<std::uint8_t> data;
   int handler_id = -1;
   sound_handler* handler = nullptr; // the handler the id belongs to
};

struct place_info {
   int depth = 0;
   std::uint16_t character_id = 0;
   bool move = false; // PlaceObject2 without a new character changes the one at depth
   bool has_character = false, has_matrix = false, has_cxform = false, has_ratio = false;
   bool has_name = false, has_clip = false;
   matrix m;
   cxform cx;
   float ratio = 0;
   std::string name;
   int clip_depth = 0;
};

struct control_tag {
   enum kind_type { PLACE, REMOVE, ACTION, START_SOUND, BACKGROUND };
   kind_type kind = PLACE;
   place_info place;                                    // PLACE
   int depth = 0;                                       // REMOVE
   std::shared_ptr<const std::vector<std::uint8_t>> code; // ACTION
   std::uint16_t sound_id = 0;                          // START_SOUND
   bool sound_stop = false, sound_no_multiple = false;
   int sound_loops = 0;
   rgba color;                                          // BACKGROUND
};

struct timeline {
   std::vector<std::vector<control_tag>> frames;
   std::map<std::string, int> labels;
};

struct sprite_def : character_def {
   sprite_def() : character_def(character_kind::sprite) {}
   timeline frames;
};

} // namespace gameswf
