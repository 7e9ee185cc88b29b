#pragma once
// movie_def_impl: a movie read whole from its bytes (the header, the inflated body of a "CWS"
// movie, every tag) into definitions and a timeline. The reader checks every length against
// what is left, every count against the bytes that could hold it, and every size against the
// limits below before it allocates; a fault fails the whole load with one message.

#include "swf/swfCharacters.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gameswf {

class BitReader;

namespace limits {
constexpr std::uint32_t max_movie_bytes = 64u << 20;  // inflated size of a movie
constexpr int max_bitmap_side = 4096;
constexpr std::size_t max_bitmap_bytes = 128u << 20; // all bitmaps of a movie together
constexpr int max_frames = 16000;                    // of one timeline
constexpr int max_total_frames = 100000;             // of the root and all sprites together
constexpr std::size_t max_text_glyphs = 65536;       // of one text
constexpr std::size_t max_text_bytes = 1u << 20;     // of one ActionScript text value
constexpr std::size_t max_shape_points = 200000;
constexpr int max_version = 10;
} // namespace limits

struct tag_entry {
   int code = 0;
   std::uint32_t length = 0;
};

class movie_def_impl : public movie_definition {
public:
   movie_def_impl() = default;
   ~movie_def_impl() override;

   // Reads the movie; false with error set (no console line: the caller names the file).
   bool read(const std::uint8_t* data, std::size_t size, const std::string& name, std::string& error);
   // Takes the meshes of a cache made from these movie bytes; false with error set when the
   // cache is damaged or belongs to another movie (nothing is taken then).
   bool read_cache(const std::uint8_t* data, std::size_t size, std::string& error);

   // movie_definition
   int get_version() const override { return m_version; }
   float get_width_pixels() const override { return (m_frame_size.x_max - m_frame_size.x_min) / 20.0f; }
   float get_height_pixels() const override { return (m_frame_size.y_max - m_frame_size.y_min) / 20.0f; }
   float get_frame_rate() const override { return m_frame_rate; }
   int get_frame_count() const override { return int(m_timeline.frames.size()); }
   movie_interface* create_instance() override;
   int get_bitmap_info_count() const override { return int(m_bitmaps.size()); }
   bitmap_info* get_bitmap_info(int index) const override;
   void precompute_cached_data() override;
   bool output_cached_data(file* out, bool write_meshes) override;

   const std::string& name() const { return m_name; }
   const rect& frame_size() const { return m_frame_size; }
   rgba background() const { return m_background; }
   bool compressed() const { return m_compressed; }
   const timeline& root_timeline() const { return m_timeline; }
   const std::vector<tag_entry>& tags() const { return m_tags; }
   character_def* get_character(int id) const;
   // One console warning per kind and movie: "SWF: NAME: TEXT".
   void warn_once(const std::string& kind, const std::string& text) const;
   // Shapes filled by tessellation so far (a cache fills them without).
   int tessellation_count() const { return m_tessellations; }
   void count_tessellation() { ++m_tessellations; }
   std::uint32_t file_length() const { return m_file_length; }
   std::uint32_t file_crc() const { return m_file_crc; }

private:
   bool read_tags(BitReader& r, timeline& tl, bool in_sprite, int depth, std::string& error);
   bool read_shape_tag(BitReader& r, int code, std::string& error);
   bool read_bits_lossless(BitReader& r, int code, std::string& error);
   bool read_font(BitReader& r, int code, std::string& error);
   bool read_text(BitReader& r, int code, std::string& error);
   bool read_button2(BitReader& r, std::string& error);
   bool read_sound(BitReader& r, std::string& error);
   bool read_sprite(BitReader& r, int depth, std::string& error);
   bool add_character(int id, std::unique_ptr<character_def> def, std::string& error);
   // Pads a timeline to the frame count its header states; false past the movie's limit.
   bool pad_frames(timeline& tl, int wanted, std::string& error);

   std::string m_name;
   int m_version = 0;
   bool m_compressed = false;
   rect m_frame_size;
   float m_frame_rate = 12;
   rgba m_background{255, 255, 255, 255};
   timeline m_timeline;
   std::map<int, std::unique_ptr<character_def>> m_characters;
   std::vector<bitmap_def*> m_bitmaps;
   std::size_t m_bitmap_bytes = 0;
   std::vector<tag_entry> m_tags;
   mutable std::set<std::string> m_warned;
   int m_tessellations = 0;
   int m_total_frames = 0;
   std::uint32_t m_file_length = 0;
   std::uint32_t m_file_crc = 0;
};

// Reads one SHAPE record set (after the styles) into a shape; with_styles reads the bounds and
// style arrays first (DefineShape), without them a glyph. False when the records are damaged.
bool read_shape_records(BitReader& r, int shape_version, bool with_styles, shape_def& shape, std::string& error);

// The header facts of a movie (the first bytes only; no tag is read); false with error set.
bool read_movie_header(const std::uint8_t* data, std::size_t size, movie_info& info, std::string& error);

// Name of a tag code for messages and dumps ("DefineShape", "Unknown").
const char* tag_name(int code);

} // namespace gameswf
