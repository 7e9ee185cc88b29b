/*
 * Keeps a list of entries with ids and colour schemes, shows one text and lets the user pick
 * another from a temporary list. A click, Return or onAction leads to openPopup, which builds,
 * sizes and places the list and pushes it on the canvas. Every way of closing, whether a row
 * press, a key, a click outside, sleep or script, ends in onSelectionChosen, which reads the
 * selected row, removes the list and then notifies script. mSelIndex is an index into mEntries,
 * while list rows may run backwards; mReverseBase translates between the two.
 */
#include "gui/controls/guiPopUpMenuCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/sim/consoleObject.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultRender.h"
#include "platformSDL/inputCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

using namespace InputEventCodes;

IMPLEMENT_CONOBJECT(GuiPopUpMenuCtrl);
IMPLEMENT_CONOBJECT(GuiPopUpTextListCtrl);
IMPLEMENT_CONOBJECT(GuiPopUpBackgroundCtrl);

namespace {

// Deletes its object when the simulation reaches it: after the input event being handled.
class DeferredDelete : public SimEvent {
public:
   void process(SimObject* object) override { object->deleteObject(); }
};

void deleteAfterThisEvent(SimObject* object)
{
   if (object)
      Sim::postEvent(object, std::make_unique<DeferredDelete>(), Sim::getCurrentTime());
}

void playSound(const GuiControlProfile* profile)
{
   // A missing profile, a null name and an empty name each mean silence.
   if (profile && profile->mSoundButtonDown && *profile->mSoundButtonDown)
      gFMODEventManager.playEvent(profile->mSoundButtonDown);
}

// Up to three space-separated integers (missing ones 0), alpha 255.
ColorI readColor(const char* text)
{
   int c[3] = {0, 0, 0};
   // Scanning stops at the first item that is not a number and leaves the rest 0, so "255 128"
   // becomes (255, 128, 0). The casts keep the low eight bits: 256 becomes 0.
   std::sscanf(text, "%d %d %d", &c[0], &c[1], &c[2]);
   return ColorI(std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255);
}

} // namespace

// --- the list and the background ---------------------------------------------------------------

void GuiPopUpTextListCtrl::onMouseDown(const GuiEvent& event)
{
   playSound(mProfile);
   // The parent handles the press first, because onSelectionChosen reads the list's selected row.
   Parent::onMouseDown(event);
   // A press, not a release, chooses.
   if (GuiPopUpMenuCtrl* popUp = mPopUp)
      popUp->onSelectionChosen();
}

bool GuiPopUpTextListCtrl::onKeyDown(const GuiEvent& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   // Keys with a modifier skip the handling below, so only plain Return and Escape close the list.
   if (event.modifier)
      return Parent::onKeyDown(event);
   GuiPopUpMenuCtrl* popUp = mPopUp;
   if (event.keyCode == KEY_RETURN && popUp) {
      popUp->onSelectionChosen();
      return true;
   }
   if (event.keyCode == KEY_ESCAPE && popUp) {
      // With the selection dropped first, onSelectionChosen finds no row and takes its cancel
      // path; the other order would choose the highlighted entry.
      deselectCells();
      popUp->onSelectionChosen();
      return true;
   }
   return Parent::onKeyDown(event);
}

void GuiPopUpTextListCtrl::onRenderCell(const Point2F& offset, const Point2I& cell, bool selected, bool mouseOver)
{
   const Entry* e = getEntry(cell.y);
   GuiPopUpMenuCtrl* popUp = mPopUp;
   if (!e || !popUp)
      return;
   // The starting colour stands when getEntryColor leaves it untouched, as it does for an unknown
   // id or without a profile.
   ColorI color = mProfile ? mProfile->mFontColors[0] : ColorI(0, 0, 0, 255);
   popUp->getEntryColor(color, e->id, selected, mouseOver);
   GSurface::setBitmapTint(color.toColorF());
   GSurface::drawText(mFont, Point2F(offset.x + 4.0f, offset.y), e->text.c_str(), &color);
}

void GuiPopUpBackgroundCtrl::onMouseDown(const GuiEvent&)
{
   // Deselecting has to come first here too, so that the click counts as a cancel.
   if (GuiPopUpTextListCtrl* list = mList)
      list->deselectCells();
   if (GuiPopUpMenuCtrl* popUp = mPopUp)
      popUp->onSelectionChosen();
}

// --- the menu ----------------------------------------------------------------------------------

GuiPopUpMenuCtrl::GuiPopUpMenuCtrl()
{
   mActive = true;
}

void GuiPopUpMenuCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("maxPopupHeight", TypeS32, FieldOf(GuiPopUpMenuCtrl, mMaxPopupHeight));
}

bool GuiPopUpMenuCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Registration resets both values, so a selection or a replace-text setting made earlier does
   // not survive it.
   mSelIndex = -1;
   mReplaceText = true;
   return true;
}

void GuiPopUpMenuCtrl::addEntry(const char* text, std::int32_t id, std::uint32_t scheme)
{
   if (!text)
      text = "";
   Entry e;
   e.text.assign(text, cutAtCharacterBoundary(text, std::strlen(text), kMaxEntryText));
   e.id = id;
   // Only the low 16 bits of the scheme are kept: 65537 would be stored as 1.
   e.scheme = std::uint16_t(scheme);
   if (const char* tilde = std::strchr(e.text.c_str(), '~'))
      e.key = char16_t(static_cast<unsigned char>(tilde[1]));
   mEntries.push_back(std::move(e));
   if (mPopupOpen && mTl) {
      mTl->addEntry(id, mEntries.back().text.c_str());
      popupContentsChanged();
   }
}

void GuiPopUpMenuCtrl::addScheme(std::uint32_t id, const ColorI& font, const ColorI& fontHL, const ColorI& fontSEL)
{
   // An entry's scheme 0 means that it has none, so a scheme with that id could never be looked
   // up.
   if (id == 0)
      return;
   // Ids are not checked for duplicates. getEntryColor takes the first match, so adding an id
   // again does not replace its colours.
   mSchemes.push_back(Scheme{id, font, fontHL, fontSEL});
}

void GuiPopUpMenuCtrl::clear()
{
   // The colour schemes are kept. Rows of an open list are not removed here; onSelectionChosen
   // checks its row against the new size.
   mEntries.clear();
   setText("");
   mSelIndex = -1;
   mReverseBase = 0;
}

void GuiPopUpMenuCtrl::sort()
{
   std::sort(mEntries.begin(), mEntries.end(),
             [](const Entry& a, const Entry& b) { return strcasecmp(a.text.c_str(), b.text.c_str()) < 0; });
}

const GuiPopUpMenuCtrl::Entry* GuiPopUpMenuCtrl::findEntryById(std::int32_t id) const
{
   // When several entries share an id, the first one is found.
   for (const Entry& e : mEntries)
      if (e.id == id)
         return &e;
   return nullptr;
}

std::int32_t GuiPopUpMenuCtrl::getSelectedId() const
{
   // 0 can also be a real entry's id; getSelectedIndex tells the two cases apart.
   return mSelIndex >= 0 && mSelIndex < size() ? mEntries[std::size_t(mSelIndex)].id : 0;
}

std::int32_t GuiPopUpMenuCtrl::findText(const char* text) const
{
   for (const Entry& e : mEntries)
      if (strcasecmp(e.text.c_str(), text) == 0)
         return e.id;
   return -1;
}

void GuiPopUpMenuCtrl::runCommand()
{
   if (*mCommand) {
      char id[16];
      std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
      // Set before the evaluation so that the command can find out which control ran it.
      Con::setVariable("$ThisControl", id);
      Con::evaluate(mCommand, false);
   }
}

void GuiPopUpMenuCtrl::setSelectedId(std::int32_t id)
{
   for (std::size_t i = 0; i < mEntries.size(); ++i)
      if (mEntries[i].id == id) {
         mSelIndex = std::int32_t(i);
         // A copy, because onSelect may change the entries while the text is still in use. The
         // return after the callback also keeps the loop from going on over a changed vector.
         const std::string text = mEntries[i].text;
         setText(text.c_str());
         char idText[16];
         std::snprintf(idText, sizeof idText, "%d", id);
         Con::callMethod(this, "onSelect", {idText, text.c_str()});
         return;
      }
   // Reached only for an unknown id: the selection is cleared, and both onCancel and the command
   // run. A match above returns after onSelect without running the command.
   setText("");
   mSelIndex = -1;
   Con::callMethod(this, "onCancel");
   runCommand();
}

void GuiPopUpMenuCtrl::setSelectedByText(const char* text)
{
   // Every match fires; the last one stays selected. Ids are copied first: a callback may
   // change the entries.
   std::vector<std::int32_t> ids;
   for (const Entry& e : mEntries)
      if (strcasecmp(e.text.c_str(), text) == 0)
         ids.push_back(e.id);
   // With no match nothing fires and the selection stays. If an earlier callback removed an entry,
   // its id now takes the cancel path of setSelectedId.
   for (std::int32_t id : ids)
      setSelectedId(id);
}

bool GuiPopUpMenuCtrl::getEntryColor(ColorI& out, std::int32_t id, bool selected, bool mouseOver) const
{
   const Entry* e = findEntryById(id);
   if (!e)
      return false;
   // The entry's scheme goes before the profile, and selected goes before mouse-over. A scheme id
   // that was never added falls through to the profile's colours.
   if (e->scheme != 0)
      for (const Scheme& s : mSchemes)
         if (s.id == e->scheme) {
            out = selected ? s.fontColorSEL : mouseOver ? s.fontColorHL : s.fontColor;
            return true;
         }
   // Without a profile the caller's colour stays as it was, although the result is still true.
   if (mProfile)
      out = selected ? mProfile->mFontColors[3] : mouseOver ? mProfile->mFontColors[1] : mProfile->mFontColors[0];
   return true;
}

void GuiPopUpMenuCtrl::setEnumContent(const char* className, const char* fieldName)
{
   AbstractClassRep* rep = AbstractClassRep::findClassRep(className);
   if (!rep) {
      Con::printWarning("failed to locate class rep for '%s'", className);
      return;
   }
   const AbstractClassRep::Field* field = nullptr;
   for (const AbstractClassRep::Field& f : rep->getFieldList())
      if (f.name && strcasecmp(f.name, fieldName) == 0) {
         field = &f;
         break;
      }
   if (!field) {
      Con::printWarning("failed to locate field '%s' for class '%s'", fieldName, className);
      return;
   }
   if (field->type != TypeEnum || !field->enumTable) {
      Con::printWarning("field '%s' is not an enumeration for class '%s'", fieldName, className);
      return;
   }
   // Entries are appended to those already present, with the label as text and the table's index
   // as id.
   for (std::size_t i = 0; i < field->enumTable->count; ++i)
      addEntry(field->enumTable->values[i].label, field->enumTable->values[i].index, 0);
}

// --- drawing -----------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onRender(const Point2F& offset, const RectF&)
{
   if (!mProfile)
      return;
   const RectF r(offset, mExtent);
   const float thickness = float(mProfile->mBorderThickness);
   // Frame and arrow box need both a border and an opaque profile; otherwise only the text is
   // drawn.
   if (mProfile->mBorder && mProfile->mOpaque) {
      GuiDefaultRender::renderFilledBorder(r, mProfile->mBorderColorHL, mProfile->mFillColor, thickness);
      // A box 16 wide, ending 2 short of the right edge: in a control 120 wide it spans 102 to
      // 118. Its fill shows whether the list is open.
      const RectF box(r.point.x + mExtent.x - 18.0f, r.point.y + 2.0f, 16.0f, mExtent.y - 4.0f);
      GuiDefaultRender::renderFilledBorder(box, mProfile->mBorderColorHL,
                                           mPopupOpen ? mProfile->mFillColorHL : mProfile->mFillColorNA, thickness);
   }
   GFont* font = mProfile->getFont();
   if (!font)
      return;
   const float textWidth = mProfile->getTextWidth(getText());
   // Left-justified text starts at 4. For text 40 wide in a control 100 wide, right justification
   // gives 60 and centring 30.
   Point2F local(4.0f, (mExtent.y - font->getHeight()) * 0.5f);
   if (mProfile->mJustify == GuiControlProfile::RightJustify)
      local.x = mExtent.x - textWidth;
   else if (mProfile->mJustify == GuiControlProfile::CenterJustify)
      local.x = (mExtent.x - textWidth) * 0.5f;
   const ColorI color = mProfile->mFontColors[0];
   GSurface::setBitmapTint(color.toColorF());
   GSurface::drawText(font, offset + local, getText(), &color);
}

// --- opening and closing -----------------------------------------------------------------------

void GuiPopUpMenuCtrl::buildPopupChildren()
{
   // Only creates the three controls; openPopup registers and links them. It dereferences all
   // three members straight after this call, so an override has to leave them set, which it can do
   // by calling this method.
   auto* list = new GuiPopUpTextListCtrl(this);
   list->setControlProfile(mProfile);
   list->setFieldFromString("noDuplicates", "false");
   auto* scroll = new GuiScrollCtrl;
   scroll->setControlProfile(mProfile);
   scroll->setFieldFromString("hScrollBar", "AlwaysOff");
   scroll->setFieldFromString("vScrollBar", "dynamic");
   auto* background = new GuiPopUpBackgroundCtrl(this, list);
   mTl = list;
   mSc = scroll;
   mBackground = background;
}

void GuiPopUpMenuCtrl::reverseEntryList()
{
   mTl->clear();
   for (auto it = mEntries.rbegin(); it != mEntries.rend(); ++it)
      mTl->addEntry(it->id, it->text.c_str());
   // Selection and base mirror each other: of 5 entries, index 1 becomes row 3 and the base is 4,
   // so onSelectionChosen gets back 4 - 3 = 1.
   if (mSelIndex >= 0)
      mTl->setSelectedRow(mTl->getRowCount() - 1 - mSelIndex);
   mReverseBase = size() - 1;
}

void GuiPopUpMenuCtrl::openPopup()
{
   GuiCanvas* root = getRoot();
   // One list at a time: a second activation while open changes nothing.
   if (!root || mPopupOpen || !mProfile)
      return;
   buildPopupChildren();
   GuiPopUpTextListCtrl* list = mTl;
   GuiScrollCtrl* scroll = mSc;
   GuiPopUpBackgroundCtrl* background = mBackground;
   // Covering the whole canvas lets the background receive presses outside the list.
   background->setBounds(Point2F(0.0f, 0.0f), root->getExtent());

   GFont* font = mProfile->getFont();
   const float fontHeight = font ? font->getHeight() : 0.0f;
   std::int32_t textWidth = 0;
   for (const Entry& e : mEntries)
      textWidth = std::max(textWidth, std::int32_t(mProfile->getTextWidth(e.text.c_str())));
   // At least as wide as the control: a width of 80 with a text of 100 becomes 110.
   std::int32_t width = std::int32_t(mExtent.x);
   if (width < textWidth)
      width = textWidth + 10;
   list->setCellSize(Point2F(float(width), fontHeight + 3.0f));
   for (const Entry& e : mEntries)
      list->addEntry(e.id, e.text.c_str());
   if (mSelIndex >= 0)
      list->setSelectedRow(mSelIndex);

   const Point2F p = computeGlobalPosition();
   Point2F place(p.x, p.y + mExtent.y);
   // The space below the control, less a margin of 5: on a canvas 600 high, a control at y 100
   // with height 20 leaves 475.
   std::int32_t room = std::int32_t(root->getExtent().y - p.y - mExtent.y - 5.0f);
   float listHeight = list->getExtent().y;
   float scrollHeight = 0.0f;
   bool scrolling = false;
   // Used when the list has to scroll: rows become one unit lower. After the widening above, the
   // width test holds only when text and list are equally wide, and 80 then becomes 100.
   auto narrowRows = [&] {
      if (textWidth >= width)
         width += 20;
      list->setCellSize(Point2F(float(width), fontHeight + 2.0f));
      listHeight = list->getExtent().y;
   };
   // First choice, below and in order. The 5 taken off the room covers the larger height: a list
   // of 473 passes with room 475 and becomes 480 high, ending exactly at 600 in the example above.
   if (float(room) >= listHeight + 2.0f) {
      scrollHeight = listHeight + 7.0f;
      mReverseBase = 0;
   } else if (float(room) < p.y - 5.0f) {
      // More room above than below: the order is reversed so that the first entry lies nearest the
      // control.
      reverseEntryList();
      room = std::int32_t(p.y - 5.0f);
      if (float(room) >= listHeight + 2.0f) {
         scrollHeight = listHeight + 2.0f;
         // Ends one unit above the control: with p.y 500 and a list of 100, it runs from 397 to
         // 499.
         place.y = p.y - (listHeight + 2.0f) - 1.0f;
      } else {
         narrowRows();
         // Too long even for the space above, so it fills it: with p.y 300 the room is 295, and
         // the list runs from 4 to 299.
         place.y = 4.0f;
         scrollHeight = float(room);
         scrolling = true;
      }
   } else {
      // Neither side fits and below is at least as large, so the entries keep their order and
      // scroll.
      mReverseBase = 0;
      narrowRows();
      scrollHeight = float(room);
      scrolling = true;
   }
   Point2F at;
   background->globalToLocalCoord(at, place);
   // A list wider than the control that would cross the right edge moves left until the right
   // edges line up: a control at 700 with width 80 and a list of 110 on a canvas 800 wide give
   // 670.
   if (at.x + float(width) > background->getExtent().x && float(width) - mExtent.x > 0.0f)
      at.x -= float(width) - mExtent.x;
   scroll->setBounds(at, Point2F(float(width) - 1.0f, scrollHeight));

   scroll->registerObject();
   list->registerObject();
   background->registerObject();
   // The list sits in the scroll control and that in the background, so popping the background
   // takes all three off the canvas.
   scroll->addObject(list);
   background->addObject(scroll);
   root->pushDialogControl(background, kPopupLayer);
   // The list's own selected row, which after a reversal is not the entry's index.
   if (scrolling && mSelIndex >= 0)
      list->scrollCellVisible(list->getSelectedCell());
   // Sends the keys to the list, whose onKeyDown handles Return and Escape.
   list->setFirstResponderState(true);
   // Set last; until then onSelectionChosen returns at once.
   mPopupOpen = true;
}

void GuiPopUpMenuCtrl::onSelectionChosen()
{
   if (!mPopupOpen)
      return;
   GuiPopUpTextListCtrl* list = mTl;
   std::int32_t row = list ? list->getSelectedRow() : -1;
   // Turns a row of a reversed list back into an entry index. For a list in normal order the base
   // is 0, so only row 0 passes the test, and it maps to itself.
   if (row != -1 && mReverseBase >= row)
      row = mReverseBase - row;
   // The entries may have been cleared while the list was open; such a row counts as a cancel.
   if (row >= size())
      row = -1;
   mSelIndex = row;
   if (row != -1) {
      if (mReplaceText)
         setText(mEntries[std::size_t(row)].text.c_str());
      if (*mConsoleVariable)
         setVariableInt(mEntries[std::size_t(row)].id);
   }
   // Cleared before the list is taken down, so a nested call, for example through onSleep, returns
   // at once instead of closing twice.
   mPopupOpen = false;
   if (list)
      list->unlockMouse();
   // Unlinked and hidden now; deleted once the input event that closed them is over.
   if (GuiPopUpBackgroundCtrl* background = mBackground) {
      // The canvas it was pushed on: this control may be leaving the tree already.
      if (auto* canvas = dynamic_cast<GuiCanvas*>(background->getParentControl()))
         canvas->popDialogControl(background);
      background->setVisibility(false, false);
      deleteAfterThisEvent(background);
   }
   // Dropped before the callbacks below, so a script that opens the list again from onSelect
   // starts with fresh controls.
   mTl = nullptr;
   mSc = nullptr;
   mBackground = nullptr;
   // The keyboard focus went to the list on opening and returns to the menu here.
   setFirstResponderState(true);

   if (row == -1)
      Con::callMethod(this, "onCancel");
   else {
      char id[16];
      std::snprintf(id, sizeof id, "%d", mEntries[std::size_t(row)].id);
      // Copied because the callback may change or clear the entries.
      const std::string text = mEntries[std::size_t(row)].text;
      Con::callMethod(this, "onSelect", {id, text.c_str()});
   }
   // Runs after a choice and after a cancel alike.
   runCommand();
}

// --- input -------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onSleep()
{
   Parent::onSleep();
   // Keeps a list from staying on the canvas after its menu has gone to sleep. A row still
   // selected then counts as chosen; with the list closed this does nothing.
   onSelectionChosen();
}

void GuiPopUpMenuCtrl::playDownSound() const
{
   playSound(mProfile);
}

void GuiPopUpMenuCtrl::onMouseDown(const GuiEvent&)
{
   playDownSound();
   openPopup();
}

bool GuiPopUpMenuCtrl::onKeyDown(const GuiEvent& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   if (event.keyCode == KEY_RETURN && event.modifier == 0) {
      openPopup();
      return true;
   }
   // Steps without wrapping. With nothing selected (-1), Down picks entry 0 and Up does nothing.
   // Each step goes through setSelectedId, so onSelect fires without the list being opened.
   if ((event.keyCode == KEY_RIGHT || event.keyCode == KEY_DOWN) && mSelIndex + 1 < size())
      setSelectedId(mEntries[std::size_t(mSelIndex + 1)].id);
   else if ((event.keyCode == KEY_LEFT || event.keyCode == KEY_UP) && mSelIndex >= 1)
      setSelectedId(mEntries[std::size_t(mSelIndex - 1)].id);
   // The arrow keys are passed on to the parent even after they moved the selection.
   return Parent::onKeyDown(event);
}

// --- script face -------------------------------------------------------------------------------

ConsoleMethod(GuiPopUpMenuCtrl, add, void, 4, 5, "")
{
   // The scheme is optional and defaults to 0, meaning none. An id that is not a number reads as
   // 0.
   object->addEntry(argv[2], std::atoi(argv[3]), argc > 4 ? std::uint32_t(std::atoi(argv[4])) : 0u);
}

ConsoleMethod(GuiPopUpMenuCtrl, addScheme, void, 6, 6, "")
{
   // Each colour is a single argument of the form "r g b", in the order normal, mouse-over,
   // selected.
   object->addScheme(std::uint32_t(std::atoi(argv[2])), readColor(argv[3]), readColor(argv[4]), readColor(argv[5]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setText, void, 3, 3, "")
{
   // Changes only the text shown; the selected index stays.
   object->setText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, getText, const char*, 2, 2, "")
{
   return object->getText();
}

ConsoleMethod(GuiPopUpMenuCtrl, clear, void, 2, 2, "")
{
   object->clear();
}

ConsoleMethod(GuiPopUpMenuCtrl, sort, void, 2, 2, "")
{
   object->sort();
}

ConsoleMethod(GuiPopUpMenuCtrl, forceOnAction, void, 2, 2, "")
{
   object->onAction();
}

ConsoleMethod(GuiPopUpMenuCtrl, forceClose, void, 2, 2, "")
{
   // Acts like Return in the list: the row selected at that moment is chosen, and without one it
   // is a cancel.
   object->onSelectionChosen();
}

ConsoleMethod(GuiPopUpMenuCtrl, getSelected, std::int32_t, 2, 2, "")
{
   return object->getSelectedId();
}

ConsoleMethod(GuiPopUpMenuCtrl, setSelected, void, 3, 3, "")
{
   // Not a silent change: script callbacks fire, and for an unknown id the control's command runs
   // too.
   object->setSelectedId(std::atoi(argv[2]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setSelectedByText, void, 3, 3, "")
{
   object->setSelectedByText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, getTextById, const char*, 3, 3, "")
{
   const GuiPopUpMenuCtrl::Entry* e = object->findEntryById(std::atoi(argv[2]));
   // An unknown id and an entry with empty text both answer "".
   return e ? Con::returnString(e->text) : "";
}

ConsoleMethod(GuiPopUpMenuCtrl, setEnumContent, void, 4, 4, "")
{
   object->setEnumContent(argv[2], argv[3]);
}

ConsoleMethod(GuiPopUpMenuCtrl, findText, std::int32_t, 3, 3, "")
{
   // The answer is the id of the first match, not its position.
   return object->findText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, size, std::int32_t, 2, 2, "")
{
   return object->size();
}

ConsoleMethod(GuiPopUpMenuCtrl, replaceText, void, 3, 3, "")
{
   // Expects a number: "1" turns replacing on, while a word such as "true" reads as 0 and turns it
   // off.
   object->setReplaceText(std::atoi(argv[2]) != 0);
}
