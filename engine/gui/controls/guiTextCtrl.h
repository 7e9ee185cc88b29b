#pragma once
// GuiTextCtrl: a one-line label of up to 1024 characters in the profile's font and colour,
// justified in its extent; it can size itself to its text, take its text from a language
// string or a bound console variable, and blink in its highlight colour. Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>
#include <string>

// The length of a UTF-8 text cut to at most limit bytes without splitting a character.
std::size_t cutAtCharacterBoundary(const char* text, std::size_t length, std::size_t limit);

class GuiTextCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   static constexpr std::size_t kMaxText = 1024;

   DECLARE_CONOBJECT(GuiTextCtrl);
   GuiTextCtrl();
   static void initPersistFields();

   virtual void setText(const char* text);
   virtual void setTextBuffer(const char* text) { setText(text); }
   // -1 (and nothing changes) when the variable is empty or -1.
   virtual std::int32_t setTextIDByName(const char* variableName);
   virtual void setTextID(std::int32_t id);
   void setHighlight(bool on);
   const char* getText() const { return mShown.c_str(); }

   bool onAdd() override;
   void onInspectApplied() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   const char* getScriptValue() override { return getText(); }
   void setScriptValue(const char* value) override { setText(value); }

protected:
   StringTableEntry mTextField = StringTable::empty();
   std::int32_t mMaxLength = std::int32_t(kMaxText);

private:
   static bool setTextField(GuiTextCtrl* object, const char* data);
   void autoSize();
   void takeText();

   StringTableEntry mTextID = StringTable::empty();
   std::string mShown;
   bool mHighlightOn = false;
   bool mLit = false;
   std::uint32_t mLastToggleMs = 0;
   std::uint32_t mFramesSinceToggle = 0;
};
