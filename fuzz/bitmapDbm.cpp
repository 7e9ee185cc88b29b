// Feeds random bytes to GBitmap::readDbm and walks whatever it accepts.
#include "bitmapFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   bitmapfuzz::installQuietConsole();
   MemStream stream(data, std::uint32_t(size));
   GBitmap bitmap;
   if (bitmap.readDbm(stream))
      bitmapfuzz::exercise(bitmap);
   else if (bitmap.getBits() != nullptr)
      __builtin_trap(); // a refused file leaves no partial bitmap
   return 0;
}
