#pragma once
// GuiMLTextCtrl: shows markup text (the language and its layout are guiMLTextLayout.h). It keeps
// the text, lays it out again when dirty and visible, draws the layout with selection, shadows,
// strikes, underlined links and a fade alpha, lets the user select with the mouse and copy with
// Ctrl+C, reports link clicks to script ("onURL"), can act as a hover-highlighted label for its
// parent and scrolls a parent GuiScrollCtrl. Main thread only.

#include "core/wideStringBuffer.h"
#include "gui/controls/guiMLTextLayout.h"
#include "gui/core/guiControl.h"

#include <cstdint>
#include <cstring>
#include <string>

class GuiMLTextCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiMLTextCtrl);
   GuiMLTextCtrl();
   ~GuiMLTextCtrl() override;
   static void initPersistFields();

   bool onAdd() override;
   void onInspectApplied() override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override { setText(value, std::strlen(value ? value : "")); }
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   void onGotFocus(bool notify) override;
   // Lays the text out again, resizes to its height, calls "onResize" and keeps the cursor
   // visible.
   virtual void reflow();

   // UTF-8 text of length bytes, cut to maxChars bytes.
   void setText(const char* text, std::size_t length);
   void setTextID(std::int32_t id);
   // Refused whole when length is at least maxChars.
   void addText(const char* text, std::size_t length, bool reformat);
   // In a console return buffer.
   const char* getText() const;
   std::string getTextUTF8() const { return mText.getUTF8(); }
   std::uint32_t getTextLength() const { return std::uint32_t(mText.length()); }
   // Copies at most bufferLength units; answers the number copied.
   std::uint32_t getText(char16_t* buffer, std::uint32_t bufferLength) const;
   // True when the position had to be clamped.
   bool setCursorPosition(std::int32_t position);
   std::uint32_t getCursorPosition() const { return mCursor; }
   void selectAll();
   void clearSelection();
   bool isSelectionActive() const { return mSelectionActive; }
   std::uint32_t getSelectionStart() const { return mSelectionStart; }
   std::uint32_t getSelectionEnd() const { return mSelectionEnd; }
   void setAlpha(float alpha) { mAlpha = alpha; }
   float getAlpha() const { return mAlpha; }

   // For an editing subclass.
   void insertChars(const char* text, std::size_t length, std::uint32_t position);
   void deleteChars(std::uint32_t start, std::uint32_t end);
   void getCursorPositionAndColor(Point2F& top, Point2F& bottom, ColorI& color);

   const MLText::Atom* findHitAtom(const Point2F& localPoint);
   std::uint32_t getTextPosition(const Point2F& localPoint);

   void scrollToTop();
   void scrollToBottom();
   void scrollToTag(std::int32_t id);
   void ensureCursorOnScreen();
   void forceReflow();

   const MLText::Layout& getLayout() const { return mLayout; }
   bool isDirty() const { return mDirty; }

protected:
   bool mEditing = false; // set by an editing subclass

private:
   void markChanged();
   void scrollParent(const Point2F& point, const Point2F& extent);
   void drawAtom(const MLText::Atom& atom, const MLText::Line& line, const Point2F& origin, bool selected,
                 std::uint32_t start, std::uint32_t end);
   void copySelection();
   std::uint32_t clampedPosition(const Point2F& localPoint);
   void callHoverScript(const char* mode);
   void playSound(const char* name);

   std::int32_t mLineSpacing = 2;
   bool mAllowColorChars = false;
   std::int32_t mMaxChars = -1;
   StringTableEntry mInitialText;
   bool mHiLightOnMouse = false;
   StringTableEntry mHiLighOnMouseScript;

   WideStringBuffer mText;
   float mAlpha = 1.0f;
   std::uint32_t mCursor = 0;
   bool mSelectionActive = false;
   std::uint32_t mSelectionStart = 0, mSelectionEnd = 0;
   std::uint32_t mSelectionAnchor = 0;
   Point2F mSelectionAnchorPoint{0, 0};
   MLText::Url* mPressedLink = nullptr;
   bool mDirty = true;
   MLText::Layout mLayout;
};
