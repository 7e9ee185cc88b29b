#pragma once
// Surface categories of collision mesh materials: keywords in a material's name give its
// category bit and its colour in the filled debug view.

#include <cstdint>

namespace Physics {

struct DebugColour {
   std::uint8_t r = 128, g = 128, b = 128;
   bool operator==(const DebugColour&) const = default;
};

inline constexpr std::uint32_t kDefaultSurfaceBit = 0x1;
inline constexpr std::uint32_t kDecalBit = 0x100;
inline constexpr std::uint32_t kTerrainBit = 0x200;
// Names are searched up to this many characters.
inline constexpr int kMaterialNameLimit = 255;

// Category bits of a material name: the first keyword found in table order (else 0x1), plus
// 0x200 for "terrain" and 0x100 for "decal". Null names no surface.
std::uint32_t surfaceCategoryFromName(const char* materialName);
// The colour of the first table row whose bit is in category; grey when none is.
DebugColour surfaceDebugColour(std::uint32_t category);

} // namespace Physics
