/*
 * Feeds the gameswf player from memory and records what it asks for. build() turns a description
 * into movie bytes and stores them in the files() map; openMemory, which resetFiles() registers,
 * then serves a path from that map as a MemoryFile. The recording handlers and event callbacks
 * write calls as short text lines that a test can compare. The map and the event list live as long
 * as the process, so a test empties them through resetFiles() and registerEventCallbacks() before
 * it starts, and calls resetFiles() before build(), since it would drop a movie already built.
 */
#include "swfTestSupport.h"

#include "swfBuild.h"

#include <gtest/gtest.h>

#include <cstring>

namespace SwfTest {

namespace {

class MemoryFile : public gameswf::file {
public:
   explicit MemoryFile(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
   int read_bytes(void* dst, int bytes) override
   {
      // A read past the end is cut short: with 10 bytes held and m_pos at 8, a request for 4 gives
      // 2. At the end, or for a negative count, the outer max gives 0 and the position stays.
      const int n = std::max(0, std::min(bytes, int(m_bytes.size()) - m_pos));
      if (n > 0)
         std::memcpy(dst, m_bytes.data() + m_pos, std::size_t(n));
      m_pos += n;
      return n;
   }
   int write_bytes(const void*, int) override { return 0; }
   int seek(int p) override
   {
      // The end itself is a valid position: with 10 bytes, seek(10) succeeds and seek(11) fails,
      // leaving m_pos unchanged. This keeps m_pos within the 0 to size range that read_bytes
      // subtracts from.
      if (p < 0 || p > int(m_bytes.size()))
         return SEEK_ERROR;
      m_pos = p;
      return 0;
   }
   int seek_to_end() override
   {
      m_pos = int(m_bytes.size());
      return 0;
   }
   int tell() const override { return m_pos; }
   bool eof() const override { return m_pos >= int(m_bytes.size()); }
   void close() override {}

private:
   std::vector<std::uint8_t> m_bytes;
   int m_pos = 0;
};

gameswf::file* openMemory(const char* path)
{
   const auto it = files().find(path);
   // The MemoryFile copies the bytes, so a file already open survives a later build() or
   // resetFiles(). The caller takes over the new object.
   return it == files().end() ? nullptr : new MemoryFile(it->second);
}

} // namespace

std::map<std::string, std::vector<std::uint8_t>>& files()
{
   static std::map<std::string, std::vector<std::uint8_t>> f;
   return f;
}

void resetFiles()
{
   gameswf::register_file_opener_callback(openMemory);
   files().clear();
}

std::vector<std::uint8_t> build(const std::string& path, const std::string& description, bool compress,
                                const std::string& baseFolder)
{
   MwSwf::BuildOptions options;
   options.compress = compress;
   options.baseFolder = baseFolder;
   options.fontFolder = MW_SWF_FONT_DIR;
   std::vector<std::uint8_t> out;
   std::string error;
   // A failed build is reported without stopping here: whatever out holds still replaces any
   // earlier entry for the path and is returned.
   EXPECT_TRUE(MwSwf::buildMovie(path, description, options, out, error)) << error;
   files()[path] = out;
   return out;
}

gameswf::bitmap_info* RecordingRender::create_bitmap_info_rgb(const gameswf::image* im)
{
   calls.push_back("bitmap rgb");
   images.push_back(*im);
   return new Bitmap;
}

gameswf::bitmap_info* RecordingRender::create_bitmap_info_rgba(const gameswf::image* im)
{
   calls.push_back("bitmap rgba");
   images.push_back(*im);
   return new Bitmap;
}

void RecordingRender::begin_display(gameswf::rgba bg, float, float, float, float, float x0, float x1, float y0, float y1)
{
   bounds = {x0, x1, y0, y1};
   calls.push_back("begin " + std::to_string(bg.r) + " " + std::to_string(bg.g) + " " + std::to_string(bg.b) + " " +
                   std::to_string(bg.a));
}

void RecordingRender::draw_triangle_list_float(const float* c, int n)
{
   calls.push_back("list");
   // n counts vertices of two floats each: n = 6 adds 2 triangles and copies 12 floats.
   triangles += n / 3;
   lists.emplace_back(c, c + n * 2);
}

void RecordingRender::fill_style_color(int, gameswf::rgba c)
{
   lastFill = c;
   // Alpha is written only when the colour is not opaque: red gives "fill 255 0 0", at alpha 128
   // "fill 255 0 0 128".
   calls.push_back("fill " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) +
                   (c.a == 255 ? "" : " " + std::to_string(c.a)));
}

void RecordingRender::fill_style_bitmap(int, gameswf::bitmap_info*, const gameswf::matrix&, gameswf::bitmap_wrap_mode w)
{
   calls.push_back(w == gameswf::WRAP_CLAMP ? "fill bitmap clamp" : "fill bitmap repeat");
}

void RecordingRender::line_style_color(gameswf::rgba c)
{
   calls.push_back("linecolor " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
}

int RecordingSound::create_sound(const void*, int bytes, int samples, format_type f, int rate, bool stereo)
{
   calls.push_back("create " + std::to_string(int(f)) + " " + std::to_string(bytes) + " " + std::to_string(samples) +
                   " " + std::to_string(rate) + (stereo ? " stereo" : " mono"));
   // Ids count up from 0 in order of creation, so a later "play 0 ..." line refers to the first
   // sound created.
   return next++;
}

std::vector<std::string>& events()
{
   static std::vector<std::string> e;
   return e;
}

void registerEventCallbacks()
{
   events().clear();
   gameswf::register_fscommand_callback([](gameswf::movie_interface*, const char* cmd, const char* args) {
      events().push_back(std::string("fscommand ") + cmd + " " + args);
   });
   gameswf::register_hide_mouse_callback([] { events().push_back("mouse hide"); });
   gameswf::register_show_mouse_callback([] { events().push_back("mouse show"); });
   gameswf::register_log_callback([](bool error, const char* text) {
      events().push_back(std::string(error ? "log error " : "log ") + text);
   });
}

} // namespace SwfTest
