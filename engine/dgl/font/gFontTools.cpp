// The font operations that nothing in the game calls: word wrapping into line tables, the
// dump, strip export and import, and the Unicode cache file name.
#include "dgl/font/gFont.h"

#include "console/console.h"
#include "core/fileStream.h"
#include "core/safeFileWriter.h"
#include "dgl/bitmap/gBitmap.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Builds names, line tables, a console dump and a glyph strip from what a loaded font already
// holds. The strip functions form a pair: exportStrip copies the glyph images into one row in
// glyph order, and importStrip cuts such a row up again by walking the same glyph list with the
// same sizes. The strip itself stores no glyph positions, so both sides must agree on the padding,
// the texel scale and the hasImage test. Only importStrip changes the font; the others read it.
const char* charsetName(std::uint32_t charset)
{
   struct Name {
      std::uint32_t charset;
      const char* name;
   };
   static constexpr Name kNames[] = {
       {0, "ANSI"},      {1, "DEFAULT"},      {2, "SYMBOL"},       {77, "MAC"},          {128, "SHIFTJIS"},
       {129, "HANGEUL"}, {130, "JOHAB"},      {134, "GB2312"},     {136, "CHINESEBIG5"}, {161, "GREEK"},
       {162, "TURKISH"}, {163, "VIETNAMESE"}, {177, "HEBREW"},     {178, "ARABIC"},      {186, "BALTIC"},
       {204, "RUSSIAN"}, {222, "THAI"},       {238, "EASTEUROPE"}, {255, "OEM"},
   };
   for (const Name& n : kNames)
      if (n.charset == charset)
         return n.name;
   return "UNKNOWN";
}

// Glyphs that have an image to copy.
bool hasImage(const GlyphRecord& g)
{
   return g.sheet >= 0 && g.width > 0 && g.height > 0;
}

} // namespace

// Unlike getFontFileName, the size is written even when it is 0, so a null folder, face "Face",
// size 0 and charset 0 give "/Face 0 (ANSI).uft". A name of 256 characters or more is cut at the
// end to 255.
std::string GFont::getUnicodeFontFileName(const char* folder, const char* face, std::int32_t size, std::uint32_t style,
                                          std::uint32_t charset)
{
   std::string name = std::string(folder ? folder : "") + "/" + (face ? face : "");
   if (style & kBold)
      name += " Bold";
   if (style & kItalic)
      name += " Italic";
   name += " " + std::to_string(size) + " (" + charsetName(charset) + ").uft";
   return name.size() >= kFileNameCapacity ? name.substr(0, kFileNameCapacity - 1) : name;
}

// Works in two levels: the outer loop takes one source line up to a newline, the inner one cuts it
// with getBreakPos. Both tables are cleared first and grow in step, so entry i of each describes
// the same line. Null text leaves them empty.
void GFont::wrapString(const char* text, std::uint32_t lineWidth, std::vector<std::uint32_t>& lineStarts,
                       std::vector<std::uint32_t>& lineLengths) const
{
   Con::printError("GFont::wrapString(): Not yet converted to be UTF-8 safe");
   lineStarts.clear();
   lineLengths.clear();
   if (!text)
      return;
   const std::uint32_t length = std::uint32_t(std::strlen(text));
   std::uint32_t start = 0;
   // The test includes start == length, so empty text gives one empty line and "ab\n" gives two,
   // (0, 2) and (3, 0).
   while (start <= length) {
      std::uint32_t end = start;
      while (end < length && text[end] != '\n')
         ++end;
      // One source line, cut into pieces that fit.
      std::uint32_t at = start;
      // The body runs before the test so that an empty source line still gets its entry.
      do {
         std::uint32_t fit = getBreakPos(text + at, end - at, lineWidth, true);
         if (fit == 0 && at < end)
            fit = 1; // a glyph wider than the line still takes a line of its own
         std::uint32_t shown = fit;
         // Trailing spaces are left out of the length but still consumed through fit. If "ab cd"
         // breaks after the space, fit is 3 and shown is 2, and the next piece starts at 3.
         while (shown > 0 && text[at + shown - 1] == ' ')
            --shown;
         lineStarts.push_back(at);
         lineLengths.push_back(shown);
         at += fit;
         while (at < end && text[at] == ' ')
            ++at;
      } while (at < end);
      start = end + 1;
   }
}

void GFont::dumpInfo() const
{
   std::string style;
   if (mStyle & kBold)
      style = "Bold";
   if (mStyle & kItalic)
      style += style.empty() ? "Italic" : " Italic";
   Con::printMessage("   '%s' %dpt %s", mFaceName ? mFaceName : "", mSize, style.c_str());
   std::int32_t mapped = 0, first = -1, last = -1;
   // Runs upwards through the whole character table, so the first hit is the lowest mapped
   // character and the last hit the highest.
   for (std::uint32_t c = 0; c < kCharCount; ++c)
      if (mCharToGlyph[c] >= 0) {
         ++mapped;
         if (first < 0)
            first = std::int32_t(c);
         last = std::int32_t(c);
      }
   Con::printMessage("      - %d texture sheets, %d mapped characters.", std::int32_t(mSheets.size()), mapped);
   if (mapped > 0)
      Con::printMessage("      - Codepoints range from 0x%x to 0x%x.", unsigned(first), unsigned(last));
   else
      Con::printMessage("      - No mapped codepoints.");
   Con::printMessage("      - Platform font is %s.", "not present"); // fonts come from descriptors only
}

// Runs over the glyphs twice, first to size the strip and then to copy. Glyph sizes are in screen
// pixels and are multiplied by the texel scale, while g.x and g.y are already texels.
bool GFont::exportStrip(const char* fileName, std::uint32_t padding) const
{
   // Padding stands before the first image and after each one: widths 10 and 6 with padding 2 give
   // 2 + 12 + 8 = 22, with images at 2 and 14. Height starts at 1 so that a font without images
   // still makes a valid bitmap.
   std::uint32_t width = padding, height = 1;
   for (const GlyphRecord& g : mGlyphs)
      if (hasImage(g)) {
         width += std::uint32_t(g.width * mTexelScale) + padding;
         height = std::max(height, std::uint32_t(g.height * mTexelScale));
      }
   GBitmap strip(std::max(width, 1u), height, false, GBitmap::Alpha);
   std::memset(strip.getBits(), 0, std::size_t(strip.getWidth()) * strip.getHeight());
   std::uint32_t x = padding;
   for (const GlyphRecord& g : mGlyphs) {
      if (!hasImage(g))
         continue;
      const std::uint32_t w = std::uint32_t(g.width * mTexelScale), h = std::uint32_t(g.height * mTexelScale);
      const GBitmap* sheet =
          std::size_t(g.sheet) < mSheets.size() ? mSheets[std::size_t(g.sheet)].getBitmap() : nullptr;
      // A glyph whose sheet is absent or not Alpha stays zero, yet x still advances below, which
      // keeps later glyphs where importStrip looks for them.
      if (sheet && sheet->getFormat() == GBitmap::Alpha)
         for (std::uint32_t row = 0; row < h; ++row)
            for (std::uint32_t col = 0; col < w; ++col) {
               const std::uint32_t sx = std::uint32_t(g.x) + col, sy = std::uint32_t(g.y) + row;
               if (sx < sheet->getWidth() && sy < sheet->getHeight())
                  strip.getBits()[row * strip.getWidth() + x + col] = sheet->getBits()[sy * sheet->getWidth() + sx];
            }
      x += w + padding;
   }
   SafeFileWriter out;
   // The order matters: commit is reached only after the whole PNG was written.
   return fileName && out.open(fileName) && strip.writePng(out) && out.commit();
}

// The glyph records must already exist, since their sizes tell where each image lies in the strip.
// Sheet index and position are rewritten; the sizes and advances stay. A strip that does not load
// returns before anything is changed.
bool GFont::importStrip(const char* fileName, std::uint32_t padding)
{
   FileStream in;
   auto strip = std::make_unique<GBitmap>();
   if (!fileName || !in.open(fileName, File::Read) || !strip->readPng(in) || strip->getFormat() != GBitmap::Alpha) {
      Con::printError("GFont::importStrip - could not load file '%s'!", fileName ? fileName : "");
      return false;
   }
   // Glyphs are laid out again on 256-texel sheets, row by row, in the strip's order.
   constexpr std::uint32_t kSheetSide = 256;
   std::vector<GBitmap*> sheets;
   std::uint32_t penX = kSheetSide, penY = 0, rowHeight = 0, stripX = padding;
   for (GlyphRecord& g : mGlyphs) {
      if (!hasImage(g))
         continue;
      const std::uint32_t w = std::min(std::uint32_t(g.width * mTexelScale), kSheetSide);
      const std::uint32_t h = std::min(std::uint32_t(g.height * mTexelScale), kSheetSide);
      // Starts a new row when the glyph would cross the right edge. After a 200 by 20 glyph at (0,
      // 0), one 100 wide goes to (0, 20).
      if (penX + w > kSheetSide) {
         penX = 0;
         penY += rowHeight;
         rowHeight = 0;
      }
      if (sheets.empty() || penY + h > kSheetSide) {
         auto* sheet = new GBitmap(kSheetSide, kSheetSide, false, GBitmap::Alpha);
         std::memset(sheet->getBits(), 0, std::size_t(kSheetSide) * kSheetSide);
         sheets.push_back(sheet);
         penX = penY = rowHeight = 0;
      }
      GBitmap* sheet = sheets.back();
      // The extra bounds stop at the strip's edges, so a strip smaller than expected leaves the
      // rest of the glyph zero.
      for (std::uint32_t row = 0; row < h && row < strip->getHeight(); ++row)
         for (std::uint32_t col = 0; col < w && stripX + col < strip->getWidth(); ++col)
            sheet->getBits()[(penY + row) * kSheetSide + penX + col] =
                strip->getBits()[row * strip->getWidth() + stripX + col];
      // Advances by the full width, not the clamped w, to stay in step with the strip when an
      // image is wider than a sheet.
      stripX += std::uint32_t(g.width * mTexelScale) + padding;
      g.sheet = std::int16_t(sheets.size() - 1);
      g.x = float(penX);
      g.y = float(penY);
      penX += w;
      rowHeight = std::max(rowHeight, h);
   }
   std::vector<TextureRef> refs;
   // References are made in the order of the sheets, because g.sheet indexes this list.
   for (std::size_t i = 0; i < sheets.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "newfont_%d", int(i));
      TextureRef ref;
      ref.initFromBitmap(name, sheets[i], BitmapTexture, true);
      refs.push_back(std::move(ref));
   }
   mSheets = std::move(refs);
   return true;
}
