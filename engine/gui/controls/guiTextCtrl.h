#pragma once
// GuiTextCtrl: a one-line label of up to 1024 characters in the profile's font and colour,
// justified in its extent; it can size itself to its text, take its text from a language
// string or a bound console variable, and blink in its highlight colour. Main thread only.

#include "gui/controls/guiLabelText.h"

#include <cstdint>
#include <string>

class GuiTextCtrl : public GuiLabelText<GuiControl> {
   typedef GuiLabelText<GuiControl> Parent;

public:
   DECLARE_CONOBJECT(GuiTextCtrl);
   GuiTextCtrl();
   static void initPersistFields();

   virtual void setTextBuffer(const char* text) { setText(text); }
   void setHighlight(bool on);

   void onRender(const Point2F& offset, const RectF& updateRect) override;

protected:
   // The profile's text width + 8; the font height + 4.
   void autoSize() override;

private:
   static bool setTextField(GuiTextCtrl* object, const char* data);

   bool mHighlightOn = false;
   bool mLit = false;
   std::uint32_t mLastToggleMs = 0;
   std::uint32_t mFramesSinceToggle = 0;
};
