/*
 * Keeps an ordered list of text rows of equal height, draws the visible ones and lets the mouse
 * and scripts select them. mItems owns the rows, while mSelected and mLastClicked are plain
 * pointers into it, so a deletion has to drop both. An item's selected flag and its place in
 * mSelected change together. Selecting or unselecting a row runs a script callback that may alter
 * the list, so code after such a call must not trust an item pointer. Text is measured only while
 * the profile is referenced, and waking measures every row again.
 */
#include "gui/controls/guiListBoxCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiPanCtrl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "platformSDL/inputCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

using namespace InputEventCodes;

IMPLEMENT_CONOBJECT(GuiListBoxCtrl);

GuiListBoxCtrl::GuiListBoxCtrl()
{
   mActive = true;
}

GuiListBoxCtrl::~GuiListBoxCtrl() = default;

void GuiListBoxCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("AllowMultipleSelections", TypeBool, FieldOf(GuiListBoxCtrl, mMultipleSelections));
   addField("FitParentWidth", TypeBool, FieldOf(GuiListBoxCtrl, mFitParentWidth));
}

// --- items -------------------------------------------------------------------------------------

float GuiListBoxCtrl::textWidth(const char* text) const
{
   return mProfile ? mProfile->getTextWidth(text) : 0.0f;
}

// Takes any index and clamps it to the list: with three rows, 10 appends and -5 inserts at the
// front. Only null text is refused.
std::int32_t GuiListBoxCtrl::insertItem(std::int32_t index, const char* text, void* itemData)
{
   if (!text) {
      Con::printError("GuiListBoxCtrl::insertItem - cannot add NULL string");
      return -1;
   }
   auto item = std::make_unique<Item>();
   item->text = StringTable::insert(text, true);
   item->itemData = itemData;
   const std::int32_t at = std::clamp(index, 0, getItemCount());
   // Without a referenced profile the width is left out here; onWake measures all rows later.
   if (mProfile && mProfile->getRefCount() > 0)
      mWidestText = std::max(mWidestText, textWidth(item->text));
   mItems.insert(mItems.begin() + at, std::move(item));
   // Must follow the insertion, as the height is computed from the number of rows.
   updateSize();
   return index;
}

std::int32_t GuiListBoxCtrl::insertItemWithColor(std::int32_t index, const char* text, const ColorF& color)
{
   // This one value stands for "no colour" and is refused before anything is inserted. readColor
   // produces it from the text "-1 -1 -1".
   if (color.red == -1.0f && color.green == -1.0f && color.blue == -1.0f && color.alpha == 1.0f) {
      Con::printError("GuiListBoxCtrl::insertItem - cannot add NULL color");
      return -1;
   }
   // insertItem hands back the index it was asked for, so -1 means failure only together with null
   // text.
   if (insertItem(index, text) == -1 && !text)
      return -1;
   // Finds the row again after the list has grown. With three rows and index 10 the item went to
   // 3; the count is now 4, so the clamp also gives 3.
   const std::int32_t at = std::clamp(index, 0, getItemCount() - 1);
   mItems[std::size_t(at)]->color = color;
   mItems[std::size_t(at)]->hasColor = true;
   return at;
}

// Compares identity, not text, so rows with equal text stay distinct. The search is linear, and -1
// means the item is not in the list.
std::int32_t GuiListBoxCtrl::indexOf(const Item* item) const
{
   for (std::size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i].get() == item)
         return std::int32_t(i);
   return -1;
}

void GuiListBoxCtrl::deleteItem(std::int32_t index)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::deleteItem - index out of range!");
      return;
   }
   Item* item = mItems[std::size_t(index)].get();
   if (!item) {
      Con::printError("GuiListBoxCtrl::deleteItem - Bad Item Data!");
      return;
   }
   if (item->selected) {
      // The last entry takes its place; no script callback.
      auto it = std::find(mSelected.begin(), mSelected.end(), item);
      // Filling the gap with the last entry avoids shifting the others, at the price of the
      // newest-first order that addSelection builds.
      if (it != mSelected.end()) {
         *it = mSelected.back();
         mSelected.pop_back();
      }
   }
   // A deleted item can no longer anchor a Shift click.
   if (mLastClicked == item)
      mLastClicked = nullptr;
   // Destroys the item, so it comes after the selection and the anchor have let go of it.
   mItems.erase(mItems.begin() + index);
   setUpdate();
}

void GuiListBoxCtrl::clearItems()
{
   // deleteItem keeps selection and anchor consistent at each step, and no script callback runs.
   while (!mItems.empty())
      deleteItem(0);
   mSelected.clear();
   mLastClicked = nullptr;
   // Has to be reset before updateSize, or the empty list would keep the width of its old rows.
   mWidestText = 0.0f;
   updateSize();
}

// The pointer belongs to the list and lasts only until that row is deleted. An index out of range
// gives null without a console message.
const GuiListBoxCtrl::Item* GuiListBoxCtrl::getItem(std::int32_t index) const
{
   return index >= 0 && index < getItemCount() ? mItems[std::size_t(index)].get() : nullptr;
}

std::int32_t GuiListBoxCtrl::getLastClickedIndex() const
{
   // The index is looked up from the pointer on each call, so it stays right when rows are
   // inserted or deleted above the clicked one.
   return mLastClicked ? indexOf(mLastClicked) : -1;
}

// Returns the first row whose whole text matches, or -1. Empty text counts as an error, so a row
// without text cannot be found this way.
std::int32_t GuiListBoxCtrl::findItemText(const char* text, bool caseSensitive) const
{
   if (!text || !*text) {
      Con::printError("GuiListBoxCtrl::findItemText - No Text Specified!");
      return -1;
   }
   for (std::size_t i = 0; i < mItems.size(); ++i) {
      const char* t = mItems[i]->text;
      if (caseSensitive ? std::strcmp(t, text) == 0 : strcasecmp(t, text) == 0)
         return std::int32_t(i);
   }
   return -1;
}

void GuiListBoxCtrl::setItemText(std::int32_t index, const char* text)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::getItemText - index out of range!");
      return;
   }
   if (!text) {
      Con::printError("GuiListBoxCtrl::setItemText - Invalid Text Specified!");
      return;
   }
   mItems[std::size_t(index)]->text = StringTable::insert(text, true);
   // The widest width can only grow here; measureWidest lowers it again at the next wake.
   if (mProfile && mProfile->getRefCount() > 0)
      mWidestText = std::max(mWidestText, textWidth(text));
   setUpdate();
}

void GuiListBoxCtrl::setItemComment(std::int32_t index, const char* comment)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::getItemComment - index out of range!");
      return;
   }
   // Null is stored as an empty string, because onRenderItem reads the first character without a
   // null test.
   mItems[std::size_t(index)]->comment = StringTable::insert(comment ? comment : "", true);
   setUpdate();
}

void GuiListBoxCtrl::setItemColor(std::int32_t index, const ColorF& color)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::setItemColor - invalid index");
      return;
   }
   mItems[std::size_t(index)]->color = color;
   mItems[std::size_t(index)]->hasColor = true;
   setUpdate();
}

void GuiListBoxCtrl::clearItemColor(std::int32_t index)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::setItemColor - invalid index");
      return;
   }
   // Only the flag is dropped. The old colour stays in the item but is no longer drawn.
   mItems[std::size_t(index)]->hasColor = false;
   setUpdate();
}

// --- selection ---------------------------------------------------------------------------------

void GuiListBoxCtrl::addSelection(Item* item, std::int32_t index)
{
   // With multiple selection a selected row is left alone. Otherwise any other selection is
   // cleared first, so at most one row stays selected. Choosing the selected row again returns
   // early in both modes, without a second onSelect.
   if (mMultipleSelections) {
      if (item->selected)
         return;
   } else {
      if (!mSelected.empty() && mSelected.front() == item)
         return;
      clearSelection();
   }
   item->selected = true;
   // The newest selection goes to the front, which is where the single-selection test above looks.
   mSelected.insert(mSelected.begin(), item);
   setUpdate();
   char id[16];
   std::snprintf(id, sizeof id, "%d", index);
   // The callback comes last because the script may delete the item.
   Con::callMethod(this, "onSelect", {id, item->text});
}

void GuiListBoxCtrl::addSelection(std::int32_t index)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::addSelection- index out of range!");
      return;
   }
   addSelection(mItems[std::size_t(index)].get(), index);
}

void GuiListBoxCtrl::removeSelection(Item* item, std::int32_t index)
{
   auto it = std::find(mSelected.begin(), mSelected.end(), item);
   // A row that is not selected causes no onUnSelect callback.
   if (it == mSelected.end())
      return;
   mSelected.erase(it);
   item->selected = false;
   setUpdate();
   char id[16];
   std::snprintf(id, sizeof id, "%d", index);
   // Flag and list are already updated here, so a script asking for the selection no longer sees
   // this row.
   Con::callMethod(this, "onUnSelect", {id, item->text});
}

void GuiListBoxCtrl::removeSelection(std::int32_t index)
{
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::removeSelection - index out of range!");
      return;
   }
   removeSelection(mItems[std::size_t(index)].get(), index);
}

// Runs no onUnSelect callbacks, unlike removeSelection. The flags are reset first, as the list is
// what leads to the items.
void GuiListBoxCtrl::clearSelection()
{
   for (Item* item : mSelected)
      item->selected = false;
   mSelected.clear();
   setUpdate();
}

std::int32_t GuiListBoxCtrl::getSelectedItem() const
{
   if (mSelected.empty())
      return -1;
   // Scans in row order, so the result is the topmost selected row, not the newest. After
   // selecting 5 and then 2, or 2 and then 5, it returns 2.
   for (std::size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i]->selected)
         return std::int32_t(i);
   return -1;
}

std::vector<std::int32_t> GuiListBoxCtrl::getSelectedItems() const
{
   std::vector<std::int32_t> out;
   if (mSelected.empty())
      return out;
   // The indices come out in ascending row order, whatever order the rows were selected in.
   for (std::size_t i = 0; i < mItems.size(); ++i)
      if (mItems[i]->selected)
         out.push_back(std::int32_t(i));
   return out;
}

// -1 clears the selection. With multiple selection another valid index is added to what is already
// selected, so callers wanting a single row clear first.
void GuiListBoxCtrl::setCurSel(std::int32_t index)
{
   if (index == -1) {
      clearSelection();
      return;
   }
   if (index < 0 || index >= getItemCount()) {
      Con::printError("GuiListBoxCtrl::setCurSel - index out of range!");
      return;
   }
   addSelection(index);
}

void GuiListBoxCtrl::setCurSelRange(std::int32_t start, std::int32_t stop)
{
   if (mItems.empty())
      return;
   const std::int32_t last = getItemCount() - 1;
   // Both ends are clamped and may come in either order: in a list of five rows, 3 and 999999
   // select rows 3 and 4.
   start = std::clamp(start, 0, last);
   stop = std::clamp(stop, 0, last);
   // Going by index has each step check the range again, since an onSelect callback may shorten
   // the list. With single selection each row replaces the one before, so the highest row remains.
   for (std::int32_t i = std::min(start, stop); i <= std::max(start, stop); ++i)
      addSelection(i);
}

// --- size and drawing --------------------------------------------------------------------------

void GuiListBoxCtrl::measureWidest()
{
   // Starting from zero lets the width shrink after long texts have gone or the font has changed.
   mWidestText = 0.0f;
   for (const auto& item : mItems)
      mWidestText = std::max(mWidestText, textWidth(item->text));
}

void GuiListBoxCtrl::updateSize()
{
   // Row height and text width come from the profile's font, so nothing is computed until the
   // profile is referenced. onWake repeats the call.
   if (!mProfile || mProfile->getRefCount() <= 0)
      return;
   // Under a parent that is neither a scroll nor a pan control the row width keeps its former
   // value.
   if (mFitParentWidth) {
      if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParentControl()))
         mItemSize.x = scroll->getContentExtent().x;
      else if (auto* pan = dynamic_cast<GuiPanCtrl*>(getParentControl()))
         mItemSize.x = pan->getInnerExtent().x;
   } else {
      // A widest text of 80 gives rows 86 wide, and an empty list gives 7.
      mItemSize.x = std::max(mWidestText, 1.0f) + 6.0f;
   }
   GFont* font = mProfile->getFont();
   mItemSize.y = (font ? font->getHeight() : 0.0f) + 2.0f;
   // A font height of 14 gives rows of 16, so ten rows make the control 160 high.
   resizeTo(Point2F(mItemSize.x, float(mItems.size()) * mItemSize.y));
}

bool GuiListBoxCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Rows added while the profile was not referenced have not been measured, so this must precede
   // updateSize.
   measureWidest();
   updateSize();
   return true;
}

void GuiListBoxCtrl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // Runs after the base has applied its sizing rules, because a list fitted to its parent takes
   // its row width from the parent's new inner size.
   updateSize();
}

void GuiListBoxCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   // The row height is a divisor below and stays zero until updateSize has run with a profile.
   if (!mProfile || mProfile->getRefCount() <= 0 || mItemSize.y <= 0.0f)
      return;
   const float bottom = updateRect.point.y + updateRect.extent.y;
   // Rows above the update rectangle are skipped without a look at their items.
   const std::size_t first =
       std::size_t(std::max(0.0f, std::floor((updateRect.point.y - offset.y) / mItemSize.y)));
   // With offset.y -40, rows of 16 and an update rectangle at 0, drawing starts at row 2, which
   // spans -8 to 8. The lower bound of 0 covers a rectangle above the list, where the quotient is
   // negative and could not become an unsigned index.
   for (std::size_t i = first; i < mItems.size(); ++i) {
      const float top = offset.y + float(i) * mItemSize.y;
      if (top + mItemSize.y <= updateRect.point.y)
         continue;
      // Rows only go further down, so the first one below the rectangle ends the loop.
      if (top >= bottom)
         break;
      const Item& item = *mItems[i];
      float shift = 0.0f;
      if (item.hasColor) {
         // The swatch is a 5 x 5 square inside a 7 x 7 black frame. Its centre lies 8 below the
         // top of the row whatever the font height, and the text moves right by 6 to make room.
         const Point2F centre(offset.x + mProfile->mTextOffset.x + 3.0f, top + 8.0f);
         GSurface::fillRect(RectF(centre.x - 2.0f, centre.y - 2.0f, 5.0f, 5.0f), item.color.toColorI());
         GSurface::drawRect(RectF(centre.x - 3.0f, centre.y - 3.0f, 7.0f, 7.0f), ColorI(0, 0, 0, 255));
         shift = 6.0f;
      }
      onRenderItem(RectF(offset.x + mProfile->mTextOffset.x + shift, top, mItemSize.x, mItemSize.y), item);
   }
   GSurface::setClipRect(updateRect);
}

void GuiListBoxCtrl::onRenderItem(const RectF& rect, const Item& item)
{
   // The highlight has to be drawn before the text, or it would cover it.
   if (item.selected)
      GSurface::fillRect(rect, mProfile->mFillColor);
   GSurface::setBitmapTint(mProfile->mFontColors[0].toColorF());
   drawProfileText(rect.point.x + 2.0f, rect.point.y, rect.extent.x, rect.extent.y, item.text);
   // The comment shares the row's rectangle with the text and is set against its right edge.
   if (*item.comment)
      drawAlignedText(rect.point.x, rect.point.y, rect.extent.x, rect.extent.y, item.comment,
                      GuiControlProfile::RightJustify);
}

// --- mouse -------------------------------------------------------------------------------------

void GuiListBoxCtrl::rememberClicked(Item* item, std::int32_t row)
{
   // Script callbacks of the click may have deleted or moved the item.
   mLastClicked = row < getItemCount() && mItems[std::size_t(row)].get() == item ? item : nullptr;
}

void GuiListBoxCtrl::onMouseDown(const GuiEvent& event)
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // A row height of zero means the list has not been sized yet, and the division below needs it
   // positive.
   if (local.y < 0.0f || mItemSize.y <= 0.0f)
      return;
   // With rows of 16, a click at y 35 falls in row 2. Clicks below the last row are ignored and
   // leave the selection as it is.
   const std::int32_t row = std::int32_t(std::floor(local.y / mItemSize.y));
   if (row >= getItemCount())
      return;
   if (mProfile && *mProfile->mSoundButtonDown)
      gFMODEventManager.playEvent(mProfile->mSoundButtonDown);
   Item* item = mItems[std::size_t(row)].get();

   if (mMultipleSelections) {
      if (event.modifier & ModCtrl) {
         // Unselecting by Ctrl does nothing else. The item is not read after the callback,
         // which may delete it.
         if (item->selected) {
            removeSelection(item, row);
            return;
         }
         addSelection(item, row);
      } else if (event.modifier & ModShift) {
         // Shift extends from the last clicked row and keeps what is already selected: anchor 2
         // and a click on 5 add rows 2 to 5. Row 5 then becomes the next anchor. Without an anchor
         // only the clicked row is added.
         const std::int32_t anchor = getLastClickedIndex();
         if (anchor >= 0)
            setCurSelRange(anchor, row);
         else
            addSelection(item, row);
      } else {
         const std::int32_t first = getSelectedItem();
         if (first >= 0 && first != row)
            clearSelection();
         addSelection(item, row);
      }
      // The item may be gone by now, so its pointer is only compared, not followed. The test must
      // come before rememberClicked, which would make it true for every click.
      if (mLastClicked == item && event.mouseClickCount == 2 && hasMethod("onDoubleClick"))
         Con::callMethod(this, "onDoubleClick");
      rememberClicked(item, row);
      return;
   }

   // Read before the selection changes, as the callbacks may delete the item. On a fresh row the
   // first click of a double click selects it, and the second finds it selected.
   const bool wasSelected = item->selected;
   if (getSelectedItem() != -1 && !wasSelected)
      clearSelection();
   setCurSel(row);
   if (wasSelected && event.mouseClickCount == 2 && hasMethod("onDoubleClick"))
      Con::callMethod(this, "onDoubleClick");
   rememberClicked(item, row);
   // onDoubleClick needs a count of exactly 2, while the alternate command also runs on the third
   // and later clicks of a series.
   if (wasSelected && event.mouseClickCount > 1 && *mAltCommand) {
      char id[16];
      std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
      Con::setVariable("$ThisControl", id);
      Con::evaluate(mAltCommand, false);
   }
}

// --- script face -------------------------------------------------------------------------------

namespace {
// Three words (spaces, tabs or newlines) as red, green, blue with alpha 1; false otherwise.
bool readColor(const char* text, ColorF& out)
{
   float v[3];
   int n = 0;
   const char* p = text;
   while (*p) {
      while (*p == ' ' || *p == '\t' || *p == '\n')
         ++p;
      if (!*p)
         break;
      char* end = nullptr;
      const float f = std::strtof(p, &end);
      // Words after the third are counted but not stored, so "1 0 0 1" ends with n at 4 and is
      // refused, while "1 0.5 0" gives red 1, green 0.5 and blue 0.
      if (n < 3)
         v[n] = f;
      ++n;
      // A word that does not start with a number still counts, with value 0; moving on by one
      // character guarantees progress. The loop below drops the rest of the word, so "0.5x" reads
      // as 0.5.
      p = end && end != p ? end : p + 1;
      while (*p && *p != ' ' && *p != '\t' && *p != '\n')
         ++p;
   }
   if (n != 3)
      return false;
   out = ColorF(v[0], v[1], v[2], 1.0f);
   return true;
}
} // namespace

// Script arguments start at argv[2]. The two numbers are the least and greatest argc, which
// includes the two entries before them.
ConsoleMethod(GuiListBoxCtrl, setMultipleSelection, void, 3, 3, "")
{
   object->setMultipleSelection(Con::readBool(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, clearItems, void, 2, 2, "")
{
   object->clearItems();
}

ConsoleMethod(GuiListBoxCtrl, clearSelection, void, 2, 2, "")
{
   object->clearSelection();
}

ConsoleMethod(GuiListBoxCtrl, setSelected, void, 3, 4, "")
{
   // Without the second argument the row is selected; a false one unselects it.
   const bool on = argc > 3 ? Con::readBool(argv[3]) : true;
   if (on)
      object->addSelection(std::atoi(argv[2]));
   else
      object->removeSelection(std::atoi(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, getItemCount, std::int32_t, 2, 2, "")
{
   return object->getItemCount();
}

ConsoleMethod(GuiListBoxCtrl, getSelCount, std::int32_t, 2, 2, "")
{
   return object->getSelCount();
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItem, std::int32_t, 2, 2, "")
{
   return object->getSelectedItem();
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItems, const char*, 2, 2, "")
{
   // The result is a string in three forms: "-1" for no selection, a bare index for one row, and
   // for several rows each index followed by a space, as in "1 3 5 ".
   if (object->getSelCount() == 0)
      return "-1";
   const std::vector<std::int32_t> items = object->getSelectedItems();
   if (items.size() == 1)
      return Con::returnString(std::to_string(items[0]));
   std::string out;
   for (std::int32_t i : items)
      out += std::to_string(i) + " ";
   return Con::returnString(out);
}

ConsoleMethod(GuiListBoxCtrl, findItemText, std::int32_t, 3, 4, "")
{
   // The search ignores case unless the second argument is true.
   return object->findItemText(argv[2], argc > 3 && Con::readBool(argv[3]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSel, void, 3, 3, "")
{
   object->setCurSel(std::atoi(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSelRange, void, 3, 4, "")
{
   // Without an end the range runs to the last row, since setCurSelRange clamps 999999 to it.
   object->setCurSelRange(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 999999);
}

ConsoleMethod(GuiListBoxCtrl, addItem, void, 3, 4, "")
{
   if (argc < 4) {
      object->addItem(argv[2]);
      return;
   }
   ColorF color;
   // The colour is parsed before anything is inserted, so a malformed one adds no row.
   if (!readColor(argv[3], color)) {
      Con::printError("GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!");
      return;
   }
   // The current count as index means the row is appended.
   object->insertItemWithColor(object->getItemCount(), argv[2], color);
}

ConsoleMethod(GuiListBoxCtrl, setItemColor, void, 4, 4, "")
{
   const std::int32_t index = std::atoi(argv[2]);
   ColorF color;
   if (!readColor(argv[3], color)) {
      Con::printError("GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!");
      return;
   }
   object->setItemColor(index, color);
}

ConsoleMethod(GuiListBoxCtrl, clearItemColor, void, 3, 3, "")
{
   object->clearItemColor(std::atoi(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, insertItem, void, 4, 4, "")
{
   // Scripts pass the text first and the index second, the reverse of the method's own order.
   object->insertItem(std::atoi(argv[3]), argv[2]);
}

ConsoleMethod(GuiListBoxCtrl, deleteItem, void, 3, 3, "")
{
   object->deleteItem(std::atoi(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, getItemText, const char*, 3, 3, "")
{
   // getItem reports nothing itself, so the message is printed here and the script receives an
   // empty string.
   const GuiListBoxCtrl::Item* item = object->getItem(std::atoi(argv[2]));
   if (!item) {
      Con::printError("GuiListBoxCtrl::getItemText - index out of range!");
      return "";
   }
   return item->text;
}

ConsoleMethod(GuiListBoxCtrl, setItemText, void, 4, 4, "")
{
   object->setItemText(std::atoi(argv[2]), argv[3]);
}

ConsoleMethod(GuiListBoxCtrl, setItemComment, void, 4, 4, "")
{
   object->setItemComment(std::atoi(argv[2]), argv[3]);
}
