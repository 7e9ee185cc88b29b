#pragma once
// GuiTextFadeCtrl: a one-line label whose text fades out over fadeTime seconds of frame time
// ("setFadeTime" starts it and shows the label), then hides itself. Like the plain label it
// takes its text from the text field, a language string named by a variable, or a bound
// console variable, and sizes itself to the plain width of its text. Main thread only.

#include "gui/core/guiTickCtrl.h"

#include <cstdint>
#include <string>

class GuiTextFadeCtrl : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   static constexpr std::size_t kMaxText = 1024;

   DECLARE_CONOBJECT(GuiTextFadeCtrl);
   GuiTextFadeCtrl();
   static void initPersistFields();

   virtual void setText(const char* text);
   // -1 (and nothing changes) when the variable is empty or -1.
   virtual std::int32_t setTextIDByName(const char* variableName);
   virtual void setTextID(std::int32_t id);
   void setFadeTime(float seconds);
   const char* getText() const { return mShown.c_str(); }
   float getElapsed() const { return mElapsed; }

   bool onAdd() override;
   void onInspectApplied() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onPreRender() override;
   const char* getScriptValue() override { return getText(); }
   void setScriptValue(const char* value) override { setText(value); }
   void advanceTime(float timeDelta) override;

private:
   static bool setTextField(GuiTextFadeCtrl* object, const char* data);
   void autoSize();
   void takeText();

   StringTableEntry mTextField;
   StringTableEntry mTextID;
   std::int32_t mMaxLength = std::int32_t(kMaxText);
   float mFadeTime = 0;
   float mElapsed = 0;
   std::string mShown;
};
