#pragma once
// Shared by the bitmap fuzz targets: a quiet console and a walk over everything a reader
// claims to have read, so a wrong size or offset touches memory ASan watches.
#include "console/console.h"
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"

#include <cstddef>
#include <cstdint>

namespace bitmapfuzz {

inline void quiet(Con::ConsoleLogLevel, const char*) {}

inline void installQuietConsole()
{
   static const bool installed = [] {
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)installed;
}

// Touches the first and last byte of every level of every face, reads the corner pixels,
// and for small bitmaps builds the mips and sends the result through a .dbm file.
inline void exercise(GBitmap& b)
{
   if (b.getBits() == nullptr || b.getNumMipLevels() == 0 || b.getNumMipLevels() > GBitmap::kMaxMipLevels)
      __builtin_trap();
   volatile std::uint8_t sink = 0;
   const std::uint32_t faces = b.isCube() ? GBitmap::kFaceCount : 1;
   for (std::uint32_t f = 0; f < faces; ++f)
      for (std::uint32_t i = 0; i < b.getNumMipLevels(); ++i) {
         const std::uint32_t size = b.getLevelSize(i);
         if (size == 0)
            __builtin_trap();
         const std::uint8_t* bits = b.getBits(i, f);
         sink = std::uint8_t(sink + bits[0] + bits[size - 1]);
      }
   ColorI c;
   b.getPixel(0, 0, c);
   b.getPixel(b.getWidth() - 1, b.getHeight() - 1, c);
   if (b.getWidth() * b.getHeight() <= 256 * 256 && !b.isCube()) {
      MemStream out;
      if (b.getFormat() != GBitmap::Palettized || b.getPalette())
         if (!b.writeDbm(out))
            __builtin_trap();
      b.buildMipLevels(true);
      GBitmap back;
      MemStream in(out.data(), out.getStreamSize());
      if (out.getStreamSize() && !back.readDbm(in))
         __builtin_trap(); // what was written must read back
   }
}

} // namespace bitmapfuzz
