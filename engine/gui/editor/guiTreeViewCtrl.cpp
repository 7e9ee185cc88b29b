// The tree's items, icons and rows: creating, linking and freeing items, the icon table,
// waking and sleeping, building the visible rows, expanding and scrolling.
#include "gui/editor/guiTreeViewCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "gui/containers/guiScrollCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>

// Keeps a tree of rows for script text and Sim objects and turns it into the flat list of visible
// rows that the control draws. The item table owns the items and their ids index it, while parent,
// child and sibling pointers give the tree its shape from mRoot down. A change to the links or the
// expanded state shows only after rebuildVisibleList walks the tree again, either called directly
// or from onPreRender at intervals. That walk also drops inspector items whose object is gone.
// Freeing a subtree takes destroyChildren first and destroyItem second.
IMPLEMENT_CONOBJECT(GuiTreeViewCtrl);

// --- Item --------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::Item::isExpanded() const
{
   // An inspector item keeps this state on its object, not in its own bits, so it outlasts the
   // item and is shared by whatever else reads it from that object. An item whose object is gone
   // counts as collapsed.
   if (isInspector()) {
      const SimObject* o = getObject();
      return o && o->isExpanded();
   }
   return is(Expanded);
}

void GuiTreeViewCtrl::Item::setExpanded(bool on)
{
   if (isInspector()) {
      if (SimObject* o = getObject())
         o->setExpanded(on);
      return;
   }
   set(Expanded, on);
}

bool GuiTreeViewCtrl::Item::isParent() const
{
   // Linked children settle it at once. Without them only a VirtualParent item can qualify: a
   // script item on the flag alone, before its children exist, and an inspector item only while
   // its object is a set with members.
   if (child)
      return true;
   if (!is(VirtualParent))
      return false;
   if (!isInspector())
      return true;
   const SimSet* set = dynamic_cast<const SimSet*>(getObject());
   return set && !set->empty();
}

std::string GuiTreeViewCtrl::Item::displayText() const
{
   if (!isInspector())
      return text;
   SimObject* o = getObject();
   if (!o)
      return {};
   const char* name = o->getDeclaredName();
   // With ShowObjectName the row is the bare name, and blank for an unnamed object. Otherwise
   // object 1042 of class SimGroup shows as "1042: SimGroup - Lights" when named Lights, "1042:
   // SimGroup [lights]" when it has only the internal name lights, and "1042: SimGroup" with
   // neither. Text past 511 characters is cut.
   if (is(ShowObjectName))
      return name ? name : "";
   char buffer[512];
   const char* className = o->getClassName();
   if (name && *name)
      std::snprintf(buffer, sizeof buffer, "%d: %s - %s", std::int32_t(o->getId()), className, name);
   else if (const char* internal = o->getInternalName(); internal && *internal)
      std::snprintf(buffer, sizeof buffer, "%d: %s [%s]", std::int32_t(o->getId()), className, internal);
   else
      std::snprintf(buffer, sizeof buffer, "%d: %s", std::int32_t(o->getId()), className);
   return buffer;
}

// --- construction ------------------------------------------------------------------------------

GuiTreeViewCtrl::GuiTreeViewCtrl() = default;

GuiTreeViewCtrl::~GuiTreeViewCtrl()
{
   destroyTree();
   for (TextureRef& icon : mIcons)
      icon.release();
}

void GuiTreeViewCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("TreeView");
   addField("tabSize", TypeS32, FieldOf(GuiTreeViewCtrl, mTabSize));
   addField("textOffset", TypeS32, FieldOf(GuiTreeViewCtrl, mTextOffset));
   addField("fullRowSelect", TypeBool, FieldOf(GuiTreeViewCtrl, mFullRowSelect));
   addField("itemHeight", TypeS32, FieldOf(GuiTreeViewCtrl, mItemHeight));
   addField("destroyTreeOnSleep", TypeBool, FieldOf(GuiTreeViewCtrl, mDestroyOnSleep));
   addField("MouseDragging", TypeBool, FieldOf(GuiTreeViewCtrl, mSupportMouseDragging));
   addField("MultipleSelections", TypeBool, FieldOf(GuiTreeViewCtrl, mMultipleSelections));
   addField("DeleteObjectAllowed", TypeBool, FieldOf(GuiTreeViewCtrl, mDeleteObjectAllowed));
   addField("DragToItemAllowed", TypeBool, FieldOf(GuiTreeViewCtrl, mDragToItemAllowed));
   // Counted in onPreRender calls, not in units of time.
   addField("refreshRate", TypeS32, FieldOf(GuiTreeViewCtrl, mRefreshRate));
   endGroup("TreeView");
}

void GuiTreeViewCtrl::raise(const char* name, std::initializer_list<const char*> args)
{
   Con::callMethod(this, name, args);
}

// --- the item table ----------------------------------------------------------------------------

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::getItem(std::int32_t id) const
{
   // Ids start at 1, so id 1 is slot 0 and id 0 yields null, which callers use to mean "no item"
   // or "the root level". The slot of a freed item is still in range but holds null, so the result
   // needs a check even for an id that was once good.
   if (id <= 0 || std::size_t(id) > mItems.size())
      return nullptr;
   return mItems[std::size_t(id) - 1].get();
}

// Makes an item that belongs to the table but is not yet linked; the caller must append or insert
// it before it can show. Items are allocated one by one, so Item pointers stay valid when the
// table grows.
GuiTreeViewCtrl::Item* GuiTreeViewCtrl::createItem(std::int32_t icon)
{
   auto item = std::make_unique<Item>();
   item->profile = mProfile;
   item->icon = icon ? icon : TreeIcons::kNone;
   mItems.push_back(std::move(item));
   Item* created = mItems.back().get();
   // Taken after the push, so the first item gets id 1. Freed slots stay in the table, which keeps
   // a later item from receiving an old id.
   created->id = std::int32_t(mItems.size());
   ++mItemCount;
   return created;
}

// The width is cached for the row width sum in buildItem, so it must be measured again whenever
// the shown text changes.
void GuiTreeViewCtrl::measureText(Item* item) const
{
   item->textWidth = mProfile ? std::int32_t(mProfile->getTextWidth(item->displayText().c_str())) : 0;
}

// Takes the item out of its sibling chain and moves the head of the chain, the parent's first
// child or mRoot, on to the next sibling if the item was first. The item keeps its own child
// pointer, so its subtree moves with it.
void GuiTreeViewCtrl::unlink(Item* item)
{
   if (item->previous)
      item->previous->next = item->next;
   else if (item->parent)
      item->parent->child = item->next;
   else if (mRoot == item)
      mRoot = item->next;
   if (item->next)
      item->next->previous = item->previous;
   item->parent = item->next = item->previous = nullptr;
}

// Expects an item with no sibling links, either new or just unlinked. The walk to the last child
// makes each append cost time in proportion to the number of siblings.
void GuiTreeViewCtrl::appendChild(Item* parent, Item* item)
{
   item->parent = parent;
   Item* last = parent->child;
   if (!last) {
      parent->child = item;
      return;
   }
   while (last->next)
      last = last->next;
   last->next = item;
   item->previous = last;
}

void GuiTreeViewCtrl::appendRoot(Item* item)
{
   Item* last = mRoot;
   if (!last) {
      mRoot = item;
      return;
   }
   while (last->next)
      last = last->next;
   last->next = item;
   item->previous = last;
}

void GuiTreeViewCtrl::insertAfter(Item* after, Item* item)
{
   item->parent = after->parent;
   item->previous = after;
   item->next = after->next;
   if (after->next)
      after->next->previous = item;
   after->next = item;
}

void GuiTreeViewCtrl::insertBefore(Item* before, Item* item)
{
   item->parent = before->parent;
   item->next = before;
   // Must be read before the last line of this method overwrites before->previous; otherwise the
   // item would point to itself and the earlier siblings would be lost.
   item->previous = before->previous;
   if (before->previous)
      before->previous->next = item;
   else if (before->parent)
      before->parent->child = item;
   else if (mRoot == before)
      mRoot = item;
   before->previous = item;
}

// Handles one item and ignores its children, so they must be destroyed first or they would keep a
// parent pointer to freed memory.
void GuiTreeViewCtrl::destroyItem(Item* item, bool deleteObject)
{
   if (item->isInspector()) {
      SimObject* o = item->object.resolve();
      // The item lets go of its object before the object is deleted, so anything that runs during
      // the deletion finds an item without an object.
      item->object = SimObjectRef();
      if (deleteObject && o && o->isProperlyAdded())
         o->deleteObject();
   }
   unlink(item);
   // A freed item leaves every list that could point at it.
   std::erase(mSelectedItems, item);
   std::erase(mVisibleItems, item);
   if (mSelectedItem == item->id)
      mSelectedItem = 0;
   // The id is read while the item still exists, because the reset below frees it. The table is
   // not shortened, since the position of each later item is its id minus 1.
   const std::size_t slot = std::size_t(item->id) - 1;
   --mItemCount;
   mItems[slot].reset();
}

void GuiTreeViewCtrl::destroyChildren(Item* item, bool deleteObject)
{
   // The head is read again on each pass because destroyItem unlinks the child and moves the head
   // to the next one. Children go before their parent at every depth.
   while (Item* child = item->child) {
      destroyChildren(child, deleteObject);
      destroyItem(child, deleteObject);
   }
}

void GuiTreeViewCtrl::destroyTree()
{
   // Frees items only: closing the browser never deletes the objects it shows.
   mRoot = nullptr;
   mItems.clear();
   mVisibleItems.clear();
   mSelectedItems.clear();
   // Item ids lose their meaning here, as numbering starts again at 1 once the table is empty.
   // Entries that name an object by its own id are kept.
   std::erase_if(mSelected, [](const SelectionId& s) { return s.isItem; });
   mItemCount = 0;
   mSelectedItem = 0;
   mDragging = false;
   mDragPosition = OnItem;
   mCurrentDragRow = mPreviousDragRow = mHoverRow = -1;
   mPreviousDropRow = 0;
   mPressOnBox = false;
   setSize(Point2I(1, 0));
}

std::int32_t GuiTreeViewCtrl::insertItem(std::int32_t parentId, const char* text, const char* value,
                                         const char* iconName, std::int16_t normalImage, std::int16_t expandedImage)
{
   if (parentId < 0 || std::size_t(parentId) > mItems.size()) {
      Con::printError("GuiTreeViewCtrl::insertItem: invalid parent id!");
      return 0;
   }
   // Parent id 0 passes both checks and makes a root item. The first check refuses ids outside the
   // table, the second an id whose item was freed.
   Item* parent = getItem(parentId);
   if (parentId != 0 && !parent) {
      Con::printError("GuiTreeViewCtrl::insertItem: parent item invalid!");
      return 0;
   }
   Item* item = createItem(getIcon(iconName));
   item->text = text ? text : "";
   item->value = value ? value : "";
   item->normalImage = std::int8_t(normalImage);
   item->expandedImage = std::int8_t(expandedImage);
   measureText(item);
   if (!parent) {
      appendRoot(item);
      mFlags |= RebuildVisible;
   } else {
      // A child of a collapsed parent is linked without a rebuild, as it has no row yet. A rebuild
      // still pending from earlier is carried out below in either case.
      appendChild(parent, item);
      if (parent->isExpanded())
         mFlags |= RebuildVisible;
   }
   if (mFlags & RebuildVisible)
      rebuildVisibleList();
   return item->id;
}

bool GuiTreeViewCtrl::removeItem(std::int32_t id)
{
   if (id == 0) {
      destroyTree();
      return true;
   }
   Item* item = getItem(id);
   if (!item)
      return false;
   destroyChildren(item, true);
   destroyItem(item, true);
   rebuildVisibleList();
   return true;
}

void GuiTreeViewCtrl::removeAllChildren(std::int32_t id)
{
   if (Item* item = getItem(id))
      destroyChildren(item, true);
}

bool GuiTreeViewCtrl::editItem(std::int32_t id, const char* text, const char* value)
{
   Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::editItem: invalid item id!");
      return false;
   }
   // The text of an inspector row is made from its object each time, so stored text would not
   // show.
   if (item->isInspector()) {
      Con::printError("GuiTreeViewCtrl::editItem: item %d is inspector data and may not be modified!", id);
      return false;
   }
   item->text = text ? text : "";
   item->value = value ? value : "";
   measureText(item);
   rebuildVisibleList();
   return true;
}

namespace {
// The id of a link, or 0 with the error line for a bad id.
template <class Link>
std::int32_t linkId(const GuiTreeViewCtrl& tree, std::int32_t id, const char* message, Link link)
{
   // The result 0 stands both for a bad id and for a good item without that link; only the console
   // line tells them apart.
   const GuiTreeViewCtrl::Item* item = tree.getItem(id);
   if (!item) {
      Con::printError("%s", message);
      return 0;
   }
   const GuiTreeViewCtrl::Item* linked = link(item);
   return linked ? linked->id : 0;
}
} // namespace

std::int32_t GuiTreeViewCtrl::getChild(std::int32_t id) const
{
   return linkId(*this, id, "GuiTreeViewCtrl::getChild: invalid item id!", [](const Item* i) { return i->child; });
}

std::int32_t GuiTreeViewCtrl::getParentItem(std::int32_t id) const
{
   return linkId(*this, id, "GuiTreeViewCtrl::getParent: invalid item id!", [](const Item* i) { return i->parent; });
}

std::int32_t GuiTreeViewCtrl::getNextSibling(std::int32_t id) const
{
   return linkId(*this, id, "GuiTreeViewCtrl::getNextSibling: invalid item id!",
                 [](const Item* i) { return i->next; });
}

std::int32_t GuiTreeViewCtrl::getPrevSibling(std::int32_t id) const
{
   return linkId(*this, id, "GuiTreeViewCtrl::getPrevSibling: invalid item id!",
                 [](const Item* i) { return i->previous; });
}

std::int32_t GuiTreeViewCtrl::findItemByName(const char* text) const
{
   // Goes through the table in id order, so among equal texts the oldest item wins. Case matters,
   // and a null text matches the first script item with empty text.
   for (const auto& item : mItems)
      if (item && !item->isInspector() && item->text == (text ? text : ""))
         return item->id;
   return 0;
}

std::int32_t GuiTreeViewCtrl::findItemByObjectId(std::int32_t objectId) const
{
   for (const auto& item : mItems)
      if (item && item->isInspector()) {
         const SimObject* o = item->object.resolve();
         if (o && std::int32_t(o->getId()) == objectId)
            return item->id;
      }
   return -1;
}

const char* GuiTreeViewCtrl::getItemText(std::int32_t id) const
{
   const Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::getItemText: invalid item id!");
      return nullptr;
   }
   if (item->isInspector()) {
      Con::printError("Tried to get the text for item %d, which is InspectorData!", id);
      return nullptr;
   }
   return item->text.c_str();
}

std::string GuiTreeViewCtrl::getItemValue(std::int32_t id, bool& ok) const
{
   ok = false;
   const Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::getItemValue: invalid item id!");
      return {};
   }
   // Set before the object is looked up, so an inspector item whose object is gone still succeeds,
   // with an empty value.
   ok = true;
   if (item->isInspector()) {
      const SimObject* o = item->object.resolve();
      return o ? std::to_string(std::int32_t(o->getId())) : std::string();
   }
   return item->value;
}

const char* GuiTreeViewCtrl::getTextToRoot(std::int32_t id, const char* delimiter) const
{
   const Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::getTextToRoot: invalid start item id!");
      return "";
   }
   if (item->isInspector()) {
      Con::printError("GuiTreeViewCtrl::getTextToRoot: cannot get text to root of inspector data items");
      return "";
   }
   // Each ancestor gives at most its first 127 characters, and the whole is held to 1023 by
   // cutting the end, so a very long path keeps its root and loses the text of the start item.
   // With "/" the items Root, A and b grow from "b" to "A/b" to "Root/A/b".
   constexpr std::size_t kMax = 1023, kAncestorMax = 127;
   std::string text = item->text.substr(0, kMax);
   const std::string delim = delimiter ? delimiter : "";
   for (const Item* a = item->parent; a; a = a->parent) {
      std::string joined = a->text.substr(0, kAncestorMax) + delim + text;
      if (joined.size() > kMax)
         joined.resize(kMax);
      text = std::move(joined);
   }
   // The string table keeps the text, so the returned pointer stays valid after the local string
   // is gone.
   return StringTable::insert(text.c_str());
}

// --- expanding and moving ----------------------------------------------------------------------

bool GuiTreeViewCtrl::setItemExpanded(std::int32_t id, bool expand)
{
   Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::setItemExpanded: invalid item id!");
      return false;
   }
   // An item already in the wanted state is left alone, and so are its ancestors, even if one of
   // them is collapsed and hides it.
   if (item->isExpanded() == expand)
      return true;
   if (expand) {
      // Expanding opens the whole chain up to the root so that the item can be seen, while
      // collapsing touches this item only. Neither rebuilds the rows; the caller or the next timed
      // rebuild does.
      for (Item* p = item; p; p = p->parent) {
         if (p->is(VirtualParent))
            onVirtualParentExpand(p);
         p->setExpanded(true);
      }
   } else {
      if (item->is(VirtualParent))
         onVirtualParentCollapse(item);
      item->setExpanded(false);
   }
   return true;
}

void GuiTreeViewCtrl::expandAll()
{
   // Roots only, and no rebuild: the next rebuild shows it.
   for (Item* r = mRoot; r; r = r->next)
      if (r->is(VirtualParent))
         r->setExpanded(true);
}

SimSet* GuiTreeViewCtrl::setAbove(const Item* item)
{
   // The nearest inspector item decides. If its object is not a set the answer is null, and items
   // further up are not tried.
   for (; item; item = item->parent)
      if (item->isInspector())
         return dynamic_cast<SimSet*>(item->getObject());
   return nullptr;
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::inspectorSiblingAfter(Item* item)
{
   for (Item* s = item->next; s; s = s->next)
      if (s->isInspector() && s->getObject())
         return s;
   return nullptr;
}

GuiTreeViewCtrl::Item* GuiTreeViewCtrl::inspectorSiblingBefore(Item* item)
{
   for (Item* s = item->previous; s; s = s->previous)
      if (s->isInspector() && s->getObject())
         return s;
   return nullptr;
}

void GuiTreeViewCtrl::moveItemUp(std::int32_t id)
{
   Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::moveItemUp: invalid item id!");
      return;
   }
   // Saved first because unlink clears the item's links. Roots are refused here, whereas
   // moveItemDown accepts them.
   Item* previous = item->previous;
   if (!previous || !item->parent) {
      Con::printError("GuiTreeViewCtrl::moveItemUp: Unable to move item up, bad data!");
      return;
   }
   unlink(item);
   insertBefore(previous, item);
   // The set must follow the new row order. With rows A, B, C, moving B up gives B, A, C and calls
   // reorderObject(B, A). Script rows in between are skipped, as they have no object in the set.
   if (SimObject* o = item->getObject())
      if (SimSet* set = setAbove(item->parent))
         if (Item* after = inspectorSiblingAfter(item))
            set->reorderObject(o, after->getObject());
   rebuildVisibleList();
}

void GuiTreeViewCtrl::moveItemDown(std::int32_t id)
{
   Item* item = getItem(id);
   if (!item) {
      Con::printError("GuiTreeViewCtrl::moveItemDown: invalid item id!");
      return;
   }
   Item* next = item->next;
   if (!next) {
      Con::printError("GuiTreeViewCtrl::moveItemDown: no next sibling?");
      return;
   }
   unlink(item);
   insertAfter(next, item);
   // The arguments keep the order of the rows, as in moveItemUp: with rows A, B, C, moving B down
   // gives A, C, B and calls reorderObject(C, B). For a root there is no set above, so only the
   // rows change.
   if (SimObject* o = item->getObject())
      if (SimSet* set = setAbove(item->parent))
         if (Item* before = inspectorSiblingBefore(item))
            set->reorderObject(before->getObject(), o);
   rebuildVisibleList();
}

// --- icons -------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::buildIconTable(const char* list)
{
   const std::vector<std::string> names = TreeIcons::splitList(list ? list : TreeIcons::defaultList());
   for (std::size_t i = 0; i < names.size(); ++i) {
      // Each slot in the list is released first, so an empty name leaves its slot without an icon.
      // Slots past the end of the list keep what they had.
      mIcons[i].release();
      if (!names[i].empty())
         mIcons[i].initByName(names[i].c_str(), BitmapTexture, false);
   }
   return true;
}

const TextureRef& GuiTreeViewCtrl::getIconTexture(std::int32_t index) const
{
   // Static because the method returns a reference, which must outlive the call.
   static const TextureRef kNoTexture;
   if (index < 0 || index >= TreeIcons::kSlotCount)
      return kNoTexture;
   return mIcons[index];
}

// --- waking, sleeping, refreshing --------------------------------------------------------------

bool GuiTreeViewCtrl::onWake()
{
   if (!Parent::onWake() || !mProfile || mProfile->createBitmapArray() <= 0)
      return false;
   // Order matters: the old items go first, then the script's onWake can fill an empty tree, then
   // the icons are set, with the default list if onDefineIcons does not return true. When
   // mDestroyOnSleep is off, the items are kept and neither callback is raised.
   if (mDestroyOnSleep) {
      destroyTree();
      raise("onWake");
      if (!Con::readBool(Con::callMethod(this, "onDefineIcons")))
         buildIconTable(nullptr);
   }
   // Replaces any itemHeight set from script with the taller of the font and the first bitmap,
   // without the fraction: 14 and 18.5 give 18.
   if (mProfile->mAutoSizeHeight) {
      const float fontHeight = mProfile->getFont() ? mProfile->getFont()->getHeight() : 0.0f;
      const float entryHeight = mProfile->getBitmapArrayRects().front().extent.y;
      mItemHeight = std::int32_t(std::max(fontHeight, entryHeight));
   }
   return true;
}

void GuiTreeViewCtrl::onSleep()
{
   Parent::onSleep();
   if (mDestroyOnSleep)
      destroyTree();
}

void GuiTreeViewCtrl::onPreRender()
{
   Parent::onPreRender();
   if (!mRoot)
      return;
   // At the default rate of 30 the rebuild comes on every 31st call. It picks up changes made
   // without a rebuild, such as setItemExpanded, and objects deleted elsewhere. An empty tree does
   // not count calls.
   if (++mRefreshCounter > mRefreshRate) {
      rebuildVisibleList();
      mRefreshCounter = 0;
   }
}

// --- rows --------------------------------------------------------------------------------------

void GuiTreeViewCtrl::rebuildVisibleList(bool force)
{
   // A nested call during the build returns at once; it would otherwise empty mVisibleItems while
   // buildItem is filling it. The flag stays set through restoreSelection for the same reason.
   if (mFlags & BuildingVisTree)
      return;
   mVisibleItems.clear();
   mMaxWidth = 0;
   // Cleared before the walk, so a request raised during the walk is kept for later.
   mFlags &= ~RebuildVisible;
   mFlags |= BuildingVisTree;
   for (Item* r = mRoot; r;) {
      Item* next = r->next; // building may drop r
      buildItem(r, 0, force);
      r = next;
   }
   setCellSize(Point2F(float(mMaxWidth + 1), float(mItemHeight)));
   setSize(Point2I(1, std::int32_t(mVisibleItems.size())));
   restoreSelection();
   mFlags &= ~BuildingVisTree;
}

void GuiTreeViewCtrl::buildItem(Item* item, std::uint32_t tabLevel, bool force)
{
   // While the control is hidden, asleep or without a font no rows are added, so a rebuild then
   // leaves an empty list but keeps the items.
   if (!isVisible() || !isAwake() || !mProfile || !mProfile->getFont())
      return;
   if (item->isInspector() && !item->object.resolve()) {
      // The object went elsewhere: its items go, its members' objects stay.
      destroyChildren(item, false);
      destroyItem(item, false);
      return;
   }
   // A false answer leaves out this item and its whole subtree for this rebuild.
   if (item->is(VirtualParent) && !onVirtualParentBuild(item, force))
      return;
   item->tabLevel = std::uint16_t(tabLevel);
   mVisibleItems.push_back(item);
   const auto& rects = mProfile->getBitmapArrayRects();
   const std::int32_t entryWidth = rects.empty() ? 0 : std::int32_t(rects.front().extent.x);
   const std::int32_t levels = std::int32_t(tabLevel) + 1;
   // Reserves one tab and one item height per level. Text 100 wide at level 2, with tab size 16, a
   // bitmap 12 wide and item height 20, needs 100 + 48 + 12 + 60 = 220, and the cell is made 1
   // wider than the widest row.
   const std::int32_t width = item->textWidth + levels * mTabSize + entryWidth + levels * mItemHeight;
   mMaxWidth = std::max(mMaxWidth, width);
   // With force the walk enters collapsed items too, without changing their state.
   if (item->isExpanded() || force)
      for (Item* c = item->child; c;) {
         // Read first, because building the child may free it.
         Item* next = c->next;
         buildItem(c, tabLevel + 1, force);
         c = next;
      }
}

std::int32_t GuiTreeViewCtrl::findRow(const Item* item) const
{
   // Compares pointers without reading the item, in time proportional to the number of rows.
   const auto it = std::find(mVisibleItems.begin(), mVisibleItems.end(), item);
   return it == mVisibleItems.end() ? -1 : std::int32_t(it - mVisibleItems.begin());
}

GuiScrollCtrl* GuiTreeViewCtrl::getScrollParent() const
{
   return dynamic_cast<GuiScrollCtrl*>(getParentControl());
}

bool GuiTreeViewCtrl::scrollVisible(std::int32_t id)
{
   Item* item = getItem(id);
   if (!item)
      return false;
   // Every collapsed ancestor must open, or the item would get no row. Script items are announced
   // before they open so that their children can be supplied.
   for (Item* p = item->parent; p; p = p->parent)
      if (!p->isExpanded()) {
         if (p->is(VirtualParent) && !p->isInspector())
            onVirtualParentExpand(p);
         p->setExpanded(true);
      }
   if (item->is(VirtualParent) && !item->isInspector())
      onVirtualParentExpand(item);
   GuiScrollCtrl* scroll = getScrollParent();
   if (!scroll) {
      Con::printWarning("GuiTreeViewCtrl::scrollVisible - parent control is not a GuiScrollCtrl!");
      return false;
   }
   // Rows from before the expansion are out of date, so the row number is taken only after this
   // rebuild.
   rebuildVisibleList();
   const std::int32_t row = findRow(item);
   if (row < 0) {
      Con::printError("GuiTreeViewCtrl::scrollVisible - was unable to find specified item in visible list!");
      return false;
   }
   // The row number becomes a pixel position: row 12 at item height 20 starts at y 240. The
   // rectangle is as wide as the widest row.
   scroll->scrollRectVisible(Point2F(0.0f, float(row * mItemHeight)), Point2F(float(mMaxWidth), float(mItemHeight)));
   return true;
}
