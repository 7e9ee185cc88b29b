/*
 * Holds an image as one block of pixel memory plus the tables that address it: mip offsets counted
 * from the start of a face, and face offsets for cube maps. allocateBitmap and adoptImage set
 * these fields together, and resetRecord empties them. getBits turns a level and a face into a
 * pointer, on which pixelAddress and then the pixel functions build. buildMipLevels adds the chain
 * to a one-level image and filters each level from the one before. A failed pixel allocation
 * leaves the image empty, so callers have to check for null.
 */
#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/resourceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

struct FormatInfo {
   const char* name;
   std::uint32_t bytesPerPixel;
};
// Indexed by the format value, so the rows have to keep the order of the enumeration; the
// assertion below checks only their number.
constexpr FormatInfo kFormats[] = {
    {"Palettized", 1}, {"Intensity", 1}, {"RGB", 3}, {"RGBA", 4}, {"Alpha", 1}, {"RGB565", 2},
    {"RGB5551", 2},    {"Luminance", 1}, {"BGR", 3}, {"BGRA", 4}, {"DXT1", 1},  {"DXT5", 1},
};
static_assert(std::size(kFormats) == GBitmap::FormatCount);

// Gives the same sides as the halving in chainLayout, never below 1: 5 becomes 2, then 1. The
// level test is needed because shifting a 32-bit value by 32 or more is undefined.
std::uint32_t sideAt(std::uint32_t side, std::uint32_t level)
{
   const std::uint32_t s = level < 32 ? side >> level : 0;
   return s ? s : 1;
}

std::uint16_t loadWord(const std::uint8_t* p)
{
   return std::uint16_t(p[0] | (p[1] << 8));
}

void storeWord(std::uint8_t* p, std::uint16_t w)
{
   p[0] = std::uint8_t(w);
   p[1] = std::uint8_t(w >> 8);
}

// One level from the level above it: each output takes the 2x2 block under it (a pair, or the
// pixel itself, where the source is one pixel wide or high), rounded to nearest.
void boxFilter(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint8_t* dst, std::uint32_t dw,
               std::uint32_t dh, std::uint32_t channels)
{
   for (std::uint32_t y = 0; y < dh; ++y) {
      // The clamp reads the same row twice when the source is one pixel high. With an odd height
      // of 5 the two output rows use rows 0 to 3, and row 4 has no part in the result.
      const std::uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
      for (std::uint32_t x = 0; x < dw; ++x) {
         const std::uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
         const std::uint8_t* a = src + (std::size_t(y0) * sw + x0) * channels;
         const std::uint8_t* b = src + (std::size_t(y0) * sw + x1) * channels;
         const std::uint8_t* c = src + (std::size_t(y1) * sw + x0) * channels;
         const std::uint8_t* d = src + (std::size_t(y1) * sw + x1) * channels;
         std::uint8_t* out = dst + (std::size_t(y) * dw + x) * channels;
         // The sum is an int, so four bytes cannot overflow it; adding 2 rounds, so 0, 0, 1, 1
         // gives (2 + 2) / 4 = 1.
         for (std::uint32_t k = 0; k < channels; ++k)
            out[k] = std::uint8_t((a[k] + b[k] + c[k] + d[k] + 2) / 4);
      }
   }
}

// The same over the three 5-bit channels of RGB5551 words; the alpha bit of the result is 0.
void boxFilter5551(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint8_t* dst, std::uint32_t dw,
                   std::uint32_t dh)
{
   for (std::uint32_t y = 0; y < dh; ++y) {
      const std::uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
      for (std::uint32_t x = 0; x < dw; ++x) {
         const std::uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
         const std::uint16_t w[4] = {
             loadWord(src + (std::size_t(y0) * sw + x0) * 2), loadWord(src + (std::size_t(y0) * sw + x1) * 2),
             loadWord(src + (std::size_t(y1) * sw + x0) * 2), loadWord(src + (std::size_t(y1) * sw + x1) * 2)};
         std::uint16_t out = 0;
         // Each 5-bit field is averaged alone so that no carry reaches its neighbour; the largest
         // result is (4 * 31 + 2) / 4 = 31, which still fits.
         for (int shift : {11, 6, 1}) {
            unsigned sum = 2;
            for (std::uint16_t v : w)
               sum += (v >> shift) & 31u;
            out = std::uint16_t(out | ((sum / 4) << shift));
         }
         storeWord(dst + (std::size_t(y) * dw + x) * 2, out);
      }
   }
}

} // namespace

GBitmap::GBitmap()
{
   resetRecord();
}

GBitmap::GBitmap(std::uint32_t width, std::uint32_t height, bool withMips, BitmapFormat format) : GBitmap()
{
   allocateBitmap(width, height, withMips, format);
}

GBitmap::GBitmap(const GBitmap& other) : ResourceObj()
{
   resetRecord();
   mFormat = other.mFormat;
   if (other.mPixels) {
      mPixels = makeBlock(other.mByteSize);
      // Leaving before the sizes are copied keeps a missing block from being paired with a
      // non-zero byte size.
      if (!mPixels)
         return;
      std::memcpy(mPixels.get(), other.mPixels.get(), other.mByteSize);
   }
   mByteSize = other.mByteSize;
   mWidth = other.mWidth;
   mHeight = other.mHeight;
   mBytesPerPixel = other.mBytesPerPixel;
   mMipLevelCount = other.mMipLevelCount;
   mMipLevelOffsets = other.mMipLevelOffsets;
   if (other.mPalette)
      mPalette = std::make_unique<GPalette>(*other.mPalette);
   mIsCube = other.mIsCube;
   mFaceOffsets = other.mFaceOffsets;
}

GBitmap::~GBitmap() = default;

// mFormat keeps its last value here, so it does not tell whether there is an image. An offset of
// -1 marks an unused entry.
void GBitmap::resetRecord()
{
   mPixels.reset();
   mPalette.reset();
   mByteSize = mWidth = mHeight = mMipLevelCount = 0;
   mBytesPerPixel = 0;
   mMipLevelOffsets.fill(-1);
   mFaceOffsets.fill(-1);
   mIsCube = false;
}

std::uint32_t GBitmap::bytesPerPixelOf(BitmapFormat format)
{
   return format < FormatCount ? kFormats[format].bytesPerPixel : 0;
}

const char* GBitmap::formatName(std::uint32_t format)
{
   return format < FormatCount ? kFormats[format].name : "Unknown";
}

std::unique_ptr<std::uint8_t[]> GBitmap::makeBlock(std::uint64_t size)
{
   // Byte sizes are stored in 32 bits, hence the upper limit.
   if (size == 0 || size > UINT32_MAX) {
      Con::printError("GBitmap: a pixel block of %llu bytes cannot be made", static_cast<unsigned long long>(size));
      return nullptr;
   }
   std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[std::size_t(size)]);
   if (!block)
      Con::printError("GBitmap: out of memory for a pixel block of %llu bytes", static_cast<unsigned long long>(size));
   return block;
}

std::string GBitmap::sourceName() const
{
   return hasPath() ? getPath() : std::string("stream");
}

// Levels lie one after another, largest first. A 4x2 RGB image has 24 bytes at 0, its 2x1 level 6
// bytes at 24 and its 1x1 level 3 bytes at 30, 33 in all. A side of 0 counts as 1.
GBitmap::Layout GBitmap::chainLayout(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel,
                                     bool withMips)
{
   Layout l;
   l.offsets.fill(-1);
   std::uint32_t w = width ? width : 1, h = height ? height : 1;
   l.offsets[0] = 0;
   l.levels = 1;
   std::uint64_t size = std::uint64_t(w) * h * bytesPerPixel;
   l.total = size;
   // The loop runs at least once, so even a 1x1 bitmap with mips has a second level.
   while (withMips && l.levels < kMaxMipLevels) {
      // Clamped only to fit the signed field; allocateBitmap turns down a total above INT32_MAX,
      // so it never stores a clamped offset.
      l.offsets[l.levels++] = std::int32_t(std::min<std::uint64_t>(l.total, INT32_MAX));
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
      size = std::uint64_t(w) * h * bytesPerPixel;
      l.total += size;
      if (w == 1 && h == 1)
         break;
   }
   return l;
}

bool GBitmap::allocateBitmap(std::uint32_t width, std::uint32_t height, bool withMips, BitmapFormat format)
{
   const std::uint32_t bpp = bytesPerPixelOf(format);
   const Layout layout = chainLayout(width, height, bpp, withMips);
   if (bpp == 0 || layout.total > INT32_MAX) {
      Con::printError("GBitmap::allocateBitmap: %ux%u %s is too large", width, height, formatName(format));
      resetRecord();
      return false;
   }
   std::unique_ptr<std::uint8_t[]> block = makeBlock(layout.total);
   if (!block) {
      resetRecord();
      return false;
   }
   std::memset(block.get(), 0xFF, std::size_t(layout.total));
   // The old bytes are carried over as a plain prefix, without regard to rows. They keep their
   // meaning as level 0 when size and format stay the same, which buildMipLevels relies on; the
   // bytes beyond them stay 0xFF.
   if (mPixels)
      std::memcpy(block.get(), mPixels.get(), std::min<std::size_t>(mByteSize, std::size_t(layout.total)));
   mPixels = std::move(block);
   mFormat = format;
   mWidth = width;
   mHeight = height;
   mBytesPerPixel = bpp;
   mByteSize = std::uint32_t(layout.total);
   mMipLevelCount = layout.levels;
   mMipLevelOffsets = layout.offsets;
   mIsCube = false;
   mFaceOffsets.fill(-1);
   return true;
}

// Takes ownership of bits without copying it. The block must hold width * height * bytes per
// pixel, a product that has to fit 32 bits. The palette is dropped with the old image, so a new
// one has to be set after this call.
void GBitmap::adoptImage(BitmapFormat format, std::uint32_t width, std::uint32_t height,
                         std::unique_ptr<std::uint8_t[]> bits)
{
   resetRecord();
   mFormat = format;
   mWidth = width;
   mHeight = height;
   mBytesPerPixel = bytesPerPixelOf(format);
   mByteSize = width * height * mBytesPerPixel;
   mMipLevelCount = 1;
   mMipLevelOffsets[0] = 0;
   mPixels = std::move(bits);
}

void GBitmap::deleteImage()
{
   resetRecord();
}

std::uint32_t GBitmap::getWidth(std::uint32_t level) const
{
   return sideAt(mWidth, level);
}

std::uint32_t GBitmap::getHeight(std::uint32_t level) const
{
   return sideAt(mHeight, level);
}

std::uint32_t GBitmap::getLevelSize(std::uint32_t level) const
{
   if (!mPixels || level >= mMipLevelCount)
      return 0;
   // Level offsets are relative to a face, so the last level of a cube map ends at the distance
   // between two faces, not at the end of the block.
   const std::uint32_t faceSize = mIsCube ? std::uint32_t(mFaceOffsets[1] - mFaceOffsets[0]) : mByteSize;
   const std::uint32_t end = level + 1 < mMipLevelCount ? std::uint32_t(mMipLevelOffsets[level + 1]) : faceSize;
   return end - std::uint32_t(mMipLevelOffsets[level]);
}

const std::uint8_t* GBitmap::getBits(std::uint32_t level, std::uint32_t face) const
{
   if (!mPixels || level >= mMipLevelCount || face >= (mIsCube ? kFaceCount : 1))
      return nullptr;
   const std::uint32_t faceOffset = mIsCube ? std::uint32_t(mFaceOffsets[face]) : 0;
   return mPixels.get() + faceOffset + std::uint32_t(mMipLevelOffsets[level]);
}

std::uint8_t* GBitmap::getBits(std::uint32_t level, std::uint32_t face)
{
   // as_const selects the const overload; without it this function would call itself without end.
   return const_cast<std::uint8_t*>(std::as_const(*this).getBits(level, face));
}

const std::uint8_t* GBitmap::pixelAddress(std::uint32_t x, std::uint32_t y, std::uint32_t level,
                                          std::uint32_t face) const
{
   const std::uint8_t* bits = getBits(level, face);
   if (!bits || x >= getWidth(level) || y >= getHeight(level))
      return nullptr;
   return bits + (std::size_t(y) * getWidth(level) + x) * mBytesPerPixel;
}

std::uint8_t* GBitmap::pixelAddress(std::uint32_t x, std::uint32_t y, std::uint32_t level, std::uint32_t face)
{
   return const_cast<std::uint8_t*>(std::as_const(*this).pixelAddress(x, y, level, face));
}

bool GBitmap::getPixel(std::uint32_t x, std::uint32_t y, ColorI& out) const
{
   // Tested against the stored sides because getWidth turns a side of 0 into 1, so pixelAddress
   // alone would let pixel 0 through.
   if (x >= mWidth || y >= mHeight)
      return false;
   const std::uint8_t* p = pixelAddress(x, y);
   if (!p)
      return false;
   switch (mFormat) {
   case Palettized:
      if (!mPalette)
         return false;
      out = mPalette->colors[p[0]];
      return true;
   case Intensity:
   case Alpha:
   case Luminance:
      // The one channel fills all four and setPixel stores alpha, so a colour read here can be
      // written back unchanged.
      out.set(p[0], p[0], p[0], p[0]);
      return true;
   case RGB:
      out.set(p[0], p[1], p[2], 255);
      return true;
   case BGR:
      out.set(p[2], p[1], p[0], 255);
      return true;
   case RGBA:
      out.set(p[0], p[1], p[2], p[3]);
      return true;
   case BGRA:
      out.set(p[2], p[1], p[0], p[3]);
      return true;
   case RGB5551: {
      const std::uint16_t w = loadWord(p);
      // Colours come out as 0 to 31, not stretched to 255. setPixel works in the same range and
      // keeps the low five bits, so 31 survives a round trip while 32 would be stored as 0.
      out.set(std::uint8_t((w >> 11) & 31), std::uint8_t((w >> 6) & 31), std::uint8_t((w >> 1) & 31),
              (w & 1) ? 255 : 0);
      return true;
   }
   default:
      return false;
   }
}

bool GBitmap::setPixel(std::uint32_t x, std::uint32_t y, const ColorI& c)
{
   if (x >= mWidth || y >= mHeight)
      return false;
   std::uint8_t* p = pixelAddress(x, y);
   if (!p)
      return false;
   switch (mFormat) {
   case Palettized: {
      // Only a colour the palette holds can be stored as an index.
      if (!mPalette)
         return false;
      // When the palette holds a colour twice, the lowest index is stored.
      const auto found = std::find(mPalette->colors.begin(), mPalette->colors.end(), c);
      if (found == mPalette->colors.end())
         return false;
      p[0] = std::uint8_t(found - mPalette->colors.begin());
      return true;
   }
   case Intensity:
   case Alpha:
   case Luminance:
      p[0] = c.alpha;
      return true;
   case RGB:
      p[0] = c.red, p[1] = c.green, p[2] = c.blue;
      return true;
   case BGR:
      p[0] = c.blue, p[1] = c.green, p[2] = c.red;
      return true;
   case RGBA:
      p[0] = c.red, p[1] = c.green, p[2] = c.blue, p[3] = c.alpha;
      return true;
   case BGRA:
      p[0] = c.blue, p[1] = c.green, p[2] = c.red, p[3] = c.alpha;
      return true;
   case RGB5551:
      storeWord(p, std::uint16_t((c.red & 31) << 11 | (c.green & 31) << 6 | (c.blue & 31) << 1 | (c.alpha ? 1 : 0)));
      return true;
   default:
      return false;
   }
}

void GBitmap::copyRegion(const GBitmap& source, const RectI& r, const Point2I& to)
{
   if (source.mFormat != mFormat || !source.mPixels || !mPixels || r.extent.x <= 0 || r.extent.y <= 0)
      return;
   // 64-bit sums keep the bounds tests right even for coordinates near the int limits. A region
   // that does not fit is refused whole, not clipped.
   const std::int64_t sx = r.point.x, sy = r.point.y, w = r.extent.x, h = r.extent.y;
   if (sx < 0 || sy < 0 || sx + w > source.mWidth || sy + h > source.mHeight)
      return;
   if (to.x < 0 || to.y < 0 || to.x + w > mWidth || to.y + h > mHeight)
      return;
   const std::size_t rowBytes = std::size_t(w) * mBytesPerPixel;
   // Within one bitmap, rows moving down are copied from the bottom up.
   const bool upward = &source == this && to.y > sy;
   for (std::int64_t i = 0; i < h; ++i) {
      // Moving three rows from 0 to 1 copies 2 to 3, 1 to 2, then 0 to 1; from the top down, row 1
      // would be overwritten before it was read. memmove covers an overlap within a row.
      const std::int64_t row = upward ? h - 1 - i : i;
      const std::uint8_t* from = source.pixelAddress(std::uint32_t(sx), std::uint32_t(sy + row));
      std::uint8_t* dest = pixelAddress(std::uint32_t(to.x), std::uint32_t(to.y + row));
      std::memmove(dest, from, rowBytes);
   }
}

void GBitmap::buildMipLevels(bool clearBorders)
{
   if (!mPixels)
      return;
   // For a one-level image this replaces the pixel block, so pointers taken from getBits earlier
   // are stale afterwards.
   if (mMipLevelCount == 1 && !allocateBitmap(mWidth, mHeight, true, mFormat))
      return;
   for (std::uint32_t i = 1; i < mMipLevelCount; ++i) {
      const std::uint8_t* src = getBits(i - 1);
      std::uint8_t* dst = getBits(i);
      const std::uint32_t sw = getWidth(i - 1), sh = getHeight(i - 1), dw = getWidth(i), dh = getHeight(i);
      switch (mFormat) {
      case RGB:
      case BGR:
         boxFilter(src, sw, sh, dst, dw, dh, 3);
         break;
      case RGBA:
      case BGRA:
         boxFilter(src, sw, sh, dst, dw, dh, 4);
         break;
      case Intensity:
      case Alpha:
      case Luminance:
         boxFilter(src, sw, sh, dst, dw, dh, 1);
         break;
      case RGB5551:
         boxFilter5551(src, sw, sh, dst, dw, dh);
         break;
      // Averaged palette indices would name unrelated colours, so the level is filled with index
      // 0.
      case Palettized:
         std::memset(dst, 0, getLevelSize(i));
         break;
      default: // RGB565 and the block formats keep their allocated bytes
         break;
      }
   }
   if (!clearBorders)
      return;
   // This is a separate pass because borders zeroed during the filtering would bleed into the
   // smaller levels. Level 0 keeps its border.
   for (std::uint32_t i = 1; i < mMipLevelCount; ++i) {
      std::uint8_t* bits = getBits(i);
      const std::uint32_t w = getWidth(i), h = getHeight(i);
      if (w <= 2 || h <= 2 || mBytesPerPixel == 0) {
         std::memset(bits, 0, getLevelSize(i));
         continue;
      }
      const std::size_t stride = std::size_t(w) * mBytesPerPixel;
      std::memset(bits, 0, stride);
      std::memset(bits + (h - 1) * stride, 0, stride);
      // The first and last rows are done, so only the two end pixels of each inner row remain; a
      // 4x4 level keeps its middle 2x2.
      for (std::uint32_t y = 1; y + 1 < h; ++y) {
         std::memset(bits + y * stride, 0, mBytesPerPixel);
         std::memset(bits + y * stride + stride - mBytesPerPixel, 0, mBytesPerPixel);
      }
   }
}

GBitmap* GBitmap::load(const char* baseName)
{
   if (!baseName)
      return nullptr;
   char name[512];
   // The .dds resource is preferred; when it is absent or is not a GBitmap, the cast gives null
   // and .png is tried.
   for (const char* ext : {".dds", ".png"}) {
      const int n = std::snprintf(name, sizeof name, "%s%s", baseName, ext);
      // A cut name could match a different resource, so the search ends; both extensions are
      // equally long, so the other would not fit either.
      if (n < 0 || std::size_t(n) >= sizeof name)
         return nullptr;
      if (auto* bitmap = dynamic_cast<GBitmap*>(ResourceMgr::getShared()->load(name)))
         return bitmap;
   }
   return nullptr;
}
