// The engine's own ".dbm" bitmap file: version, format, the pixel block, sides, the level
// count and offsets, and the palette record of Palettized bitmaps.

#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/stream.h"

#include <algorithm>

namespace {

// Stores a bitmap's whole pixel block with its layout and restores it without converting pixels.
// readDbm and writeDbm must keep the same field order, since nothing in the file labels the
// fields. The pixels precede the sides and level table, so the reader holds the block in a local
// pointer until the layout is known and matches. The members are filled only once the palette, if
// any, has been read.
constexpr std::uint32_t kDbmVersion = 3;

std::uint32_t sideAtLevel(std::uint32_t side, std::uint32_t level)
{
   // A side stops at 1: side 5 gives 5, 2, 1, 1. The level must stay below 32 for the shift to be
   // defined, which the level count check in readDbm ensures.
   return std::max(side >> level, 1u);
}

} // namespace

bool GBitmap::readDbm(Stream& stream)
{
   deleteImage();
   const std::string source = sourceName();
   auto refuse = [&](const char* what) {
      Con::printError("GBitmap::readDbm: %s: %s", source.c_str(), what);
      deleteImage();
      return false;
   };

   std::uint32_t version = 0, format = 0, byteSize = 0; // any version is read
   if (!stream.read(&version) || !stream.read(&format) || !stream.read(&byteSize))
      return refuse("the header is cut short");
   if (format >= FormatCount)
      return refuse("unknown format");
   const std::uint32_t streamSize = stream.getStreamSize();
   const std::uint32_t at = stream.getPosition();
   // The size comes from the file, so it is bounded by the bytes left before memory is taken.
   // Testing at first keeps the subtraction from wrapping.
   if (byteSize == 0 || (streamSize != 0 && (at > streamSize || byteSize > streamSize - at)))
      return refuse("the pixel block size does not fit the file");
   std::unique_ptr<std::uint8_t[]> block = makeBlock(byteSize);
   if (!block)
      return refuse("no memory for the pixel block");
   if (!stream.read(byteSize, block.get()))
      return refuse("the pixel block is cut short");

   std::uint32_t width = 0, height = 0, levels = 0;
   std::array<std::int32_t, kMaxMipLevels> offsets{};
   bool ok = stream.read(&width) && stream.read(&height) && stream.read(&levels);
   // The table holds 14 entries whatever the level count, so the unused ones must be consumed too
   // before the palette can be read.
   for (std::int32_t& o : offsets)
      ok = ok && stream.read(&o);
   if (!ok)
      return refuse("the level table is cut short");
   if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
      return refuse("width or height is 0 or above 16384");
   if (levels < 1 || levels > kMaxMipLevels)
      return refuse("the level count is not 1 to 14");

   // The offsets must be exactly those of a chain of these sides and format (block formats
   // may carry the DDS block layout instead), and the block must end with the last level.
   const auto bf = BitmapFormat(format);
   auto fitsLayout = [&](std::uint32_t blockSide, std::uint32_t blockBytes) {
      std::uint64_t total = 0;
      for (std::uint32_t i = 0; i < levels; ++i) {
         // A negative offset becomes a value of at least 2^31 here, more than a chain within the
         // side limit can reach, so it is refused.
         if (std::uint64_t(std::uint32_t(offsets[i])) != total)
            return false;
         const std::uint64_t across = (sideAtLevel(width, i) + blockSide - 1) / blockSide;
         const std::uint64_t down = (sideAtLevel(height, i) + blockSide - 1) / blockSide;
         total += across * down * blockBytes;
      }
      return total == byteSize;
   };
   // A one-level 8 x 8 DXT1 image fits with 64 bytes at one byte per pixel, or with 2 x 2 blocks
   // of 8 bytes, 32 in total.
   bool fits = fitsLayout(1, bytesPerPixelOf(bf));
   if (!fits && bf == DXT1)
      fits = fitsLayout(4, 8);
   if (!fits && bf == DXT5)
      fits = fitsLayout(4, 16);
   if (!fits)
      return refuse("the level offsets do not match the sides and format");

   std::unique_ptr<GPalette> palette;
   if (bf == Palettized) {
      palette = std::make_unique<GPalette>();
      if (!palette->read(stream))
         return refuse("the palette is cut short");
   }

   mPixels = std::move(block);
   mFormat = bf;
   mWidth = width;
   mHeight = height;
   mBytesPerPixel = bytesPerPixelOf(bf);
   mByteSize = byteSize;
   mMipLevelCount = levels;
   // Entries past the level count become -1, whatever the file held there.
   mMipLevelOffsets.fill(-1);
   std::copy(offsets.begin(), offsets.begin() + levels, mMipLevelOffsets.begin());
   mPalette = std::move(palette);
   return stream.getStatus() == Stream::Ok;
}

bool GBitmap::writeDbm(Stream& stream) const
{
   // The file has no field for face offsets, so a cube could not be restored; the reader also
   // expects a palette record after a Palettized level table.
   if (!mPixels || mIsCube || (mFormat == Palettized && !mPalette)) {
      Con::printError("GBitmap::writeDbm: %s: only a plain bitmap with pixels (and a palette when Palettized) "
                      "can be written",
                      sourceName().c_str());
      return false;
   }
   stream.write(kDbmVersion);
   stream.write(std::uint32_t(mFormat));
   stream.write(mByteSize);
   stream.write(mByteSize, mPixels.get());
   stream.write(mWidth);
   stream.write(mHeight);
   stream.write(mMipLevelCount);
   for (std::int32_t o : mMipLevelOffsets)
      stream.write(o);
   if (mFormat == Palettized)
      mPalette->write(stream);
   return stream.getStatus() == Stream::Ok;
}
