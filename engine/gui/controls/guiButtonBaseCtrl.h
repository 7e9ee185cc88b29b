#pragma once
// GuiButtonBaseCtrl: the clickable base of every button. Push, toggle and radio behaviour
// (radio buttons clear the siblings of their group), a caption or a language-table caption,
// a bound script variable, press and release by mouse, Return, Space and accelerator keys,
// hover and focus highlighting with the profile's interface sounds, and the script callbacks
// "onClick", "onRightClick", "onMouseEnter", "onMouseLeave", "onGotFocus", "onLostFocus" and
// "onActivate". Main thread only.

#include "gui/core/guiControl.h"

#include <cstdint>

class GuiButtonBaseCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum ButtonType : std::int32_t { ButtonTypePush = 0, ButtonTypeCheck = 1, ButtonTypeRadio = 2 };
   // Real-time milliseconds; tests install their own (null restores Platform::getRealTimeMs).
   using Clock = std::uint32_t (*)();
   static void setClock(Clock clock);
   static std::uint32_t now();

   DECLARE_CONOBJECT(GuiButtonBaseCtrl);
   GuiButtonBaseCtrl();
   static void initPersistFields();

   void setText(const char* text);
   const char* getText() const { return mButtonText; }
   // Reads the named global as a language id; an unset or -1 global changes nothing.
   void setTextID(const char* name);
   void setStateOn(bool on);
   bool getStateOn() const { return mStateOn; }
   void setHighlight(bool on);
   bool isDepressed() const { return mDepressed; }
   bool isMouseOver() const { return mMouseOver; }
   std::int32_t getButtonType() const { return mButtonType; }
   // Plays one of the profile's interface sounds by event name; an empty name plays nothing.
   static void playSound(const char* eventName);

   bool onAdd() override;
   bool onWake() override;
   void activate() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRightMouseUp(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   bool onKeyUp(const GuiEvent& event) override;
   void onAcceleratorKeyPress(std::uint32_t modifier) override;
   void onAcceleratorKeyRelease(std::uint32_t modifier) override;
   void onAction() override;
   void onMessage(GuiControl* sender, std::int32_t message) override;
   void onGotFocus(bool notify) override;
   void onLostFocus() override;
   const char* getScriptValue() override;
   void setScriptValue(const char* value) override;
   void getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent& event) override;
   void setCursor(GuiCursor* cursor) override { mCursor = cursor; }

protected:
   static bool isPressKey(const GuiEvent& event);
   // Raises the callback only when the script defines it.
   void callIfDefined(const char* method);

   StringTableEntry mButtonText;
   StringTableEntry mButtonTextID = StringTable::empty();
   std::int32_t mRadioGroup = -1;
   std::int32_t mButtonType = ButtonTypePush;
   float mBlink = 0.0f;
   bool mStateOn = false;
   bool mDepressed = false;
   bool mMouseOver = false;
   std::uint32_t mFocusTime = 0;
   GuiCursor* mCursor = nullptr;
};
