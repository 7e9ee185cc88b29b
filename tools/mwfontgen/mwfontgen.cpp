// mwfontgen: rasterises faces of free font files into the game's bitmap fonts: one ".fnt"
// descriptor per entry and its 8-bit grey PNG sheets (256 x 256), every printable ASCII
// character from the space to "~" ("_" among them).
//
//   mwfontgen LIST OUTDIR [FONTDIR]
//
// LIST holds one font a line, "#" starting a comment:
//    SIZE sized|sizeless FONTFILE FACE NAME...
// A sized entry writes "FACE NAME SIZE.fnt", a size-less one "FACE NAME.fnt" (drawn at SIZE).
// FONTFILE is looked for in FONTDIR (the build's font folder by default). The same inputs give
// the same bytes on every run; every file is written whole or not at all.

#include "core/memStream.h"
#include "core/safeFileWriter.h"
#include "dgl/bitmap/gBitmap.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSheetSide = 256;
constexpr std::uint32_t kGap = 1; // empty texels between glyphs, so filtering never bleeds
constexpr char32_t kFirstChar = 0x20, kLastChar = 0x7E;

struct Entry {
   std::int32_t size = 0;
   bool sizeless = false;
   std::string fontFile;
   std::string face;
   int line = 0;
};

struct Glyph {
   char32_t id = 0;
   std::int32_t x = 0, y = 0, width = 0, height = 0, xOffset = 0, yOffset = 0, xAdvance = 0, page = 0;
};

bool readList(const fs::path& path, std::vector<Entry>& out)
{
   std::ifstream in(path);
   if (!in) {
      std::fprintf(stderr, "mwfontgen: cannot read '%s'\n", path.string().c_str());
      return false;
   }
   std::string text;
   for (int line = 1; std::getline(in, text); ++line) {
      if (const auto hash = text.find('#'); hash != std::string::npos)
         text.resize(hash);
      std::istringstream words(text);
      Entry e;
      std::string kind;
      if (!(words >> e.size))
         continue; // blank or comment
      e.line = line;
      words >> kind >> e.fontFile;
      std::getline(words >> std::ws, e.face);
      while (!e.face.empty() && (e.face.back() == ' ' || e.face.back() == '\r'))
         e.face.pop_back();
      if ((kind != "sized" && kind != "sizeless") || e.fontFile.empty() || e.face.empty() || e.size <= 0 ||
          e.size > 200 || e.face.find('"') != std::string::npos) {
         std::fprintf(stderr, "%s:%d: expected SIZE sized|sizeless FONTFILE FACE\n", path.string().c_str(), line);
         return false;
      }
      e.sizeless = kind == "sizeless";
      out.push_back(e);
   }
   return true;
}

bool writeWhole(const fs::path& path, const void* data, std::size_t size)
{
   SafeFileWriter out;
   if (!out.open(path.string().c_str()) || !out.write(size, data) || !out.commit()) {
      std::fprintf(stderr, "mwfontgen: cannot write '%s'\n", path.string().c_str());
      return false;
   }
   return true;
}

bool writeSheet(const GBitmap& sheet, const fs::path& path)
{
   MemStream png;
   if (!sheet.writePng(png)) {
      std::fprintf(stderr, "mwfontgen: cannot encode '%s'\n", path.string().c_str());
      return false;
   }
   return writeWhole(path, png.data(), png.getStreamSize());
}

GBitmap* newSheet()
{
   auto* sheet = new GBitmap(kSheetSide, kSheetSide, false, GBitmap::Alpha);
   std::memset(sheet->getBits(), 0, std::size_t(kSheetSide) * kSheetSide);
   return sheet;
}

// Draws one entry's glyphs onto sheets and writes the descriptor and sheets into outDir.
bool generate(FT_Library library, const Entry& e, const fs::path& fontDir, const fs::path& outDir)
{
   const fs::path fontPath = fontDir / e.fontFile;
   FT_Face face = nullptr;
   if (FT_New_Face(library, fontPath.string().c_str(), 0, &face) != 0) {
      std::fprintf(stderr, "mwfontgen: cannot open the font '%s'\n", fontPath.string().c_str());
      return false;
   }
   if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(e.size)) != 0) {
      std::fprintf(stderr, "mwfontgen: '%s' has no size %d\n", fontPath.string().c_str(), e.size);
      FT_Done_Face(face);
      return false;
   }
   const std::int32_t lineHeight = std::int32_t((face->size->metrics.height + 63) >> 6);
   const std::int32_t base = std::int32_t((face->size->metrics.ascender + 63) >> 6);

   const std::string stem = e.sizeless ? e.face : e.face + " " + std::to_string(e.size);
   std::string sheetStem = stem;
   for (char& c : sheetStem)
      if (c == ' ')
         c = '_';

   std::vector<GBitmap*> sheets{newSheet()};
   std::vector<Glyph> glyphs;
   std::uint32_t penX = kGap, penY = kGap, rowHeight = 0;
   bool ok = true;
   for (char32_t c = kFirstChar; c <= kLastChar && ok; ++c) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0 || face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
         std::fprintf(stderr, "mwfontgen: '%s' cannot draw U+%04X\n", fontPath.string().c_str(), unsigned(c));
         ok = false;
         break;
      }
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      Glyph g;
      g.id = c;
      g.width = std::int32_t(bm.width);
      g.height = std::int32_t(bm.rows);
      g.xOffset = slot->bitmap_left;
      g.yOffset = base - slot->bitmap_top;
      g.xAdvance = std::int32_t((slot->advance.x + 32) >> 6);
      if (bm.width + 2 * kGap > kSheetSide || bm.rows + 2 * kGap > kSheetSide) {
         std::fprintf(stderr, "mwfontgen: U+%04X of '%s' is larger than a sheet\n", unsigned(c), stem.c_str());
         ok = false;
         break;
      }
      if (penX + bm.width + kGap > kSheetSide) {
         penX = kGap;
         penY += rowHeight + kGap;
         rowHeight = 0;
      }
      if (penY + bm.rows + kGap > kSheetSide) {
         sheets.push_back(newSheet());
         penX = penY = kGap;
         rowHeight = 0;
      }
      g.page = std::int32_t(sheets.size() - 1);
      g.x = std::int32_t(penX);
      g.y = std::int32_t(penY);
      GBitmap* sheet = sheets.back();
      for (unsigned row = 0; row < bm.rows; ++row)
         std::memcpy(sheet->getBits() + (penY + row) * kSheetSide + penX, bm.buffer + std::ptrdiff_t(row) * bm.pitch,
                     bm.width);
      if (bm.width > 0) {
         penX += bm.width + kGap;
         rowHeight = std::max(rowHeight, bm.rows);
      }
      glyphs.push_back(g);
   }
   FT_Done_Face(face);

   std::string text;
   char line[512];
   std::snprintf(line, sizeof line, "info face=\"%s\" size=%d bold=0 italic=0\n", e.face.c_str(), e.size);
   text += line;
   std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%u scaleH=%u pages=%d\n", lineHeight, base,
                 kSheetSide, kSheetSide, int(sheets.size()));
   text += line;
   for (std::size_t i = 0; ok && i < sheets.size(); ++i) {
      const std::string file = sheetStem + "_" + std::to_string(i) + ".png";
      std::snprintf(line, sizeof line, "page id=%d file=\"%s\"\n", int(i), file.c_str());
      text += line;
      ok = writeSheet(*sheets[i], outDir / file);
   }
   std::snprintf(line, sizeof line, "chars count=%d\n", int(glyphs.size()));
   text += line;
   for (const Glyph& g : glyphs) {
      std::snprintf(line, sizeof line,
                    "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=%d chnl=15\n",
                    unsigned(g.id), g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance, g.page);
      text += line;
   }
   for (GBitmap* sheet : sheets)
      RefCountedObj::release(sheet);
   return ok && writeWhole(outDir / (stem + ".fnt"), text.data(), text.size());
}

} // namespace

int main(int argc, char** argv)
{
   if (argc < 3 || argc > 4) {
      std::fprintf(stderr, "usage: mwfontgen LIST OUTDIR [FONTDIR]\n");
      return 2;
   }
   std::vector<Entry> entries;
   if (!readList(argv[1], entries))
      return 1;
   std::error_code ec;
   const fs::path outDir = fs::absolute(argv[2], ec);
   fs::create_directories(outDir, ec);
   if (ec || !fs::is_directory(outDir)) {
      std::fprintf(stderr, "mwfontgen: cannot make the folder '%s'\n", argv[2]);
      return 1;
   }
   const fs::path fontDir = fs::absolute(argc == 4 ? argv[3] : MW_FONT_DIR);

   FT_Library library = nullptr;
   if (FT_Init_FreeType(&library) != 0) {
      std::fprintf(stderr, "mwfontgen: FreeType does not start\n");
      return 1;
   }
   bool ok = true;
   for (const Entry& e : entries)
      ok = generate(library, e, fontDir, outDir) && ok;
   FT_Done_FreeType(library);
   return ok ? 0 : 1;
}
