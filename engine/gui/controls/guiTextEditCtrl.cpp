/*
 * Edits a line of text held as UTF-16 units, so the cursor, the marked block and the length limit
 * count units, not bytes. onKeyDown offers a key to Backspace, then to the Shift, Ctrl or plain
 * handler, then to Tab completion and typing; what remains goes to the base class unless the
 * control sinks it. Typing, deleting and pasting save a single undo step, change the text and then
 * run the script command and set the bound variable. The mouse marks from an anchor to the cursor,
 * and drawing scrolls the text to keep the cursor in view.
 */
#include "gui/controls/guiTextEditCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "core/unicodeText.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/controls/guiMLTextStrip.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultRender.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace InputEventCodes;

IMPLEMENT_CONOBJECT(GuiTextEditCtrl);

namespace {
constexpr std::uint32_t kBlinkMs = 500;
constexpr std::uint32_t kBlinkFrames = 3;

// Takes capital letters only and relies on the letter key codes running in sequence: 'C' gives
// KEY_A + 2. Being constexpr, it can serve as a case label.
constexpr std::uint8_t letterKey(char c)
{
   return std::uint8_t(KEY_A + (c - 'A'));
}

std::u16string toUTF16(const char* text)
{
   if (!text || !*text)
      return {};
   const std::size_t bytes = std::strlen(text);
   // UTF-8 never gives more UTF-16 units than it has bytes, so this buffer is large enough; it is
   // then cut to the count the conversion returns.
   std::u16string out(bytes + 1, u'\0');
   out.resize(convertUTF8toUTF16(std::string_view(text, bytes), out.data(), out.size()));
   return out;
}

std::string toUTF8(const char16_t* text, std::size_t n)
{
   // One unit needs at most three bytes, and a surrogate pair takes four for its two units, so 5
   // units get a buffer of 16 with the spare byte.
   std::string out(n * 3 + 1, '\0');
   out.resize(convertUTF16toUTF8(text, n, out.data(), out.size()));
   return out;
}

// At most limit units, never half a surrogate pair.
std::u16string cutUnits(const std::u16string& text, std::size_t limit)
{
   if (text.size() <= limit)
      return text;
   // If the first unit left out is a low surrogate, its other half would be the last one kept, so
   // that goes too: with limit 4 and a pair at units 3 and 4, three units stay.
   std::size_t n = limit;
   if (n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF)
      --n;
   return text.substr(0, n);
}

bool hasText(const char* text)
{
   return text && *text;
}
} // namespace

GuiTextEditCtrl::GuiTextEditCtrl() : mPasswordMask(StringTable::insert("*"))
{
   mActive = true;
}

void GuiTextEditCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("validate", TypeString, FieldOf(GuiTextEditCtrl, mValidate));
   addField("escapeCommand", TypeString, FieldOf(GuiTextEditCtrl, mEscapeCommand));
   addField("historySize", TypeS32, FieldOf(GuiTextEditCtrl, mHistorySize));
   addField("password", TypeBool, FieldOf(GuiTextEditCtrl, mPassword));
   addField("tabComplete", TypeBool, FieldOf(GuiTextEditCtrl, mTabComplete));
   addField("sinkAllKeyEvents", TypeBool, FieldOf(GuiTextEditCtrl, mSinkAllKeyEvents));
   addField("password", TypeBool, FieldOf(GuiTextEditCtrl, mPassword));
   addField("passwordMask", TypeString, FieldOf(GuiTextEditCtrl, mPasswordMask));
   addField("ignoreCharacters", TypeString, FieldOf(GuiTextEditCtrl, mIgnoreCharacters));
}

// --- text ------------------------------------------------------------------------------------

void GuiTextEditCtrl::setText(const char* text)
{
   if (hasText(text))
      Parent::setText(text);
   // Keys and drawing work on mEdit, not on the base class's text. The old cursor and block
   // positions belong to the former text, so both are reset.
   mEdit = toUTF16(text);
   mCursor = length();
   clearBlock();
}

void GuiTextEditCtrl::setScriptValue(const char* value)
{
   mEdit = toUTF16(value);
   mCursor = length();
   clearBlock();
}

const char* GuiTextEditCtrl::getScriptValue()
{
   const std::string text = getEditText();
   // A password never enters the string table, where it would stay for the program's life.
   if (mPassword)
      return Con::returnString(text);
   return StringTable::insert(text.c_str());
}

std::string GuiTextEditCtrl::getEditText() const
{
   return toUTF8(mEdit.data(), mEdit.size());
}

void GuiTextEditCtrl::setCursorPos(std::int32_t position)
{
   // The length itself is a valid position, after the last unit: with 5 units, 9 becomes 5 and -1
   // becomes 0.
   const std::int32_t clamped = std::clamp(position, 0, length());
   if (clamped != mCursor) {
      mCursor = clamped;
      setUpdate();
   }
}

void GuiTextEditCtrl::selectAllText()
{
   mBlockStart = 0;
   mBlockEnd = length();
   setUpdate();
}

void GuiTextEditCtrl::evaluateWithThisControl(const char* text)
{
   char id[16];
   std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
   // The variable is global and is not put back afterwards, so it has to be set right before each
   // evaluation.
   Con::setVariable("$ThisControl", id);
   Con::evaluate(text, false);
}

void GuiTextEditCtrl::forceValidateText()
{
   if (hasText(mValidate))
      evaluateWithThisControl(mValidate);
}

void GuiTextEditCtrl::execConsoleCallback()
{
   if (hasText(mCommand))
      evaluateWithThisControl(mCommand);
   // The text is read after the command has run, so a change made by the command reaches the
   // variable. The cut at kMaxText bytes falls on a character boundary, which keeps the UTF-8
   // whole.
   if (hasText(mConsoleVariable)) {
      const std::string text = getEditText();
      setVariableText(text.substr(0, cutAtCharacterBoundary(text.c_str(), text.size(), kMaxText)).c_str());
   }
}

void GuiTextEditCtrl::deleteBlock()
{
   // Needs a marked block inside the text; the callers test hasBlock first. The cursor moves to
   // the block's start because its old place may lie past the shortened text.
   mEdit.erase(std::size_t(mBlockStart), std::size_t(mBlockEnd - mBlockStart));
   mCursor = mBlockStart;
   clearBlock();
}

void GuiTextEditCtrl::saveUndo()
{
   // There is one step only, and each call overwrites it, so this must run before the text is
   // changed.
   mUndo = Undo{mEdit, mBlockStart, mBlockEnd, mCursor};
}

void GuiTextEditCtrl::undo()
{
   // The present state and the saved one change places, so a second undo works as a redo: after
   // "abc" became "abcd", undo gives "abc" and the next undo gives "abcd" again.
   Undo current{mEdit, mBlockStart, mBlockEnd, mCursor};
   mEdit = mUndo.text;
   mBlockStart = mUndo.blockStart;
   mBlockEnd = mUndo.blockEnd;
   mCursor = std::clamp(mUndo.cursor, 0, length());
   mUndo = std::move(current);
}

// --- history ---------------------------------------------------------------------------------

void GuiTextEditCtrl::updateHistory(const std::u16string& text, bool moveIndex)
{
   // Passwords are not remembered.
   if (mHistorySize <= 0 || mPassword || mHistory.empty())
      return;
   // Cut before the comparison, so that an overlong line still matches its stored, shortened form
   // and is not stored twice in a row.
   const std::u16string line = cutUnits(text, kHistoryLine);
   if (mHistoryLast < 0 || mHistory[std::size_t(mHistoryLast)] != line) {
      // When the last slot is in use the oldest line goes and the others move down, which keeps
      // the slot count set in onAdd. With slots a, b, c, storing d leaves b, c, d, and an index of
      // 2 becomes 1 to stay on the same line.
      if (mHistoryLast == std::int32_t(mHistory.size()) - 1) {
         mHistory.erase(mHistory.begin());
         mHistory.emplace_back();
         if (mHistoryIndex > 0)
            --mHistoryIndex;
      } else {
         ++mHistoryLast;
      }
      mHistory[std::size_t(mHistoryLast)] = line;
   }
   // One past the newest line means that none is being shown, so the next Up reaches the newest.
   if (moveIndex)
      mHistoryIndex = mHistoryLast + 1;
}

void GuiTextEditCtrl::showHistoryLine(std::int32_t index)
{
   // An index outside the stored lines, such as the one past the newest that Down stops at,
   // empties the field.
   mEdit = index >= 0 && index <= mHistoryLast ? mHistory[std::size_t(index)] : std::u16string();
   mCursor = length();
   clearBlock();
}

void GuiTextEditCtrl::loseFocusSteps()
{
   // The line is stored before the validation scripts run, so the history gets the text as it was
   // typed even if a script then changes it.
   updateHistory(mEdit, true);
   forceValidateText();
   if (hasMethod("onValidate"))
      Con::callMethod(this, "onValidate");
   setUpdate();
}

// --- clipboard -------------------------------------------------------------------------------

void GuiTextEditCtrl::copyBlock(bool cut)
{
   if (mPassword || !hasBlock())
      return;
   // Saved for a plain copy too, which replaces the former undo step; undoing then brings back the
   // marked block that is cleared below.
   saveUndo();
   const std::string text = toUTF8(mEdit.data() + mBlockStart, std::size_t(mBlockEnd - mBlockStart));
   Platform::setClipboard(text.c_str());
   if (cut)
      deleteBlock();
   clearBlock();
}

void GuiTextEditCtrl::paste()
{
   const std::u16string pasted = toUTF16(stripMLControlChars(Platform::getClipboard()));
   if (pasted.empty())
      return;
   saveUndo();
   const std::int32_t before = length();
   if (hasBlock())
      deleteBlock();
   // The room is counted on the length before the block went; never negative.
   const std::int32_t room = std::max(0, mMaxLength - before);
   const std::u16string piece = cutUnits(pasted, std::size_t(room));
   mEdit.insert(std::size_t(std::min(mCursor, length())), piece);
   // The length less the piece is the length before the insertion, so this is the insertion point
   // plus the piece. In "abcd" with the cursor at 2, pasting "XY" gives min(2, 4) + 2 = 4, just
   // after the Y.
   mCursor = std::min(mCursor, length() - std::int32_t(piece.size())) + std::int32_t(piece.size());
   Con::callMethod(this, "onPaste");
}

// --- keys --------------------------------------------------------------------------------------

bool GuiTextEditCtrl::handleShiftKey(const GuiEvent& event)
{
   const std::int32_t L = length();
   switch (event.keyCode) {
   case KEY_TAB:
      if (!mTabComplete)
         return false;
      Con::callMethod(this, "onTabComplete", {"1"});
      return true;
   case KEY_END:
      mBlockStart = mCursor;
      mBlockEnd = L;
      mCursor = L;
      // From the end already: nothing is marked (an empty block would let Shift+Left end it
      // before its start).
      if (mBlockStart == mBlockEnd)
         clearBlock();
      return true;
   case KEY_HOME:
      mBlockStart = 0;
      mBlockEnd = mCursor;
      mCursor = 0;
      return true;
   case KEY_LEFT:
      if (mCursor > 0 && L > 0) {
         // The cursor sits at one edge of the block, and that edge moves. At the end edge, Left
         // shrinks the block; otherwise it extends the start. From cursor 4 with no block, two
         // presses mark 2 to 4, and Shift+Right then shrinks that to 3 to 4 through the matching
         // test on the start edge.
         if (hasBlock() && mBlockEnd == mCursor) {
            --mBlockEnd;
            --mCursor;
            if (mBlockEnd == mBlockStart)
               clearBlock();
         } else {
            const std::int32_t old = mCursor;
            --mCursor;
            mBlockStart = mCursor;
            if (!hasBlock())
               mBlockEnd = old;
         }
      }
      return true;
   case KEY_RIGHT:
      if (mCursor < L) {
         if (hasBlock() && mBlockStart == mCursor) {
            ++mBlockStart;
            ++mCursor;
            if (mBlockStart == mBlockEnd)
               clearBlock();
         } else {
            // With nothing marked, both edges start at the cursor and then the end grows: from
            // cursor 2 the block becomes 2 to 3.
            if (!hasBlock())
               mBlockStart = mBlockEnd = mCursor;
            ++mBlockEnd;
            ++mCursor;
         }
      }
      return true;
   default:
      return false;
   }
}

bool GuiTextEditCtrl::handleCtrlKey(const GuiEvent& event)
{
   struct Alias {
      std::uint8_t letter, key;
   };
   static constexpr Alias kAliases[] = {{letterKey('A'), KEY_HOME},  {letterKey('B'), KEY_LEFT}, {letterKey('D'), KEY_DELETE}, {letterKey('E'), KEY_END},
                                        {letterKey('F'), KEY_RIGHT}, {letterKey('N'), KEY_DOWN}, {letterKey('P'), KEY_UP}};
   for (const Alias& a : kAliases)
      if (event.keyCode == a.letter) {
         // The modifier must be cleared so that onKeyDown takes the copy to the plain handler. If
         // it stayed set, the key would come back here, where Ctrl+D, now Delete, would empty the
         // whole field instead of removing one unit.
         GuiEvent plain = event;
         plain.modifier = 0;
         plain.keyCode = a.key;
         return onKeyDown(plain);
      }
   switch (event.keyCode) {
   case letterKey('C'):
      copyBlock(false);
      return true;
   case letterKey('X'):
      copyBlock(true);
      return true;
   case letterKey('V'):
      paste();
      execConsoleCallback();
      return true;
   case letterKey('Z'):
      // A drag in progress owns the block and cursor: undo waits for its end.
      if (!mDragging)
         undo();
      return true;
   case letterKey('U'):
   case KEY_DELETE:
      saveUndo();
      mEdit.clear();
      mCursor = 0;
      clearBlock();
      execConsoleCallback();
      return true;
   default:
      return false;
   }
}

bool GuiTextEditCtrl::handlePlainKey(const GuiEvent& event, bool& handled)
{
   const std::int32_t L = length();
   // The result is reported through handled; onKeyDown does not look at the return value.
   handled = true;
   switch (event.keyCode) {
   case KEY_RETURN:
   case KEY_NUMPADENTER: {
      // Read once, so that both uses below agree even if a script changes the profile in between.
      const bool returnTab = mProfile && mProfile->mReturnTab;
      if (returnTab)
         loseFocusSteps();
      else
         forceValidateText();
      // Stores the line as validation left it. If loseFocusSteps has just stored the same text,
      // this adds nothing.
      updateHistory(mEdit, true);
      mChangedSinceHistory = false;
      if (hasText(mAltCommand))
         evaluateWithThisControl(mAltCommand);
      if (hasMethod("onReturn"))
         Con::callMethod(this, "onReturn");
      if (returnTab)
         if (GuiCanvas* root = getRoot())
            root->tabNext();
      return true;
   }
   case KEY_ESCAPE:
      if (hasText(mEscapeCommand)) {
         evaluateWithThisControl(mEscapeCommand);
         return true;
      }
      handled = false;
      return false;
   case KEY_END:
      mCursor = L;
      clearBlock();
      return true;
   case KEY_HOME:
      mCursor = 0;
      clearBlock();
      return true;
   case KEY_LEFT:
      clearBlock();
      mCursor = std::max(0, mCursor - 1);
      return true;
   case KEY_RIGHT:
      clearBlock();
      mCursor = std::min(L, mCursor + 1);
      return true;
   case KEY_UP:
   case KEY_DOWN:
      // An edited line is stored before browsing so that it is not lost, and the index stays put.
      // With a and b stored, the index at 2 and "c" typed, Up shows b and Down then brings c back.
      if (mChangedSinceHistory) {
         updateHistory(mEdit, false);
         mChangedSinceHistory = false;
      }
      if (event.keyCode == KEY_UP) {
         mHistoryIndex = std::max(0, mHistoryIndex - 1);
         // With no history the newest index is -1 and this one is 0, so Up leaves the text alone.
         if (mHistoryIndex <= mHistoryLast)
            showHistoryLine(mHistoryIndex);
      } else {
         ++mHistoryIndex;
         if (mHistoryIndex > mHistoryLast)
            mHistoryIndex = mHistoryLast + 1;
         showHistoryLine(mHistoryIndex);
      }
      return true;
   case KEY_INSERT:
      mInsertOn = !mInsertOn;
      return true;
   case KEY_DELETE:
      saveUndo();
      if (hasBlock())
         deleteBlock();
      else if (mCursor < L)
         mEdit.erase(std::size_t(mCursor), 1);
      mChangedSinceHistory = true;
      execConsoleCallback();
      return true;
   default:
      handled = false;
      return false;
   }
}

bool GuiTextEditCtrl::typeCharacter(const GuiEvent& event)
{
   const char16_t c = char16_t(event.ascii);
   // Keys without a character, and characters the font does not have, are declined here so that
   // onKeyDown can pass them on.
   if (c == 0 || !font()->isValidChar(c))
      return false;
   // Compared as single bytes, as the field holds them.
   if (c < 256 && *mIgnoreCharacters && std::strchr(mIgnoreCharacters, int(c)))
      return false;
   const std::int32_t L = length();
   if (mProfile->mNumbersOnly) {
      // Digits are accepted at any position, a minus only at position 0. When inserting, a second
      // leading minus is refused; when overwriting, it may replace the first unit. A refused
      // character counts as handled, so the base class does not see it.
      const bool digit = c >= u'0' && c <= u'9';
      if (!digit && c != u'-')
         return true;
      if (c == u'-' && (mCursor != 0 || (mInsertOn && L > 0 && mEdit[0] == u'-')))
         return true;
   }
   saveUndo();
   if (hasBlock())
      deleteBlock();
   const bool room = mInsertOn ? L < mMaxLength : mCursor < mMaxLength;
   if (room) {
      // At the end both modes append, as there is no unit to overwrite. In "abc" with the cursor
      // at 1, X gives "aXbc" when inserting and "aXc" when overwriting.
      if (mCursor >= length())
         mEdit.push_back(c);
      else if (mInsertOn)
         mEdit.insert(mEdit.begin() + mCursor, c);
      else
         mEdit[std::size_t(mCursor)] = c;
      ++mCursor;
   }
   mChangedSinceHistory = true;
   execConsoleCallback();
   return true;
}

bool GuiTextEditCtrl::onKeyDown(const GuiEvent& event)
{
   // typeCharacter uses the font and the profile without testing them, so this test has to come
   // first.
   if (!mActive || !mVisible || !font() || !mProfile)
      return false;
   const bool shift = (event.modifier & ModShift) != 0;
   const bool ctrl = (event.modifier & ModCtrl) != 0;

   // Tested ahead of the modifiers, so Backspace acts the same with Shift or Ctrl held. The
   // script's onBackspace runs before the text changes, and also at position 0, where nothing is
   // deleted and the command does not run.
   if (event.keyCode == KEY_BACKSPACE) {
      saveUndo();
      Con::callMethod(this, "onBackspace");
      if (hasBlock())
         deleteBlock();
      else if (mCursor > 0) {
         mEdit.erase(std::size_t(mCursor - 1), 1);
         --mCursor;
      } else {
         setUpdate();
         return true;
      }
      mChangedSinceHistory = true;
      execConsoleCallback();
      setUpdate();
      return true;
   }
   // Shift wins when Ctrl is held as well. Keys the chosen handler declines, such as a shifted
   // letter, go on to the steps below.
   bool handled = false;
   if (shift)
      handled = handleShiftKey(event);
   else if (ctrl)
      handled = handleCtrlKey(event);
   else if (handlePlainKey(event, handled); !handled && event.keyCode == KEY_ESCAPE)
      return Parent::onKeyDown(event);
   if (handled) {
      setUpdate();
      return true;
   }

   // Shift+Tab was already answered with "1" in handleShiftKey, so this is Tab without Shift.
   if (event.keyCode == KEY_TAB && mTabComplete) {
      Con::callMethod(this, "onTabComplete", {"0"});
      setUpdate();
      return true;
   }
   // The plain handler has dealt with these keys when no modifier is held, so they get here only
   // with Shift or Ctrl. They must not be tried as characters.
   if (event.keyCode == KEY_ESCAPE || event.keyCode == KEY_UP || event.keyCode == KEY_DOWN)
      return Parent::onKeyDown(event);
   if (typeCharacter(event)) {
      setUpdate();
      return true;
   }
   // Claims a key that had no effect, which keeps it from the base class.
   if (mSinkAllKeyEvents)
      return true;
   return Parent::onKeyDown(event);
}

void GuiTextEditCtrl::onLoseFirstResponder()
{
   loseFocusSteps();
}

// --- life ------------------------------------------------------------------------------------

bool GuiTextEditCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The number of slots is fixed here, so a later change of historySize does not add any; a
   // negative size gives none. A newest index of -1 means that nothing is stored yet.
   mHistory.assign(std::size_t(std::max(mHistorySize, 0)), std::u16string());
   mHistoryLast = -1;
   mHistoryIndex = 0;
   mEdit = toUTF16(getText());
   mCursor = length();
   return true;
}

bool GuiTextEditCtrl::onWake()
{
   return Parent::onWake();
}

void GuiTextEditCtrl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   // A scroll position chosen for the old width may not suit the new one, so the next draw starts
   // again from the justified position.
   mResetTextStart = true;
}

void GuiTextEditCtrl::getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent&)
{
   // The search is made once even if it finds nothing, so a TextEditCursor created later is not
   // picked up. Without one, the caller's cursor and visibility are left as they were.
   if (!mCursorLookedUp) {
      mCursorLookedUp = true;
      mEditCursor = dynamic_cast<GuiCursor*>(Sim::findObjectByName(StringTable::insert("TextEditCursor")));
   }
   if (mEditCursor) {
      cursor = mEditCursor;
      visible = true;
   }
}

void GuiTextEditCtrl::onPreRender()
{
   if (isFirstResponder()) {
      ++mBlinkFrames;
      const std::uint32_t now = Platform::getGameTimeMs();
      // The cursor flips after more than 500 ms and on the fourth frame at the earliest, so it
      // stays visible as a blink when frames are slow.
      if (now - mLastBlinkMs > kBlinkMs && mBlinkFrames > kBlinkFrames) {
         mCursorOn = !mCursorOn;
         mLastBlinkMs = now;
         mBlinkFrames = 0;
         setUpdate();
      }
   }
   // A mouse held still outside the control sends no drag events, so the drag is carried on here
   // by one unit a frame. With the anchor at 3 and the cursor at 5, dragging right gives cursor 6
   // and block 3 to 6.
   if (mDragging && mDragDirection != 0) {
      mCursor = std::clamp(mCursor + mDragDirection, 0, length());
      mBlockStart = std::max(0, std::min(mMouseAnchor, mCursor));
      mBlockEnd = std::max(mMouseAnchor, mCursor);
      if (mBlockStart == mBlockEnd)
         clearBlock();
      setUpdate();
   }
}

// --- mouse -----------------------------------------------------------------------------------

std::u16string GuiTextEditCtrl::shownText() const
{
   if (!mPassword)
      return mEdit;
   const std::u16string mask = toUTF16(mPasswordMask);
   std::u16string out;
   for (std::size_t i = 0; i < mEdit.size(); ++i)
      out += mask;
   return out;
}

// Returns -1 left of the control, -2 at or past its right edge, and otherwise a position from 0 to
// the length; the mouse handlers turn -1 into the start and -2 into the end.
std::int32_t GuiTextEditCtrl::characterAt(const Point2F& globalPoint) const
{
   Point2F local;
   globalToLocalCoord(local, globalPoint);
   if (local.x < 0.0f)
      return -1;
   if (local.x >= mExtent.x)
      return -2;
   if (!font())
      return length();
   const std::u16string mask = toUTF16(mPasswordMask);
   // Starts from the scrolled position, which is negative when text is hidden on the left. With a
   // start of 3 and advances of 8, x 12 is past 11 but short of 19, so the result is 1.
   float sum = mTextStart;
   for (std::int32_t i = 0; i < length(); ++i) {
      const char16_t c = mPassword ? (mask.empty() ? u'*' : mask[0]) : mEdit[std::size_t(i)];
      sum += float(std::int32_t(font()->getCharInfo(c).xAdvance));
      if (sum > local.x)
         return i;
   }
   return length();
}

void GuiTextEditCtrl::onMouseDown(const GuiEvent& event)
{
   mDragging = false;
   if (event.mouseClickCount >= 2)
      selectAllText();
   else
      clearBlock();
   // A double click also moves the cursor and the anchor here, so a drag that follows marks from
   // this point instead of keeping the whole text marked.
   const std::int32_t at = characterAt(event.mousePoint);
   mCursor = at == -1 ? 0 : at == -2 ? length() : at;
   mMouseAnchor = mCursor;
   lockMouse();
   mDragging = true;
   setFirstResponderState(true);
   setUpdate();
}

void GuiTextEditCtrl::onMouseDragged(const GuiEvent& event)
{
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   if (local.x < 0.0f)
      mDragDirection = -1;
   else if (local.x > mExtent.x)
      mDragDirection = 1;
   else {
      mDragDirection = 0;
      const std::int32_t at = characterAt(event.mousePoint);
      mCursor = at == -1 ? 0 : at == -2 ? length() : at;
   }
   // The anchor stays fixed while the cursor may lie on either side, so the edges are sorted:
   // anchor 5 and cursor 2 give 2 to 5.
   mBlockStart = std::max(0, std::min(mMouseAnchor, mCursor));
   mBlockEnd = std::max(mMouseAnchor, mCursor);
   if (mBlockStart == mBlockEnd)
      clearBlock();
   setUpdate();
}

void GuiTextEditCtrl::onMouseUp(const GuiEvent&)
{
   mDragging = false;
   mDragDirection = 0;
   unlockMouse();
}

// --- drawing ---------------------------------------------------------------------------------

void GuiTextEditCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   const RectF rect(offset, mExtent);
   if (mProfile->mOpaque)
      GSurface::fillRect(rect, mProfile->mFillColor);
   if (mProfile->mBorder)
      GuiDefaultRender::renderBorder(rect, *mProfile);
   drawText(rect, isFirstResponder());
   renderChildControls(offset, updateRect);
}

void GuiTextEditCtrl::drawText(const RectF& rect, bool focused)
{
   if (!font() || !mProfile)
      return;
   const std::u16string shown = shownText();
   const std::int32_t n = std::int32_t(shown.size());
   // The text may have been replaced by a shorter one since the cursor was set, and the width and
   // character lookups below need it in range.
   mCursor = std::clamp(mCursor, 0, length());
   auto width = [&](std::int32_t count) { return float(font()->getTextWidthN16(shown.c_str(), std::uint32_t(count))); };

   const float inset = mProfile->mTextOffset.x != 0.0f ? mProfile->mTextOffset.x : 3.0f;
   const float fontHeight = font()->getHeight();
   const float y = rect.point.y + mProfile->mTextOffset.y +
                   (rect.extent.y - 2.0f * mProfile->mTextOffset.y - fontHeight) / 2.0f;
   const float w = width(n);
   const bool fits = w < rect.extent.x - inset;
   float x = inset;
   if (fits) {
      if (mProfile->mJustify == GuiControlProfile::RightJustify)
         x = rect.extent.x - w - inset;
      else if (mProfile->mJustify == GuiControlProfile::CenterJustify)
         x = (rect.extent.x - w) / 2.0f;
   }
   const ColorI textColor = mActive ? mProfile->mFontColors[0] : mProfile->mFontColors[2];

   // mTextStart is the x of the first unit within the control and is kept between draws as the
   // scroll position. Text that fits is not scrolled, so it takes its justified place each time.
   if (mResetTextStart || fits) {
      mTextStart = x;
      mResetTextStart = false;
   } else if (mProfile->mJustify != GuiControlProfile::LeftJustify && mTextStart + w < rect.extent.x - inset) {
      // Closes the gap that opens at the right when scrolled text gets shorter.
      mTextStart = rect.extent.x - inset - w;
   }
   const float c = width(mCursor);
   if (focused) {
      const float d = mCursor < n ? float(font()->getCharWidth(shown[std::size_t(mCursor)])) : inset;
      const float q = std::floor(rect.extent.x / 4.0f);
      const float right = rect.extent.x - inset;
      // Scrolls by a quarter of the width, or just to the text's end if less than that lies beyond
      // the cursor. With extent 100, inset 3, cursor offset 120, a character 8 wide and start -20,
      // a text 200 wide moves to -45; one 130 wide moves to -33, which puts its end at 97.
      if (mTextStart + c + d >= right)
         mTextStart = w < c + q ? right - w : mTextStart - q;
      // The same step towards the start: from -45 with the cursor offset at 40 it moves to -20. An
      // offset below a quarter goes straight back to the inset.
      if (mTextStart + c < inset)
         mTextStart = c - q < 0.0f ? inset : mTextStart + q;
   } else {
      // Drawing without focus drops the block, so a selection made by script lasts only on a
      // focused control.
      clearBlock();
   }
   // Block edges left over from a longer text would make the pointers and counts below run past
   // the shown string.
   if (mBlockEnd > n || mBlockStart > mBlockEnd)
      clearBlock();

   const RectF oldClip = GSurface::getClipRect();
   GSurface::setClipRect(rect);
   const float start = rect.point.x + mTextStart;
   if (!hasBlock()) {
      GSurface::drawTextN16(font(), Point2F(start, y), shown.c_str(), std::uint32_t(n), &textColor);
   } else {
      // The text is drawn in three runs so that the marked one gets its own colour, each placed by
      // the width of the text before it. A block of 2 to 5 in 8 units gives runs of 2, 3 and 3.
      const float bx0 = start + width(mBlockStart);
      const float bx1 = start + width(mBlockEnd);
      GSurface::drawTextN16(font(), Point2F(start, y), shown.c_str(), std::uint32_t(mBlockStart), &textColor);
      GSurface::fillRect(RectF(bx0, rect.point.y, bx1 - bx0, rect.extent.y - 1.0f), mProfile->mFillColorHL);
      const ColorI highlight = mProfile->mFontColors[1];
      GSurface::drawTextN16(font(), Point2F(bx0, y), shown.c_str() + mBlockStart, std::uint32_t(mBlockEnd - mBlockStart),
                            &highlight);
      GSurface::drawTextN16(font(), Point2F(bx1, y), shown.c_str() + mBlockEnd, std::uint32_t(n - mBlockEnd), &textColor);
   }
   if (focused && mCursorOn) {
      const std::int32_t cx = std::int32_t(start + c);
      // In a control no taller than the font, the cursor line spans the control's height instead
      // of the font's.
      const bool tall = rect.extent.y > fontHeight;
      const std::int32_t top = std::int32_t(tall ? y : rect.point.y);
      const std::int32_t bottom = std::int32_t(tall ? y + fontHeight : rect.point.y + rect.extent.y);
      GSurface::drawLine(cx, top, cx, bottom, mProfile->mCursorColor);
   }
   GSurface::setClipRect(oldClip);
}

// --- script face -------------------------------------------------------------------------------

ConsoleMethod(GuiTextEditCtrl, getText, const char*, 2, 2, "")
{
   // Gives the text being edited, not the base class's copy, and keeps it out of the string table
   // whether or not it is a password.
   return Con::returnString(object->getEditText());
}

ConsoleMethod(GuiTextEditCtrl, getCursorPos, std::int32_t, 2, 2, "")
{
   return object->getCursorPos();
}

ConsoleMethod(GuiTextEditCtrl, setCursorPos, void, 3, 3, "")
{
   // Text that is not a number becomes 0, the start; setCursorPos brings other values into range.
   object->setCursorPos(std::atoi(argv[2]));
}

ConsoleMethod(GuiTextEditCtrl, selectAllText, void, 2, 2, "")
{
   object->selectAllText();
}

ConsoleMethod(GuiTextEditCtrl, forceValidateText, void, 2, 2, "")
{
   object->forceValidateText();
}
