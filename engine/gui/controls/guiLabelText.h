#pragma once
// GuiLabelText: the text handling the label and the fading label share, over the control
// class each derives from (GuiControl, GuiTickCtrl). The text (at most 1024 bytes, never half
// a character) comes from the "text" field, from a language string whose id a variable names
// ("textID"), or from the bound console variable; every change sizes the control (the derived
// class's rule) and writes the bound variable. It is not a class of its own for scripts: the
// registry sees each label under its control class. Main thread only; without a profile the
// set-text operations do nothing.

#include "gui/core/guiControl.h"
#include "gui/core/guiTickCtrl.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The length of a UTF-8 text cut to at most limit bytes without splitting a character.
std::size_t cutAtCharacterBoundary(const char* text, std::size_t length, std::size_t limit);

template <class Base>
class GuiLabelText : public Base {
   typedef Base Parent;

public:
   static constexpr std::size_t kMaxText = 1024;

   virtual void setText(const char* text);
   // -1 (and nothing changes) when the variable is empty or -1.
   virtual std::int32_t setTextIDByName(const char* variableName);
   virtual void setTextID(std::int32_t id);
   const char* getText() const { return mShown.c_str(); }

   bool onAdd() override;
   void onInspectApplied() override;
   bool onWake() override;
   void onPreRender() override;
   const char* getScriptValue() override { return getText(); }
   void setScriptValue(const char* value) override { setText(value); }

protected:
   // Resizes the control to the shown text by the profile's auto-size flags.
   virtual void autoSize() = 0;

   StringTableEntry mTextField = StringTable::empty();
   StringTableEntry mTextID = StringTable::empty();
   std::int32_t mMaxLength = std::int32_t(kMaxText);
   std::string mShown;

private:
   void takeText();
};

extern template class GuiLabelText<GuiControl>;
extern template class GuiLabelText<GuiTickCtrl>;
