#pragma once
// Small image files made in memory for the bitmap tests and the fuzz seeds: DDS headers,
// PNGs of any colour type (straight through libpng), GIFs (through giflib) and BMPs (by hand).

#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bitmaptest {

using Bytes = std::vector<std::uint8_t>;

inline void putLE32(Bytes& b, std::size_t at, std::uint32_t v)
{
   for (int i = 0; i < 4; ++i)
      b[at + i] = std::uint8_t(v >> (8 * i));
}

inline void appendLE32(Bytes& b, std::uint32_t v)
{
   b.resize(b.size() + 4);
   putLE32(b, b.size() - 4, v);
}

inline void appendLE16(Bytes& b, std::uint16_t v)
{
   b.push_back(std::uint8_t(v));
   b.push_back(std::uint8_t(v >> 8));
}

// The fields of a DDS header the reader looks at; the rest stay 0.
struct DdsDesc {
   std::uint32_t width = 4;
   std::uint32_t height = 4;
   std::uint32_t flags = 0x1 | 0x1000;
   std::uint32_t mipCount = 0;
   std::uint32_t pfFlags = 0x40;
   const char* fourCC = nullptr;
   std::uint32_t bitCount = 24;
   std::uint32_t r = 0xFF0000, g = 0xFF00, b = 0xFF, a = 0;
   std::uint32_t caps = 0;
   std::uint32_t caps2 = 0;
   std::uint32_t magic = 0x20534444;
   std::uint32_t headerSize = 124;
};

inline Bytes ddsFile(const DdsDesc& d, std::size_t pixelBytes)
{
   Bytes b(128 + pixelBytes);
   putLE32(b, 0, d.magic);
   putLE32(b, 4, d.headerSize);
   putLE32(b, 8, d.flags);
   putLE32(b, 12, d.height);
   putLE32(b, 16, d.width);
   putLE32(b, 28, d.mipCount);
   putLE32(b, 76, 32);
   putLE32(b, 80, d.pfFlags);
   if (d.fourCC)
      std::memcpy(&b[84], d.fourCC, 4);
   putLE32(b, 88, d.bitCount);
   putLE32(b, 92, d.r);
   putLE32(b, 96, d.g);
   putLE32(b, 100, d.b);
   putLE32(b, 104, d.a);
   putLE32(b, 108, d.caps);
   putLE32(b, 112, d.caps2);
   for (std::size_t i = 0; i < pixelBytes; ++i)
      b[128 + i] = std::uint8_t(i * 7 + 1);
   return b;
}

// A PNG of any colour type and depth; pixels are the raw row bytes libpng expects.
struct PngDesc {
   std::uint32_t width = 2;
   std::uint32_t height = 2;
   int colorType = PNG_COLOR_TYPE_RGB;
   int bitDepth = 8;
   Bytes pixels;                   // rows packed as the colour type and depth lay them out
   std::vector<png_color> palette; // for palette images
   Bytes transparency;             // tRNS entries for palette images
   bool interlaced = false;
};

inline Bytes pngFile(const PngDesc& d)
{
   Bytes out;
   png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
   png_infop info = png_create_info_struct(png);
   if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      return {};
   }
   png_set_write_fn(
       png, &out,
       [](png_structp p, png_bytep data, png_size_t n) {
          auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
          o->insert(o->end(), data, data + n);
       },
       nullptr);
   png_set_IHDR(png, info, d.width, d.height, d.bitDepth, d.colorType,
                d.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                PNG_FILTER_TYPE_DEFAULT);
   if (!d.palette.empty())
      png_set_PLTE(png, info, d.palette.data(), int(d.palette.size()));
   if (!d.transparency.empty())
      png_set_tRNS(png, info, d.transparency.data(), int(d.transparency.size()), nullptr);
   png_write_info(png, info);
   if (d.interlaced)
      png_set_interlace_handling(png);
   const std::size_t stride = d.pixels.size() / d.height;
   std::vector<png_bytep> rows(d.height);
   Bytes copy = d.pixels;
   for (std::uint32_t y = 0; y < d.height; ++y)
      rows[y] = copy.data() + y * stride;
   png_write_image(png, rows.data());
   png_write_end(png, info);
   png_destroy_write_struct(&png, &info);
   return out;
}

// A GIF of one image (indices into the colour map), optionally with a transparent index, and
// a second image after it that the reader must not take.
struct GifDesc {
   int width = 2;
   int height = 2;
   std::vector<GifColorType> colors; // a power of two in count
   Bytes indices;
   int transparentIndex = -1;
   bool interlaced = false;
   bool secondImage = false;
};

inline Bytes gifFile(const GifDesc& d)
{
   Bytes out;
   int error = 0;
   GifFileType* gif = EGifOpen(
       &out,
       [](GifFileType* g, const GifByteType* data, int n) {
          auto* o = static_cast<Bytes*>(g->UserData);
          o->insert(o->end(), data, data + n);
          return n;
       },
       &error);
   ColorMapObject* map = GifMakeMapObject(int(d.colors.size()), d.colors.data());
   EGifSetGifVersion(gif, true);
   EGifPutScreenDesc(gif, d.width, d.height, 8, 0, map);
   auto putImage = [&](const Bytes& indices, int transparent) {
      if (transparent >= 0) {
         const GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
         EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
      }
      EGifPutImageDesc(gif, 0, 0, d.width, d.height, d.interlaced, nullptr);
      Bytes rows = indices;
      if (d.interlaced) { // giflib takes interlaced lines in pass order
         rows.clear();
         const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
         for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < d.height; y += step[p])
               rows.insert(rows.end(), indices.begin() + y * d.width, indices.begin() + (y + 1) * d.width);
      }
      for (int y = 0; y < d.height; ++y)
         EGifPutLine(gif, rows.data() + y * d.width, d.width);
   };
   putImage(d.indices, d.transparentIndex);
   if (d.secondImage)
      putImage(Bytes(d.indices.size(), 0), -1);
   EGifCloseFile(gif, &error);
   GifFreeMapObject(map);
   return out;
}

// An uncompressed BMP; rows are given top row first as RGB(A) or index bytes.
struct BmpDesc {
   std::int32_t width = 2;
   std::int32_t height = 2; // negative: stored top-down
   std::uint16_t bitCount = 24;
   Bytes topDownPixels;       // 3 (24-bit: r, g, b), 4 (32-bit: r, g, b, a) or 1 (8-bit) bytes a pixel
   std::vector<ColorI> table; // 8-bit colour table
   std::uint32_t compression = 0;
};

inline Bytes bmpFile(const BmpDesc& d)
{
   const std::uint32_t w = std::uint32_t(d.width), h = std::uint32_t(d.height < 0 ? -d.height : d.height);
   const std::uint32_t stride = (w * d.bitCount / 8 + 3) & ~3u;
   const std::uint32_t tableBytes = std::uint32_t(d.table.size() * 4);
   const std::uint32_t dataAt = 14 + 40 + tableBytes;
   Bytes b;
   appendLE16(b, 0x4D42);
   appendLE32(b, dataAt + stride * h);
   appendLE32(b, 0);
   appendLE32(b, dataAt);
   appendLE32(b, 40);
   appendLE32(b, std::uint32_t(d.width));
   appendLE32(b, std::uint32_t(d.height));
   appendLE16(b, 1);
   appendLE16(b, d.bitCount);
   appendLE32(b, d.compression);
   appendLE32(b, stride * h);
   appendLE32(b, 2835);
   appendLE32(b, 2835);
   appendLE32(b, std::uint32_t(d.table.size()));
   appendLE32(b, 0);
   for (const ColorI& c : d.table) {
      b.push_back(c.blue);
      b.push_back(c.green);
      b.push_back(c.red);
      b.push_back(0);
   }
   const std::uint32_t inBpp = d.bitCount / 8;
   for (std::uint32_t i = 0; i < h; ++i) {
      const std::uint32_t y = d.height < 0 ? i : h - 1 - i;
      Bytes row(stride, 0);
      for (std::uint32_t x = 0; x < w; ++x) {
         const std::uint8_t* p = &d.topDownPixels[(std::size_t(y) * w + x) * inBpp];
         std::uint8_t* o = &row[x * inBpp];
         if (inBpp == 1)
            o[0] = p[0];
         else {
            o[0] = p[2], o[1] = p[1], o[2] = p[0];
            if (inBpp == 4)
               o[3] = p[3];
         }
      }
      b.insert(b.end(), row.begin(), row.end());
   }
   return b;
}

// Level-0 bytes of a bitmap.
inline Bytes levelBytes(const GBitmap& b, std::uint32_t level = 0)
{
   const std::uint8_t* bits = b.getBits(level);
   return bits ? Bytes(bits, bits + b.getLevelSize(level)) : Bytes{};
}

} // namespace bitmaptest
