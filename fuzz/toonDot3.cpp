// Feeds random bytes to GBitmap::readDds and builds the toon dot3 image of whatever it
// accepts (DXT blocks are decoded): it must never read past the image's bytes.
#include "bitmapFuzz.h"

#include "dgl/shader/fixedFunctionToonShader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   bitmapfuzz::installQuietConsole();
   MemStream stream(data, std::uint32_t(size));
   GBitmap bitmap;
   if (!bitmap.readDds(stream) || bitmap.isCube())
      return 0;
   GBitmap* dot3 = FixedFunctionToonShader::makeDot3Bitmap(bitmap);
   if (!dot3 || dot3->getFormat() != GBitmap::RGBA)
      __builtin_trap();
   RefCountedObj::release(dot3);
   return 0;
}
