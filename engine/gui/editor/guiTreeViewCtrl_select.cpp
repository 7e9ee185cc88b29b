// The tree as an object browser: inspecting a set, building the children of sets on demand,
// the selection of items and object ids, and deleting the selection.
#include "gui/editor/guiTreeViewCtrl.h"

#include "console/console.h"

#include <algorithm>
#include <strings.h>
#include <unordered_set>

namespace {
std::string idText(std::int32_t id)
{
   return std::to_string(id);
}

// Gathers the object ids of all descendants, not just direct children, reading stored ids without
// resolving the objects.
void collectBound(const GuiTreeViewCtrl::Item* item, std::unordered_set<SimObjectId>& out)
{
   for (const GuiTreeViewCtrl::Item* c = item->child; c; c = c->next) {
      if (c->isInspector() && !c->object.isEmpty())
         out.insert(c->object.getId());
      collectBound(c, out);
   }
}
} // namespace

// --- inspecting --------------------------------------------------------------------------------

void GuiTreeViewCtrl::inspectObject(const char* path, bool okToEdit, bool namesOnly)
{
   // A path that finds nothing, or an object that is not a set, falls back to the root group.
   SimSet* set = dynamic_cast<SimSet*>(Sim::findObjectByPath(path));
   if (!set)
      set = Sim::getRootGroup();
   destroyTree();
   okToEdit ? mFlags |= IsEditable : mFlags &= ~IsEditable;
   namesOnly ? mFlags |= NamesOnly : mFlags &= ~NamesOnly;
   // The script callback returns true when it has set up the icons itself; otherwise the default
   // table is built. This comes before the first item is added, since addInspectorItem asks for an
   // icon at once.
   if (!Con::readBool(Con::callMethod(this, "onDefineIcons")))
      buildIconTable(nullptr);
   if (set)
      addInspectorItem(nullptr, set);
   rebuildVisibleList();
}

// Binds a new item to the object and links it under the parent or, without one, at the front of
// the root list. Returns the new item's id.
std::int32_t GuiTreeViewCtrl::addInspectorItem(Item* parent, SimObject* object)
{
   Item* item = createItem(getIcon(object->getClassName()));
   item->state = InspectorData;
   if (mFlags & NamesOnly)
      item->state |= ShowObjectName;
   // Any set can be expanded, even an empty one, because its children are only built on demand.
   if (dynamic_cast<SimSet*>(object))
      item->state |= VirtualParent;
   item->object = SimObjectRef(object);
   measureText(item);
   if (parent) {
      appendChild(parent, item);
      // Under a collapsed parent the new row cannot show, so this path does not itself request a
      // rebuild through RebuildVisible.
      if (!parent->isExpanded()) {
         rebuildVisibleList();
         return item->id;
      }
   } else {
      item->next = mRoot;
      if (mRoot)
         mRoot->previous = item;
      mRoot = item;
   }
   mFlags |= RebuildVisible;
   rebuildVisibleList();
   return item->id;
}

// Brings an inspector item's children in line with its set by adding members that have no item
// yet. False means the item itself has been destroyed, so the caller must not touch it again.
bool GuiTreeViewCtrl::onVirtualParentBuild(Item* item, bool force)
{
   if (!item->isInspector())
      return true;
   SimObject* object = item->object.resolve();
   if (!object) {
      destroyChildren(item, false);
      destroyItem(item, false);
      return false;
   }
   // Collapsed items are left unbuilt unless forced, which keeps large groups cheap until they are
   // opened.
   if (!item->isExpanded() && !force)
      return true;
   SimSet* set = dynamic_cast<SimSet*>(object);
   if (!set)
      return true;
   // With members 10, 11 and 12 and an item for 11 already below, only 10 and 12 are added.
   // Inserting each id while testing it also stops a member listed twice from getting two items.
   std::unordered_set<SimObjectId> bound;
   collectBound(item, bound);
   for (SimObject* member : *set)
      if (bound.insert(member->getId()).second)
         addInspectorItem(item, member);
   return true;
}

// Expanding is not refused for any item; the children come from onVirtualParentBuild.
bool GuiTreeViewCtrl::onVirtualParentExpand(Item*)
{
   return true;
}

bool GuiTreeViewCtrl::onVirtualParentCollapse(Item*)
{
   return true;
}

// --- the selection -----------------------------------------------------------------------------

namespace {
// True when a selection entry stands for the item: by its item id, or by its object's id.
bool entryMatches(const GuiTreeViewCtrl::SelectionId& entry, const GuiTreeViewCtrl::Item& item)
{
   // Item ids and object ids are separate number ranges that can overlap, so isItem decides which
   // one is compared.
   if (entry.isItem)
      return entry.id == item.id;
   const SimObject* o = item.getObject();
   return o && entry.id == std::int32_t(o->getId());
}
} // namespace

bool GuiTreeViewCtrl::containsSelectionId(const Item* item) const
{
   return std::any_of(mSelected.begin(), mSelected.end(),
                      [item](const SelectionId& s) { return entryMatches(s, *item); });
}

// With id 5 and objectId 1200 this drops item entry 5 and object entry 1200 but keeps an object
// entry 5. With a negative objectId there is no object to go by, so object entry 5 goes as well.
void GuiTreeViewCtrl::eraseSelectionId(std::int32_t id, std::int32_t objectId)
{
   // Every entry for it: one left behind would mark the row selected again at the next rebuild.
   std::erase_if(mSelected, [&](const SelectionId& s) {
      return s.isItem ? s.id == id : (s.id == objectId || (objectId < 0 && s.id == id));
   });
}

// Sets the item's flag and moves it to the front of mSelectedItems. The script hears of it only if
// the item was not listed before the call.
void GuiTreeViewCtrl::markSelected(Item* item)
{
   const bool listed = std::find(mSelectedItems.begin(), mSelectedItems.end(), item) != mSelectedItems.end();
   item->set(Selected, true);
   const std::int32_t id = item->id;
   scrollVisible(id); // rebuilds, and the rebuild may already list the item again
   // The rebuild can destroy items whose object is gone, so the id is looked up again before the
   // pointer is used further.
   if (!getItem(id) || listed)
      return;
   std::erase(mSelectedItems, item);
   mSelectedItems.insert(mSelectedItems.begin(), item);
   raise("onAddSelection", {idText(id).c_str()});
}

// The id is tried as an item id first, then as the object id of an existing item. If neither fits,
// it is recorded as an object id, and restoreSelection can mark the row once one for that object
// is visible.
void GuiTreeViewCtrl::addSelection(std::int32_t id)
{
   if (Item* item = getItem(id)) {
      // Clearing must come before the insert, because clearSelection empties mSelected.
      if (!mMultipleSelections)
         clearSelection();
      mSelected.insert(mSelected.begin(), SelectionId{id, true});
      markSelected(item);
      return;
   }
   if (Item* bound = getItem(findItemByObjectId(id))) {
      if (!bound->is(Selected))
         markSelected(bound);
      return;
   }
   if (!mMultipleSelections)
      clearSelection();
   mSelected.insert(mSelected.begin(), SelectionId{id, false});
}

// Takes an item id or an object id, item ids first. Entries are dropped even when no item exists,
// which withdraws an object id recorded in advance.
void GuiTreeViewCtrl::removeSelection(std::int32_t id)
{
   Item* item = getItem(id);
   const bool byItem = item != nullptr;
   if (!item)
      item = getItem(findItemByObjectId(id));
   const SimObject* o = item ? item->getObject() : nullptr;
   if (byItem)
      eraseSelectionId(id, o ? std::int32_t(o->getId()) : -1);
   else
      eraseSelectionId(-1, id);
   if (!item)
      return;
   item->set(Selected, false);
   std::erase(mSelectedItems, item);
   raise("onRemoveSelection", {idText(item->id).c_str()});
}

bool GuiTreeViewCtrl::setItemSelected(std::int32_t id, bool select)
{
   Item* item = getItem(id);
   if (!item)
      item = getItem(findItemByObjectId(id));
   // An id that names nothing is not recorded: it could later delete an unrelated object.
   if (!item)
      return false;
   const SimObject* o = item->getObject();
   const std::int32_t objectId = o ? std::int32_t(o->getId()) : -1;
   if (select) {
      addSelection(item->id); // records the item id in front of the selection ids
      if (getItem(item->id))
         onItemSelected(item);
   } else {
      eraseSelectionId(item->id, objectId);
      item->set(Selected, false);
      // Scripts get the object id where there is an object, and the item id otherwise, as with
      // onSelect.
      raise("onUnSelect", {idText(objectId >= 0 ? objectId : item->id).c_str()});
      std::erase(mSelectedItems, item);
   }
   setUpdate();
   return true;
}

// Raises onSelect, and onInspect as well for items that are not parents. Inspector items report
// their object's id, others their item id. An inspector item without an object raises nothing but
// still becomes mSelectedItem.
void GuiTreeViewCtrl::onItemSelected(Item* item)
{
   if (item->isInspector()) {
      if (const SimObject* o = item->getObject()) {
         const std::string id = idText(std::int32_t(o->getId()));
         raise("onSelect", {id.c_str()});
         if (!item->isParent())
            raise("onInspect", {id.c_str()});
      }
   } else {
      const std::string id = idText(item->id);
      raise("onSelect", {id.c_str()});
      if (!item->isParent())
         raise("onInspect", {id.c_str()});
   }
   mSelectedItem = item->id;
}

void GuiTreeViewCtrl::clearSelection()
{
   // Works on a copy of the ids, since setItemSelected removes entries from mSelectedItems and
   // script callbacks may destroy items on the way.
   std::vector<std::int32_t> ids;
   for (const Item* item : mSelectedItems)
      ids.push_back(item->id);
   // The list holds the newest selection first, so going backwards unselects in the order of
   // selecting.
   for (auto it = ids.rbegin(); it != ids.rend(); ++it)
      if (getItem(*it))
         setItemSelected(*it, false);
   // Object ids recorded without an item were not reached by the loop and go here.
   mSelectedItems.clear();
   mSelected.clear();
   raise("onClearSelection");
}

// Marks the visible rows named in mSelected without raising callbacks. Rows already listed are
// skipped, so repeated rebuilds do not add duplicates.
void GuiTreeViewCtrl::restoreSelection()
{
   if (mSelected.empty())
      return;
   for (Item* item : mVisibleItems)
      if (containsSelectionId(item) &&
          std::find(mSelectedItems.begin(), mSelectedItems.end(), item) == mSelectedItems.end()) {
         item->set(Selected, true);
         mSelectedItems.insert(mSelectedItems.begin(), item);
      }
}

// Selected rows take precedence: their items are removed from the tree. Only when no row is
// selected are the recorded object ids looked up and their objects deleted.
void GuiTreeViewCtrl::deleteSelection()
{
   raise("onDeleteSelection");
   if (!mSelectedItems.empty()) {
      // Ids are collected first because removing a parent also frees its children, which would
      // leave dangling pointers in a list of items.
      std::vector<std::int32_t> ids;
      for (const Item* item : mSelectedItems)
         ids.push_back(item->id);
      mSelectedItems.clear();
      // Item entries go before the removals, so a restoreSelection in between cannot select a
      // doomed row again.
      std::erase_if(mSelected, [](const SelectionId& s) { return s.isItem; });
      for (const std::int32_t id : ids) {
         Item* item = getItem(id); // an earlier removal may have taken it with its parent
         if (!item)
            continue;
         item->set(Selected, false);
         // Roots are never removed.
         if (item->parent)
            removeItem(id);
      }
   } else {
      // Only ids recorded as objects: an item id never names an object to delete.
      for (const SelectionId& s : std::vector<SelectionId>(mSelected))
         if (!s.isItem)
            if (SimObject* o = Sim::findObjectById(SimObjectId(s.id)))
               o->deleteObject();
   }
   mSelected.clear();
   mSelectedItems.clear();
   raise("onObjectDeleteCompleted");
}

void GuiTreeViewCtrl::lockSelection(bool lock)
{
   for (Item* item : mSelectedItems)
      if (SimObject* o = item->getObject())
         o->setLocked(lock);
}

// Answers for the item last given to onItemSelected, not for the whole selection; -1 if that item
// is gone or has no object.
std::int32_t GuiTreeViewCtrl::getSelectedObject() const
{
   const Item* item = getItem(mSelectedItem);
   const SimObject* o = item ? item->getObject() : nullptr;
   return o ? std::int32_t(o->getId()) : -1;
}

// Lists item ids and object ids mixed, newest first, each followed by a space: 12 and 1300 give
// "12 1300 ". The first id that would pass 1023 characters ends the list whole, with an error
// printed.
std::string GuiTreeViewCtrl::getSelectedItemList() const
{
   constexpr std::size_t kRoom = 1023;
   std::string out;
   for (const SelectionId& s : mSelected) {
      const std::string piece = idText(s.id) + " ";
      if (out.size() + piece.size() > kRoom) {
         Con::printError("GuiTreeViewCtrl::getSelectedItemList - Not enough room to return our object list");
         break;
      }
      out += piece;
   }
   return out;
}

// Searches direct children only, ignoring case, and returns the first match. Children whose value
// cannot be read are skipped.
GuiTreeViewCtrl::Item* GuiTreeViewCtrl::findChildByValue(std::int32_t parentId, const char* value) const
{
   const Item* parent = getItem(parentId);
   if (!parent || !value)
      return nullptr;
   for (Item* c = parent->child; c; c = c->next) {
      bool ok = false;
      const std::string v = getItemValue(c->id, ok);
      if (ok && strcasecmp(v.c_str(), value) == 0)
         return c;
   }
   return nullptr;
}
