/*
 * Fills a control's rectangle for the grid and the pan strip, and keeps an image name and its
 * texture in step. Painting goes from the colour test to the texture test to the mode; each
 * textured piece passes through one helper that draws the whole bitmap into a given rectangle at a
 * given angle. It holds no state beyond the constant mode table.
 */
#include "gui/containers/guiBackground.h"

#include "dgl/font/gSurface.h"

#include <cmath>

namespace {
const EnumTable::Value kModes[] = {{GuiBackground::Stretch, "Stretch"},
                                   {GuiBackground::Border, "Border"},
                                   {GuiBackground::Tile, "Tile"}};
const EnumTable kModeTable(kModes);

void blit(const TextureRef& texture, const RectF& dst, float degrees, const ColorI& color)
{
   const RectF whole(0.0f, 0.0f, float(texture->bitmapWidth), float(texture->bitmapHeight));
   GSurface::drawBitmapBlend(texture, dst, whole, GSurface::kFlipNone, degrees, GSurface::kEffectNone,
                             GSurface::kDeviceAlpha, &color);
}
} // namespace

namespace GuiBackground {

const EnumTable& tileModeTable()
{
   return kModeTable;
}

void paint(const Point2F& offset, const Point2F& extent, const TextureRef& texture, const ColorI& color,
           std::int32_t mode, const Point2F& border, const Point2F& tileScale)
{
   if (color.alpha == 0)
      return;
   const float W = extent.x, H = extent.y;
   // Without an image the colour alone fills the rectangle, whatever the mode.
   if (!texture) {
      GSurface::fillRect(RectF(offset, extent), color);
      return;
   }
   switch (mode) {
   case Stretch:
      blit(texture, RectF(offset, extent), 0.0f, color);
      break;
   case Border:
      if (border.y > 0.0f) {
         blit(texture, RectF(offset.x, offset.y, W, border.y), 0.0f, color);
         blit(texture, RectF(offset.x, offset.y + H - border.y, W, border.y), 180.0f, color);
      }
      if (border.x > 0.0f) {
         // The strip is placed unrotated so that its centre lies mid-band. With W = H = 100 and
         // border.x = 10 it starts at (-45, 45), size 100 by 10, centred on (5, 50).
         blit(texture, RectF(offset.x + (border.x - W) / 2.0f, offset.y + (H - border.x) / 2.0f, W, border.x), 90.0f,
              color);
         blit(texture, RectF(offset.x + (W - border.x) / 2.0f, offset.y + (H - border.x) / 2.0f, W, border.x), 270.0f,
              color);
      }
      GSurface::fillRect(RectF(offset.x + border.x, offset.y + border.y, W - 2.0f * border.x, H - 2.0f * border.y),
                         color);
      break;
   case Tile: {
      const float tw = float(texture->bitmapWidth) * tileScale.x, th = float(texture->bitmapHeight) * tileScale.y;
      // A tile of no size (a resize to 0) would never cover the control.
      if (!(tw > 0.0f) || !(th > 0.0f) || !std::isfinite(tw) || !std::isfinite(th))
         break;
      // The extra 1 covers the partial tile at the far edge: W = 100 and tw = 32 give a limit of
      // 4.125, so columns 0 to 4 are drawn.
      for (std::int32_t j = 0; float(j) < H / th + 1.0f; ++j)
         for (std::int32_t i = 0; float(i) < W / tw + 1.0f; ++i)
            blit(texture, RectF(offset.x + float(i) * tw, offset.y + float(j) * th, tw, th), 0.0f, color);
      break;
   }
   default:
      break;
   }
}

void setImage(StringTableEntry& name, TextureRef& texture, const char* data)
{
   // Null data is stored as the empty string, which releases the texture below.
   name = StringTable::insert(data ? data : "");
   if (name && *name)
      texture.initByName(name, BitmapTexture, true);
   else
      texture.release();
}

} // namespace GuiBackground
