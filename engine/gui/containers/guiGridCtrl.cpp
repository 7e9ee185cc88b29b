/*
 * Arranges child controls, either in grid cells or along an arc. In the grid every trigger ends in
 * setBounds, which scales the margins by the size change, works out the cell size, grows the open
 * axis to hold the visible children, hands the result to the base and then places the children.
 * Painting derives the same cell pitch again from the stored margins, so the cell backgrounds line
 * up with the children. The radial control also does its layout in setBounds, but it leaves its
 * children's sizes alone.
 */
#include "gui/containers/guiGridCtrl.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiBackground.h"
#include "gui/containers/guiPanCtrl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <cmath>
#include <numbers>

IMPLEMENT_CONOBJECT(GuiGridCtrl);
IMPLEMENT_CONOBJECT(GuiRadialArrayCtrl);

namespace {
const EnumTable::Value kOrders[] = {{GuiGridCtrl::LeftToRight_TopToBottom, "LeftToRight_TopToBottom"},
                                    {GuiGridCtrl::TopToBottom_LeftToRight, "TopToBottom_LeftToRight"}};
const EnumTable kOrderTable(kOrders);

// Counting and placing both use this test, so a hidden child neither takes a cell nor adds a row
// or column. Objects that are not controls are skipped too.
bool isVisibleControl(SimObject* object)
{
   auto* c = dynamic_cast<GuiControl*>(object);
   return c && c->isVisible();
}
} // namespace

GuiGridCtrl::GuiGridCtrl() = default;

void GuiGridCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("gridSize", TypePoint2F, FieldOf(GuiGridCtrl, mGridSize));
   addField("cellSize", TypePoint2F, FieldOf(GuiGridCtrl, mCellSize));
   addField("border", TypePoint2F, FieldOf(GuiGridCtrl, mBorder));
   addField("cellPadding", TypePoint2F, FieldOf(GuiGridCtrl, mCellPadding));
   addField("cellSpacing", TypePoint2F, FieldOf(GuiGridCtrl, mCellSpacing));
   addEnumField("cellOrder", FieldOf(GuiGridCtrl, mCellOrder), kOrderTable);
   addProtectedField<GuiGridCtrl>("backgroundImage", TypeFilename, FieldOf(GuiGridCtrl, mBackgroundImage),
                                  &setBackgroundField);
   addField("backgroundColor", TypeColorI, FieldOf(GuiGridCtrl, mBackgroundColor));
   addEnumField("backgroundTileMode", FieldOf(GuiGridCtrl, mBackgroundTileMode), GuiBackground::tileModeTable());
   addProtectedField<GuiGridCtrl>("cellBackgroundImage", TypeFilename, FieldOf(GuiGridCtrl, mCellBackgroundImage),
                                  &setCellBackgroundField);
   addField("cellBackgroundColor", TypeColorI, FieldOf(GuiGridCtrl, mCellBackgroundColor));
}

bool GuiGridCtrl::setBackgroundField(GuiGridCtrl* object, const char* data)
{
   // The helper writes both the name and the texture, so the field and the loaded image change
   // together.
   GuiBackground::setImage(object->mBackgroundImage, object->mBackground, data);
   object->setUpdate();
   return false;
}

bool GuiGridCtrl::setCellBackgroundField(GuiGridCtrl* object, const char* data)
{
   GuiBackground::setImage(object->mCellBackgroundImage, object->mCellBackground, data);
   object->setUpdate();
   return false;
}

bool GuiGridCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Passes the current extent back in, so the ratios are 1 and the margins keep their size unless
   // the minimum extent raises it.
   refreshGrid();
   return true;
}

void GuiGridCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   refreshGrid();
}

void GuiGridCtrl::addObject(SimObject* object)
{
   Parent::addObject(object);
   refreshGrid();
}

void GuiGridCtrl::removeObject(SimObject* object)
{
   Parent::removeObject(object);
   refreshGrid();
}

// The order matters: the ratios need the old mExtent, the cell size needs the scaled margins, and
// placing needs the final cell size. Calling it again with an unchanged extent does not scale the
// margins again.
void GuiGridCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   // Ratios of the extents after the minimum raise: a collapse to 0 must not zero the margins.
   const float nw = std::fmax(extent.x, mMinExtent.x), nh = std::fmax(extent.y, mMinExtent.y);
   // Going from 200 to 300 wide gives 1.5, so a border of 10 becomes 15. An old extent of 0 gives
   // no ratio, and 1 leaves the margins as they are.
   const float sx = mExtent.x > 0.0f ? nw / mExtent.x : 1.0f;
   const float sy = mExtent.y > 0.0f ? nh / mExtent.y : 1.0f;
   mTileScale.x *= sx;
   mTileScale.y *= sy;

   std::int32_t n = 0;
   for (SimObject* o : *this)
      n += isVisibleControl(o) ? 1 : 0;

   const float gx = mGridSize.x, gy = mGridSize.y;
   std::int32_t columnLimit = 1, rowLimit = 1;
   Point2F newExtent(nw, nh);
   // A negative column count with a positive row count fixes the rows and lets the width grow.
   // Height drives everything here, so the margins of both axes scale by sy.
   if (gx < 0.0f && gy > 0.0f) {
      const std::int32_t rows = std::max(1, std::int32_t(gy));
      columnLimit = kUnboundedLimit;
      rowLimit = rows;
      mBorder *= sy;
      mCellPadding *= sy;
      mCellSpacing *= sy;
      const float cellHeight =
          (nh - 2.0f * mBorder.y - float(rows - 1) * mCellSpacing.y - 2.0f * float(rows) * mCellPadding.y) / float(rows);
      // Keeps the cell's proportions: a 32 by 64 cell whose new height is 100 becomes 50 wide.
      // mCellSize.y must still hold the old height here, so it is overwritten afterwards.
      if (mCellSize.y != 0.0f)
         mCellSize.x = cellHeight * mCellSize.x / mCellSize.y;
      mCellSize.y = cellHeight;
      // Rounds up so that a part-filled column counts: 7 children in 3 rows give (7 + 2) / 3 = 3
      // columns.
      const std::int32_t columns = (n + rows - 1) / rows;
      newExtent.x = 2.0f * mBorder.x + float(columns - 1) * mCellSpacing.x + float(columns) * mCellSize.x +
                    2.0f * float(columns) * mCellPadding.x;
   } else if (gx > 0.0f && gy < 0.0f) {
      const std::int32_t columns = std::max(1, std::int32_t(gx));
      columnLimit = columns;
      rowLimit = kUnboundedLimit;
      mBorder *= sx;
      mCellPadding *= sx;
      mCellSpacing *= sx;
      const float cellWidth = (nw - 2.0f * mBorder.x - float(columns - 1) * mCellSpacing.x -
                               2.0f * float(columns) * mCellPadding.x) /
                              float(columns);
      if (mCellSize.x != 0.0f)
         mCellSize.y = cellWidth * mCellSize.y / mCellSize.x;
      mCellSize.x = cellWidth;
      const std::int32_t rows = (n + columns - 1) / columns;
      newExtent.y = 2.0f * mBorder.y + float(rows - 1) * mCellSpacing.y + float(rows) * mCellSize.y +
                    2.0f * float(rows) * mCellPadding.y;
   } else {
      // Both axes are fixed here. An axis that is zero or negative counts as one cell, which keeps
      // the divisions below away from zero.
      const std::int32_t columns = gx > 0.0f ? std::max(1, std::int32_t(gx)) : 1;
      const std::int32_t rows = gy > 0.0f ? std::max(1, std::int32_t(gy)) : 1;
      columnLimit = columns;
      rowLimit = rows;
      mBorder.x *= sx;
      mCellPadding.x *= sx;
      mCellSpacing.x *= sx;
      mBorder.y *= sy;
      mCellPadding.y *= sy;
      mCellSpacing.y *= sy;
      // Shares out what the margins leave. With nw = 200, border 10, 4 columns, spacing 4 and
      // padding 2, that is (200 - 20 - 12 - 16) / 4 = 38. The cell's proportions are not kept in
      // this case.
      mCellSize.x = (nw - 2.0f * mBorder.x - float(columns - 1) * mCellSpacing.x - 2.0f * float(columns) * mCellPadding.x) /
                    float(columns);
      mCellSize.y = (nh - 2.0f * mBorder.y - float(rows - 1) * mCellSpacing.y - 2.0f * float(rows) * mCellPadding.y) /
                    float(rows);
   }

   // Inside a pan or scroll container the grid is at least as large as the visible area, so its
   // background fills the view even with few children. Under another parent the floor is 0 and
   // changes nothing.
   Point2F floor(0.0f, 0.0f);
   if (auto* pan = dynamic_cast<GuiPanCtrl*>(getParentControl()))
      floor = pan->getInnerExtent();
   else if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParentControl()))
      floor = scroll->getContentExtent();
   newExtent.x = std::fmax(newExtent.x, floor.x);
   newExtent.y = std::fmax(newExtent.y, floor.y);

   // The base receives the grown extent, not the requested one.
   Parent::setBounds(position, newExtent);
   place(columnLimit, rowLimit);
}

// Walks the children in list order and gives each visible one the next cell. Once the limits are
// used up the position stops advancing, so further children share one spot just past the grid: in
// a 2 by 2 grid filled by rows, the fifth and sixth both land at column 0, row 2.
void GuiGridCtrl::place(std::int32_t columnLimit, std::int32_t rowLimit)
{
   const Point2F start(mBorder.x + mCellPadding.x, mBorder.y + mCellPadding.y);
   // The pitch counts padding on both sides of the cell but spacing once: cell 32, padding 2 and
   // spacing 4 give 40.
   const Point2F step(mCellSize.x + 2.0f * mCellPadding.x + mCellSpacing.x,
                      mCellSize.y + 2.0f * mCellPadding.y + mCellSpacing.y);
   std::int32_t column = 0, row = 0;
   for (std::size_t k = 0; k < mObjects.size(); ++k) {
      if (!isVisibleControl(mObjects[k]))
         continue;
      auto* child = static_cast<GuiControl*>(mObjects[k]);
      child->setBounds(Point2F(start.x + float(column) * step.x, start.y + float(row) * step.y), mCellSize);
      if (mCellOrder == TopToBottom_LeftToRight) {
         if (column < columnLimit) {
            ++row;
            if (row >= rowLimit) {
               row = 0;
               ++column;
            }
         }
      } else if (row < rowLimit) {
         ++column;
         if (column >= columnLimit) {
            column = 0;
            ++row;
         }
      }
   }
}

void GuiGridCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   GuiBackground::paint(offset, mExtent, mBackground, mBackgroundColor, mBackgroundTileMode, mBorder, mTileScale);
   // Besides skipping invisible work, the size test keeps the pitch used as a divisor below
   // positive, given margins that are not negative.
   if (mCellBackgroundColor.alpha != 0 && mCellSize.x > 0.0f && mCellSize.y > 0.0f) {
      const float stepX = mCellSize.x + 2.0f * mCellPadding.x + mCellSpacing.x;
      const float stepY = mCellSize.y + 2.0f * mCellPadding.y + mCellSpacing.y;
      // On an open axis the count comes from the space, with a part cell rounded up: extent 301,
      // border 10 and pitch 40 give (281 + 39) / 40 = 8 columns. These cells are painted whether
      // or not a child occupies them.
      const std::int32_t columns = mGridSize.x > 0.0f ? std::int32_t(mGridSize.x)
                                                      : std::int32_t((mExtent.x - 2.0f * mBorder.x + stepX - 1.0f) / stepX);
      const std::int32_t rows = mGridSize.y > 0.0f ? std::int32_t(mGridSize.y)
                                                   : std::int32_t((mExtent.y - 2.0f * mBorder.y + stepY - 1.0f) / stepY);
      const ColorI& color = mCellBackgroundColor;
      for (std::int32_t c = 0; c < std::min(columns, kUnboundedLimit); ++c)
         for (std::int32_t r = 0; r < std::min(rows, kUnboundedLimit); ++r) {
            // The painted cell includes the padding around the child, while the spacing between
            // cells stays uncovered.
            const RectF cell(offset.x + mBorder.x + float(c) * stepX, offset.y + mBorder.y + float(r) * stepY,
                             mCellSize.x + 2.0f * mCellPadding.x, mCellSize.y + 2.0f * mCellPadding.y);
            if (mCellBackground) {
               const RectF whole(0.0f, 0.0f, float(mCellBackground->bitmapWidth), float(mCellBackground->bitmapHeight));
               GSurface::drawBitmapBlend(mCellBackground, cell, whole, GSurface::kFlipNone, 0.0f, GSurface::kEffectNone,
                                         GSurface::kDeviceAlpha, &color);
            } else
               GSurface::fillRect(cell, color);
         }
   }
   // Children come last so that they lie over both backgrounds.
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiGridCtrl, refreshGrid, void, 2, 2, "")
{
   object->refreshGrid();
}

//------------------------------------------------------------------------------ radial

void GuiRadialArrayCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("angle", TypeF32, FieldOf(GuiRadialArrayCtrl, mAngle));
   addField("scale", TypeS32, FieldOf(GuiRadialArrayCtrl, mScale));
}

void GuiRadialArrayCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   setBounds(mPosition, mExtent);
}

void GuiRadialArrayCtrl::addObject(SimObject* object)
{
   Parent::addObject(object);
   setBounds(mPosition, mExtent);
}

void GuiRadialArrayCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   Parent::setBounds(position, extent);
   const std::size_t n = mObjects.size();
   if (n < 1)
      return;
   // Centres the fan on angle 0: three children at 30 degrees start at 15 - 45 = -30 and stand at
   // -30, 0 and 30.
   const float start = mAngle / 2.0f - float(n) * mAngle / 2.0f;
   const float radius = float(mScale) * Video::getResolutionScale();
   // An entry that is not a control still uses up its angle, since both n and i count it.
   for (std::size_t i = 0; i < n; ++i) {
      auto* child = dynamic_cast<GuiControl*>(mObjects[i]);
      if (!child)
         continue;
      const double a = double(float(i) * mAngle + start) * std::numbers::pi / 180.0;
      const Point2F& e = child->getExtent();
      // Angle 0 points straight up because y grows downwards, and the child's centre is what lies
      // on the circle. In a 200 by 200 control with radius 50, a 20 by 20 child at angle 0 goes to
      // (90, 40), so its centre is (100, 50).
      child->moveTo(Point2F(float(std::sin(a)) * radius - (e.x / 2.0f - mExtent.x / 2.0f),
                            -float(std::cos(a)) * radius - (e.y / 2.0f - mExtent.y / 2.0f)));
   }
}
