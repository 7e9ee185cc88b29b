// The tree's mouse and keys: presses with their modifiers, hover, dragging and dropping items
// (moving their objects between and within sets), deleting and the arrow keys.
#include "gui/editor/guiTreeViewCtrl.h"

#include "console/console.h"
#include "platformSDL/inputCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace InputEventCodes;

namespace {
// Each mask spans two bits, and a modifier counts as held when either is set: 0x04 and 0x08 both
// pass the kCtrl test. Test with a bitwise and, not by comparing with the whole mask.
constexpr std::uint16_t kShift = 0x03, kCtrl = 0x0C, kAlt = 0x30;

// Asked about the row under the cursor, not about the items being dragged: onMouseDragged does not
// highlight a locked row and onMouseUp does not drop on one.
bool itemLocked(const GuiTreeViewCtrl::Item* item)
{
   const SimObject* o = item->getObject();
   return o && o->isLocked(); // a script item has no object and counts as unlocked
}

std::string idText(std::int32_t id)
{
   return std::to_string(id);
}
} // namespace

// The row may be -1, or left over from a longer list that has since been rebuilt, so it is checked
// against the current rows before use.
void GuiTreeViewCtrl::clearHover(std::int32_t row)
{
   if (row >= 0 && std::size_t(row) < mVisibleItems.size())
      mVisibleItems[std::size_t(row)]->set(MouseOverBmp | MouseOverText, false);
}

void GuiTreeViewCtrl::removeKeepingOrder(SimSet* set, SimObject* object)
{
   set->removeObject(object); // the member list keeps the order of the rest
}

// Serves script items, which have no object of their own: moving one must carry along the objects
// shown beneath it. The set to must not be null, which callers check first; from may be null, and
// then objects are only added.
void GuiTreeViewCtrl::moveObjectsBetweenSets(Item* item, SimSet* from, SimSet* to)
{
   for (Item* c = item->child; c; c = c->next) {
      if (SimObject* o = c->getObject()) {
         // An object stays in from when that is its owning group and to is a plain set. Moving
         // from group G to plain set S leaves it in both; moving from G to group H takes it out of
         // G.
         if (from && !(from == o->getGroup() && !dynamic_cast<SimGroup*>(to)))
            removeKeepingOrder(from, o);
         to->addObject(o);
      } else if (!c->isInspector()) {
         // A nested script item has no object either, so its children are searched in turn with
         // the same two sets.
         moveObjectsBetweenSets(c, from, to);
      }
   }
}

namespace {
// Takes object out of its old set and into the new one. An object never loses its owning
// group without gaining another: a plain set as its new home only references it.
void changeSets(SimObject* object, SimSet* oldSet, SimSet* newSet)
{
   // Equal sets skip the removal, so the object does not lose its place merely to be added again.
   // With no new set the cast yields null: the owning group then keeps the object, while a plain
   // old set lets it go.
   if (oldSet && oldSet != newSet && !(oldSet == object->getGroup() && !dynamic_cast<SimGroup*>(newSet)))
      oldSet->removeObject(object);
   if (newSet)
      newSet->addObject(object);
}

// Puts object in its set where its item now stands: before the object of the nearest
// inspector sibling after it, else at the end.
void placeInSet(SimSet* set, SimObject* object, GuiTreeViewCtrl::Item* item)
{
   // Siblings without an object, or whose object is not in this set, are passed over. With the
   // items p, a script item and B in that order, p's object goes before B's.
   for (GuiTreeViewCtrl::Item* s = item->next; s; s = s->next)
      if (SimObject* after = s->getObject(); after && set->isMember(after)) {
         set->reorderObject(object, after);
         return;
      }
   set->pushObjectToBack(object);
}
} // namespace

// --- hit testing -------------------------------------------------------------------------------

bool GuiTreeViewCtrl::hitTest(const Point2F& globalPoint, Item*& item, std::uint32_t& flags) const
{
   // Both outputs are reset before any return. Callers must check the item as well as the result,
   // because a point inside the grid but below the last row returns true with a null item.
   item = nullptr;
   flags = 0;
   Point2F local;
   globalToLocalCoord(local, globalPoint);
   if (mCellSize.x <= 0.0f || mCellSize.y <= 0.0f)
      return false;
   // Negative coordinates need their own case because the cast truncates toward zero: with cells
   // 20 wide, x = -5 gives -0.25, which would become column 0 instead of a miss.
   const std::int32_t column = local.x < 0.0f ? -1 : std::int32_t(local.x / mCellSize.x);
   const std::int32_t row = local.y < 0.0f ? -1 : std::int32_t(local.y / mCellSize.y);
   if (column < 0 || row < 0 || column >= mSize.x || row >= mSize.y)
      return false;
   flags = OnRow;
   if (std::size_t(row) >= mVisibleItems.size())
      return true;
   item = mVisibleItems[std::size_t(row)];
   // Deeper items start further right: at level 2 with a tab size of 16, the first 32 pixels are
   // indent.
   const float indent = float(item->tabLevel * mTabSize);
   if (local.x < indent) {
      flags |= OnIndent;
      return true;
   }
   const std::vector<RectF>& rects = mProfile->getBitmapArrayRects();
   std::int32_t entry;
   if (item->isInspector())
      entry = item->isExpanded() ? 3 : 7;
   else
      entry = item->isExpanded() ? item->expandedImage : item->normalImage;
   // An image index outside the bitmap array counts as zero width, so such a row has no image area
   // and its text area starts right after the indent.
   const float boxWidth = entry >= 0 && std::size_t(entry) < rects.size() ? rects[std::size_t(entry)].extent.x : 0.0f;
   // With an indent of 32, a box of 16, a text offset of 4 and text 50 wide, x from 32 to below 48
   // is image and from 48 to below 102 is text. Further right only OnRow is set.
   if (local.x < indent + boxWidth)
      flags |= OnImage;
   else if (local.x < indent + boxWidth + float(mTextOffset + item->textWidth))
      flags |= OnText;
   return true;
}

// --- mouse -------------------------------------------------------------------------------------

void GuiTreeViewCtrl::onMouseDown(const GuiEvent& event)
{
   if (!isInteractive()) {
      Parent::onMouseDown(event);
      return;
   }
   if (mProfile->mCanKeyFocus)
      setFirstResponderState(true);
   // The drag state is reset before the hit test, so a press on empty space also clears what an
   // earlier drag left behind.
   mPreviousDropRow = 0;
   mDragPosition = OnItem;
   mPressOnBox = false;
   Item* item = nullptr;
   std::uint32_t flags = 0;
   if (!hitTest(event.mousePoint, item, flags) || !item)
      return;
   // From here on the id is what counts. Selecting, callbacks and the alt command can run script
   // that changes the tree, so the item is looked up again after each of them before it is used.
   const std::int32_t id = item->id;
   const std::uint16_t mod = event.modifier;
   // The order of these tests decides combinations: Ctrl with Shift acts as Ctrl alone. Shift
   // without a selection has no anchor, so it falls through to the Alt test and then to the plain
   // press.
   if (mod & kCtrl) {
      const char* callback;
      if (item->is(Selected)) {
         removeSelection(id);
         callback = "onRemoveSelection";
      } else {
         addSelection(id);
         callback = "onAddSelection";
      }
      // Only items with an object report the change to script; a script item is selected or
      // deselected without a callback.
      if (Item* again = getItem(id))
         if (const SimObject* o = again->getObject())
            raise(callback, {idText(std::int32_t(o->getId())).c_str()});
   } else if ((mod & kShift) && !mSelectedItems.empty()) {
      // The range runs from the first selected item to the clicked one. Either can lack a visible
      // row, for instance under a collapsed parent, and then nothing is added.
      const std::int32_t anchor = findRow(mSelectedItems.front());
      const std::int32_t clicked = findRow(item);
      if (anchor >= 0 && clicked >= 0) {
         // The rows may be rebuilt as each is selected: take their ids first.
         std::vector<std::int32_t> ids;
         // The anchor itself is left out, being selected already. With the anchor at row 5 and a
         // click on row 2, step is -1 and the loop takes 4, 3, 2. A click on the anchor makes
         // start and end equal, so the range is empty.
         const std::int32_t step = clicked > anchor ? 1 : -1;
         for (std::int32_t r = anchor + step; r != clicked + step; r += step)
            ids.push_back(mVisibleItems[std::size_t(r)]->id);
         // Puts an upward range back in top-to-bottom order, so 4, 3, 2 is selected as 2, 3, 4 and
         // the selection order does not depend on the direction of the click.
         if (step < 0)
            std::reverse(ids.begin(), ids.end());
         // Rows already selected are skipped, so they raise no second onAddSelection. Ids whose
         // item has vanished in the meantime are skipped too.
         for (const std::int32_t rowId : ids)
            if (Item* it = getItem(rowId); it && !it->is(Selected)) {
               addSelection(rowId);
               if (Item* again = getItem(rowId))
                  if (const SimObject* o = again->getObject())
                     raise("onAddSelection", {idText(std::int32_t(o->getId())).c_str()});
            }
      }
   } else if (mod & kAlt) {
      if (item->isInspector() && item->getObject()) {
         if (SimGroup* group = dynamic_cast<SimGroup*>(item->getObject())) {
            const std::string groupId = idText(std::int32_t(group->getId()));
            Con::setVariable("instantGroup", groupId.c_str());
            raise("onInstantGroupSelected", {groupId.c_str()});
         }
         mInstantGroupItem = id;
      }
   } else if (!(flags & OnImage)) {
      // Pressing an item that is already selected keeps the whole selection, which is what lets
      // several items be dragged together. A press on the image never gets here and leaves the
      // selection alone.
      if (!item->is(Selected)) {
         clearSelection();
         setItemSelected(id, true);
      }
   }
   item = getItem(id);
   if (!item)
      return;
   if (event.mouseClickCount > 1 && (flags & OnText) && mAltCommand && *mAltCommand)
      Con::evaluate(mAltCommand, false);
   item = getItem(id);
   if (!item || !item->isParent())
      return;
   // Remembered until the button is released: onMouseDragged and onMouseUp both back out when it
   // is set, so opening or closing a parent by its image cannot turn into a drag.
   mPressOnBox = (flags & OnImage) != 0;
   if (mPressOnBox || mFullRowSelect) {
      item->setExpanded(!item->isExpanded());
      if (item->is(VirtualParent) && !item->isInspector())
         onVirtualParentExpand(item);
      scrollVisible(id);
      rebuildVisibleList();
   }
}

void GuiTreeViewCtrl::onMouseMove(const GuiEvent& event)
{
   // The old row's highlight has to go before the parent call, which updates mMouseOverCell to the
   // cell now under the cursor.
   clearHover(mMouseOverCell.y);
   Parent::onMouseMove(event);
   Item* item = nullptr;
   std::uint32_t flags = 0;
   if (hitTest(event.mousePoint, item, flags) && item) {
      item->set(MouseOverBmp, (flags & OnImage) != 0);
      item->set(MouseOverText, (flags & OnText) != 0);
   }
   setUpdate();
}

void GuiTreeViewCtrl::onMouseEnter(const GuiEvent& event)
{
   onMouseMove(event);
}

void GuiTreeViewCtrl::onMouseLeave(const GuiEvent& event)
{
   clearHover(mMouseOverCell.y);
   Parent::onMouseLeave(event);
}

// Script receives the item id, the point as one "x y" string and, only when the item has an
// object, that object's id as a third argument.
void GuiTreeViewCtrl::onRightMouseDown(const GuiEvent& event)
{
   if (!isActive()) {
      Parent::onRightMouseDown(event);
      return;
   }
   Item* item = nullptr;
   std::uint32_t flags = 0;
   if (!hitTest(event.mousePoint, item, flags) || !item)
      return;
   // %g writes at most 13 characters per number, so two of them with a space fit easily.
   char point[64];
   std::snprintf(point, sizeof point, "%g %g", double(event.mousePoint.x), double(event.mousePoint.y));
   const std::string id = idText(item->id);
   if (const SimObject* o = item->getObject())
      raise("onRightMouseDown", {id.c_str(), point, idText(std::int32_t(o->getId())).c_str()});
   else
      raise("onRightMouseDown", {id.c_str(), point});
}

void GuiTreeViewCtrl::onMouseDragged(const GuiEvent& event)
{
   // Dragging needs something selected, and a press that toggled a parent does not count as the
   // start of a drag.
   if (!mSupportMouseDragging || !isInteractive() || mSelectedItems.empty() || mPressOnBox)
      return;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // Called to bring mMouseOverCell up to date, since the row is read from it below; onMouseUp
   // does the same before a drop.
   Parent::onMouseMove(event);
   if (!isMouseLocked())
      lockMouse();
   mDragging = true;
   clearHover(mPreviousDragRow);
   const std::int32_t row = mMouseOverCell.y;
   mCurrentDragRow = row;
   if (row < 0)
      return;
   // Distance from the middle of the row. With items 20 high, row 3 has its middle at 70: y = 64
   // gives -6, beyond the limit of 4, and means above the item; y = 73 gives 3 and means on it.
   const std::int32_t ydiff = std::int32_t(local.y) - mItemHeight * row - mItemHeight / 2;
   if (std::abs(ydiff) > mItemHeight / 5) {
      mDragPosition = ydiff < 0 ? AboveItem : BelowItem;
      setUpdate();
      return;
   }
   mDragPosition = OnItem;
   // Only a drop onto an item highlights its row, so only then is the row noted for clearHover to
   // clean up on the next drag event.
   mPreviousDragRow = row;
   Item* item = nullptr;
   std::uint32_t flags = 0;
   if (hitTest(event.mousePoint, item, flags) && item && !itemLocked(item)) {
      item->set(MouseOverText, true);
      setUpdate();
   }
}

// The walk starts at the item itself, so a selected item counts as well. dropItems relies on this
// to refuse a target inside the moved subtree, which would link the tree into a loop.
bool GuiTreeViewCtrl::isDescendantOfSelection(const Item* item) const
{
   for (const Item* a = item; a; a = a->parent)
      if (a->is(Selected))
         return true;
   return false;
}

// Works on the items first and the sets second: each selected item is unlinked, relinked where
// mDragPosition says, and only then is its object moved, because placeInSet reads the item's new
// siblings. False means that the drop was refused.
bool GuiTreeViewCtrl::dropItems(Item* target)
{
   target->set(MouseOverBmp | MouseOverText, false);
   if (isDescendantOfSelection(target))
      return false;
   // A set whose rows were never built gets its members' items first, so a dropped item's
   // place among them is known and the set keeps the tree's order.
   if (target->isInspector() && target->is(VirtualParent) && !(mFlags & BuildingVisTree)) {
      // The flag is raised around the build, and the test above skips the build when it is already
      // up, so the two cannot nest.
      mFlags |= BuildingVisTree;
      onVirtualParentBuild(target, true);
      mFlags &= ~BuildingVisTree;
      if (!getItem(target->id))
         return false;
   }
   // A copy, so the loop keeps its list even if mSelectedItems changes while items and objects
   // move.
   const std::vector<Item*> moving = mSelectedItems;
   for (Item* p : moving) {
      p->set(MouseOverBmp | MouseOverText, false);
      // The old neighbours and set must be read before unlink takes the item out: they are needed
      // to put it back after a refused drop and to know which set the object leaves.
      Item* oldParent = p->parent;
      Item* oldPrevious = p->previous;
      SimSet* oldSet = setAbove(oldParent);
      unlink(p);
      Item* newParent = nullptr;
      bool placed = false;
      switch (mDragPosition) {
      case OnItem:
         newParent = target;
         // When items may not be dropped into a leaf, the leaf's parent receives them instead, as
         // its first child. A leaf at root level has no parent, so newParent stays null and the
         // drop is refused.
         if (!mDragToItemAllowed && !target->isParent()) {
            newParent = target->parent;
            if (newParent && !newParent->isParent())
               newParent = nullptr;
         }
         if (newParent) {
            p->parent = newParent;
            p->next = newParent->child;
            if (newParent->child)
               newParent->child->previous = p;
            newParent->child = p;
            placed = true;
         }
         break;
      case AboveItem:
         // The item needs a parent at its new place, so dropping above a root item is refused.
         if (target->parent) {
            if (target->previous)
               insertAfter(target->previous, p);
            else
               insertBefore(target, p);
            newParent = target->parent;
            placed = true;
         }
         break;
      default:
         // The row directly beneath an open parent is that of its first child, so a drop below the
         // parent puts the item there and not after the whole subtree.
         if (target->isExpanded() && target->isParent()) {
            p->parent = target;
            p->next = target->child;
            if (target->child)
               target->child->previous = p;
            target->child = p;
            newParent = target;
            placed = true;
         } else if (!target->next && target->parent && target->parent->parent) {
            // Below the last child, the item moves out one level. If R holds A and A holds x and
            // y, a drop below y lands after A within R. If A is itself a root, the next case
            // applies and the item stays inside A, after y.
            insertAfter(target->parent, p);
            newParent = p->parent;
            placed = true;
         } else if (target->parent) {
            insertAfter(target, p);
            newParent = target->parent;
            placed = true;
         }
         break;
      }
      if (!placed) {
         // A drop that would leave the item without a parent: put it back and stop.
         if (oldPrevious)
            insertAfter(oldPrevious, p);
         else if (oldParent) {
            p->parent = oldParent;
            p->next = oldParent->child;
            if (oldParent->child)
               oldParent->child->previous = p;
            oldParent->child = p;
         } else {
            // With neither a previous sibling nor a parent, the item was the first root, so it
            // becomes mRoot again.
            p->next = mRoot;
            if (mRoot)
               mRoot->previous = p;
            mRoot = p;
         }
         rebuildVisibleList();
         return false;
      }
      if (!newParent->isExpanded())
         newParent->setExpanded(true);
      const bool parentChanged = newParent != oldParent;
      SimSet* newSet = setAbove(newParent);
      if (SimObject* o = p->getObject()) {
         // A move under the same parent changes only the order, so set membership is left alone
         // and placeInSet does the rest.
         if (parentChanged)
            changeSets(o, oldSet, newSet);
         // Reordering needs the object to be a member, so this is checked after the change and not
         // assumed.
         if (newSet && newSet->isMember(o))
            placeInSet(newSet, o, p);
         if (!p->next && !p->previous)
            break;
      } else if (!p->isInspector() && newSet) {
         moveObjectsBetweenSets(p, oldSet, newSet);
      }
   }
   rebuildVisibleList();
   scrollVisible(target->id);
   raise("onTreeModified");
   return true;
}

void GuiTreeViewCtrl::onMouseUp(const GuiEvent& event)
{
   // Comes first so that the mouse is released on every path, the early return included.
   if (isMouseLocked())
      unlockMouse();
   if (mSelectedItems.empty() || mPressOnBox) {
      mDragPosition = OnItem;
      mPressOnBox = false;
      mDragging = false;
      return;
   }
   if (mDragging) {
      mDragging = false;
      // Items can be dragged about in a tree that is not editable, but letting go then moves
      // nothing.
      if (mFlags & IsEditable) {
         Parent::onMouseMove(event);
         const std::int32_t row = mMouseOverCell.y;
         if (row != mPreviousDropRow) {
            mPreviousDropRow = row;
            Item* target = nullptr;
            std::uint32_t flags = 0;
            if (hitTest(event.mousePoint, target, flags) && target && !itemLocked(target))
               dropItems(target);
         }
      }
   }
   mDragPosition = OnItem;
   mCurrentDragRow = -1;
   setUpdate();
}

// --- keys --------------------------------------------------------------------------------------

bool GuiTreeViewCtrl::keyMove(Item* p, std::uint8_t keyCode)
{
   switch (keyCode) {
   case KEY_LEFT: {
      Item* oldParent = p->parent;
      // Moving out puts the item beside its parent, which needs a grandparent; otherwise it would
      // become a root. From R, A, p nested in that order, p ends up in R right after A.
      if (!oldParent || !oldParent->parent)
         break;
      SimSet* oldSet = setAbove(oldParent);
      unlink(p);
      insertAfter(oldParent, p);
      SimSet* newSet = setAbove(p->parent);
      if (SimObject* o = p->getObject()) {
         changeSets(o, oldSet, newSet);
         if (newSet && newSet->isMember(o))
            placeInSet(newSet, o, p);
      } else if (!p->isInspector() && newSet) {
         moveObjectsBetweenSets(p, oldSet, newSet);
      }
      break;
   }
   case KEY_UP:
      if (p->previous)
         moveItemUp(p->id);
      break;
   case KEY_RIGHT: {
      Item* q = p->previous;
      // The item becomes the last child of the sibling before it, so the first child has nowhere
      // to go and stays.
      if (!q)
         break;
      SimSet* oldSet = setAbove(p->parent);
      unlink(p);
      appendChild(q, p);
      if (!q->isExpanded())
         q->setExpanded(true);
      SimSet* newSet = setAbove(q);
      if (SimObject* o = p->getObject()) {
         changeSets(o, oldSet, newSet);
         // The item was appended as the last child, so its object simply goes to the end and no
         // search through siblings is needed.
         if (newSet && newSet->isMember(o))
            newSet->pushObjectToBack(o);
      } else if (!p->isInspector() && newSet) {
         moveObjectsBetweenSets(p, oldSet, newSet);
      }
      break;
   }
   case KEY_DOWN:
      // Moving down is done as moving the next sibling up: p, n becomes n, p.
      if (p->next)
         moveItemUp(p->next->id);
      break;
   default:
      return false;
   }
   rebuildVisibleList();
   scrollVisible(p->id);
   return true;
}

bool GuiTreeViewCtrl::keyNavigate(Item* p, std::uint8_t keyCode)
{
   const std::int32_t id = p->id;
   Item* target = nullptr;
   switch (keyCode) {
   case KEY_LEFT:
      // The first press closes an open parent; only a press on a closed or childless item goes on
      // to the parent item.
      if (p->isExpanded() && p->isParent()) {
         setItemExpanded(id, false);
         rebuildVisibleList();
         return true;
      }
      if (!p->parent)
         return false;
      target = p->parent;
      setItemSelected(id, false);
      break;
   case KEY_UP:
      target = p->previous;
      // Finds the row shown just above: the last open descendant of the previous sibling. If A is
      // open with children x and y and B follows, going up from B reaches y. A first child goes to
      // its parent instead.
      if (target)
         while (target->isExpanded() && target->child) {
            target = target->child;
            while (target->next)
               target = target->next;
         }
      else
         target = p->parent;
      clearSelection();
      if (!target)
         return false;
      break;
   case KEY_RIGHT:
      if (!p->isParent())
         return false;
      if (!p->isExpanded()) {
         setItemExpanded(id, true);
         rebuildVisibleList();
         return true;
      }
      // The rebuild may fill in or replace children, so the item is looked up again by id before
      // its first child is taken. With no child the key still counts as handled.
      rebuildVisibleList();
      p = getItem(id);
      if (!p || !p->child)
         return true;
      target = p->child;
      setItemSelected(id, false);
      break;
   case KEY_DOWN: {
      clearSelection();
      if (p->isExpanded() && p->child) {
         target = p->child;
      } else {
         // Without open children, climbs until some ancestor has a next sibling. With A holding x
         // and y and B after A, going down from y climbs to A and reaches B. At the end of the
         // tree n becomes null and there is no target.
         const Item* n = p;
         while (n && !n->next)
            n = n->parent;
         target = n ? n->next : nullptr;
      }
      if (!target)
         return false;
      break;
   }
   default:
      return false;
   }
   // Taken before the selection call, so that scrolling does not depend on the target pointer
   // still being valid.
   const std::int32_t targetId = target->id;
   setItemSelected(targetId, true);
   scrollVisible(targetId);
   return true;
}

bool GuiTreeViewCtrl::onKeyDown(const GuiEvent& event)
{
   if (!isInteractive())
      return true;
   if (event.modifier == 0) {
      if (event.keyCode == KEY_RETURN) {
         if (mAltCommand && *mAltCommand)
            Con::evaluate(mAltCommand, false);
         return true;
      }
      if (event.keyCode == KEY_DELETE && mDeleteObjectAllowed) {
         // Either kind of selection is enough, listed items or the entries of mSelected.
         // onDeletion is raised after the deletion, so its handler sees the finished state.
         if (!mSelectedItems.empty() || !mSelected.empty()) {
            deleteSelection();
            raise("onDeletion");
         }
         return true;
      }
      // Does not end the handling: an arrow key without a modifier is reported to script and still
      // navigates below.
      raise("onKeyDown", {"0", idText(event.keyCode).c_str()});
   }
   // Checked after the callback, which may have changed the selection. Moving and navigating need
   // exactly one item to start from; with none or several the key is swallowed.
   if (mSelectedItems.size() != 1)
      return true;
   Item* p = mSelectedItems.front();
   const bool arrow =
      event.keyCode == KEY_LEFT || event.keyCode == KEY_UP || event.keyCode == KEY_RIGHT || event.keyCode == KEY_DOWN;
   // Alt with an arrow moves the item itself, but only in an editable tree; elsewhere the same
   // keys just navigate.
   if (arrow && (mFlags & IsEditable) && (event.modifier & kAlt))
      return keyMove(p, event.keyCode);
   if (arrow)
      return keyNavigate(p, event.keyCode);
   return Parent::onKeyDown(event);
}
