// Glyph runs and text with rotation, drop shadow, outline and strike line.
#include "services/scriptNumbers.h"
#include "core/frameAllocator.h"
#include "core/unicodeText.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "dgl/font/gSurfaceState.h"
#include "dgl/device/gfxDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace GSurface {

namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

// The sheet's texture and texel factors; unusable sheets (no texture) draw nothing.
struct SheetInfo {
   // These defaults double as the answer for a sheet that cannot be drawn.
   GfxHandle handle = 0;
   // One texel's share of the padded texture sides, so that multiplying a texel position by it
   // gives a texture coordinate.
   float du = 0, dv = 0;
   bool usable = false;
};

// An index out of range, an empty reference and a texture without sides all come back with usable
// false, which lets the caller keep laying out text without the sheet.
SheetInfo sheetInfo(const GFont& font, std::int32_t sheet)
{
   SheetInfo info;
   const auto& sheets = font.getSheets();
   if (sheet < 0 || std::size_t(sheet) >= sheets.size())
      return info;
   const TextureRef& t = sheets[std::size_t(sheet)];
   if (!t || t->texWidth == 0 || t->texHeight == 0)
      return info;
   info.handle = t.getHandle();
   info.du = 1.0f / float(t->texWidth);
   info.dv = 1.0f / float(t->texHeight);
   info.usable = true;
   return info;
}

} // namespace

// Lays the glyphs out along x from a local origin and lets transform place and turn them. Stops
// after n units or at the terminator, whichever comes first, and returns the pen's travel in
// unrotated units. Blend and texture mode must be set by the caller, as drawTextN16 does.
float drawGlyphRun(const GFont* font, const ColorI& color, const char16_t* text, std::uint32_t n,
                   const MatrixF& transform)
{
   if (!font || !text || n == 0)
      return 0;
   const float z = state().depth;
   const float fontScale = font->getTexelScale();
   const float baseline = font->getBaseline();
   float pen = 0;
   std::int32_t lastSheet = -1;
   SheetInfo sheet;
   bool pending = false;

   // Reserves four vertices per unit as an upper bound, since tabs and blank glyphs emit none.
   // Clamping n to 536870911 keeps the product at 2147483644, within a signed 32-bit integer.
   gfxBegin(kGfxQuads, kGfxFormatPCT, std::int32_t(std::min<std::uint32_t>(n, 0x7FFFFFFF / 4)) * 4);
   for (std::uint32_t i = 0; i < n && text[i]; ++i) {
      const char16_t c = text[i];
      // A tab moves the pen by three space widths from where it stands; there are no tab stops to
      // align to.
      if (c == u'\t') {
         pen += 3.0f * font->getCharInfo(u' ').xAdvance;
         continue;
      }
      // A character the font has no glyph for is skipped without moving the pen.
      const std::int32_t index = font->getGlyphIndex(c);
      if (index < 0)
         continue;
      const GlyphRecord& g = font->getGlyphs()[std::size_t(index)];
      if (g.sheet < 0) {
         pen += g.xAdvance + g.xOffset;
         continue;
      }
      // Quads queued so far belong to the old sheet. They must be flushed with its texture before
      // sheet is overwritten, or they would be drawn with the new one.
      if (g.sheet != lastSheet) {
         if (pending) {
            gfxSetTexture(sheet.handle, 0);
            gfxFlushVertices();
            pending = false;
         }
         lastSheet = g.sheet;
         sheet = sheetInfo(*font, g.sheet);
      }
      // Nothing to draw, but the pen still advances, so a blank glyph or an unusable sheet leaves
      // the rest of the line in place.
      if (g.width == 0 || g.height == 0 || !sheet.usable) {
         pen += g.xAdvance;
         continue;
      }
      // y grows downwards, so the ascent is subtracted: with baseline 12 and ascent 9 the glyph's
      // top is at 3.
      const float left = pen + g.xOffset, top = baseline - g.ascent;
      // Glyph sizes are in layout units and fontScale turns them into texels. A width of 8 at
      // scale 2 covers 16 texels, or 0.0625 of a 256-wide sheet. The position on the sheet is in
      // texels already.
      const float u0 = g.x * sheet.du, u1 = (g.x + g.width * fontScale) * sheet.du;
      const float v0 = g.y * sheet.dv, v1 = (g.y + g.height * fontScale) * sheet.dv;
      const float corners[4][4] = {{left, top + g.height, u0, v1},
                                   {left + g.width, top + g.height, u1, v1},
                                   {left + g.width, top, u1, v0},
                                   {left, top, u0, v0}};
      for (const auto& k : corners) {
         const Point3F p = transform.transformPoint(Point3F(k[0], k[1], 0));
         gfxVertex3f(p.x, p.y, z);
         gfxColor4ub(color.red, color.green, color.blue, color.alpha);
         gfxTexCoord2f(k[2], k[3]);
      }
      pending = true;
      pen += g.xAdvance;
   }
   // The last batch is still queued here, so its texture has to be set before gfxEnd.
   if (pending)
      gfxSetTexture(sheet.handle, 0);
   gfxEnd();
   return pen;
}

std::int32_t drawText(const GFont* font, const Point2F& at, const char* text, const ColorI* color,
                      const TextEffects* effects)
{
   return drawTextN(font, at, text, text ? std::uint32_t(std::strlen(text)) : 0, color, effects);
}

// Converts the whole UTF-8 string first, so n limits UTF-16 units rather than bytes. A byte count,
// as drawText passes, is still a sound upper limit because the run stops at the terminator.
std::int32_t drawTextN(const GFont* font, const Point2F& at, const char* text, std::uint32_t n, const ColorI* color,
                       const TextEffects* effects)
{
   FrameAllocatorMarker marker;
   const std::size_t bytes = text ? std::strlen(text) : 0;
   // UTF-8 never needs more UTF-16 units than it has bytes (four bytes make at most two units), so
   // bytes + 1 leaves room for the terminator.
   auto* units = static_cast<char16_t*>(marker.alloc((bytes + 1) * sizeof(char16_t)));
   std::vector<char16_t> heap;
   // Falls back to the heap when the frame allocator has no room. Both marker and heap are
   // declared at function scope because units must stay valid until the draw returns.
   if (!units) {
      heap.resize(bytes + 1);
      units = heap.data();
   }
   const std::size_t length = text ? convertUTF8toUTF16(std::string_view(text, bytes), units, bytes) : 0;
   units[length] = 0;
   return drawTextN16(font, at, units, n, color, effects);
}

std::int32_t drawText16(const GFont* font, const Point2F& at, const char16_t* text, const ColorI* color,
                        const TextEffects* effects)
{
   return drawTextN16(font, at, text, std::uint32_t(lengthUTF16(text)), color, effects);
}

namespace {

// Scales an effect's alpha by the main colour's, so shadow and outline fade with the text: 128
// with 128 gives 128 * 128 / 255 = 64.
ColorI withAlphaOf(ColorI c, const ColorI& main)
{
   c.alpha = std::uint8_t(std::uint32_t(c.alpha) * main.alpha / 255);
   return c;
}

} // namespace

// Draws the same run several times, back to front: shadow, outline, main text, then the strike
// line. The result is the main run's advance as an integer.
std::int32_t drawTextN16(const GFont* font, const Point2F& at, const char16_t* text, std::uint32_t n,
                         const ColorI* color, const TextEffects* effects)
{
   if (n == 0)
      return ScriptNumbers::numberToInt32(at.x);
   if (!font || !text)
      return 0;
   const MatrixF rotation =
       effects ? MatrixF::fromAxisAngle(Point3F(0, 0, 1), effects->rotation * kDegreesToRadians) : MatrixF();
   const ColorI main = color ? *color : state().tint;
   gfxSetBlendMode(kDeviceAlpha);
   gfxSetTextureMode(4);

   // The rotation is shared and just the position differs, so each copy turns about its own
   // starting point, and shadow and outline offsets stay in screen directions.
   const auto run = [&](float x, float y, const ColorI& c) {
      MatrixF transform = rotation;
      transform.setPosition(Point3F(x, y, 0));
      return drawGlyphRun(font, c, text, n, transform);
   };
   // One positive offset is enough to turn the shadow on, and both are then raised to at least 1:
   // offsets of 3 and 0 give a shadow at 3 and 1.
   const bool shadow = effects && (effects->shadowOffsetX > 0 || effects->shadowOffsetY > 0);
   if (effects && effects->outlineWidth > 0) {
      // Six directions of about unit length, 60 degrees apart; scaled by w they surround the text
      // with copies.
      static constexpr float kDirections[6][2] = {{0.866f, 0.5f},   {0, 1},  {-0.866f, 0.5f},
                                                  {-0.866f, -0.5f}, {0, -1}, {0.866f, -0.5f}};
      const float w = std::max(1.0f, effects->outlineWidth);
      if (shadow) {
         // The shadow repeats the outline's six copies, so it has the shape of the outlined text.
         // It must be drawn before the outline, which would otherwise be covered.
         const float sx = std::max(1.0f, effects->shadowOffsetX), sy = std::max(1.0f, effects->shadowOffsetY);
         const ColorI c = withAlphaOf(effects->shadowColor, main);
         for (const auto& d : kDirections)
            run(at.x + d[0] * w + sx, at.y + d[1] * w + sy, c);
      }
      const ColorI c = withAlphaOf(effects->outlineColor, main);
      for (const auto& d : kDirections)
         run(at.x + d[0] * w, at.y + d[1] * w, c);
   }
   else if (shadow) {
      run(at.x + std::max(1.0f, effects->shadowOffsetX), at.y + std::max(1.0f, effects->shadowOffsetY),
          withAlphaOf(effects->shadowColor, main));
   }
   const float advance = run(at.x, at.y, main);

   if (effects && effects->strikeWidth > 0) {
      // A strike colour counts only when fully opaque; with any other alpha the line is solid red.
      const ColorI strike = effects->strikeColor.alpha == 255 ? effects->strikeColor : ColorI(255, 0, 0, 255);
      // The line sticks out by half the width of a W at both ends and runs at half the font size
      // below at.y. It stays horizontal even when the text is rotated.
      const float halfW = float(font->getCharWidth(u'W')) / 2;
      const float y = at.y + float(font->getSize()) / 2;
      const float previousWidth = gfxSetLineWidth(effects->strikeWidth);
      gfxSetTextureMode(2);
      gfxBegin(kGfxLines, kGfxFormatPC, 2);
      gfxVertex3f(at.x - halfW, y, 0);
      gfxColor4ub(strike.red, strike.green, strike.blue, strike.alpha);
      gfxVertex3f(at.x + advance + halfW, y, 0);
      gfxColor4ub(strike.red, strike.green, strike.blue, strike.alpha);
      gfxEnd();
      gfxSetLineWidth(previousWidth);
   }
   return ScriptNumbers::numberToInt32(advance);
}

} // namespace GSurface
