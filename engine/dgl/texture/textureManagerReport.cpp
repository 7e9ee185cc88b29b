// The texture manager's listings, its placeholder image and its console functions.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/safeFileWriter.h"
#include "dgl/texture/textureManager.h"
#include "platformSDL/platformStrings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// Unnamed objects hold a null name, which must not reach a "%s", so null and empty names both
// print as "nil".
const char* nameOf(const TextureObject* object)
{
   return object->name && *object->name ? object->name : "nil";
}

// "%i" below 1 KiB, then "%.3fK", then "%.3fM".
void formatSize(char* out, std::size_t size, std::uint64_t bytes)
{
   // Both limits are exact powers of 1024: 1023 prints as "1023", 1536 as "1.500K" and 1048576 as
   // "1.000M".
   if (bytes < 1024)
      std::snprintf(out, size, "%i", int(bytes));
   else if (bytes <= 1048575)
      std::snprintf(out, size, "%.3fK", double(bytes) / 1024.0);
   else
      std::snprintf(out, size, "%.3fM", double(bytes) / 1048576.0);
}

// Orders by whole KiB first and by reference count within the same KiB. An object of 5000 bytes
// held 3 times gives 4 * 1000 + 3 = 4003. A count of 1000 or more carries into the KiB part. The
// largest 32-bit memorySize gives 4194303 * 1000, which still fits in 32 bits.
std::uint32_t sortKey(const TextureObject* o)
{
   return (o->memorySize >> 10) * 1000u + o->refCount;
}

// Glyphs of 5 x 7 cells, one row a byte (bit 4 the left cell).
constexpr std::uint8_t kGlyphs[4][7] = {
    {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}, // N
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // T
};

// Starts from an all-black image and turns each set glyph bit into a white block of 3 x 3 pixels.
std::array<std::uint8_t, 64 * 64 * 3> makePlaceholderPixels()
{
   constexpr int kSide = 64, kScale = 3, kAdvance = 6 * kScale; // a cell of space between letters
   constexpr int kLeft = (kSide - (4 * kAdvance - kScale)) / 2, kTop = (kSide - 7 * kScale) / 2;
   std::array<std::uint8_t, kSide * kSide * 3> pixels{};
   for (int letter = 0; letter < 4; ++letter)
      for (int row = 0; row < 7; ++row)
         for (int column = 0; column < 5; ++column) {
            // Column 0 tests bit 4 and column 4 tests bit 0, so the row 0x11 lights only the two
            // outer cells.
            if (!(kGlyphs[letter][row] & (0x10 >> column)))
               continue;
            for (int dy = 0; dy < kScale; ++dy)
               for (int dx = 0; dx < kScale; ++dx) {
                  const int x = kLeft + letter * kAdvance + column * kScale + dx;
                  // kTop is (64 - 21) / 2 = 21, so the letters cover the pixel rows 21 to 41.
                  const int y = kTop + row * kScale + dy;
                  // Three equal bytes at three times the pixel index make one white RGB pixel.
                  std::fill_n(&pixels[std::size_t((y * kSide + x) * 3)], 3, std::uint8_t(255));
               }
         }
   return pixels;
}

} // namespace

namespace TextureManager {

// The image is built on the first call and kept in a static, so the pointer stays valid after the
// call and callers must not free it.
const std::uint8_t* placeholderPixels()
{
   static const auto pixels = makePlaceholderPixels();
   static_assert(sizeof(pixels) == 12288);
   return pixels.data();
}

// Collects the objects from the manager's list, sorts them by sortKey with the largest first, and
// writes one row for each. The sum is printed to the console even when the file cannot be opened.
void dumpTextureStats(bool tabular)
{
   std::vector<const TextureObject*> objects;
   // The sizes are 32-bit each, so their sum is kept in 64 bits to keep it from wrapping.
   std::uint64_t total = 0;
   for (const TextureObject* o = firstObject(); o; o = o->next) {
      objects.push_back(o);
      total += o->memorySize;
   }
   // The sort is stable, so objects with equal keys stay in list order, the newest first.
   std::stable_sort(objects.begin(), objects.end(),
                    [](const TextureObject* a, const TextureObject* b) { return sortKey(a) > sortKey(b); });

   SafeFileWriter out;
   if (out.open("./texture_dump.txt")) {
      if (tabular)
         out.writeText("index\tname\tdimension\tsize\ttype\tformat\tmipmaps\trefCount\tglobj\tvmem\n");
      char line[1024];
      int index = 0;
      for (const TextureObject* o : objects) {
         ++index;
         const char* format = o->bitmap ? GBitmap::formatName(o->bitmap->getFormat()) : "NIL";
         const int mips = o->bitmap ? int(o->bitmap->getNumMipLevels()) : 0;
         if (tabular) {
            // The columns must keep the order of the header line written above, since tabs are all
            // that ties a value to its heading.
            std::snprintf(line, sizeof line, "%i\t%s\t%ix%i\t%i\t%s\t%s\t%i\t%i\t%i\t%s\n", index, nameOf(o),
                          int(o->texWidth), int(o->texHeight), int(o->memorySize), typeName(o->type), format, mips,
                          int(o->refCount), int(o->handle), "false");
         }
         else {
            char size[32];
            formatSize(size, sizeof size, o->memorySize);
            // The widths are minimums: a name longer than 75 characters is printed whole and
            // pushes the rest of its row to the right.
            std::snprintf(line, sizeof line,
                          "%4i) name: %-75s dim: %4ix%4i space: %8s type: %-16s format: %-10s mipmaps: %3i "
                          "refCount: %3i globj: %4i vmem: %-5s\n",
                          index, nameOf(o), int(o->texWidth), int(o->texHeight), size, typeName(o->type), format, mips,
                          int(o->refCount), int(o->handle), "false");
         }
         out.writeText(line);
      }
      // The table takes effect only here, after the last row, which is what keeps a partly written
      // one from appearing.
      out.commit();
   }
   char size[32];
   formatSize(size, sizeof size, total);
   Con::printMessage("> %s in %i textures", size, int(objects.size()));
}

} // namespace TextureManager

// The order matters: makeZombie drops the device textures, and resurrect then rebuilds them from
// the bitmaps the objects kept.
ConsoleFunction(flushTextureCache, void, 1, 1, "flushTextureCache() - drops and rebuilds every device texture.")
{
   TextureManager::makeZombie();
   TextureManager::resurrect();
}

// The argument count of 2 includes the function's own name in argv[0], so the flag is argv[1].
ConsoleFunction(dumpTextureStats, void, 2, 2,
                "dumpTextureStats(tabular) - writes the texture table to ./texture_dump.txt.")
{
   TextureManager::dumpTextureStats(stringToBool(argv[1]));
}

ConsoleFunction(dumpTextureDictionaryStats, void, 1, 1,
                "dumpTextureDictionaryStats() - prints the length of every dictionary chain.")
{
   TextureManager::dictionary().dump();
}
