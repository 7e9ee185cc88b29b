// Feeds random bytes to the RIFF palette reader and the palette record reader.
#include "core/memStream.h"
#include "dgl/bitmap/gPalette.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   GPalette palette;
   MemStream riff(data, std::uint32_t(size));
   if (palette.readMSPalette(riff))
      for (const ColorI& c : palette.colors)
         if (c.alpha != 0)
            __builtin_trap();
   MemStream record(data, std::uint32_t(size));
   palette.read(record);
   return 0;
}
