#pragma once
// GuiTextFadeCtrl: a one-line label whose text fades out over fadeTime seconds of frame time
// ("setFadeTime" starts it and shows the label), then hides itself. Like the plain label it
// takes its text from the text field, a language string named by a variable, or a bound
// console variable, and sizes itself to the plain width of its text. Main thread only.

#include "gui/controls/guiLabelText.h"

#include <cstdint>
#include <string>

class GuiTextFadeCtrl : public GuiLabelText<GuiTickCtrl> {
   typedef GuiLabelText<GuiTickCtrl> Parent;

public:
   DECLARE_CONOBJECT(GuiTextFadeCtrl);
   GuiTextFadeCtrl() = default;
   static void initPersistFields();

   void setFadeTime(float seconds);
   float getElapsed() const { return mElapsed; }

   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void advanceTime(float timeDelta) override;

protected:
   // The plain width of the text in the font, nothing added; the font height + 4.
   void autoSize() override;

private:
   static bool setTextField(GuiTextFadeCtrl* object, const char* data);

   float mFadeTime = 0;
   float mElapsed = 0;
};
