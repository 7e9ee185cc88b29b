/*
 * Drains SDL's joystick, mouse and keyboard queues, translates each event into the engine's own
 * event types and hands it to Platform::postEvent. process() is the pump and does nothing until
 * enable() has run; initKeyTable() turns on the SDL features the handlers depend on. Keyboard
 * events keep mModifiers current, and the other handlers stamp that value on what they post.
 * Joystick buttons also leave a record in mRepeat, from which updateJoystickRepeats() makes the
 * auto-repeat events that SDL supplies for keys but not for joysticks.
 */
#include "platformSDL/sdlInputManager.h"

#include "platformSDL/eventSink.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"

#include <array>
#include <cmath>

using namespace InputEventCodes;

namespace {

// Maps an SDL key symbol, used as the index, to an engine key code; entries left unassigned stay
// 0, meaning no code. It is evaluated at compile time, so a symbol at or beyond kKeyCount here
// breaks the build instead of writing out of bounds. The loops need both enumerations to be
// contiguous: SDLK_a + 2 is the C key and must match KEY_A + 2.
constexpr std::array<std::uint16_t, SDLInputManager::kKeyCount> buildKeyTable()
{
   std::array<std::uint16_t, SDLInputManager::kKeyCount> t{};
   t[SDLK_BACKSPACE] = KEY_BACKSPACE;
   t[SDLK_TAB] = KEY_TAB;
   t[SDLK_RETURN] = KEY_RETURN;
   t[SDLK_PAUSE] = KEY_PAUSE;
   t[SDLK_ESCAPE] = KEY_ESCAPE;
   t[SDLK_SPACE] = KEY_SPACE;
   for (int i = 0; i < 10; ++i)
      t[SDLK_0 + i] = std::uint16_t(KEY_0 + i);
   for (int i = 0; i < 26; ++i)
      t[SDLK_a + i] = std::uint16_t(KEY_A + i);
   t[SDLK_QUOTE] = KEY_APOSTROPHE;
   t[SDLK_COMMA] = KEY_COMMA;
   t[SDLK_MINUS] = KEY_MINUS;
   t[SDLK_PERIOD] = KEY_PERIOD;
   t[SDLK_SLASH] = KEY_SLASH;
   t[SDLK_SEMICOLON] = KEY_SEMICOLON;
   t[SDLK_EQUALS] = KEY_EQUALS;
   t[SDLK_LEFTBRACKET] = KEY_LBRACKET;
   t[SDLK_BACKSLASH] = KEY_BACKSLASH;
   t[SDLK_RIGHTBRACKET] = KEY_RBRACKET;
   t[SDLK_BACKQUOTE] = KEY_TILDE;
   t[SDLK_DELETE] = KEY_DELETE;
   for (int i = 0; i < 10; ++i)
      t[SDLK_KP0 + i] = std::uint16_t(KEY_NUMPAD0 + i);
   t[SDLK_KP_PERIOD] = KEY_DECIMAL;
   t[SDLK_KP_MULTIPLY] = KEY_MULTIPLY;
   t[SDLK_KP_MINUS] = KEY_SUBTRACT;
   t[SDLK_KP_PLUS] = KEY_ADD;
   // Keypad divide and enter read as their main-keyboard twins, so one binding serves both.
   t[SDLK_KP_DIVIDE] = KEY_SLASH;
   t[SDLK_KP_ENTER] = KEY_RETURN;
   t[SDLK_UP] = KEY_UP;
   t[SDLK_DOWN] = KEY_DOWN;
   t[SDLK_RIGHT] = KEY_RIGHT;
   t[SDLK_LEFT] = KEY_LEFT;
   t[SDLK_INSERT] = KEY_INSERT;
   t[SDLK_HOME] = KEY_HOME;
   t[SDLK_END] = KEY_END;
   t[SDLK_PAGEUP] = KEY_PAGE_UP;
   t[SDLK_PAGEDOWN] = KEY_PAGE_DOWN;
   for (int i = 0; i < 12; ++i)
      t[SDLK_F1 + i] = std::uint16_t(KEY_F1 + i);
   t[SDLK_NUMLOCK] = KEY_NUMLOCK;
   t[SDLK_CAPSLOCK] = KEY_CAPSLOCK;
   t[SDLK_SCROLLOCK] = KEY_SCROLLLOCK;
   t[SDLK_RSHIFT] = KEY_RSHIFT;
   t[SDLK_LSHIFT] = KEY_LSHIFT;
   t[SDLK_RCTRL] = KEY_RCONTROL;
   t[SDLK_LCTRL] = KEY_LCONTROL;
   t[SDLK_RALT] = KEY_RALT;
   t[SDLK_LALT] = KEY_LALT;
   t[SDLK_PRINT] = KEY_PRINT;
   return t;
}
constexpr auto kKeyTable = buildKeyTable();

// Gamepad buttons 0..9; the rest have no code.
constexpr std::uint16_t kButtonCodes[] = {
    XI_A, XI_B, XI_X, XI_Y, XI_LEFT_SHOULDER, XI_RIGHT_SHOULDER, XI_BACK, XI_START, XI_LEFT_THUMB, XI_RIGHT_THUMB};
// Indexed by button number. The length also decides which buttons repeat: only 0 and 1 have a
// logical code, and updateJoystickRepeats() posts nothing for the rest.
constexpr std::uint16_t kButtonLogical[] = {LOGICAL_CLICK, LOGICAL_CANCEL};

// How a raw SDL axis reading becomes an event value: multiplied by scale, then forced to 0 when
// its magnitude is below deadZone, which is in scaled units.
struct AxisInfo {
   std::uint16_t code;
   float scale;
   float deadZone;
};
// Indexed by SDL axis number. The thumbstick Y axes have a negative scale because SDL reports down
// as positive, so pushing up gives a positive value.
constexpr AxisInfo kAxes[SDLInputManager::kJoystickAxes] = {
    {XI_THUMBLX, 1.0f / 32767.0f, 0.25f},     {XI_THUMBLY, -1.0f / 32767.0f, 0.25f},
    {XI_THUMBRX, 1.0f / 32767.0f, 0.25f},     {XI_THUMBRY, -1.0f / 32767.0f, 0.25f},
    {XI_LEFT_TRIGGER, 1.0f / 32767.0f, 0.1f}, {XI_RIGHT_TRIGGER, 1.0f / 32767.0f, 0.1f},
};

// Buttons an axis would press beyond -0.75 and +0.75. None are assigned, so axes only move.
constexpr std::uint8_t kNoButton = 255;
constexpr std::uint8_t kAxisButtons[SDLInputManager::kJoystickAxes][2] = {
    {kNoButton, kNoButton}, {kNoButton, kNoButton}, {kNoButton, kNoButton},
    {kNoButton, kNoButton}, {kNoButton, kNoButton}, {kNoButton, kNoButton},
};
constexpr float kAxisButtonThreshold = 0.75f;

InputEvent makeEvent(std::uint16_t deviceType, std::uint32_t deviceInst, std::uint16_t objType, std::uint16_t objInst,
                     std::uint8_t action, float value, std::uint16_t modifier)
{
   InputEvent e;
   e.deviceType = deviceType;
   e.deviceInst = deviceInst;
   e.objType = objType;
   e.objInst = objInst;
   e.action = action;
   e.fValue = value;
   e.modifier = modifier;
   return e;
}

} // namespace

SDLInputManager::SDLInputManager() = default;

SDLInputManager::~SDLInputManager()
{
   disable();
   for (SDL_Joystick*& stick : mJoysticks)
      if (stick) {
         // Once the joystick subsystem has shut down its handles are no longer valid, so the
         // pointer is then just dropped.
         if (SDL_WasInit(SDL_INIT_JOYSTICK))
            SDL_JoystickClose(stick);
         stick = nullptr;
      }
}

bool SDLInputManager::enable()
{
   mEnabled = true;
   return true;
}

// Forgets held keys, axis positions and pending repeats without posting releases for them.
// Joysticks stay open until the destructor.
void SDLInputManager::disable()
{
   if (!mEnabled)
      return;
   mEnabled = false;
   resetInputState();
}

// Gives 0 both for a symbol outside the table and for one inside it that has no engine code.
std::uint16_t SDLInputManager::keyCodeForSymbol(int sdlSymbol)
{
   return sdlSymbol >= 0 && sdlSymbol < kKeyCount ? kKeyTable[std::size_t(sdlSymbol)] : 0;
}

void SDLInputManager::initKeyTable()
{
   // The canvas draws its own cursor.
   if (SDL_WasInit(SDL_INIT_VIDEO))
      SDL_ShowCursor(SDL_DISABLE);
   // SDL 1.2 leaves character translation off by default; without this call keysym.unicode stays 0
   // and so would the ascii field of key events.
   SDL_EnableUNICODE(1);
   // SDL then sends further key-down events for a held key, which processKeyboardEvent() turns
   // into ActionRepeat. Joystick repeats use the same two constants.
   SDL_EnableKeyRepeat(int(kRepeatDelayMs), int(kRepeatIntervalMs));
   if (SDL_WasInit(SDL_INIT_JOYSTICK))
      SDL_JoystickEventState(SDL_ENABLE);
   resetInputState();
}

void SDLInputManager::resetInputState()
{
   for (auto& stick : mRepeat)
      for (ButtonRepeat& r : stick)
         r = ButtonRepeat{};
   for (auto& stick : mPreviousAxis)
      for (float& v : stick)
         v = 0.0f;
   for (bool& down : mKeyDown)
      down = false;
}

void SDLInputManager::post(const InputEvent& event) const
{
   Platform::postEvent(event);
}

// Runs on every process() call, so sticks are picked up once the joystick subsystem is running,
// and one that failed to open is tried again. A stick that is already open elsewhere is left alone
// and not recorded in mJoysticks.
void SDLInputManager::openJoysticks()
{
   if (!SDL_WasInit(SDL_INIT_JOYSTICK))
      return;
   const int count = SDL_NumJoysticks();
   for (int i = 0; i < count && i < kJoystickCount; ++i)
      if (!mJoysticks[i] && !SDL_JoystickOpened(i))
         mJoysticks[i] = SDL_JoystickOpen(i);
}

// The order matters. Keys are handled last, so joystick and mouse events carry the modifiers left
// by the previous call. Each loop empties its queue in batches of 16 until SDL has none left of
// that kind.
void SDLInputManager::process()
{
   if (!mEnabled)
      return;
   constexpr int kBatch = 16;
   SDL_Event events[kBatch];

   openJoysticks();
   int n;
   while ((n = SDL_PeepEvents(events, kBatch, SDL_GETEVENT, SDL_JOYEVENTMASK)) > 0)
      for (int i = 0; i < n; ++i) {
         if (events[i].type == SDL_JOYAXISMOTION)
            processJoystickAxisEvent(events[i].jaxis);
         else if (events[i].type == SDL_JOYBUTTONDOWN || events[i].type == SDL_JOYBUTTONUP)
            processJoystickButtonEvent(events[i].jbutton, Platform::getRealTimeMs());
      }
   // Comes after the joystick queue is drained, so a button released in this batch has already
   // been cleared and cannot repeat once more.
   updateJoystickRepeats(Platform::getRealTimeMs());

   while ((n = SDL_PeepEvents(events, kBatch, SDL_GETEVENT, SDL_MOUSEEVENTMASK)) > 0)
      for (int i = 0; i < n; ++i) {
         if (events[i].type == SDL_MOUSEMOTION)
            processMouseMotionEvent(events[i].motion);
         else
            processMouseButtonEvent(events[i].button);
      }

   while ((n = SDL_PeepEvents(events, kBatch, SDL_GETEVENT, SDL_KEYEVENTMASK)) > 0)
      for (int i = 0; i < n; ++i)
         processKeyboardEvent(events[i].key);
}

void SDLInputManager::processKeyboardEvent(const SDL_KeyboardEvent& event)
{
   const bool pressed = event.type == SDL_KEYDOWN;
   const int sym = int(event.keysym.sym);

   std::uint16_t pairBits = 0;
   if (sym == SDLK_RSHIFT || sym == SDLK_LSHIFT)
      pairBits = ModShift;
   else if (sym == SDLK_RCTRL || sym == SDLK_LCTRL)
      pairBits = ModCtrl;
   else if (sym == SDLK_RALT || sym == SDLK_LALT)
      pairBits = ModAlt;
   // Updated before the event is built, so a Shift press already carries ModShift and its release
   // no longer does.
   if (pairBits)
      mModifiers = pressed ? std::uint16_t(mModifiers | pairBits) : std::uint16_t(mModifiers & ~pairBits);

   // A nonzero code also proves that sym lies within 0..kKeyCount-1, which must hold before it
   // indexes mKeyDown.
   const std::uint16_t code = keyCodeForSymbol(sym);
   if (code == 0)
      return;

   // A key-down for a key already marked down is a repeat; mKeyDown is updated only after this
   // test.
   const std::uint8_t action = pressed ? (mKeyDown[sym] ? ActionRepeat : ActionMake) : ActionBreak;
   InputEvent e = makeEvent(KeyboardDeviceType, 0, ObjTypeKey, code, action, pressed ? 1.0f : 0.0f, mModifiers);
   // Only 7-bit characters are passed on; anything from 128 up becomes 0.
   e.ascii = event.keysym.unicode < 128 ? event.keysym.unicode : 0;
   post(e);
   mKeyDown[sym] = pressed;
}

void SDLInputManager::processMouseButtonEvent(const SDL_MouseButtonEvent& event)
{
   const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
   if (event.button == SDL_BUTTON_WHEELUP || event.button == SDL_BUTTON_WHEELDOWN) {
      // SDL reports each notch as a press and a release; one move per notch.
      if (!pressed)
         post(makeEvent(MouseDeviceType, 0, ObjTypeZAxis, 0, ActionMove,
                        event.button == SDL_BUTTON_WHEELUP ? 1.0f : -1.0f, mModifiers));
      return;
   }
   // SDL numbers the middle button 2 and the right one 3; here right comes before middle.
   int number;
   switch (event.button) {
   case SDL_BUTTON_LEFT:
      number = 0;
      break;
   case SDL_BUTTON_RIGHT:
      number = 1;
      break;
   case SDL_BUTTON_MIDDLE:
      number = 2;
      break;
   default:
      return;
   }
   post(makeEvent(MouseDeviceType, 0, ObjTypeButton, std::uint16_t(KEY_BUTTON0 + number),
                  pressed ? ActionMake : ActionBreak, pressed ? 1.0f : 0.0f, mModifiers));
}

void SDLInputManager::processMouseMotionEvent(const SDL_MouseMotionEvent& event)
{
   // A free mouse reports its absolute position in one event. A grabbed one reports relative
   // motion, one event per axis, and an axis that did not move posts nothing.
   if (!Platform::isMouseGrabbed()) {
      MouseMoveEvent e;
      e.xPos = event.x;
      e.yPos = event.y;
      e.modifier = std::uint8_t(mModifiers & ModKeysMask);
      Platform::postEvent(e);
      return;
   }
   if (event.xrel != 0)
      post(makeEvent(MouseDeviceType, 0, ObjTypeXAxis, 0, ActionMove, float(event.xrel), mModifiers));
   if (event.yrel != 0)
      post(makeEvent(MouseDeviceType, 0, ObjTypeYAxis, 0, ActionMove, float(event.yrel), mModifiers));
}

void SDLInputManager::processJoystickAxisEvent(const SDL_JoyAxisEvent& event)
{
   if (event.which >= kJoystickCount || event.axis >= kJoystickAxes)
      return;
   const AxisInfo& axis = kAxes[event.axis];
   float value = float(event.value) * axis.scale;
   // Values outside the dead zone are not rescaled. On a thumbstick a raw 8000 scales to about
   // 0.244 and becomes 0, while 8192 gives just over 0.25 and passes, so output jumps from 0 to
   // 0.25.
   if (std::fabs(value) < axis.deadZone)
      value = 0.0f;
   post(makeEvent(GamepadDeviceType, event.which, ObjTypeNone, axis.code, ActionMove, value, mModifiers));

   float& previous = mPreviousAxis[event.which][event.axis];
   const std::uint8_t* buttons = kAxisButtons[event.axis];
   // Buttons follow threshold crossings, not positions, so holding the axis over does not press
   // again. A jump from -0.9 to 0.9 releases the low button first and then presses the high one.
   const bool wasLow = previous < -kAxisButtonThreshold, isLow = value < -kAxisButtonThreshold;
   const bool wasHigh = previous > kAxisButtonThreshold, isHigh = value > kAxisButtonThreshold;
   const auto pressButton = [&](std::uint8_t button, bool press) {
      if (button == kNoButton)
         return;
      SDL_JoyButtonEvent b{};
      b.type = press ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
      b.which = event.which;
      b.button = button;
      b.state = press ? SDL_PRESSED : SDL_RELEASED;
      processJoystickButtonEvent(b, Platform::getRealTimeMs());
   };
   if (wasLow != isLow)
      pressButton(buttons[0], isLow);
   if (wasHigh != isHigh)
      pressButton(buttons[1], isHigh);
   previous = value;
}

// A button can post twice: button 0 sends XI_A and then LOGICAL_CLICK. Synthetic presses from an
// axis come through here too, so they would get the same codes and repeats.
void SDLInputManager::processJoystickButtonEvent(const SDL_JoyButtonEvent& event, std::uint32_t nowMs)
{
   if (event.which >= kJoystickCount || event.button >= kJoystickButtons)
      return;
   const bool pressed = event.type == SDL_JOYBUTTONDOWN;
   const std::uint8_t action = pressed ? ActionMake : ActionBreak;
   const float value = pressed ? 1.0f : 0.0f;
   if (event.button < std::size(kButtonCodes))
      post(makeEvent(GamepadDeviceType, event.which, ObjTypeNone, kButtonCodes[event.button], action, value,
                     mModifiers));
   if (event.button < std::size(kButtonLogical))
      post(makeEvent(LogicalDeviceType, event.which, ObjTypeNone, kButtonLogical[event.button], action, value,
                     std::uint16_t(mModifiers | (pressed ? ModLogicalPress : ModLogicalRelease))));

   // A press starts the countdown at the full delay; a release clears the record, which stops the
   // repeats.
   ButtonRepeat& r = mRepeat[event.which][event.button];
   if (pressed)
      r = ButtonRepeat{nowMs ? nowMs : 1u, 0, std::int32_t(kRepeatDelayMs)}; // 0 marks "not held"
   else
      r = ButtonRepeat{};
}

// Counts each held button down by the time passed since the last call and posts a logical press
// when it runs out.
void SDLInputManager::updateJoystickRepeats(std::uint32_t nowMs)
{
   for (int stick = 0; stick < kJoystickCount; ++stick)
      for (int button = 0; button < kJoystickButtons; ++button) {
         ButtonRepeat& r = mRepeat[stick][button];
         if (r.pressTime == 0)
            continue;
         // Unsigned arithmetic keeps this right when the clock wraps: pressed at 0xFFFFFFF0 and
         // now 0x10 gives 32 ms. It also absorbs a press at time 0 stored as 1: since is briefly
         // 0xFFFFFFFF, the signed step is -1, and the next call takes that millisecond back.
         const std::uint32_t since = nowMs - r.pressTime;
         r.countdown -= std::int32_t(since - r.previousSince);
         r.previousSince = since;
         if (r.countdown > 0)
            continue;
         // Restarted, not added to, so lateness is not carried over. If the interval were 50 ms, a
         // 200 ms frame would post one repeat, not four.
         r.countdown = std::int32_t(kRepeatIntervalMs);
         if (button < int(std::size(kButtonLogical)))
            post(makeEvent(LogicalDeviceType, std::uint32_t(stick), ObjTypeNone, kButtonLogical[button], ActionMake,
                           1.0f, std::uint16_t(mModifiers | ModLogicalRepeat)));
      }
}
