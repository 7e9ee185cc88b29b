/*
 * Loads bitmap fonts, derives missing sizes by scaling, and measures text. A loaded font gets its
 * glyph records and sheets through readDescriptor and initFromDescriptor, while create looks for
 * the best file and falls back to scaledCopy. Lookup goes through a table from UTF-16 unit to
 * glyph index, where -1 means no glyph. The char versions of the measuring methods convert UTF-8
 * to UTF-16 first, so their counts and positions are in UTF-16 units, not bytes.
 */
#include "dgl/font/gFont.h"

#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/unicodeText.h"
#include "dgl/font/fontDescriptor.h"
#include "dgl/device/gfxResources.h"
#include "dgl/texture/textureManager.h"
#include "platformSDL/platformFolders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// getCharInfo returns this by reference when a font has neither the character nor the underscore,
// so it must outlive every font lookup.
const GlyphRecord kEmptyGlyph{};

constexpr char16_t kTab = u'\t';
constexpr char16_t kSpace = u' ';
constexpr char16_t kMissingGlyph = u'_';
constexpr std::int32_t kSheetFilterLinearNoMips = 6;

const char* fontPath()
{
   return Con::getVariable("$fontPath");
}

// UTF-16 text converted in frame-allocator memory, given back when it goes; a heap buffer
// when the frame allocator cannot supply one.
class Utf16Scratch {
public:
   // Converts at most maxUnits units of a NUL-terminated text (null gives none).
   Utf16Scratch(const char* text, std::size_t maxUnits)
   {
      if (!text || maxUnits == 0)
         return;
      // A unit never takes more than 4 bytes, so nothing past this bound is looked at.
      const std::size_t bytes = strnlen(text, maxUnits > (SIZE_MAX - 4) / 4 ? SIZE_MAX : maxUnits * 4 + 4);
      // UTF-8 never converts to more units than it has bytes, so the smaller number is enough; one
      // more unit is allocated for the terminator.
      const std::size_t capacity = std::min(maxUnits, bytes);
      mUnits = static_cast<char16_t*>(mMarker.alloc((capacity + 1) * sizeof(char16_t)));
      if (!mUnits) {
         mHeap.resize(capacity + 1);
         mUnits = mHeap.data();
      }
      mLength = convertUTF8toUTF16(std::string_view(text, bytes), mUnits, capacity);
      mUnits[mLength] = 0;
   }
   const char16_t* units() const { return mUnits; }
   std::uint32_t length() const { return std::uint32_t(mLength); }

private:
   FrameAllocatorMarker mMarker;
   std::vector<char16_t> mHeap;
   char16_t* mUnits = nullptr;
   std::size_t mLength = 0;
};

std::string styleText(std::uint32_t style)
{
   std::string s;
   if (style & GFont::kBold)
      s += " Bold";
   if (style & GFont::kItalic)
      s += " Italic";
   return s;
}

// The formatted text cut to capacity - 1 characters, as a fixed buffer would hold it.
std::string bounded(std::string text, std::size_t capacity)
{
   if (text.size() >= capacity)
      text.resize(capacity - 1);
   return text;
}

GFont* loadFont(const std::string& path)
{
   // Null when loading fails, and also when the resource under this path is not a GFont.
   return dynamic_cast<GFont*>(ResourceMgr::getShared()->load(path.c_str()));
}

} // namespace

GFont::GFont() : mCharToGlyph(kCharCount, -1) {}

GFont::~GFont() = default;

std::string GFont::getFontFileName(const char* folder, const char* face, std::int32_t size, std::uint32_t style)
{
   // Folder "fonts", face "Face", size 14 and bold give "fonts/Face Bold 14.fnt"; size 0 leaves
   // the number out and gives "fonts/Face Bold.fnt". A null folder or face counts as empty.
   std::string name = std::string(folder ? folder : "") + "/" + (face ? face : "") + styleText(style);
   if (size != 0)
      name += " " + std::to_string(size);
   return bounded(name + ".fnt", kFileNameCapacity);
}

bool GFont::readDescriptor(Stream& stream)
{
   FontDescriptor d;
   FontDescriptorError error;
   const std::string path = getPath();
   if (!parseFontDescriptor(stream, d, error)) {
      Con::printError("GFont: '%s' line %u: %s", path.c_str(), error.line, error.message.c_str());
      return false;
   }
   // Sheets are gathered locally and handed over only once all have loaded, so a missing sheet
   // leaves the font's own fields untouched. Their order must stay that of the page ids, which the
   // glyphs use as indexes.
   std::vector<TextureRef> sheets;
   const std::string folder = fontPath();
   for (const std::string& file : d.pageFiles) {
      const std::string name = folder + "/" + file;
      TextureRef sheet;
      if (name.size() >= kSheetNameCapacity || !sheet.initByName(name.c_str(), BitmapTexture, true)) {
         Con::printError("GFont: '%s': missing sheet '%s'", path.c_str(), name.c_str());
         return false;
      }
      gfxSetTextureParam(sheet.getHandle(), kGfxParamFilter, kSheetFilterLinearNoMips);
      sheets.push_back(std::move(sheet));
   }
   initFromDescriptor(d, std::move(sheets));
   return true;
}

// Relies on the parser's checks: glyph ids index the character table unchecked, and page numbers
// are narrowed to 16 bits.
void GFont::initFromDescriptor(const FontDescriptor& d, std::vector<TextureRef> sheets)
{
   mSheets = std::move(sheets);
   mFaceName = StringTable::insert(d.face);
   mSize = d.size;
   mStyle = (d.bold ? kBold : 0u) | (d.italic ? kItalic : 0u);
   mCharset = 0;
   mHeight = float(d.lineHeight);
   mBaseline = mAscent = float(d.base);
   // In double: a damaged descriptor's values may lie at the ends of the integers.
   mDescent = float(double(d.lineHeight) - double(d.base));
   mTexelScale = 1.0f;
   // Forgets earlier probe results, so the next findSizes searches again for the new face and
   // style.
   mSizes.clear();
   mGlyphs.assign(d.glyphs.size(), GlyphRecord{});
   std::fill(mCharToGlyph.begin(), mCharToGlyph.end(), -1);
   for (std::size_t i = 0; i < d.glyphs.size(); ++i) {
      const FontDescriptor::Glyph& g = d.glyphs[i];
      GlyphRecord& r = mGlyphs[i];
      r.sheet = std::int16_t(g.page);
      r.x = float(g.x);
      r.y = float(g.y);
      r.width = float(g.width);
      r.height = float(g.height);
      r.xOffset = float(g.xOffset);
      // Turns an offset from the top of the line into a height above the baseline: base 16 and
      // yoffset 4 give 12.
      r.ascent = float(double(d.base) - double(g.yOffset));
      r.xAdvance = float(g.xAdvance);
      mCharToGlyph[std::size_t(g.id)] = std::int32_t(i); // a later line with the same id wins
   }
}

GFont* GFont::scaledCopy(std::int32_t newSize) const
{
   auto* copy = new GFont;
   // Needs a non-zero mSize, which the parser guarantees for loaded fonts, and a non-zero newSize,
   // which create ensures before calling.
   const float r = float(newSize) / float(mSize);
   copy->mFaceName = mFaceName;
   copy->mStyle = mStyle;
   copy->mCharset = mCharset;
   copy->mSize = newSize;
   copy->mTexelScale = 1.0f / r;
   copy->mHeight = r * mHeight;
   copy->mBaseline = copy->mAscent = r * mBaseline;
   copy->mDescent = copy->mHeight - copy->mBaseline;
   copy->mSheets = mSheets;
   copy->mCharToGlyph = mCharToGlyph;
   copy->mGlyphs.reserve(mGlyphs.size());
   for (const GlyphRecord& g : mGlyphs) {
      // The sheets are shared, so x and y stay in sheet texels while the drawn measures scale.
      // From size 10 to 20, a glyph 8 wide becomes 16, and mTexelScale 0.5 leads back to the 8
      // texels in the sheet.
      GlyphRecord s = g;
      s.width *= r;
      s.height *= r;
      s.xOffset *= r;
      s.ascent *= r;
      s.xAdvance *= r;
      copy->mGlyphs.push_back(s);
   }
   return copy;
}

void GFont::findSizes()
{
   // A non-empty list is kept, so the files are probed once; a font for which no sizes were found
   // is probed again on each call.
   if (!mSizes.empty())
      return;
   const char* folder = fontPath();
   for (std::int32_t size = kMinProbedSize; size <= kMaxProbedSize; ++size) {
      const std::string name = getFontFileName(folder, mFaceName, size, mStyle);
      // A size counts when its file is in an archive or lies loose on disk. Probing upwards leaves
      // the list in ascending order, which decides ties in create.
      if (ArchiveMgr::getShared()->hasFile(name.c_str()) || Platform::isRegularFile(name.c_str()))
         mSizes.push_back(size);
   }
}

GFont* GFont::create(const char* face, std::int32_t size, std::uint32_t style, const char*, std::uint32_t)
{
   const std::string folder = fontPath();
   // Loaded before anything else, even when the exact font exists, so there is something to scale
   // if every other attempt fails.
   GFont* fallback = loadFont(getFontFileName(folder.c_str(), kFallbackFace, kFallbackSize, 0));
   if (!fallback)
      Con::printError("Failed to load fallback font.");

   const std::string exactName = getFontFileName(folder.c_str(), face, size, style);
   if (GFont* exact = loadFont(exactName))
      return exact;

   GFont* chosen = fallback;
   if (GFont* sizeless = loadFont(getFontFileName(folder.c_str(), face, 0, style))) {
      sizeless->findSizes();
      chosen = sizeless;
      const std::vector<std::int32_t>& sizes = sizeless->getSizes();
      if (!sizes.empty()) {
         // Subtracting in 64 bits keeps extreme sizes from overflowing.
         const auto distance = [size](std::int32_t s) { return std::abs(std::int64_t(s) - std::int64_t(size)); };
         std::int32_t best = sizes.front();
         // The strict comparison keeps the earlier, smaller size on a tie: for a request of 14
         // with 12 and 16 present, 12 is chosen.
         for (const std::int32_t s : sizes)
            if (distance(s) < distance(best))
               best = s;
         // When the nearest size is too far away or fails to load, the font without a size in its
         // name is scaled instead.
         if (distance(best) <= kNearestSizeRange)
            if (GFont* nearest = loadFont(getFontFileName(folder.c_str(), face, best, style)))
               chosen = nearest;
      }
   }
   if (!chosen)
      return nullptr;
   // A copy at no size would have no glyphs to draw: the chosen font stands in unscaled.
   if (size <= 0)
      return chosen;
   GFont* copy = chosen->scaledCopy(size);
   // The copy is registered under the name of the file that was missing, so a later request for
   // the same face, size and style can find it by that name.
   copy->setPath(exactName);
   ResourceMgr::getShared()->addResource(copy);
   RefCountedObj::release(copy); // the dictionary holds it now
   return copy;
}

const GlyphRecord& GFont::getCharInfo(char16_t c) const
{
   std::int32_t index = mCharToGlyph[c];
   if (index < 0)
      index = mCharToGlyph[kMissingGlyph];
   return index < 0 ? kEmptyGlyph : mGlyphs[std::size_t(index)];
}

std::uint32_t GFont::getTextWidth(const char* text) const
{
   // The byte length serves as the unit limit; it is never too small, because the text has at most
   // that many units.
   return text ? getTextWidthN(text, std::uint32_t(std::strlen(text))) : 0;
}

std::uint32_t GFont::getTextWidthN(const char* text, std::uint32_t n) const
{
   const Utf16Scratch units(text, n);
   return getTextWidthN16(units.units(), units.length());
}

namespace {

// The advances of the first n characters and where the sum stopped.
struct AdvanceSum {
   float sum = 0;
   std::uint32_t stop = 0;
};

AdvanceSum sumAdvances(const GFont& font, const char16_t* text, std::uint32_t n)
{
   AdvanceSum r;
   for (; r.stop < n && text[r.stop]; ++r.stop) {
      const char16_t c = text[r.stop];
      // Characters without a glyph add nothing, not even the underscore's advance. A tab counts as
      // three spaces unless the font has its own tab glyph: advances 7, tab, 7 with a space of 4
      // sum to 26.
      if (font.isValidChar(c))
         r.sum += font.getCharInfo(c).xAdvance;
      else if (c == kTab)
         r.sum += 3.0f * font.getCharInfo(kSpace).xAdvance;
   }
   return r;
}

} // namespace

std::uint32_t GFont::getTextWidthN16(const char16_t* text, std::uint32_t n) const
{
   if (!text || !*text || n == 0)
      return 0;
   const float sum = sumAdvances(*this, text, n).sum;
   // One extra pixel, then rounded up: a sum of 26.2 gives 28. The clamp matters because negative
   // advances are possible and a negative float has no defined unsigned conversion.
   return std::uint32_t(std::max(0.0f, std::ceil(sum + 1.0f)));
}

std::uint32_t GFont::getTextExtent(const char* text) const
{
   return text ? getTextExtentN(text, std::uint32_t(std::strlen(text))) : 0;
}

std::uint32_t GFont::getTextExtentN(const char* text, std::uint32_t n) const
{
   const Utf16Scratch units(text, n);
   return getTextExtentN16(units.units(), units.length());
}

std::uint32_t GFont::getTextExtentN16(const char16_t* text, std::uint32_t n) const
{
   if (!text || !*text || n == 0)
      return 0;
   AdvanceSum r = sumAdvances(*this, text, n);
   // When all n characters were summed, stop equals n, so the index is pulled back to the last
   // one.
   const char16_t last = text[std::min(r.stop, n - 1)];
   if (isValidChar(last)) {
      const GlyphRecord& g = getCharInfo(last);
      // Adds what the last glyph draws beyond its advance: width 9 with advance 7 adds 2. Unlike
      // the width, the result is then cut down, not rounded up.
      if (g.width > g.xAdvance)
         r.sum += g.width - g.xAdvance;
   }
   return std::uint32_t(std::max(0.0f, r.sum + 1.0f));
}

std::uint32_t GFont::getBreakPos(const char* text, std::uint32_t n, std::uint32_t width, bool wordWrap) const
{
   // Set before the early return, so empty text also reports a fit. Callers read the kind after
   // the call, and the next call replaces it.
   mLastBreakKind = kBreakFitted;
   if (n == 0 || !text)
      return 0;
   const Utf16Scratch units(text, n);
   const char16_t* s = units.units();
   std::uint32_t lastSpace = 0;
   float remaining = float(width);
   std::uint32_t i = 0;
   for (; i < units.length() && s[i]; ++i) {
      const char16_t c = s[i] == kTab ? kSpace : s[i];
      if (!isValidChar(c))
         continue;
      const GlyphRecord& g = getCharInfo(c);
      if (c == kSpace)
         lastSpace = i + 1;
      // Both the drawn width and the advance must fit, so a glyph wider than its advance cannot
      // stick out at the end of the line.
      if (remaining < g.width || g.xAdvance > remaining)
         break;
      // The fraction is dropped at each step: 20 less 6.5 leaves 13, then 6, so fractional
      // advances use up more room than their plain sum.
      remaining = std::trunc(remaining - g.xAdvance);
   }
   if (i >= units.length() || !s[i])
      return i;
   // In "ab cd" with the d not fitting, wrapping returns 3, just after the space, and without
   // wrapping the result is 4.
   if (lastSpace > 0 && wordWrap) {
      mLastBreakKind = kBreakAfterSpace;
      return lastSpace;
   }
   mLastBreakKind = kBreakInWord;
   // This is 0 when even the first glyph is too wide, so a caller looping over lines must make its
   // own progress.
   return i;
}
