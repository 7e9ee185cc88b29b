#pragma once
// GuiTextEditCtrl: the one-line text entry box on the label. It keeps its own 16-bit copy of
// the text with a cursor, a selection block, insert and overwrite modes, one level of undo (a
// swap), a history of entered lines, password masking, a numbers-only mode and characters
// never typed. Pastes come through the markup stripper (63 bytes at most); copies go to the
// platform clipboard. Script hears "onReturn", "onValidate", "onTabComplete", "onPaste" and
// "onBackspace"; every change by typing, deleting, pasting or clearing runs the console
// callback (Command, then the bound variable).
//
// Main thread only. Failures: keys while inactive, hidden or without a font are not handled;
// an empty or tag-only clipboard pastes nothing. Password mode copies, cuts and remembers
// nothing, and its value is handed out in a return buffer, never interned.

#include "gui/controls/guiTextCtrl.h"

#include <cstdint>
#include <string>
#include <vector>

class GFont;

class GuiTextEditCtrl : public GuiTextCtrl {
   typedef GuiTextCtrl Parent;

public:
   static constexpr std::size_t kHistoryLine = 1024;

   DECLARE_CONOBJECT(GuiTextEditCtrl);
   GuiTextEditCtrl();
   static void initPersistFields();

   void setText(const char* text) override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   // The edit text as UTF-8.
   std::string getEditText() const;
   std::int32_t getCursorPos() const { return mCursor; }
   // Clamped to 0 .. length.
   void setCursorPos(std::int32_t position);
   void selectAllText();
   void forceValidateText();
   std::int32_t getBlockStart() const { return mBlockStart; }
   // 0: no block.
   std::int32_t getBlockEnd() const { return mBlockEnd; }
   bool isInsertMode() const { return mInsertOn; }
   bool isCursorLit() const { return mCursorOn; }
   // Where the text starts, relative to the control's left edge.
   float getTextStart() const { return mTextStart; }

   bool onAdd() override;
   bool onWake() override;
   void onPreRender() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent& event) override;
   void onLoseFirstResponder() override;
   bool onKeyDown(const GuiEvent& event) override;

   virtual void drawText(const RectF& rect, bool focused);

private:
   struct Undo {
      std::u16string text;
      std::int32_t blockStart = 0, blockEnd = 0, cursor = 0;
   };

   // The profile's font; null without one.
   GFont* font() const { return mProfile ? mProfile->getFont() : nullptr; }
   std::int32_t length() const { return std::int32_t(mEdit.size()); }
   bool hasBlock() const { return mBlockEnd > 0; }
   void clearBlock() { mBlockStart = mBlockEnd = 0; }
   void deleteBlock();
   void saveUndo();
   void undo();
   void execConsoleCallback();
   void evaluateWithThisControl(const char* text);
   void updateHistory(const std::u16string& text, bool moveIndex);
   void showHistoryLine(std::int32_t index);
   void loseFocusSteps();
   void copyBlock(bool cut);
   void paste();
   bool typeCharacter(const GuiEvent& event);
   bool handleShiftKey(const GuiEvent& event);
   bool handleCtrlKey(const GuiEvent& event);
   bool handlePlainKey(const GuiEvent& event, bool& handled);
   // The shown text: the edit text, or the mask once per character.
   std::u16string shownText() const;
   // -1 left of the control, -2 at or right of its width, else the character index.
   std::int32_t characterAt(const Point2F& globalPoint) const;

   StringTableEntry mValidate = StringTable::empty();
   StringTableEntry mEscapeCommand = StringTable::empty();
   std::int32_t mHistorySize = 0;
   bool mPassword = false;
   bool mTabComplete = false;
   bool mSinkAllKeyEvents = false;
   StringTableEntry mPasswordMask;
   StringTableEntry mIgnoreCharacters = StringTable::empty();

   std::u16string mEdit;
   std::int32_t mCursor = 0;
   std::int32_t mBlockStart = 0;
   std::int32_t mBlockEnd = 0;
   std::int32_t mMouseAnchor = 0;
   bool mDragging = false;
   std::int32_t mDragDirection = 0;
   bool mInsertOn = true;
   bool mCursorOn = true;
   std::uint32_t mLastBlinkMs = 0;
   std::uint32_t mBlinkFrames = 0;
   float mTextStart = 0.0f;
   bool mResetTextStart = true;
   bool mCursorLookedUp = false;
   SimObjectPtr<GuiCursor> mEditCursor;
   Undo mUndo;
   std::vector<std::u16string> mHistory;
   std::int32_t mHistoryLast = -1;
   std::int32_t mHistoryIndex = 0;
   bool mChangedSinceHistory = false;
};
