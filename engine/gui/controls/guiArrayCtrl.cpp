/*
 * Turns canvas points, arrow keys and update rectangles into row numbers, all from mSize.y and
 * mCellSize.y. Presses and keys both go through setSelectedCell, which validates the row, stores
 * it and then calls the onCellSelected hook. Every change of cell size or count ends in setSize,
 * so that the extent used for hit tests and by a parent scroll control matches the rows.
 */
#include "gui/controls/guiArrayCtrl.h"

#include "gui/containers/guiScrollCtrl.h"
#include "platformSDL/inputCodes.h"

#include <algorithm>
#include <cmath>

using namespace InputEventCodes;

IMPLEMENT_CONOBJECT(GuiArrayCtrl);

GuiArrayCtrl::GuiArrayCtrl()
{
   mActive = true;
}

void GuiArrayCtrl::setSize(const Point2I& cells)
{
   mSize.set(1, std::max(cells.y, 0));
   // A selection or hover past the new last row is dropped without a call to onCellSelected or
   // onCellHighlighted.
   if (mSelectedCell.y >= mSize.y)
      mSelectedCell.set(-1, -1);
   if (mMouseOverCell.y >= mSize.y)
      mMouseOverCell.set(-1, -1);
   const float width = mCellSize.x > 0.0f ? mCellSize.x : mExtent.x;
   resizeTo(Point2F(width, float(mSize.y) * mCellSize.y));
}

void GuiArrayCtrl::setCellSize(const Point2F& size)
{
   mCellSize = size;
   // The count is unchanged; setSize runs again because the extent depends on the cell size.
   setSize(mSize);
}

void GuiArrayCtrl::setSelectedCell(const Point2I& cell)
{
   if (cell.y < 0) {
      mSelectedCell.set(-1, -1);
      setUpdate();
      return;
   }
   if (cell.y >= mSize.y)
      return;
   mSelectedCell.set(0, cell.y);
   setUpdate();
   onCellSelected(mSelectedCell);
}

Point2I GuiArrayCtrl::cellAtGlobalPoint(const Point2F& point) const
{
   Point2F local;
   globalToLocalCoord(local, point);
   if (mCellSize.y <= 0.0f || local.x < 0.0f || local.y < 0.0f || local.x >= mExtent.x)
      return Point2I(-1, -1);
   // With cells 20 high, a local y of 45 gives 2.25, so row 2. The height was checked above, which
   // keeps this from dividing by zero.
   const std::int32_t row = std::int32_t(std::floor(local.y / mCellSize.y));
   return row < mSize.y ? Point2I(0, row) : Point2I(-1, -1);
}

bool GuiArrayCtrl::scrollCellVisible(const Point2I& cell)
{
   auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParentControl());
   if (!scroll || cell.y < 0 || cell.y >= mSize.y)
      return false;
   scroll->scrollRectVisible(Point2F(0.0f, float(cell.y) * mCellSize.y), Point2F(mCellSize.x, mCellSize.y));
   return true;
}

bool GuiArrayCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   mFont = mProfile ? mProfile->getFont() : nullptr;
   return true;
}

void GuiArrayCtrl::onSleep()
{
   Parent::onSleep();
   mFont = nullptr;
}

void GuiArrayCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (mCellSize.y <= 0.0f || mSize.y <= 0)
      return;
   // Only the rows that meet the update rectangle.
   const float top = updateRect.point.y - offset.y;
   const float bottom = top + updateRect.extent.y;
   // With cells 20 high and an update from 30 to 70, first is 1 and end is 4, so rows 1 to 3 are
   // drawn, partly covered ones included.
   const std::int32_t first = std::max(0, std::int32_t(std::floor(top / mCellSize.y)));
   const std::int32_t end = std::min(mSize.y, std::int32_t(std::ceil(bottom / mCellSize.y)));
   for (std::int32_t row = first; row < end; ++row) {
      const Point2I cell(0, row);
      onRenderCell(Point2F(offset.x, offset.y + float(row) * mCellSize.y), cell, mSelectedCell.y == row,
                   mMouseOverCell.y == row);
   }
}

void GuiArrayCtrl::onRenderCell(const Point2F&, const Point2I&, bool, bool) {}

void GuiArrayCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mActive || !mAwake)
      return;
   setFirstResponderState(true);
   const Point2I cell = cellAtGlobalPoint(event.mousePoint);
   if (cell.y >= 0)
      setSelectedCell(cell);
}

void GuiArrayCtrl::onMouseMove(const GuiEvent& event)
{
   const Point2I cell = cellAtGlobalPoint(event.mousePoint);
   if (cell.y != mMouseOverCell.y) {
      mMouseOverCell = cell;
      setUpdate();
      if (cell.y >= 0)
         onCellHighlighted(cell);
   }
}

void GuiArrayCtrl::onMouseLeave(const GuiEvent&)
{
   if (mMouseOverCell.y >= 0) {
      mMouseOverCell.set(-1, -1);
      setUpdate();
   }
}

bool GuiArrayCtrl::onKeyDown(const GuiEvent& event)
{
   if (mActive && mSize.y > 0 && event.modifier == 0) {
      // -2 means that neither arrow was pressed, and the key then goes to the parent class.
      std::int32_t row = -2;
      if (event.keyCode == KEY_UP)
         row = mSelectedCell.y < 0 ? 0 : std::max(0, mSelectedCell.y - 1);
      else if (event.keyCode == KEY_DOWN)
         row = mSelectedCell.y < 0 ? 0 : std::min(mSize.y - 1, mSelectedCell.y + 1);
      if (row != -2) {
         if (row != mSelectedCell.y)
            setSelectedCell(Point2I(0, row));
         // Runs even when the row did not change, so an arrow at either end brings a selection
         // scrolled out of view back.
         scrollCellVisible(mSelectedCell);
         return true;
      }
   }
   return Parent::onKeyDown(event);
}
