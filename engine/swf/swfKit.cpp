// The kit's process-wide registrations, movie loading through the file opener, the
// precompute step and the cache files.

#include "console/console.h"
#include "swf/swfBits.h"
#include "swf/swfPlayer.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <memory>

namespace gameswf {

namespace {

// The kit's single process-wide state: its handlers, callbacks and current root.
struct kit_state {
   log_callback log = nullptr;
   fscommand_callback fscommand = nullptr;
   file_opener_callback opener = nullptr;
   mouse_callback hide_mouse = nullptr;
   mouse_callback show_mouse = nullptr;
   render_handler* render = nullptr;
   sound_handler* sound = nullptr;
   movie_interface* root = nullptr;
};

// The function-local static is built at the first call, so registration also works during another
// file's static initialization.
kit_state& kit()
{
   static kit_state state;
   return state;
}

// Deleter for files from the opener: close() runs first, then the object goes. unique_ptr does not
// call it for a null file.
struct file_closer {
   void operator()(file* f) const
   {
      f->close();
      delete f;
   }
};

// The whole file, at most limit bytes; false when it cannot be read or is larger.
bool read_whole(file& f, std::vector<std::uint8_t>& out, std::size_t limit, std::string& error)
{
   out.clear();
   std::uint8_t chunk[65536];
   for (;;) {
      const int n = f.read_bytes(chunk, int(sizeof chunk));
      if (n <= 0)
         break;
      // Tested before the append, so out never grows beyond limit.
      if (out.size() + std::size_t(n) > limit) {
         error = "file larger than " + std::to_string(limit >> 20) + " MB";
         return false;
      }
      out.insert(out.end(), chunk, chunk + n);
      // A short chunk alone does not end the loop; without eof() another read follows, until one
      // returns nothing.
      if (std::size_t(n) < sizeof chunk && f.eof())
         break;
   }
   return true;
}

constexpr std::uint8_t kCacheMagic[3] = {'M', 'W', 'C'};
// read_cache accepts only this exact number, so a change to the layout needs a new one for older
// caches to be turned down.
constexpr std::uint8_t kCacheVersion = 8;

} // namespace

namespace kit_internal {

// With no log callback registered the message is dropped.
void log_message(bool error, const char* message)
{
   if (kit().log)
      kit().log(error, message);
}

void call_fscommand(movie_interface* movie, const char* command, const char* args)
{
   if (kit().fscommand)
      kit().fscommand(movie, command, args);
}

void call_hide_mouse()
{
   if (kit().hide_mouse)
      kit().hide_mouse();
}

void call_show_mouse()
{
   if (kit().show_mouse)
      kit().show_mouse();
}

} // namespace kit_internal

// The setters just store a pointer, without a lock. A later call replaces the earlier value, null
// turns the callback or handler off, and nothing here deletes what was registered.
void register_log_callback(log_callback cb) { kit().log = cb; }
void register_fscommand_callback(fscommand_callback cb) { kit().fscommand = cb; }
void register_file_opener_callback(file_opener_callback cb) { kit().opener = cb; }
void register_hide_mouse_callback(mouse_callback cb) { kit().hide_mouse = cb; }
void register_show_mouse_callback(mouse_callback cb) { kit().show_mouse = cb; }
void set_render_handler(render_handler* handler) { kit().render = handler; }
render_handler* get_render_handler() { return kit().render; }
void set_sound_handler(sound_handler* handler) { kit().sound = handler; }
sound_handler* get_sound_handler() { return kit().sound; }
void set_current_root(movie_interface* root) { kit().root = root; }
movie_interface* get_current_root() { return kit().root; }

namespace {

// Each false return leaves a reason in error, which the callers print. The file is closed on all
// paths out, including when it exceeds the size limit.
bool open_and_read(const char* path, std::vector<std::uint8_t>& bytes, std::string& error)
{
   if (!path || !*path) {
      error = "no path";
      return false;
   }
   if (!kit().opener) {
      error = "no file opener registered";
      return false;
   }
   std::unique_ptr<file, file_closer> f(kit().opener(path));
   if (!f) {
      error = "cannot open the file";
      return false;
   }
   return read_whole(*f, bytes, limits::max_movie_bytes, error);
}

} // namespace

movie_info get_movie_info(const char* path)
{
   movie_info info;
   std::vector<std::uint8_t> bytes;
   std::string error;
   if (!open_and_read(path, bytes, error) || !read_movie_header(bytes.data(), bytes.size(), info, error)) {
      Con::printError("SWF: %s: %s", path ? path : "", error.c_str());
      // Discards fields a header read may have filled before it failed, so a failure yields a
      // default movie_info.
      info = {};
   }
   return info;
}

// Returns null when the movie itself cannot be read. The cache is optional: a missing or rejected
// one costs a warning, and the movie is returned without its meshes.
smart_ptr<movie_definition> create_movie(const char* path, const char* cache_path)
{
   std::vector<std::uint8_t> bytes;
   std::string error;
   const std::string name = path ? path : "";
   if (!open_and_read(path, bytes, error)) {
      Con::printError("SWF: %s: %s", name.c_str(), error.c_str());
      return {};
   }
   smart_ptr<movie_def_impl> def(new movie_def_impl);
   if (!def->read(bytes.data(), bytes.size(), name, error)) {
      Con::printError("SWF: %s: %s", name.c_str(), error.c_str());
      return {};
   }
   if (cache_path && *cache_path) {
      std::vector<std::uint8_t> cache;
      std::string cacheError;
      // Must follow def->read(), because read_cache compares the movie's length and CRC and looks
      // up its characters.
      if (!open_and_read(cache_path, cache, cacheError) || !def->read_cache(cache.data(), cache.size(), cacheError))
         Con::printWarning("SWF: %s: cache ignored: %s", cache_path, cacheError.c_str());
   }
   return smart_ptr<movie_definition>(def.get());
}

movie_interface* movie_def_impl::create_instance()
{
   if (m_timeline.frames.empty())
      return nullptr;
   return new movie_root(this);
}

// Plays the movie with no handlers set and tessellates the shapes it meets, so that
// output_cached_data has meshes to write. Play ends at the last frame, when the script reports
// done, after too many stops in a row, or at the advance limit.
void movie_def_impl::precompute_cached_data()
{
   // Both exits below put these back; a new return must do so too, or the process stays without
   // rendering and sound.
   render_handler* savedRender = get_render_handler();
   sound_handler* savedSound = get_sound_handler();
   // Shapes are tessellated by display; with no render handler display draws nothing, so
   // the shapes of each frame are filled here.
   set_sound_handler(nullptr);
   set_render_handler(nullptr);
   smart_ptr<movie_interface> m(create_instance());
   if (!m) {
      kit_internal::log_message(true, "error: precompute_cached_data can't create instance of movie\n");
      set_render_handler(savedRender);
      set_sound_handler(savedSound);
      return;
   }
   auto* root = static_cast<movie_root*>(m.get());
   auto fill_shown = [&]() {
      // A lambda cannot name itself, so it receives itself as self in order to recurse into nested
      // sprites.
      auto walk = [&](auto& self, sprite_instance& clip, int depth) -> void {
         // Bounds the recursion: the root clip is depth 0, and clips nested deeper than 32 are
         // skipped.
         if (depth > 32)
            return;
         for (auto& [d, obj] : clip.display_list()) {
            if (obj.def->kind == character_kind::shape) {
               auto* s = static_cast<shape_def*>(obj.def);
               // Definitions are shared between instances, so a shape placed several times is
               // tessellated and counted once.
               if (!s->tessellated) {
                  s->tessellate();
                  count_tessellation();
               }
            } else if (obj.def->kind == character_kind::text) {
               for (const text_record& rec : static_cast<text_def*>(obj.def)->records) {
                  // The cast gives null for a character of another kind as well, so such a record
                  // is skipped.
                  auto* font = dynamic_cast<font_def*>(get_character(rec.font_id));
                  if (!font)
                     continue;
                  for (const text_glyph& g : rec.glyphs)
                     if (g.index < font->glyphs.size() && !font->glyphs[g.index]->tessellated) {
                        font->glyphs[g.index]->tessellate();
                        count_tessellation();
                     }
               }
            } else if (obj.def->kind == character_kind::button) {
               // Goes through the records of all button states, not just the one showing, since
               // this run never presses the button.
               for (const button_record& r : static_cast<button_def*>(obj.def)->records)
                  if (auto* s = dynamic_cast<shape_def*>(get_character(r.character_id)); s && !s->tessellated) {
                     s->tessellate();
                     count_tessellation();
                  }
            }
            if (obj.sprite)
               self(self, *obj.sprite, depth + 1);
         }
      };
      walk(walk, root->root_clip(), 0);
   };
   auto done = [&]() {
      // Lets a movie's script end the run early by setting _root.done to true or 1.
      const std::string v = m->get_variable("_root.done");
      return v == "true" || v == "1";
   };
   int kicks = 0;
   int last = m->get_current_frame();
   m->advance(0.01f);
   m->display();
   fill_shown();
   bool isDone = done();
   int end = get_frame_count() - 1;
   // A movie that holds on one frame without stopping would never reach its end.
   const long limit = 100L * get_frame_count() + 1000;
   for (long advances = 0; m->get_current_frame() != end && !isDone; ++advances) {
      if (advances >= limit) {
         warn_once("precompute", "precompute stopped after " + std::to_string(limit) + " advances");
         break;
      }
      // last is the frame before the latest advance. A movie that stopped is sent to last + 1 and
      // set playing again; the eleventh such kick without a normal step between ends the run.
      if (m->get_play_state() == STOP) {
         m->goto_frame(last + 1, false, PLAY);
         if (++kicks > 10)
            break;
      } else if (m->get_current_frame() < last) {
         char line[64];
         std::snprintf(line, sizeof line, "loop back; jumping to frame %d\n", last);
         kit_internal::log_message(false, line);
         m->goto_frame(last + 1, false, m->get_play_state());
      } else {
         kicks = 0;
      }
      // Taken before the advance, so the next pass can compare the frames on either side of it.
      last = m->get_current_frame();
      m->advance(0.01f);
      m->display();
      fill_shown();
      isDone = done();
      end = get_frame_count() - 1;
   }
   set_render_handler(savedRender);
   set_sound_handler(savedSound);
}

// ---- cache files ----

namespace {

// Builds the cache in memory, low byte first on any host: u32(0x01020304) appends 04 03 02 01.
// BitReader's u16() and u32() read the same order.
struct cache_writer {
   std::vector<std::uint8_t> bytes;
   void u8(std::uint8_t v) { bytes.push_back(v); }
   void u16(std::uint16_t v)
   {
      u8(std::uint8_t(v));
      u8(std::uint8_t(v >> 8));
   }
   void u32(std::uint32_t v)
   {
      u16(std::uint16_t(v));
      u16(std::uint16_t(v >> 16));
   }
   void floats(const std::vector<float>& v)
   {
      // Counts floats, not points: three points store 6.
      u32(std::uint32_t(v.size()));
      for (float f : v) {
         std::uint32_t u;
         std::memcpy(&u, &f, 4);
         u32(u);
      }
   }
   // An empty mesh takes 12 bytes (fill and two counts), the minimum read_cache uses to bound its
   // mesh count.
   void meshes(const std::vector<flash_mesh>& list)
   {
      u32(std::uint32_t(list.size()));
      for (const flash_mesh& m : list) {
         u32(std::uint32_t(m.fill));
         floats(m.strip);
         floats(m.list);
      }
   }
};

} // namespace

// Writes a 16-byte header (magic 3, version 1, length 4, CRC 4, entry count 4) and then the
// entries. Without write_meshes the header stands alone with a count of 0. Returns false on a
// short write and leaves out open.
bool movie_def_impl::output_cached_data(file* out, bool write_meshes)
{
   if (!out)
      return false;
   cache_writer w;
   w.bytes.insert(w.bytes.end(), kCacheMagic, kCacheMagic + 3);
   w.u8(kCacheVersion);
   w.u32(m_file_length);
   w.u32(m_file_crc);
   std::uint32_t entries = 0;
   // Entries are collected apart because their count precedes them in the file but is known only
   // after the loop.
   cache_writer body;
   if (write_meshes) {
      for (const auto& [id, def] : m_characters) {
         if (def->kind == character_kind::shape) {
            auto* s = static_cast<shape_def*>(def.get());
            if (!s->tessellated)
               continue;
            body.u8(1);
            body.u16(std::uint16_t(id));
            // A shape has no glyph index; the zero keeps both entry kinds at the same 9 bytes up
            // to the meshes.
            body.u16(0);
            body.meshes(s->meshes);
            ++entries;
         } else if (def->kind == character_kind::font) {
            auto* f = static_cast<font_def*>(def.get());
            // The glyph index is stored in 16 bits, so glyphs from 65536 on are left out.
            for (std::size_t g = 0; g < f->glyphs.size() && g < 0x10000; ++g) {
               if (!f->glyphs[g]->tessellated)
                  continue;
               body.u8(2);
               body.u16(std::uint16_t(id));
               body.u16(std::uint16_t(g));
               body.meshes(f->glyphs[g]->meshes);
               ++entries;
            }
         }
      }
   }
   w.u32(entries);
   w.bytes.insert(w.bytes.end(), body.bytes.begin(), body.bytes.end());
   return out->write_bytes(w.bytes.data(), int(w.bytes.size())) == int(w.bytes.size());
}

// Parses and checks the whole cache into found before touching a shape, so a rejected cache leaves
// the movie as it was.
bool movie_def_impl::read_cache(const std::uint8_t* data, std::size_t size, std::string& error)
{
   BitReader r(data, size);
   // The size test comes first, so memcmp has its three bytes and the header reads below stay
   // within the block.
   if (size < 16 || std::memcmp(data, kCacheMagic, 3) != 0) {
      error = "not a movie cache";
      return false;
   }
   r.skip(3);
   const int version = r.u8();
   if (version != kCacheVersion) {
      error = "cache version " + std::to_string(version) + " (wanted 8)";
      return false;
   }
   const std::uint32_t length = r.u32();
   const std::uint32_t crc = r.u32();
   if (length != m_file_length || crc != m_file_crc) {
      error = "made from another movie (length or CRC-32 differ)";
      return false;
   }
   const std::uint32_t entries = r.u32();
   // An entry needs at least 9 bytes: kind 1, id 2, glyph 2, mesh count 4. With 90 bytes left, a
   // count above 10 is refused.
   if (entries > r.remaining() / 9) {
      error = "entry count " + std::to_string(entries) + " larger than the file could hold";
      return false;
   }
   struct pending {
      shape_def* shape;
      std::vector<flash_mesh> meshes;
   };
   std::vector<pending> found;
   for (std::uint32_t e = 0; e < entries; ++e) {
      const int kind = r.u8();
      const int id = r.u16();
      const int glyph = r.u16();
      const std::uint32_t meshCount = r.u32();
      if (!r.ok() || meshCount > r.remaining() / 12) {
         error = "entry " + std::to_string(e) + " truncated";
         return false;
      }
      shape_def* shape = nullptr;
      character_def* c = get_character(id);
      // Kind 1 names a shape and kind 2 a glyph of a font. The character's own kind is checked
      // before the static_cast, which would not notice a mismatch.
      if (kind == 1 && c && c->kind == character_kind::shape)
         shape = static_cast<shape_def*>(c);
      else if (kind == 2 && c && c->kind == character_kind::font &&
               std::size_t(glyph) < static_cast<font_def*>(c)->glyphs.size())
         shape = static_cast<font_def*>(c)->glyphs[std::size_t(glyph)].get();
      if (!shape) {
         error = "entry " + std::to_string(e) + " names no shape of the movie";
         return false;
      }
      pending p{shape, {}};
      for (std::uint32_t m = 0; m < meshCount; ++m) {
         flash_mesh mesh;
         mesh.fill = int(r.u32());
         for (std::vector<float>* arr : {&mesh.strip, &mesh.list}) {
            const std::uint32_t n = r.u32();
            // n must be even, as the floats are x, y pairs. Bounding it by the bytes left before
            // resize() keeps a corrupt count from causing a huge allocation.
            if (!r.ok() || n > r.remaining() / 4 || n % 2 != 0) {
               error = "entry " + std::to_string(e) + ": mesh coordinates truncated";
               return false;
            }
            arr->resize(n);
            // The file's floats are little-endian, so such a host copies them in one block; others
            // go through f32(). The copy does not move the reader, hence the skip.
            if constexpr (std::endian::native == std::endian::little) {
               if (n)
                  std::memcpy(arr->data(), r.here(), std::size_t(n) * 4);
               r.skip(std::size_t(n) * 4);
            } else {
               for (float& f : *arr)
                  f = r.f32();
            }
         }
         // Fill indices are one-based, so 0 is refused. A triangle in the list is three points, or
         // 6 floats: 12 passes as two triangles, 8 does not.
         if (mesh.fill < 1 || mesh.fill > int(shape->fills.size()) || mesh.list.size() % 6 != 0) {
            error = "entry " + std::to_string(e) + ": mesh does not fit its shape";
            return false;
         }
         p.meshes.push_back(std::move(mesh));
      }
      found.push_back(std::move(p));
   }
   if (!r.ok()) {
      error = "truncated";
      return false;
   }
   // Nothing can be rejected from here on. Setting tessellated makes precompute_cached_data skip
   // these shapes, and if two entries name the same shape the later one wins.
   for (pending& p : found) {
      p.shape->meshes = std::move(p.meshes);
      p.shape->tessellated = true;
   }
   return true;
}

} // namespace gameswf
