#pragma once
// The background painting the grid and the pan strip share: a colour fill, or a texture under a
// colour stretched over the rectangle, drawn as four rotated edge strips around a filled middle
// ("Border"), or tiled from the top-left corner ("Tile"). Also the write-through image field
// setter of the containers. Main thread only; nothing fails: a tile side that is not positive
// or not finite draws nothing.

#include "console/consoleTypes.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"
#include "math/mPoint2.h"
#include "math/mRect.h"

#include <cstdint>

namespace GuiBackground {

enum TileMode : std::int32_t { Stretch = 0, Border = 1, Tile = 2 };
const EnumTable& tileModeTable();

// Paints (offset, extent); border is the band of the "Border" mode, tileScale scales the tile.
void paint(const Point2F& offset, const Point2F& extent, const TextureRef& texture, const ColorI& color,
           std::int32_t mode, const Point2F& border, const Point2F& tileScale);

// Interns and stores name; loads the texture of that name (type 0, clamped) or releases it.
void setImage(StringTableEntry& name, TextureRef& texture, const char* data);

} // namespace GuiBackground
