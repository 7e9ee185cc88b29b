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
// the same bytes on every run; the whole set is written or none of it (an existing set stays
// as it was). A failure prints "mwfontgen: PATH: reason" (a bad list line "LIST:LINE:
// message") and exits with 1, a usage error exits with 2, -h or --help prints the usage.

#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "toolKit.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const ToolKit::Tool kTool("mwfontgen", "mwfontgen LIST OUTDIR [FONTDIR]");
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
   std::vector<std::uint8_t> bytes;
   std::string reason;
   if (!ToolKit::readWhole(path.string(), bytes, reason)) {
      kTool.fail(path.string(), reason);
      return false;
   }
   std::istringstream in(std::string(bytes.begin(), bytes.end()));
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

// Every file of the run goes into one set, renamed into place only when all are written.
bool addFile(ToolKit::WholeFiles& out, const fs::path& path, const void* data, std::size_t size)
{
   if (!out.add(path.string(), data, size)) {
      kTool.fail(out.failedPath(), out.reason());
      return false;
   }
   return true;
}

bool writeSheet(ToolKit::WholeFiles& out, const GBitmap& sheet, const fs::path& path)
{
   MemStream png;
   if (!sheet.writePng(png)) {
      kTool.fail(path.string(), "the sheet could not be encoded");
      return false;
   }
   return addFile(out, path, png.data(), png.getStreamSize());
}

GBitmap* newSheet()
{
   auto* sheet = new GBitmap(kSheetSide, kSheetSide, false, GBitmap::Alpha);
   std::memset(sheet->getBits(), 0, std::size_t(kSheetSide) * kSheetSide);
   return sheet;
}

// Draws one entry's glyphs onto sheets and writes the descriptor and sheets into outDir.
bool generate(FT_Library library, const Entry& e, const fs::path& fontDir, const fs::path& outDir,
              ToolKit::WholeFiles& out)
{
   const fs::path fontPath = fontDir / e.fontFile;
   FT_Face face = nullptr;
   if (FT_New_Face(library, fontPath.string().c_str(), 0, &face) != 0) {
      std::error_code ec;
      kTool.fail(fontPath.string(), fs::exists(fontPath, ec) ? "not a font FreeType reads" : ToolKit::reasonOf(ENOENT));
      return false;
   }
   if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(e.size)) != 0) {
      kTool.fail(fontPath.string(), "has no size " + std::to_string(e.size));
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
         char what[64];
         std::snprintf(what, sizeof what, "cannot draw U+%04X", unsigned(c));
         kTool.fail(fontPath.string(), what);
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
         char what[64];
         std::snprintf(what, sizeof what, "U+%04X is larger than a sheet", unsigned(c));
         kTool.fail(fontPath.string(), what);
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
      ok = writeSheet(out, *sheets[i], outDir / file);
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
   return ok && addFile(out, outDir / (stem + ".fnt"), text.data(), text.size());
}

} // namespace

int main(int argc, char** argv)
{
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return kTool.help();
   if (argc < 3 || argc > 4)
      return kTool.usageError(argc < 3 ? "a list and an output folder are needed" : "too many arguments");
   for (int i = 1; i < argc; ++i)
      if (argv[i][0] == '-')
         return kTool.usageError(std::string("unknown option ") + argv[i]);
   std::vector<Entry> entries;
   if (!readList(argv[1], entries))
      return ToolKit::kFailed;
   const fs::path outDir = argv[2];
   const fs::path fontDir = argc == 4 ? fs::path(argv[3]) : fs::path(MW_FONT_DIR);

   FT_Library library = nullptr;
   if (FT_Init_FreeType(&library) != 0)
      return kTool.fail(argv[1], "FreeType does not start");
   // The folder is made first (the files are written into it), and taken away again when the
   // set fails and it was not there before.
   std::error_code ec;
   const bool outExisted = fs::is_directory(outDir, ec);
   if (!outExisted && !fs::create_directories(outDir, ec)) {
      FT_Done_FreeType(library);
      return kTool.fail(argv[2], ec ? ec.message() : std::string("not a folder"));
   }
   bool ok = true;
   {
      ToolKit::WholeFiles out;
      for (const Entry& e : entries)
         if (!(ok = generate(library, e, fontDir, outDir, out)))
            break;
      if (ok && !out.commit()) {
         kTool.fail(out.failedPath(), out.reason());
         ok = false;
      }
   }
   FT_Done_FreeType(library);
   if (!ok && !outExisted)
      fs::remove(outDir, ec);
   return ok ? ToolKit::kOk : ToolKit::kFailed;
}
