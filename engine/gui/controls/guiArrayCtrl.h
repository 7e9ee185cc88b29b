#pragma once
// GuiArrayCtrl: one column of equal cells (a size in cells and a cell size in GUI units), with
// a selected cell, the cell under the mouse, the profile's font while awake, and a render loop
// that asks derived controls to draw only the rows inside the update rectangle. A press selects
// the cell under it; Up and Down move the selection. Derived lists (text lists, the tree view)
// draw their cells and hear selections through the virtual hooks. Main thread only; nothing
// here fails: a point or index outside the cells answers (-1, -1).

#include "gui/core/guiControl.h"

#include <cstdint>

class GFont;

class GuiArrayCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiArrayCtrl);
   GuiArrayCtrl();

   // Columns are always 1; the control's extent becomes the cells' (width kept when the cell
   // width is 0).
   virtual void setSize(const Point2I& cells);
   const Point2I& getSize() const { return mSize; }
   void setCellSize(const Point2F& size);
   const Point2F& getCellSize() const { return mCellSize; }
   // (-1, -1) clears the selection; a cell outside the size is ignored. Calls onCellSelected
   // for a new valid cell.
   virtual void setSelectedCell(const Point2I& cell);
   void deselectCells() { setSelectedCell(Point2I(-1, -1)); }
   const Point2I& getSelectedCell() const { return mSelectedCell; }
   const Point2I& getMouseOverCell() const { return mMouseOverCell; }
   // The cell under a GUI (canvas) point; (-1, -1) outside the cells.
   Point2I cellAtGlobalPoint(const Point2F& point) const;
   // Scrolls a parent scroll control so that the cell shows; false when there is none.
   bool scrollCellVisible(const Point2I& cell);

   bool onWake() override;
   void onSleep() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

protected:
   // Hooks for derived controls.
   virtual void onCellSelected(const Point2I&) {}
   virtual void onCellHighlighted(const Point2I&) {}
   // Draws one cell whose top-left corner is offset (canvas coordinates).
   virtual void onRenderCell(const Point2F& offset, const Point2I& cell, bool selected, bool mouseOver);

   GFont* mFont = nullptr; // the profile's, while awake
   Point2I mSize{1, 0};
   Point2F mCellSize{0.0f, 0.0f};
   Point2I mSelectedCell{-1, -1};
   Point2I mMouseOverCell{-1, -1};
};
