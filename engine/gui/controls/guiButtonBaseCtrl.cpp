/*
 * Turns mouse, keyboard and accelerator input into one action for push, toggle and radio buttons,
 * and keeps the on, pressed and hover flags. A press sets mDepressed, and a release acts only if
 * that flag still stands, by way of the virtual onAction. There the state changes first, then the
 * script's onClick runs, and the parent's action comes last. Radio buttons exclude each other by
 * messaging siblings with their group number, which onMessage compares with its own.
 */
#include "gui/controls/guiButtonBaseCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"

#include <cstdio>

IMPLEMENT_CONOBJECT(GuiButtonBaseCtrl);

namespace {
// Names for the buttonType field; "ToggleButton" selects ButtonTypeCheck, whose state flips on
// each action.
const EnumTable::Value kButtonTypes[] = {{GuiButtonBaseCtrl::ButtonTypePush, "PushButton"},
                                         {GuiButtonBaseCtrl::ButtonTypeCheck, "ToggleButton"},
                                         {GuiButtonBaseCtrl::ButtonTypeRadio, "RadioButton"}};
const EnumTable kButtonTypeTable(kButtonTypes);

GuiButtonBaseCtrl::Clock sClock = nullptr;

bool hasText(const char* s)
{
   return s && *s;
}
} // namespace

void GuiButtonBaseCtrl::setClock(Clock clock)
{
   sClock = clock;
}

std::uint32_t GuiButtonBaseCtrl::now()
{
   return sClock ? sClock() : Platform::getRealTimeMs();
}

GuiButtonBaseCtrl::GuiButtonBaseCtrl() : mButtonText(StringTable::insert("Button", true))
{
   mActive = true;
}

void GuiButtonBaseCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("text", TypeCaseString, FieldOf(GuiButtonBaseCtrl, mButtonText));
   addField("textID", TypeString, FieldOf(GuiButtonBaseCtrl, mButtonTextID));
   addField("groupNum", TypeS32, FieldOf(GuiButtonBaseCtrl, mRadioGroup));
   addEnumField("buttonType", FieldOf(GuiButtonBaseCtrl, mButtonType), kButtonTypeTable);
   addField("blink", TypeF32, FieldOf(GuiButtonBaseCtrl, mBlink));
   addField("stateOn", TypeBool, FieldOf(GuiButtonBaseCtrl, mStateOn));
   endGroup("Misc");
}

void GuiButtonBaseCtrl::playSound(const char* eventName)
{
   // A name the project does not know answers no event: the button goes on regardless.
   if (hasText(eventName))
      gFMODEventManager.playEvent(eventName);
}

void GuiButtonBaseCtrl::callIfDefined(const char* method)
{
   if (hasMethod(method))
      Con::callMethod(this, method);
}

void GuiButtonBaseCtrl::setText(const char* text)
{
   mButtonText = StringTable::insert(text ? text : "", true);
   setUpdate();
}

// The variable's name is kept rather than its number, so onAdd and onWake can resolve it again and
// pick up a changed id or string. If the id has no string, the name is still stored and the old
// caption stays.
void GuiButtonBaseCtrl::setTextID(const char* name)
{
   const std::int32_t id = Con::getIntVariable(name, -1);
   if (id == -1)
      return;
   mButtonTextID = StringTable::insert(name);
   if (const char* text = getLanguageString(id))
      mButtonText = StringTable::insert(text, true);
}

void GuiButtonBaseCtrl::setStateOn(bool on)
{
   if (!mActive)
      return;
   if (mButtonType == ButtonTypeCheck)
      mStateOn = on;
   else if (mButtonType == ButtonTypeRadio) {
      // Siblings are told before the own state is set, so turning off holds even if the message
      // also reaches this button, where onMessage would set it on. The bound variable is not
      // written here, unlike in onAction.
      messageSiblings(mRadioGroup);
      mStateOn = on;
   }
   setUpdate();
}

void GuiButtonBaseCtrl::setHighlight(bool on)
{
   mMouseOver = on;
   setUpdate();
}

bool GuiButtonBaseCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (hasText(mButtonTextID))
      setTextID(mButtonTextID);
   return true;
}

bool GuiButtonBaseCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // On waking, the bound variable overrides the stored state; an unset one reads as off.
   if (hasText(mConsoleVariable))
      mStateOn = Con::getBoolVariable(mConsoleVariable, false);
   if (hasText(mButtonTextID))
      setTextID(mButtonTextID);
   return true;
}

void GuiButtonBaseCtrl::activate()
{
   if (!mActive || !isVisibleInTree())
      return;
   if (mProfile)
      playSound(mProfile->mSoundOnActivate);
   setUpdate();
   callIfDefined("onActivate");
}

void GuiButtonBaseCtrl::onMouseDown(const GuiEvent&)
{
   if (!mActive)
      return;
   if (mProfile && mProfile->mCanKeyFocus)
      takeFirstResponder();
   if (mProfile)
      playSound(mProfile->mSoundButtonDown);
   lockMouse();
   mDepressed = true;
   setUpdate();
}

void GuiButtonBaseCtrl::onMouseUp(const GuiEvent&)
{
   if (!mActive)
      return;
   unlockMouse();
   setUpdate();
   // The flag is copied and cleared first, because no member may be touched once the action has
   // run.
   const bool pressed = mDepressed;
   mDepressed = false;
   // Last: the command may delete this button (an inspector row rebuilt by its own button).
   if (pressed)
      onAction();
}

void GuiButtonBaseCtrl::onMouseEnter(const GuiEvent&)
{
   setUpdate();
   // With the mouse locked by a press, coming back over the button presses it again without the
   // hover sound. onMouseLeave lifts it, so a release outside does nothing.
   if (isMouseLocked()) {
      mDepressed = true;
      mMouseOver = true;
   } else if (mActive) {
      if (mProfile)
         playSound(mProfile->mSoundButtonOver);
      mMouseOver = true;
   }
   Con::callMethod(this, "onMouseEnter");
}

void GuiButtonBaseCtrl::onMouseLeave(const GuiEvent&)
{
   setUpdate();
   if (isMouseLocked())
      mDepressed = false;
   mMouseOver = false;
   Con::callMethod(this, "onMouseLeave");
}

void GuiButtonBaseCtrl::onRightMouseUp(const GuiEvent& event)
{
   Con::callMethod(this, "onRightClick");
   Parent::onRightMouseUp(event);
}

bool GuiButtonBaseCtrl::isPressKey(const GuiEvent& event)
{
   return (event.keyCode == InputEventCodes::KEY_RETURN || event.keyCode == InputEventCodes::KEY_SPACE) && event.modifier == 0;
}

bool GuiButtonBaseCtrl::onKeyDown(const GuiEvent& event)
{
   // An inactive button reports the key as handled without asking the parent.
   if (!mActive)
      return true;
   if (isPressKey(event)) {
      if (mProfile)
         playSound(mProfile->mSoundButtonDown);
      mDepressed = true;
      return true;
   }
   return Parent::onKeyDown(event);
}

bool GuiButtonBaseCtrl::onKeyUp(const GuiEvent& event)
{
   if (!mActive)
      return true;
   // Without the mDepressed test, a key pressed elsewhere and released after focus moved here
   // would click the button.
   if (mDepressed && isPressKey(event)) {
      onAction();
      mDepressed = false;
      return true;
   }
   return Parent::onKeyUp(event);
}

void GuiButtonBaseCtrl::onAcceleratorKeyPress(std::uint32_t)
{
   if (!mActive)
      return;
   mDepressed = true;
   if (mProfile && mProfile->mTabable)
      takeFirstResponder();
}

void GuiButtonBaseCtrl::onAcceleratorKeyRelease(std::uint32_t)
{
   if (!mActive)
      return;
   if (mDepressed) {
      mDepressed = false;
      onAction();
   }
   setUpdate();
}

void GuiButtonBaseCtrl::onAction()
{
   if (!mActive)
      return;
   if (mButtonType == ButtonTypeCheck) {
      mStateOn = !mStateOn;
      if (hasText(mConsoleVariable))
         Con::setBoolVariable(mConsoleVariable, mStateOn);
   } else if (mButtonType == ButtonTypeRadio) {
      // Clicking a radio button that is already on leaves it on; it goes off through a sibling's
      // message.
      mStateOn = true;
      messageSiblings(mRadioGroup);
   }
   setUpdate();
   // The onClick script may delete this button, so the id is saved beforehand and looked up
   // afterwards. Only the pointer's value is compared, and a deleted button returns without
   // touching a member.
   const SimObjectId id = getId();
   callIfDefined("onClick");
   if (Sim::findObjectById(id) != this)
      return;
   Parent::onAction();
}

void GuiButtonBaseCtrl::onMessage(GuiControl* sender, std::int32_t message)
{
   Parent::onMessage(sender, message);
   // The message is the sender's group number, so radio buttons left at the default -1 also match
   // each other.
   if (message == mRadioGroup && mButtonType == ButtonTypeRadio) {
      setUpdate();
      mStateOn = (sender == this);
   }
}

void GuiButtonBaseCtrl::onGotFocus(bool notify)
{
   Parent::onGotFocus(false);
   setUpdate();
   if (isMouseLocked()) {
      mDepressed = true;
      mMouseOver = true;
   } else if (!notify && mActive) {
      if (mProfile)
         playSound(mProfile->mSoundButtonOver);
      mMouseOver = true;
   }
   // Starting point for the caption blink, which blinkFactor measures from here in milliseconds.
   mFocusTime = now();
   Con::callMethod(this, "onGotFocus");
}

void GuiButtonBaseCtrl::onLostFocus()
{
   setUpdate();
   if (isMouseLocked())
      mDepressed = false;
   mMouseOver = false;
   Parent::onLostFocus();
   Con::callMethod(this, "onLostFocus");
}

const char* GuiButtonBaseCtrl::getScriptValue()
{
   return mStateOn ? "1" : "0";
}

void GuiButtonBaseCtrl::setScriptValue(const char* value)
{
   // Sets the state whatever the button type and sends no radio message, so siblings keep theirs.
   // Null reads as an empty string.
   mStateOn = Con::readBool(value ? value : "");
   if (hasText(mConsoleVariable))
      Con::setBoolVariable(mConsoleVariable, mStateOn);
   setUpdate();
}

void GuiButtonBaseCtrl::getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent&)
{
   cursor = mCursor;
   visible = true;
}

ConsoleMethod(GuiButtonBaseCtrl, performClick, void, 2, 2, "")
{
   // Skips the press stage with its sound and mouse lock, but onAction still refuses an inactive
   // button.
   object->onAction();
}

ConsoleMethod(GuiButtonBaseCtrl, setText, void, 3, 3, "")
{
   object->setText(argv[2]);
}

ConsoleMethod(GuiButtonBaseCtrl, setTextID, void, 3, 3, "")
{
   object->setTextID(argv[2]);
}

ConsoleMethod(GuiButtonBaseCtrl, getText, const char*, 2, 2, "")
{
   return object->getText();
}

ConsoleMethod(GuiButtonBaseCtrl, setStateOn, void, 3, 3, "")
{
   object->setStateOn(Con::readBool(argv[2]));
}

ConsoleMethod(GuiButtonBaseCtrl, setHighlight, void, 3, 3, "")
{
   object->setHighlight(Con::readBool(argv[2]));
}
