// Fonts and text: break positions over a page of mixed text, and glyph runs of 10,000
// characters a frame in two faces at three sizes (descriptor fonts and scaled copies) on the GL
// recorder (calls counted, not logged).
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/font/fontDescriptor.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/texture/textureManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Measures line breaking and glyph drawing with fonts built in memory. Session sets up the device
// on a GL recorder, parses two generated descriptors, gives each face two uniformly filled sheets,
// and adds a scaled copy of each font. Both benchmarks create their own Session and take turns
// through its fonts, line by line, over the text from pageOfText(), which is the same on every
// run.
constexpr std::size_t kCharactersPerFrame = 10000;

// A descriptor of printable ASCII in a grid of cells; advances and widths vary by character.
std::string descriptor(const char* face, int size, int cell)
{
   std::string s = std::string("info face=\"") + face + "\" size=" + std::to_string(size) + " bold=0 italic=0\n" +
                   "common lineHeight=" + std::to_string(cell + 2) + " base=" + std::to_string(cell) + " pages=2\n" +
                   "page id=0 file=\"a.png\"\npage id=1 file=\"b.png\"\nchars count=95\n";
   // Codes 32 to 126 make the 95 glyphs announced in the header. Each page holds 10 columns by 5
   // rows, so 'R' (82, i = 50) is the first glyph on page 1.
   for (int c = 32; c < 127; ++c) {
      // For cell 16 the width runs from 8 to 15, so a glyph stays inside its cell: 'A' (65) gives
      // 8 + 455 % 8 = 15. Space has width 0 but still advances by 2.
      const int i = c - 32, w = c == ' ' ? 0 : cell / 2 + (c * 7) % (cell / 2);
      s += "char id=" + std::to_string(c) + " x=" + std::to_string((i % 10) * cell) +
           " y=" + std::to_string((i / 10 % 5) * cell) + " width=" + std::to_string(w) +
           " height=" + std::to_string(cell - 2) + " xoffset=1 yoffset=2 xadvance=" + std::to_string(w + 2) +
           " page=" + std::to_string(i / 50) + " chnl=15\n";
   }
   return s;
}

struct Session {
   GfxGLRecorder gl;
   std::vector<GFont*> fonts;
   Session()
   {
      gl.setLogging(false);
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      TextureManager::create();
      const struct {
         const char* face;
         int size, cell;
      } faces[] = {{"Bench Sans", 14, 16}, {"Bench Serif", 22, 24}};
      for (const auto& f : faces) {
         const std::string text = descriptor(f.face, f.size, f.cell);
         MemStream in(text.data(), std::uint32_t(text.size()));
         FontDescriptor d;
         FontDescriptorError error;
         // A face that fails to parse is skipped. Both benchmarks take an index modulo
         // fonts.size(), so at least one face has to load.
         if (!parseFontDescriptor(in, d, error))
            continue;
         std::vector<TextureRef> sheets(2);
         for (int page = 0; page < 2; ++page) {
            // The larger cell, 24, needs 10 * 24 = 240 pixels across, which fits in 256.
            auto* sheet = new GBitmap(256, 256, false, GBitmap::Alpha);
            std::memset(sheet->getBits(), 128, 256 * 256);
            sheets[std::size_t(page)].initFromBitmap((std::string(f.face) + std::to_string(page)).c_str(), sheet,
                                                     BitmapTexture, true);
         }
         auto* font = new GFont;
         font->initFromDescriptor(d, std::move(sheets));
         fonts.push_back(font);
         // Integer arithmetic gives sizes 21 and 33 for the copies of 14 and 22.
         fonts.push_back(font->scaledCopy(f.size * 3 / 2));
      }
   }
   ~Session()
   {
      // The fonts took over the sheet references, so they are released before the texture manager
      // and the device go.
      for (GFont* f : fonts)
         RefCountedObj::release(f);
      TextureManager::destroy();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
   }
};

// Lines of mixed words (short and long, punctuation, digits, tabs, some characters without
// glyph) of varied lengths.
std::vector<std::string> pageOfText()
{
   static const char* const kWords[] = {"the",          "fen",        "Mirewatch",   "lantern-bearer", "of",
                                        "42",           "reeds,",     "drowned",     "bell",           "\t",
                                        "\xC3\xA9tang", "whispering", "a",           "(grey)",         "Quartermaster",
                                        "stood;",       "x",          "marsh-light", "overhead."};
   std::vector<std::string> lines;
   std::uint32_t seed = 12345;
   for (int l = 0; l < 200; ++l) {
      std::string line;
      // The count uses the seed left by the line before and ranges from 3 to 19; the first line
      // has 3 + 12345 % 17 = 6 words.
      const int words = 3 + int(seed % 17);
      for (int w = 0; w < words; ++w) {
         seed = seed * 1103515245u + 12345u;
         // The upper bits choose the word because the low bits of such a generator repeat after
         // short periods.
         line += kWords[(seed >> 16) % std::size(kWords)];
         line += ' ';
      }
      lines.push_back(line);
   }
   return lines;
}

void BM_BreakPositions(benchmark::State& state)
{
   Session s;
   const auto lines = pageOfText();
   std::size_t total = 0;
   for (auto _ : state) {
      std::size_t i = 0;
      for (const std::string& line : lines) {
         GFont* font = s.fonts[i++ % s.fonts.size()];
         // Lay the line out at a width that breaks it a few times.
         std::uint32_t at = 0;
         const auto n = std::uint32_t(line.size());
         while (at < n) {
            const std::uint32_t fit = font->getBreakPos(line.c_str() + at, n - at, 180, true);
            // A result of 0 would leave the position unchanged and the loop endless, so one byte
            // is skipped instead.
            at += fit ? fit : 1;
            ++total;
         }
      }
      benchmark::DoNotOptimize(total);
   }
   state.SetItemsProcessed(std::int64_t(total));
}
BENCHMARK(BM_BreakPositions);

void BM_GlyphRunsPerFrame(benchmark::State& state)
{
   Session s;
   const auto lines = pageOfText();
   std::size_t drawn = 0;
   for (auto _ : state) {
      std::size_t characters = 0, i = 0;
      float y = 0;
      // The limit is tested before each line, so a frame can run past 10,000 by part of the last
      // line.
      while (characters < kCharactersPerFrame) {
         const std::string& line = lines[i % lines.size()];
         GFont* font = s.fonts[i % s.fonts.size()];
         const ColorI colour(255, 255, std::uint8_t(i), 255);
         GSurface::drawText(font, Point2F(10, y), line.c_str(), &colour);
         // This counts bytes: the two-byte letter in one of the words adds 2.
         characters += line.size();
         // The line after one drawn below 700 starts again at the top.
         y = y > 700 ? 0 : y + font->getHeight();
         ++i;
      }
      drawn += characters;
   }
   state.SetItemsProcessed(std::int64_t(drawn));
}
BENCHMARK(BM_GlyphRunsPerFrame);

} // namespace

BENCHMARK_MAIN();
