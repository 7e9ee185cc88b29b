#pragma once
// gameswf: our own small player of SWF movies (version 1 to 10, ActionScript 1 and 2 only).
// This header is the kit's whole public face: the handler bases the game derives its render
// and sound handlers from, the file object the kit reads through, the movie definition and
// its instances, and the process-wide registrations.
//
// Lifetimes: definitions, instances and bitmap records are reference counted (ref_counted);
// hold them in smart_ptr. An instance keeps its definition alive. Texts handed out by an
// instance (get_variable, call_method) stay valid until its next call of the same kind.
// Threads: main thread only; nothing here locks.
// Failures: a damaged movie fails its load with one console error naming the file and the
// fault ("SWF: ui/menu.swf: ...") and yields null; what the kit cannot play is skipped with
// one console warning per kind and movie. Nothing a movie holds can crash or hang the player:
// every read is bounds-checked and every loop, size and recursion is bounded.

#include <cstdint>
#include <string>
#include <vector>

namespace gameswf {

// Intrusive reference count. Objects start at 0; smart_ptr takes the first reference.
class ref_counted {
public:
   ref_counted() = default;
   ref_counted(const ref_counted&) = delete;
   ref_counted& operator=(const ref_counted&) = delete;
   virtual ~ref_counted() = default;
   void add_ref() const { ++m_ref_count; }
   void drop_ref() const
   {
      if (--m_ref_count == 0)
         delete this;
   }
   int get_ref_count() const { return m_ref_count; }

private:
   mutable int m_ref_count = 0;
};

template <typename T>
class smart_ptr {
public:
   smart_ptr() = default;
   smart_ptr(T* p) : m_ptr(p) { if (m_ptr) m_ptr->add_ref(); }
   smart_ptr(const smart_ptr& o) : smart_ptr(o.m_ptr) {}
   smart_ptr(smart_ptr&& o) noexcept : m_ptr(o.m_ptr) { o.m_ptr = nullptr; }
   template <typename U>
   smart_ptr(const smart_ptr<U>& o) : smart_ptr(o.get()) {}
   ~smart_ptr() { if (m_ptr) m_ptr->drop_ref(); }
   smart_ptr& operator=(const smart_ptr& o) { reset(o.m_ptr); return *this; }
   smart_ptr& operator=(smart_ptr&& o) noexcept
   {
      if (this != &o) {
         if (m_ptr)
            m_ptr->drop_ref();
         m_ptr = o.m_ptr;
         o.m_ptr = nullptr;
      }
      return *this;
   }
   void reset(T* p = nullptr)
   {
      if (p)
         p->add_ref();
      if (m_ptr)
         m_ptr->drop_ref();
      m_ptr = p;
   }
   T* get() const { return m_ptr; }
   T* operator->() const { return m_ptr; }
   T& operator*() const { return *m_ptr; }
   explicit operator bool() const { return m_ptr != nullptr; }

private:
   T* m_ptr = nullptr;
};

struct rgba {
   std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// 2x3 affine matrix, row-major: x' = m[0][0] x + m[0][1] y + m[0][2]; y' likewise with row 1.
struct matrix {
   float m[2][3] = {{1, 0, 0}, {0, 1, 0}};
   static matrix identity() { return {}; }
   // this * o: o applies first.
   matrix concatenate(const matrix& o) const;
   void transform(float x, float y, float& ox, float& oy) const;
   // The inverse; identity when the matrix is singular.
   matrix inverse() const;
};

// Colour transform: m[channel][0] multiplier, m[channel][1] offset (0..255 units), channels
// red, green, blue, alpha.
struct cxform {
   float m[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
   static cxform identity() { return {}; }
   cxform concatenate(const cxform& o) const;
   rgba transform(rgba c) const;
   // Multipliers into 0..1, offsets into -255..255.
   void clamp();
};

// Rectangles are (x min, x max, y min, y max), in twips unless said otherwise.
struct rect {
   float x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};

// A system-memory image of a bitmap.
struct image {
   enum kind_type { RGB = 1, RGBA = 2, ALPHA = 3 };
   kind_type kind = RGB;
   int width = 0, height = 0, pitch = 0;
   std::vector<std::uint8_t> data;
   static int bytes_per_pixel(kind_type k) { return k == RGB ? 3 : k == RGBA ? 4 : 1; }
};

// A bitmap as the render handler keeps it.
class bitmap_info : public ref_counted {
public:
   virtual void layout_hook() {}
   virtual void create_texture() {}
   virtual void release_texture() {}
};

enum bitmap_wrap_mode { WRAP_REPEAT = 0, WRAP_CLAMP = 1 };

// What the kit draws through. Coordinates are twips. Between begin_display and end_display the
// kit sets the matrix, colour transform and styles before each draw call.
class render_handler {
public:
   virtual ~render_handler() = default;
   virtual bitmap_info* create_bitmap_info_empty() = 0;
   virtual bitmap_info* create_bitmap_info_alpha(int width, int height, const std::uint8_t* data) = 0;
   virtual bitmap_info* create_bitmap_info_rgb(const image* im) = 0;
   virtual bitmap_info* create_bitmap_info_rgba(const image* im) = 0;
   virtual void* create_video_handler() = 0;
   virtual void begin_display(rgba background, float viewport_x, float viewport_y, float viewport_width,
                              float viewport_height, float x0, float x1, float y0, float y1) = 0;
   virtual void end_display() = 0;
   virtual void set_matrix(const matrix& m) = 0;
   virtual void set_cxform(const cxform& cx) = 0;
   virtual int create_vertex_buffer(const float* coords, int vertex_count) = 0;
   virtual void destroy_vertex_buffer(int handle) = 0;
   virtual void draw_mesh_strip(const std::int16_t* coords, int vertex_count) = 0;
   virtual void draw_mesh_strip_float(const float* coords, int vertex_count) = 0;
   virtual void draw_mesh_strip_buffer(int handle, int vertex_count) = 0;
   virtual void draw_triangle_list(const std::int16_t* coords, int vertex_count) = 0;
   virtual void draw_triangle_list_float(const float* coords, int vertex_count) = 0;
   virtual void draw_triangle_list_buffer(int handle, int vertex_count) = 0;
   virtual void draw_line_strip(const std::int16_t* coords, int vertex_count) = 0;
   virtual void fill_style_disable(int side) = 0;
   virtual void fill_style_color(int side, rgba color) = 0;
   virtual void fill_style_bitmap(int side, bitmap_info* bitmap, const matrix& m, bitmap_wrap_mode wrap) = 0;
   virtual void line_style_disable() = 0;
   virtual void line_style_color(rgba color) = 0;
   virtual void line_style_width(float width_twips) = 0;
   virtual void draw_bitmap(const matrix& m, bitmap_info* bitmap, const rect& coords, const rect& uv, rgba color) = 0;
   virtual void set_antialiased(bool enable) = 0;
   virtual void begin_submit_mask() = 0;
   virtual void end_submit_mask() = 0;
   virtual void disable_mask() = 0;
   virtual void set_user_hook(void*) {}
};

// What the kit plays sounds through. Ids are the handler's; -1 is no sound.
class sound_handler {
public:
   enum format_type { FORMAT_RAW = 0, FORMAT_ADPCM = 1, FORMAT_MP3 = 2, FORMAT_NATIVE16 = 7 };
   virtual int create_sound(const void* data, int data_bytes, int sample_count, format_type format,
                            int sample_rate, bool stereo) = 0;
   virtual void append_sound(int sound_id, const void* data, int data_bytes) = 0;
   virtual void play_sound(int sound_id, int loop_count) = 0;
   virtual void set_volume(int sound_id, int volume) = 0;
   virtual void stop_sound(int sound_id) = 0;
   virtual void delete_sound(int sound_id) = 0;
   virtual int get_stream_position() = 0;
   virtual void stop_all_sounds() = 0;
   virtual void delete_all_sounds() = 0;
   virtual void attach_hook(void*, void*) {}
   virtual void detach_hook(void*) {}
   virtual void stream_hook(void*, void*, int, int, void*, void*) {}
   virtual ~sound_handler() = default;
};

// A readable (and maybe writable) file the kit reads movies and caches through.
class file {
public:
   static constexpr int SEEK_ERROR = 4;
   virtual ~file() = default;
   // Bytes transferred.
   virtual int read_bytes(void* dst, int bytes) = 0;
   virtual int write_bytes(const void* src, int bytes) = 0;
   // 0 on success, SEEK_ERROR when refused.
   virtual int seek(int position) = 0;
   virtual int seek_to_end() = 0;
   virtual int tell() const = 0;
   virtual bool eof() const = 0;
   virtual void close() = 0;
};

enum play_state { PLAY = 0, STOP = 1 };

class movie_interface;

// A loaded movie: its header, definitions and timeline, shared by its instances.
class movie_definition : public ref_counted {
public:
   virtual int get_version() const = 0;
   virtual float get_width_pixels() const = 0;
   virtual float get_height_pixels() const = 0;
   virtual float get_frame_rate() const = 0;
   virtual int get_frame_count() const = 0;
   // A new instance resting on frame 0 (its actions wait for the first advance); null when the
   // definition has no frames.
   virtual movie_interface* create_instance() = 0;
   virtual int get_bitmap_info_count() const = 0;
   // Null for an index out of range or while no render handler made the bitmap yet.
   virtual bitmap_info* get_bitmap_info(int index) const = 0;
   // Plays a throw-away instance to the movie's end (or "_root.done") without drawing or
   // sound, so that every shape shown gets its meshes before the cache is written.
   virtual void precompute_cached_data() = 0;
   // Writes the meshes made so far; with write_meshes false only the header. False on a
   // failed write.
   virtual bool output_cached_data(file* out, bool write_meshes) = 0;
};

// One playing movie.
class movie_interface : public ref_counted {
public:
   virtual movie_definition* get_movie_definition() const = 0;
   virtual void advance(float delta_seconds) = 0;
   virtual void display() = 0;
   virtual int get_current_frame() const = 0;
   // Out-of-range frames are ignored. With run_now false the frame's actions wait for the
   // next advance.
   virtual void goto_frame(int frame, bool run_now, play_state after) = 0;
   // False (and nothing changes) for a label the movie lacks.
   virtual bool goto_labeled_frame(const char* label, bool run_now, play_state after) = 0;
   virtual play_state get_play_state() const = 0;
   virtual void set_play_state(play_state s) = 0;
   virtual void set_background_alpha(float alpha) = 0;
   virtual float get_background_alpha() const = 0;
   virtual void set_display_viewport(float x, float y, float width, float height) = 0;
   // Movie pixels; buttons bit 1 left, bit 2 right. Seen at the next advance.
   virtual void notify_mouse_state(int x, int y, int buttons) = 0;
   // Flash key code (65 "A", 37 left ...).
   virtual void notify_key_event(int flash_key_code, bool pressed) = 0;
   // Dotted path ("_root.done", "done", "_root.menu.count"). "" when unset.
   virtual const char* get_variable(const char* path) = 0;
   virtual void set_variable(const char* path, const char* value) = 0;
   // Calls the ActionScript function at the path with the arguments the format names
   // ("%s" text, "%d" and "%f" numbers); "" when there is none or when the format names more
   // arguments than were given (refused with a warning).
   virtual const char* call_method(const char* method, const char* format, const char* const* args,
                                   int arg_count) = 0;
};

// Movie header facts; version 0 when the path holds no playable movie.
struct movie_info {
   int version = 0;
   int width = 0, height = 0; // pixels
   float frame_rate = 0;
   int frame_count = 0;
   bool compressed = false;
};

using log_callback = void (*)(bool error, const char* message);
using fscommand_callback = void (*)(movie_interface* movie, const char* command, const char* args);
using file_opener_callback = file* (*)(const char* path);
using mouse_callback = void (*)();

void register_log_callback(log_callback cb);
void register_fscommand_callback(fscommand_callback cb);
void register_file_opener_callback(file_opener_callback cb);
void register_hide_mouse_callback(mouse_callback cb);
void register_show_mouse_callback(mouse_callback cb);
void set_render_handler(render_handler* handler);
render_handler* get_render_handler();
void set_sound_handler(sound_handler* handler);
sound_handler* get_sound_handler();
void set_current_root(movie_interface* root);
movie_interface* get_current_root();

movie_info get_movie_info(const char* path);
// The definition of the movie at path, its meshes read from cache_path when that names a
// cache made from these same movie bytes (one that does not match is ignored with a
// warning). Null when the movie cannot be read.
smart_ptr<movie_definition> create_movie(const char* path, const char* cache_path = nullptr);

// Text to number the way the movie's ActionScript converts: decimal first, else hexadecimal
// text; false when neither reads the whole text.
bool flashStringToNumber(const char* text, double& out);

} // namespace gameswf
