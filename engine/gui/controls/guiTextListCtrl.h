#pragma once
// GuiTextListCtrl: a GuiArrayCtrl whose rows each hold an id and a text. Rows keep their
// insertion order; the control is as tall as its rows (rows x cell height) and as wide as the
// cell width that its owner sets (on wake it takes its own width and the font height + 2 when
// no cell size was set). "noDuplicates" true refuses a row whose text another row already has.
// Main thread only. Failures: an index or id that no row has answers -1 or "" and changes
// nothing.

#include "gui/controls/guiArrayCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class GuiTextListCtrl : public GuiArrayCtrl {
   typedef GuiArrayCtrl Parent;

public:
   struct Entry {
      std::int32_t id = 0;
      std::string text;
   };

   DECLARE_CONOBJECT(GuiTextListCtrl);
   GuiTextListCtrl();
   static void initPersistFields();

   // Appends a row; false when noDuplicates refused it.
   bool addEntry(std::int32_t id, const char* text);
   // Inserts at index clamped to 0 .. count; false when refused.
   bool insertEntry(std::int32_t id, const char* text, std::int32_t index);
   // Removes the row at index; false outside the rows.
   bool removeEntryByIndex(std::int32_t index);
   // Removes the first row with that id; false when none has it.
   bool removeEntry(std::int32_t id);
   void clear();
   // The first row with that id / exactly that text; -1 when none.
   std::int32_t findEntryById(std::int32_t id) const;
   std::int32_t findEntryByText(const char* text) const;
   std::int32_t getRowCount() const { return std::int32_t(mList.size()); }
   // Null outside the rows.
   const Entry* getEntry(std::int32_t index) const;
   // -1 without a selection.
   std::int32_t getSelectedRow() const { return mSelectedCell.y; }
   // The selected row's id; -1 without a selection.
   std::int32_t getSelectedId() const;
   // -1 clears the selection; a row outside the rows is ignored.
   void setSelectedRow(std::int32_t row);
   bool getNoDuplicates() const { return mNoDuplicates; }

   bool onWake() override;

protected:
   void onRenderCell(const Point2F& offset, const Point2I& cell, bool selected, bool mouseOver) override;
   void onCellSelected(const Point2I& cell) override;

   std::vector<Entry> mList;
   bool mNoDuplicates = false;
};
