#pragma once
// GuiTreeViewCtrl: the developers' object browser. A tree of rows, one per visible item, each
// drawn with indentation, tree lines, an expand box, icons and text. Items are script items
// (text and value from script) or inspector items bound to Sim objects, so a SimSet and its
// members can be browsed, selected, reordered, regrouped and deleted with mouse and keys.
//
// Lifetimes: the control owns its items; an item's id indexes the item table and is never
// reused until the tree is destroyed. Inspector items hold their objects as SimObjectRef (null
// once the object is gone; such items are dropped at the next rebuild). Objects are deleted
// only by an explicit delete (deleteSelection, the Delete key, removeItem of an item and
// removeAllChildren); destroying the tree (wake, sleep, open, clear, removeItem(0)) frees
// items only. Rows (item pointers) are valid until the next rebuild.
// Main thread only; script callbacks run inside the handlers. Failures: bad ids and requests
// print their console error line and answer 0, -1, an empty text or false.

#include "gui/controls/guiArrayCtrl.h"

#include "dgl/texture/textureObject.h"
#include "gui/editor/treeIcons.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GuiScrollCtrl;
class SimSet;

class GuiTreeViewCtrl : public GuiArrayCtrl {
   typedef GuiArrayCtrl Parent;

public:
   enum ItemState : std::uint32_t {
      Selected = 0x1,
      Expanded = 0x2,
      MouseOverBmp = 0x8,
      MouseOverText = 0x10,
      InspectorData = 0x20,
      VirtualParent = 0x40,
      ShowObjectName = 0x80,
   };
   enum TreeFlag : std::uint32_t {
      RebuildVisible = 0x1,
      IsEditable = 0x4,
      ShowTreeLines = 0x8,
      BuildingVisTree = 0x10,
      NamesOnly = 0x20,
   };
   enum HitFlag : std::uint32_t { OnIndent = 0x1, OnImage = 0x2, OnText = 0x4, OnRow = 0x8 };
   enum DragPosition : std::int32_t { OnItem = 0, AboveItem = 1, BelowItem = 2 };

   struct Item {
      std::uint32_t state = 0;
      SimObjectPtr<GuiControlProfile> profile;
      std::int32_t id = 0;
      std::uint16_t tabLevel = 0;
      Item* parent = nullptr;
      Item* child = nullptr;
      Item* next = nullptr;
      Item* previous = nullptr;
      std::int32_t icon = TreeIcons::kNone;
      std::int32_t textWidth = 0;
      std::int8_t normalImage = 0;
      std::int8_t expandedImage = 0;
      std::string text, value; // script items
      SimObjectRef object;     // inspector items

      bool is(std::uint32_t bits) const { return (state & bits) != 0; }
      void set(std::uint32_t bits, bool on) { on ? state |= bits : state &= ~bits; }
      bool isInspector() const { return is(InspectorData); }
      // The bound object, or null (also for a script item).
      SimObject* getObject() const { return isInspector() ? object.resolve() : nullptr; }
      bool isExpanded() const;
      void setExpanded(bool on);
      bool isParent() const;
      // The text the row shows.
      std::string displayText() const;
   };

   // One selection id: an item id, or the id of an object selected by id only.
   struct SelectionId {
      std::int32_t id = 0;
      bool isItem = true;
   };

   DECLARE_CONOBJECT(GuiTreeViewCtrl);
   GuiTreeViewCtrl();
   ~GuiTreeViewCtrl() override;
   static void initPersistFields();

   // --- items (guiTreeViewCtrl.cpp) --------------------------------------------------------
   // The item of an id, or null for an id out of range or a freed slot.
   Item* getItem(std::int32_t id) const;
   // The new item's id; 0 (with its error line) for a bad parent.
   std::int32_t insertItem(std::int32_t parentId, const char* text, const char* value, const char* iconName,
                           std::int16_t normalImage, std::int16_t expandedImage);
   // Removes the item with its subtree (deleting their objects); 0 destroys the tree. False
   // for a missing item.
   bool removeItem(std::int32_t id);
   // Frees every descendant (deleting their objects) without rebuilding.
   void removeAllChildren(std::int32_t id);
   // Frees every item; deletes no object.
   void destroyTree();
   bool editItem(std::int32_t id, const char* text, const char* value);
   bool setItemExpanded(std::int32_t id, bool expand);
   void expandAll();
   void moveItemUp(std::int32_t id);
   void moveItemDown(std::int32_t id);
   // Ids of the links; 0 for none (with the error line for a bad id).
   std::int32_t getChild(std::int32_t id) const;
   std::int32_t getParentItem(std::int32_t id) const;
   std::int32_t getNextSibling(std::int32_t id) const;
   std::int32_t getPrevSibling(std::int32_t id) const;
   std::int32_t getFirstRootItem() const { return mRoot ? mRoot->id : 0; }
   std::int32_t getItemCount() const { return mItemCount; }
   // 0 when none.
   std::int32_t findItemByName(const char* text) const;
   // -1 when none.
   std::int32_t findItemByObjectId(std::int32_t objectId) const;
   // Null (with an error line) for a bad id or an inspector item; else the item's text.
   const char* getItemText(std::int32_t id) const;
   // Null (with an error line) for a bad id; an inspector item's object id ("" once it is gone).
   std::string getItemValue(std::int32_t id, bool& ok) const;
   // The texts from the root down joined by the delimiter; "" with an error line on failure.
   const char* getTextToRoot(std::int32_t id, const char* delimiter) const;
   // Loads the colon list (the default list for null) into the icon slots; always true.
   bool buildIconTable(const char* list);
   std::int32_t getIconSlotCount() const { return TreeIcons::kSlotCount; }
   const TextureRef& getIconTexture(std::int32_t index) const;
   static std::int32_t getIcon(const char* className) { return TreeIcons::forClass(className); }

   // --- rows --------------------------------------------------------------------------------
   void rebuildVisibleList(bool force = false);
   // Expands the ancestors and asks the parent scroll control to show the item's row.
   bool scrollVisible(std::int32_t id);
   const std::vector<Item*>& getVisibleItems() const { return mVisibleItems; }
   // The row of an item, -1 when it is not shown.
   std::int32_t findRow(const Item* item) const;
   // Global point to item and HitFlag bits; false off the rows.
   bool hitTest(const Point2F& globalPoint, Item*& item, std::uint32_t& flags) const;
   std::uint32_t getFlags() const { return mFlags; }
   std::int32_t getItemHeight() const { return mItemHeight; }
   std::int32_t getTabSize() const { return mTabSize; }
   std::int32_t getMaxWidth() const { return mMaxWidth; }

   // --- selection and inspection (guiTreeViewCtrl_select.cpp) -------------------------------
   void inspectObject(const char* path, bool okToEdit, bool namesOnly);
   // The new item's id.
   std::int32_t addInspectorItem(Item* parent, SimObject* object);
   void addSelection(std::int32_t id);
   void removeSelection(std::int32_t id);
   bool setItemSelected(std::int32_t id, bool select);
   void clearSelection();
   void deleteSelection();
   void lockSelection(bool lock);
   void restoreSelection();
   std::int32_t getSelectedItem() const { return mSelectedItem; }
   std::int32_t getSelectedObject() const;
   const std::vector<Item*>& getSelectedItems() const { return mSelectedItems; }
   const std::vector<SelectionId>& getSelectionIds() const { return mSelected; }
   std::string getSelectedItemList() const;
   std::int32_t getInstantGroupItem() const { return mInstantGroupItem; }
   // The first child of parent whose value equals value (any case), or null.
   Item* findChildByValue(std::int32_t parentId, const char* value) const;
   std::int32_t getDragPosition() const { return mDragPosition; }
   bool isDragging() const { return mDragging; }

   // --- virtual operations added here, in their slot order -----------------------------------
   virtual bool onVirtualParentBuild(Item* item, bool force);
   virtual bool onVirtualParentExpand(Item* item);
   virtual bool onVirtualParentCollapse(Item* item);
   virtual void onItemSelected(Item* item);

   // --- GuiControl / GuiArrayCtrl -----------------------------------------------------------
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

   // Raises a script callback on the control with the arguments.
   void raise(const char* name, std::initializer_list<const char*> args = {});

protected:
   void onRenderCell(const Point2F& offset, const Point2I& cell, bool selected, bool mouseOver) override;

private:
   Item* createItem(std::int32_t icon);
   void destroyItem(Item* item, bool deleteObject);
   void destroyChildren(Item* item, bool deleteObject);
   void unlink(Item* item);
   void appendChild(Item* parent, Item* item);
   void appendRoot(Item* item);
   void insertAfter(Item* after, Item* item);
   void insertBefore(Item* before, Item* item);
   void buildItem(Item* item, std::uint32_t tabLevel, bool force);
   void measureText(Item* item) const;
   bool isInteractive() const { return isActive() && isVisible() && isAwake(); }
   GuiScrollCtrl* getScrollParent() const;
   // The set of the nearest inspector item from item upwards (item included), or null.
   static SimSet* setAbove(const Item* item);
   static Item* inspectorSiblingAfter(Item* item);
   static Item* inspectorSiblingBefore(Item* item);
   static void moveObjectsBetweenSets(Item* item, SimSet* from, SimSet* to);
   static void removeKeepingOrder(SimSet* set, SimObject* object);
   void clearHover(std::int32_t row);
   bool isDescendantOfSelection(const Item* item) const;
   bool dropItems(Item* target);
   bool keyMove(Item* item, std::uint8_t keyCode);
   bool keyNavigate(Item* item, std::uint8_t keyCode);
   void markSelected(Item* item);
   bool containsSelectionId(const Item* item) const;
   void eraseSelectionId(std::int32_t id, std::int32_t objectId);

   std::int32_t mTabSize = 16;
   std::int32_t mTextOffset = 2;
   bool mFullRowSelect = false;
   std::int32_t mItemHeight = 20;
   bool mDestroyOnSleep = true;
   bool mSupportMouseDragging = true;
   bool mMultipleSelections = true;
   bool mDeleteObjectAllowed = true;
   bool mDragToItemAllowed = true;
   std::int32_t mRefreshRate = 30;

   std::vector<std::unique_ptr<Item>> mItems; // by id - 1; a freed item leaves null
   std::vector<Item*> mVisibleItems;
   std::vector<Item*> mSelectedItems;  // most recent first
   std::vector<SelectionId> mSelected; // most recent first
   std::int32_t mItemCount = 0;
   Item* mRoot = nullptr;
   std::int32_t mInstantGroupItem = 0;
   std::int32_t mSelectedItem = 0;
   std::uint32_t mFlags = ShowTreeLines;
   TextureRef mIcons[TreeIcons::kSlotCount];
   std::int32_t mMaxWidth = 0;
   std::int32_t mRefreshCounter = 0;

   bool mDragging = false;
   std::int32_t mDragPosition = OnItem;
   std::int32_t mCurrentDragRow = -1;
   std::int32_t mPreviousDragRow = -1;
   std::int32_t mPreviousDropRow = 0;
   std::int32_t mHoverRow = -1;
   bool mPressOnBox = false;
};
