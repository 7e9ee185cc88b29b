/*
 * Keeps the rows in a vector and presents them as a grid of one column, so a cell's y is the index
 * into the vector. Adding, removing and clearing rows each change the vector first, then correct
 * the selected cell, then give the grid its new row count and ask for a redraw. Lookups by id or
 * text scan from the front and answer an index, which the removing and selecting calls take. A
 * selected cell is reported to script through "onSelect" with the row's id and text.
 */
#include "gui/controls/guiTextListCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiTextListCtrl);

GuiTextListCtrl::GuiTextListCtrl() = default;

void GuiTextListCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("noDuplicates", TypeBool, FieldOf(GuiTextListCtrl, mNoDuplicates));
}

bool GuiTextListCtrl::addEntry(std::int32_t id, const char* text)
{
   return insertEntry(id, text, getRowCount());
}

bool GuiTextListCtrl::insertEntry(std::int32_t id, const char* text, std::int32_t index)
{
   if (!text)
      text = "";
   // The comparison is exact, case included, and runs before anything changes, so a refused row
   // leaves list and selection as they were.
   if (mNoDuplicates && findEntryByText(text) != -1)
      return false;
   // With 3 rows, index 9 becomes 3 and appends; index -5 becomes 0. Without the clamp the
   // iterator below could lie outside the vector.
   index = std::clamp(index, 0, getRowCount());
   mList.insert(mList.begin() + index, Entry{id, text});
   // The selection stays on its row's entry.
   if (mSelectedCell.y >= index)
      ++mSelectedCell.y;
   setSize(Point2I(1, getRowCount()));
   setUpdate();
   return true;
}

bool GuiTextListCtrl::removeEntryByIndex(std::int32_t index)
{
   if (index < 0 || index >= getRowCount())
      return false;
   mList.erase(mList.begin() + index);
   // With row 3 selected, removing row 3 clears the selection and removing row 1 makes it row 2.
   // Removing a later row leaves it alone.
   if (mSelectedCell.y == index)
      mSelectedCell.set(-1, -1);
   else if (mSelectedCell.y > index)
      --mSelectedCell.y;
   setSize(Point2I(1, getRowCount()));
   setUpdate();
   return true;
}

bool GuiTextListCtrl::removeEntry(std::int32_t id)
{
   // An unknown id comes back as -1, which the range check in removeEntryByIndex turns into false.
   return removeEntryByIndex(findEntryById(id));
}

void GuiTextListCtrl::clear()
{
   mList.clear();
   mSelectedCell.set(-1, -1);
   setSize(Point2I(1, 0));
   setUpdate();
}

std::int32_t GuiTextListCtrl::findEntryById(std::int32_t id) const
{
   // Ids are not checked for uniqueness on insertion; with duplicates the lowest row wins.
   for (std::size_t i = 0; i < mList.size(); ++i)
      if (mList[i].id == id)
         return std::int32_t(i);
   return -1;
}

std::int32_t GuiTextListCtrl::findEntryByText(const char* text) const
{
   for (std::size_t i = 0; i < mList.size(); ++i)
      if (mList[i].text == text)
         return std::int32_t(i);
   return -1;
}

const GuiTextListCtrl::Entry* GuiTextListCtrl::getEntry(std::int32_t index) const
{
   return index >= 0 && index < getRowCount() ? &mList[std::size_t(index)] : nullptr;
}

std::int32_t GuiTextListCtrl::getSelectedId() const
{
   // Without a selection y is -1 and getEntry answers null. A row whose own id is -1 looks the
   // same to the caller.
   const Entry* e = getEntry(mSelectedCell.y);
   return e ? e->id : -1;
}

void GuiTextListCtrl::setSelectedRow(std::int32_t row)
{
   // Every negative row becomes -1, the one value used for no selection. The upper end is not
   // checked here but left to setSelectedCell.
   setSelectedCell(Point2I(0, row < 0 ? -1 : row));
}

bool GuiTextListCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // A cell height set by the owner is kept and only the row count is passed on. Otherwise a font
   // 16 high gives cells 18 high.
   if (mCellSize.y <= 0.0f)
      setCellSize(Point2F(mExtent.x, (mFont ? mFont->getHeight() : 0.0f) + 2.0f));
   else
      setSize(Point2I(1, getRowCount()));
   return true;
}

void GuiTextListCtrl::onRenderCell(const Point2F& offset, const Point2I& cell, bool selected, bool mouseOver)
{
   const Entry* e = getEntry(cell.y);
   if (!e || !mProfile)
      return;
   // The highlight is filled before the text so that the text lies on top. Hovering changes only
   // the text colour.
   if (selected)
      GSurface::fillRect(RectF(offset, mCellSize), mProfile->mFillColorHL);
   const ColorI color = selected || mouseOver ? mProfile->mFontColors[1] : mProfile->mFontColors[0];
   GSurface::setBitmapTint(color.toColorF());
   GSurface::drawText(mFont, Point2F(offset.x + 2.0f, offset.y), e->text.c_str(), &color);
}

void GuiTextListCtrl::onCellSelected(const Point2I& cell)
{
   scrollCellVisible(cell);
   char id[16];
   std::snprintf(id, sizeof id, "%d", getSelectedId());
   if (hasMethod("onSelect"))
      Con::callMethod(this, "onSelect", {id, mList[std::size_t(cell.y)].text.c_str()});
}

// --- script face ------------------------------------------------------------------------------

ConsoleMethod(GuiTextListCtrl, addRow, std::int32_t, 4, 5, "")
{
   const std::int32_t index = argc > 4 ? std::atoi(argv[4]) : object->getRowCount();
   if (!object->insertEntry(std::atoi(argv[2]), argv[3], index))
      return -1;
   // The list has grown by one, so this repeats the clamp of insertEntry: index 9 on 3 rows was
   // inserted at 3, and clamping to 4 - 1 answers 3.
   return std::clamp(index, 0, object->getRowCount() - 1);
}

ConsoleMethod(GuiTextListCtrl, removeRow, void, 3, 3, "")
{
   object->removeEntryByIndex(std::atoi(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, clear, void, 2, 2, "")
{
   object->clear();
}

ConsoleMethod(GuiTextListCtrl, rowCount, std::int32_t, 2, 2, "")
{
   return object->getRowCount();
}

ConsoleMethod(GuiTextListCtrl, getRowId, std::int32_t, 3, 3, "")
{
   const GuiTextListCtrl::Entry* e = object->getEntry(std::atoi(argv[2]));
   return e ? e->id : -1;
}

ConsoleMethod(GuiTextListCtrl, getRowText, const char*, 3, 3, "")
{
   const GuiTextListCtrl::Entry* e = object->getEntry(std::atoi(argv[2]));
   return e ? Con::returnString(e->text.c_str()) : "";
}

ConsoleMethod(GuiTextListCtrl, findTextIndex, std::int32_t, 3, 3, "")
{
   return object->findEntryByText(argv[2]);
}

ConsoleMethod(GuiTextListCtrl, getSelectedId, std::int32_t, 2, 2, "")
{
   return object->getSelectedId();
}

ConsoleMethod(GuiTextListCtrl, getSelectedRow, std::int32_t, 2, 2, "")
{
   return object->getSelectedRow();
}

ConsoleMethod(GuiTextListCtrl, setSelectedRow, void, 3, 3, "")
{
   object->setSelectedRow(std::atoi(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, setSelectedById, void, 3, 3, "")
{
   // An id that no row has gives -1, so this call then clears the selection.
   object->setSelectedRow(object->findEntryById(std::atoi(argv[2])));
}

ConsoleMethod(GuiTextListCtrl, clearSelection, void, 2, 2, "")
{
   object->setSelectedRow(-1);
}
