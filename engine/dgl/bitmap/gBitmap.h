#pragma once
// GBitmap: the in-memory image every texture, font sheet and screenshot passes through. One
// owned byte block holds every mip level (at most 14) of one image or of six cube faces;
// rows run top row first with no padding. A resource: shared through ResourceMgr::load, or
// read uncached through ResourceMgr::Create, by the readers below. Main thread only.
//
// Readers take outside data: on anything malformed they print one console error naming the
// source and the failed field, free what they made and answer false, leaving the bitmap
// empty. No reader allocates for sides above kMaxSide or for more bytes than its stream can
// hold, and no library error ends the program.

#include "core/resourceDict.h"
#include "dgl/bitmap/gPalette.h"
#include "math/mColor.h"
#include "math/mPoint2.h"
#include "math/mRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Stream;

class GBitmap : public ResourceObj {
public:
   // The names are those the texture listings print.
   enum BitmapFormat : std::uint32_t {
      Palettized = 0,
      Intensity,
      RGB,
      RGBA,
      Alpha,
      RGB565,
      RGB5551,
      Luminance,
      BGR,
      BGRA,
      DXT1,
      DXT5,
      FormatCount
   };
   static constexpr std::uint32_t kMaxMipLevels = 14;
   static constexpr std::uint32_t kFaceCount = 6;
   // No reader makes a bitmap with a longer side.
   static constexpr std::uint32_t kMaxSide = 16384;
   // The tallest image the PNG reader takes.
   static constexpr std::uint32_t kMaxPngHeight = 2048;

   GBitmap();
   // An allocated bitmap, pixels 0xFF.
   GBitmap(std::uint32_t width, std::uint32_t height, bool withMips, BitmapFormat format);
   // A deep copy of pixels, palette, offsets and flags.
   GBitmap(const GBitmap& other);
   GBitmap& operator=(const GBitmap&) = delete;
   ~GBitmap() override;

   // Bytes per pixel as allocation counts them (1 for DXT, which DDS reading sets to 0).
   static std::uint32_t bytesPerPixelOf(BitmapFormat format);
   // The format's name; "Unknown" outside the table.
   static const char* formatName(std::uint32_t format);

   // Lays out level 0 (and the whole chain with mips) and makes a new block filled with 0xFF,
   // keeping the old block's first bytes. False (bitmap emptied, error line) when the block
   // cannot be made. The result is a plain bitmap, never a cube.
   bool allocateBitmap(std::uint32_t width, std::uint32_t height, bool withMips, BitmapFormat format);
   // Frees pixels and palette and empties the record.
   void deleteImage();

   // Computes levels 1 and up from level 0 of face 0 (allocating the chain first when there is
   // only one level); with clearBorders every computed level gets a zero border.
   void buildMipLevels(bool clearBorders);

   // Level 0 pixels of a plain bitmap. False outside the bitmap, for Palettized without a
   // palette, and for RGB565, DXT1 and DXT5.
   bool getPixel(std::uint32_t x, std::uint32_t y, ColorI& out) const;
   bool setPixel(std::uint32_t x, std::uint32_t y, const ColorI& color);

   // Copies level-0 rows of a bitmap of the same format; does nothing at all when the formats
   // differ, the rectangle is empty or either side would be left.
   void copyRegion(const GBitmap& source, const RectI& sourceRect, const Point2I& destination);

   // The bytes of a pixel; null outside the bitmap or its levels and faces.
   std::uint8_t* pixelAddress(std::uint32_t x, std::uint32_t y, std::uint32_t level = 0, std::uint32_t face = 0);
   const std::uint8_t* pixelAddress(std::uint32_t x, std::uint32_t y, std::uint32_t level = 0,
                                    std::uint32_t face = 0) const;

   // The shared bitmap of baseName + ".dds", else of baseName + ".png"; null when neither loads.
   static GBitmap* load(const char* baseName);

   // The readers; each answers true with a bitmap of one format and its levels.
   bool readDds(Stream& stream);
   bool readDbm(Stream& stream);
   bool readPng(Stream& stream);
   bool readJpeg(Stream& stream);
   bool readGif(Stream& stream);
   bool readBmp(Stream& stream);
   bool readBm8(Stream& stream);

   // Writes level 0 and answers whether the stream stayed healthy.
   bool writeDbm(Stream& stream) const;
   // RGB, RGBA and Alpha (as grey); compressHard trades time for size.
   bool writePng(Stream& stream, bool compressHard = false) const;
   // RGB and Alpha (as grey) under 4096 rows, at a JPEG quality of 0 to 100.
   bool writeJpeg(Stream& stream, int quality) const;

   BitmapFormat getFormat() const { return mFormat; }
   std::uint32_t getWidth(std::uint32_t level = 0) const;
   std::uint32_t getHeight(std::uint32_t level = 0) const;
   std::uint32_t getBytesPerPixel() const { return mBytesPerPixel; }
   std::uint32_t getNumMipLevels() const { return mMipLevelCount; }
   std::uint32_t getByteSize() const { return mByteSize; }
   // -1 beyond the level count.
   std::int32_t getMipLevelOffset(std::uint32_t level) const
   {
      return level < kMaxMipLevels ? mMipLevelOffsets[level] : -1;
   }
   // -1 for a plain bitmap.
   std::int32_t getFaceOffset(std::uint32_t face) const { return face < kFaceCount ? mFaceOffsets[face] : -1; }
   bool isCube() const { return mIsCube; }
   // Bytes of one level of one face; 0 beyond the levels.
   std::uint32_t getLevelSize(std::uint32_t level) const;
   // Start of a level of a face; null beyond the levels and faces.
   std::uint8_t* getBits(std::uint32_t level = 0, std::uint32_t face = 0);
   const std::uint8_t* getBits(std::uint32_t level = 0, std::uint32_t face = 0) const;

   const GPalette* getPalette() const { return mPalette.get(); }
   GPalette* getPalette() { return mPalette.get(); }
   // Takes the palette (used by Palettized bitmaps).
   void setPalette(std::unique_ptr<GPalette> palette) { mPalette = std::move(palette); }

private:
   struct Layout {
      std::array<std::int32_t, kMaxMipLevels> offsets{};
      std::uint32_t levels = 0;
      std::uint64_t total = 0;
   };
   // The allocation layout of a chain (one level without mips, at most kMaxMipLevels).
   static Layout chainLayout(std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerPixel, bool withMips);
   // An uninitialised block; null (with an error line) when it cannot be made or exceeds 32 bits.
   static std::unique_ptr<std::uint8_t[]> makeBlock(std::uint64_t size);
   // Installs a decoded level-0 block as a one-level plain bitmap.
   void adoptImage(BitmapFormat format, std::uint32_t width, std::uint32_t height,
                   std::unique_ptr<std::uint8_t[]> bits);
   // The resource path, or "stream" for a bitmap read from elsewhere (for error lines).
   std::string sourceName() const;
   void resetRecord();

   BitmapFormat mFormat = RGB;
   std::unique_ptr<std::uint8_t[]> mPixels;
   std::uint32_t mByteSize = 0;
   std::uint32_t mWidth = 0;
   std::uint32_t mHeight = 0;
   std::uint32_t mBytesPerPixel = 0;
   std::uint32_t mMipLevelCount = 0;
   std::array<std::int32_t, kMaxMipLevels> mMipLevelOffsets{};
   std::unique_ptr<GPalette> mPalette;
   bool mIsCube = false;
   std::array<std::int32_t, kFaceCount> mFaceOffsets{};
};
