// Windows BMP reading (uncompressed 8, 24 and 32 bits; rows bottom-up or, with a negative
// height, top-down) and the ".bm8" reader, which takes no file.

#include "dgl/bitmap/gBitmap.h"

#include "console/console.h"
#include "core/stream.h"

#include <vector>

namespace {

// Converts a BMP stream into one tightly packed image with the top row first. readBmp checks the
// header, loads the colour table of 8-bit input, and tests that the pixel rows fit the stream
// before it allocates. It then reads one padded row at a time, swaps blue and red, and places it
// by its final row number. The block goes to adoptImage last, so a refusal on the way leaves the
// bitmap as deleteImage emptied it.
constexpr std::uint16_t kBmMagic = 0x4D42; // "BM"
constexpr std::uint32_t kInfoHeaderMin = 40;
constexpr std::uint32_t kRgbUncompressed = 0;

} // namespace

bool GBitmap::readBmp(Stream& stream)
{
   deleteImage();
   const std::string source = sourceName();
   auto refuse = [&](const char* what) {
      Con::printError("GBitmap::readBmp: %s: %s", source.c_str(), what);
      return false;
   };
   // Offsets in the file count from its first byte, so both seeks below add the entry position;
   // the image need not begin at stream position 0.
   const std::uint32_t start = stream.getPosition();
   std::uint16_t magic = 0, planes = 0, bitCount = 0;
   std::uint32_t fileSize = 0, reserved = 0, dataOffset = 0, infoSize = 0, compression = 0, imageSize = 0,
                 colorsUsed = 0, colorsImportant = 0;
   std::int32_t width = 0, height = 0, xPerMetre = 0, yPerMetre = 0;
   const bool header = stream.read(&magic) && stream.read(&fileSize) && stream.read(&reserved) &&
                       stream.read(&dataOffset) && stream.read(&infoSize) && stream.read(&width) &&
                       stream.read(&height) && stream.read(&planes) && stream.read(&bitCount) &&
                       stream.read(&compression) && stream.read(&imageSize) && stream.read(&xPerMetre) &&
                       stream.read(&yPerMetre) && stream.read(&colorsUsed) && stream.read(&colorsImportant);
   if (!header)
      return refuse("the header is cut short");
   if (magic != kBmMagic)
      return refuse("not a BMP file (magic)");
   if (infoSize < kInfoHeaderMin || infoSize > 1024)
      return refuse("unsupported information header size");
   if (compression != kRgbUncompressed)
      return refuse("only uncompressed images are read");
   if (bitCount != 8 && bitCount != 24 && bitCount != 32)
      return refuse("only 8, 24 and 32 bits per pixel are read");
   const bool topDown = height < 0;
   // Widened before the negation, because the lowest 32-bit height has no positive counterpart in
   // 32 bits.
   const std::int64_t rows64 = topDown ? -std::int64_t(height) : height;
   if (width <= 0 || rows64 <= 0 || width > std::int32_t(kMaxSide) || rows64 > kMaxSide)
      return refuse("width or height is 0 or above 16384");
   const auto w = std::uint32_t(width), h = std::uint32_t(rows64);

   // The colour table of an 8-bit image follows the information header: blue, green, red, unused.
   std::array<ColorI, 256> table{};
   if (bitCount == 8) {
      const std::uint32_t count = colorsUsed == 0 ? 256 : colorsUsed;
      if (count > 256)
         return refuse("more than 256 table colours");
      // The 14 bytes are the file header. Seeking by infoSize also passes over the extra fields of
      // information headers longer than 40 bytes.
      if (!stream.setPosition(start + 14 + infoSize))
         return refuse("the colour table is missing");
      for (std::uint32_t i = 0; i < count; ++i) {
         std::uint8_t bgrx[4];
         if (!stream.read(4, bgrx))
            return refuse("the colour table is cut short");
         table[i].set(bgrx[2], bgrx[1], bgrx[0]);
      }
   }

   // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and 15 +
   // 3 with the low two bits cleared gives 16.
   const std::uint64_t stride = (std::uint64_t(w) * bitCount / 8 + 3) & ~std::uint64_t(3);
   const std::uint32_t size = stream.getStreamSize();
   const std::uint64_t dataAt = std::uint64_t(start) + dataOffset;
   // Testing dataAt first keeps the subtraction from wrapping. A stream size of 0 skips this
   // check, and missing data then shows up in the row reads.
   if (size != 0 && (dataAt > size || stride * h > size - dataAt))
      return refuse("the pixel rows run past the end of the file");
   if (!stream.setPosition(std::uint32_t(dataAt)))
      return refuse("the pixel rows are missing");

   const BitmapFormat format = bitCount == 32 ? RGBA : RGB;
   const std::uint32_t bpp = bytesPerPixelOf(format);
   std::unique_ptr<std::uint8_t[]> pixels = makeBlock(std::uint64_t(w) * h * bpp);
   if (!pixels)
      return refuse("no memory for the pixels");
   std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
   bool anyAlpha = false;
   for (std::uint32_t i = 0; i < h; ++i) {
      if (!stream.read(row.size(), row.data()))
         return refuse("the pixel rows are cut short");
      // In a bottom-up image of 3 rows, the first stored row lands at y 2 and the last at y 0.
      const std::uint32_t y = topDown ? i : h - 1 - i;
      std::uint8_t* out = pixels.get() + std::size_t(y) * w * bpp;
      for (std::uint32_t x = 0; x < w; ++x, out += bpp) {
         if (bitCount == 8) {
            const ColorI& c = table[row[x]];
            out[0] = c.red, out[1] = c.green, out[2] = c.blue;
            continue;
         }
         const std::uint8_t* in = row.data() + std::size_t(x) * (bitCount / 8);
         out[0] = in[2], out[1] = in[1], out[2] = in[0];
         if (bpp == 4) {
            // One non-zero byte anywhere marks the channel as real alpha, which is known only
            // after the last row.
            out[3] = in[3];
            anyAlpha = anyAlpha || in[3] != 0;
         }
      }
   }
   // Most writers leave the fourth byte of 32-bit rows 0; such an image is opaque.
   if (bpp == 4 && !anyAlpha)
      for (std::size_t i = 3; i < std::size_t(w) * h * 4; i += 4)
         pixels[i] = 255;
   adoptImage(format, w, h, std::move(pixels));
   return true;
}

bool GBitmap::readBm8(Stream&)
{
   // The old image is dropped although nothing is read, so this refusal ends with an empty bitmap
   // as in readBmp.
   deleteImage();
   Con::printError("GBitmap::readBm8: %s: .bm8 bitmaps are not supported", sourceName().c_str());
   return false;
}
