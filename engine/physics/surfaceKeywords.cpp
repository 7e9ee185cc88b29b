/*
 * Turns a material name into category bits by searching a lower-cased copy for keywords, and turns
 * such bits back into a debug colour. Both directions walk one constant table from the top, so its
 * row order settles ties in each.
 */
#include "physics/surfaceKeywords.h"

#include <cctype>
#include <cstring>

namespace Physics {

namespace {

struct SurfaceKeyword {
   const char* keyword;
   std::uint32_t bit;
   DebugColour colour;
};
constexpr SurfaceKeyword kSurfaceKeywords[] = {
    {"concrete", 0x2, {75, 75, 75}},  {"dirt", 0x4, {128, 100, 0}}, {"grass", 0x8, {0, 128, 0}},
    {"water", 0x10, {0, 0, 200}},     {"wood", 0x20, {200, 100, 0}}, {"metal", 0x40, {119, 158, 160}},
    {"glass", 0x80, {0, 64, 128}},
};

} // namespace

std::uint32_t surfaceCategoryFromName(const char* materialName)
{
   if (!materialName)
      return kDefaultSurfaceBit;
   char name[kMaterialNameLimit + 1];
   std::size_t n = 0;
   for (; n < std::size_t(kMaterialNameLimit) && materialName[n]; ++n)
      name[n] = char(std::tolower(static_cast<unsigned char>(materialName[n])));
   name[n] = '\0';

   std::uint32_t category = kDefaultSurfaceBit;
   // The first row found replaces the default bit: "Metal_Wood" gives 0x20, since wood stands
   // before metal in the table.
   for (const SurfaceKeyword& k : kSurfaceKeywords)
      if (std::strstr(name, k.keyword)) {
         category = k.bit;
         break;
      }
   // These two bits are added to the surface bit rather than replacing it: "terrain_grass" gives
   // 0x208.
   if (std::strstr(name, "terrain"))
      category |= kTerrainBit;
   if (std::strstr(name, "decal"))
      category |= kDecalBit;
   return category;
}

DebugColour surfaceDebugColour(std::uint32_t category)
{
   for (const SurfaceKeyword& k : kSurfaceKeywords)
      if (category & k.bit)
         return k.colour;
   return {};
}

} // namespace Physics
