/*
 * Draws the stock borders and boxes of the GUI straight through GSurface, taking colours, border
 * kind and bitmap pieces from the profile passed in. Nothing is kept between calls, so the result
 * depends on the arguments, the profile's loaded texture and GSurface's own state. The public
 * functions combine two private helpers, one for bevel lines and one for bitmap pieces, with plain
 * fills and outlines. Later drawing covers earlier drawing, so the order of calls inside a
 * function decides what stays visible.
 */
#include "gui/core/guiDefaultRender.h"

#include "dgl/font/gSurface.h"
#include "gui/core/guiTypes.h"

namespace {

// Light lines on the top and left edges, dark ones on the bottom and right.
void bevel(const RectF& r, const ColorI& light, const ColorI& dark)
{
   // The far corner is the last pixel inside the rectangle: x 10 with width 5 gives x1 = 14. The
   // dark lines come last, so they win wherever they meet a light one.
   const float x0 = r.point.x, y0 = r.point.y;
   const float x1 = r.point.x + r.extent.x - 1.0f, y1 = r.point.y + r.extent.y - 1.0f;
   GSurface::drawLinePoints(Point2F(x0, y0), Point2F(x1, y0), light);
   GSurface::drawLinePoints(Point2F(x0, y0), Point2F(x0, y1), light);
   GSurface::drawLinePoints(Point2F(x0, y1), Point2F(x1, y1), dark);
   GSurface::drawLinePoints(Point2F(x1, y0), Point2F(x1, y1), dark);
}

// Pieces first .. first + 7 are the corners and edges (top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right); first + 8, when there, fills the middle.
void renderBitmapPieces(const RectF& r, const GuiControlProfile& profile, std::size_t first)
{
   const std::vector<RectF>& all = profile.getBitmapArrayRects();
   const TextureRef& texture = profile.getTexture();
   // Eight pieces from first onward are the minimum. State 2 starts at 9, so it needs 17
   // rectangles, and an 18th for its middle.
   if (all.size() < first + 8 || !texture)
      return;
   const RectF* pieces = all.data() + first;
   const RectF &tl = pieces[0], &top = pieces[1], &tr = pieces[2], &left = pieces[3], &right = pieces[4],
               &bl = pieces[5], &bottom = pieces[6], &br = pieces[7];
   // Unlike in bevel, x1 and y1 lie one past the last pixel, because they are used to place
   // rectangles by their width and height.
   const float x0 = r.point.x, y0 = r.point.y, x1 = r.point.x + r.extent.x, y1 = r.point.y + r.extent.y;
   auto blit = [&](const RectF& dst, const RectF& src) {
      GSurface::drawBitmapMasked(texture, dst, src, GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                                 GSurface::kBlendAdd, GSurface::kFactorSrcAlpha, GSurface::kFactorOneMinusSrcAlpha,
                                 nullptr);
   };
   // Corners keep their source size and sit flush with the rectangle's corners.
   blit(RectF(x0, y0, tl.extent.x, tl.extent.y), tl);
   blit(RectF(x1 - tr.extent.x, y0, tr.extent.x, tr.extent.y), tr);
   blit(RectF(x0, y1 - bl.extent.y, bl.extent.x, bl.extent.y), bl);
   blit(RectF(x1 - br.extent.x, y1 - br.extent.y, br.extent.x, br.extent.y), br);
   // Edges stretch along one axis to fill the gap between the corners. With a width of 100 and
   // corners 8 wide, the top edge starts 8 in and is 84 wide.
   blit(RectF(x0 + tl.extent.x, y0, r.extent.x - tl.extent.x - tr.extent.x, top.extent.y), top);
   blit(RectF(x0 + bl.extent.x, y1 - bottom.extent.y, r.extent.x - bl.extent.x - br.extent.x, bottom.extent.y),
        bottom);
   blit(RectF(x0, y0 + tl.extent.y, left.extent.x, r.extent.y - tl.extent.y - bl.extent.y), left);
   blit(RectF(x1 - right.extent.x, y0 + tr.extent.y, right.extent.x, r.extent.y - tr.extent.y - br.extent.y), right);
   // The middle is inset by the edge pieces, not by the corners, and is left out when the array
   // ends at eight pieces.
   if (all.size() >= first + 9)
      blit(RectF(x0 + left.extent.x, y0 + top.extent.y, r.extent.x - left.extent.x - right.extent.x,
                 r.extent.y - top.extent.y - bottom.extent.y),
           pieces[8]);
}

} // namespace

namespace GuiDefaultRender {

void renderRaisedBox(const RectF& rect, const GuiControlProfile& profile)
{
   GSurface::fillRect(rect, profile.mFillColor);
   bevel(rect, profile.mBevelColorHL, profile.mBevelColorLL);
}

void renderBorder(const RectF& rect, const GuiControlProfile& profile)
{
   switch (profile.mBorder) {
   case 1:
      GSurface::drawRect(rect, profile.mBorderColor);
      break;
   case 2:
      bevel(rect, profile.mBevelColorHL, profile.mBevelColorLL);
      break;
   case 3:
      bevel(rect, profile.mBevelColorLL, profile.mBevelColorHL);
      break;
   case 4: {
      GSurface::drawRect(rect, profile.mBorderColor);
      // The bevel moves in by one pixel so that it does not paint over the outline.
      RectF inner = rect;
      inner.inset(1.0f, 1.0f);
      bevel(inner, profile.mBevelColorHL, profile.mBevelColorLL);
      break;
   }
   case 5:
      renderFilledBorder(rect, profile.mBorderColor, profile.mFillColor, float(profile.mBorderThickness));
      break;
   // The pieces exist once the profile has taken its first reference, which cuts the bitmap for
   // these two kinds.
   case -1:
   case -2:
      renderBitmapPieces(rect, profile, 0);
      break;
   default:
      break;
   }
}

void renderSizableBitmapBordersFilled(const RectF& rect, std::int32_t piece, const GuiControlProfile& profile)
{
   // This test must come before the cast below, where piece 0 would wrap to a huge unsigned index.
   // Piece 3 gives first = 18.
   if (piece < 1)
      return;
   // Untinted: a label drawn before leaves its colour as the bitmap tint.
   GSurface::clearBitmapTint();
   renderBitmapPieces(rect, profile, std::size_t(piece - 1) * kPiecesPerState);
}

void renderFilledBorder(const RectF& rect, const ColorI& borderColor, const ColorI& fillColor, float thickness)
{
   GSurface::fillRect(rect, borderColor);
   RectF inner = rect;
   inner.inset(thickness, thickness);
   // A thickness too large for the rectangle leaves no valid inner part, and the whole area then
   // stays in the border colour.
   if (inner.isValidRect())
      GSurface::fillRect(inner, fillColor);
}

void renderFilledBorderWithProfile(const RectF& rect, const GuiControlProfile& profile)
{
   renderFilledBorder(rect, profile.mBorderColor, profile.mFillColor, float(profile.mBorderThickness));
}

} // namespace GuiDefaultRender
