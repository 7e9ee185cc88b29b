#pragma once
// GuiListBoxCtrl: a vertical list of text items with single or multiple selection, optional
// colour swatches and a comment drawn right-aligned on each row. It sizes itself to its items
// (rows font height + 2; the width of a parent scroll control's content or pan strip with
// FitParentWidth, else the widest text + 6, kept as items come), draws only the rows inside
// the update rectangle, plays the profile's button-down sound on a click and reports
// "onSelect", "onUnSelect" and "onDoubleClick" to script.
//
// Lifetimes: the list owns its items; a pointer from getItem stays valid until that item is
// deleted or the list cleared. Main thread only. Failures: a bad index or text prints its
// console error and changes nothing; failed queries answer -1 or "".

#include "gui/core/guiControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GuiListBoxCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   struct Item {
      StringTableEntry text = StringTable::empty();
      StringTableEntry comment = StringTable::empty();
      bool selected = false;
      void* itemData = nullptr;
      ColorF color{0.0f, 0.0f, 0.0f, 1.0f};
      bool hasColor = false;
   };

   DECLARE_CONOBJECT(GuiListBoxCtrl);
   GuiListBoxCtrl();
   ~GuiListBoxCtrl() override;
   static void initPersistFields();

   // The index as given; -1 (with its error) for a null text.
   std::int32_t insertItem(std::int32_t index, const char* text, void* itemData = nullptr);
   // The clamped index; -1 for a null text or the colour (-1, -1, -1, 1).
   std::int32_t insertItemWithColor(std::int32_t index, const char* text, const ColorF& color);
   std::int32_t addItem(const char* text, void* itemData = nullptr) { return insertItem(getItemCount(), text, itemData); }
   void deleteItem(std::int32_t index);
   void clearItems();
   void addSelection(std::int32_t index);
   void removeSelection(std::int32_t index);
   void clearSelection();
   // The first selected item in display order; -1 when none.
   std::int32_t getSelectedItem() const;
   std::vector<std::int32_t> getSelectedItems() const;
   std::int32_t getSelCount() const { return std::int32_t(mSelected.size()); }
   std::int32_t getItemCount() const { return std::int32_t(mItems.size()); }
   // Null outside the items.
   const Item* getItem(std::int32_t index) const;
   // -1 when none (or for an empty text, with its error).
   std::int32_t findItemText(const char* text, bool caseSensitive) const;
   void setCurSel(std::int32_t index);
   void setCurSelRange(std::int32_t start, std::int32_t stop);
   void setItemText(std::int32_t index, const char* text);
   void setItemComment(std::int32_t index, const char* comment);
   void setItemColor(std::int32_t index, const ColorF& color);
   void clearItemColor(std::int32_t index);
   void setMultipleSelection(bool on) { mMultipleSelections = on; }
   // -1 when no item is the last clicked one.
   std::int32_t getLastClickedIndex() const;
   const Point2F& getItemSize() const { return mItemSize; }
   void updateSize();

   bool onWake() override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;

   virtual void onRenderItem(const RectF& rect, const Item& item);

private:
   std::int32_t indexOf(const Item* item) const;
   void addSelection(Item* item, std::int32_t index);
   void removeSelection(Item* item, std::int32_t index);
   void rememberClicked(Item* item, std::int32_t row);
   void measureWidest();
   float textWidth(const char* text) const;

   std::vector<std::unique_ptr<Item>> mItems;
   std::vector<Item*> mSelected; // most recently added first
   bool mMultipleSelections = true;
   bool mFitParentWidth = true;
   Point2F mItemSize{10.0f, 20.0f};
   float mWidestText = 0.0f; // kept as items come
   Item* mLastClicked = nullptr;
};
