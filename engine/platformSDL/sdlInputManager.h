#pragma once
// SDLInputManager: turns SDL 1.2 keyboard, mouse and joystick events into the engine's input
// events (kind 0) and mouse-move events (kind 1) and posts them to the game object
// (GameInterface::postEvent). It keeps the modifier state and the held keys (so that SDL's
// auto-repeat becomes repeat events), scales gamepad axes with their dead zones and makes the
// logical navigation events (click and cancel from gamepad buttons 0 and 1, with repeats
// while held).
//
// Lifetime: one instance, made by Platform::initInput, deleted by Platform::shutdownInput.
// Threads: main thread only. The process* handlers take SDL event records, so tests feed
// synthetic ones; events posted while no game object exists are dropped. Out-of-range
// joysticks, buttons, axes and key symbols post nothing.

#include "platformSDL/platformInput.h"

#include <SDL/SDL.h>

#include <cstdint>

struct InputEvent;

class SDLInputManager : public InputManager {
   typedef InputManager Parent;

public:
   static constexpr int kKeyCount = 323; // SDL 1.2 key symbols 0..322
   static constexpr int kJoystickCount = 4;
   static constexpr int kJoystickButtons = 20;
   static constexpr int kJoystickAxes = 6;
   static constexpr std::uint32_t kRepeatDelayMs = 500;
   static constexpr std::uint32_t kRepeatIntervalMs = 50;

   SDLInputManager();
   ~SDLInputManager() override;

   bool enable() override;
   void disable() override;
   void process() override;

   // The engine key code of an SDL key symbol; 0 for symbols that post nothing.
   static std::uint16_t keyCodeForSymbol(int sdlSymbol);
   // SDL set-up for input (cursor, Unicode, key repeat, joystick events) and a state reset.
   void initKeyTable();

   void processKeyboardEvent(const SDL_KeyboardEvent& event);
   void processMouseButtonEvent(const SDL_MouseButtonEvent& event);
   void processMouseMotionEvent(const SDL_MouseMotionEvent& event);
   void processJoystickAxisEvent(const SDL_JoyAxisEvent& event);
   // nowMs: the real-time clock, which starts the button's repeat countdown.
   void processJoystickButtonEvent(const SDL_JoyButtonEvent& event, std::uint32_t nowMs);
   // Posts the logical repeats of held gamepad buttons that are due at nowMs.
   void updateJoystickRepeats(std::uint32_t nowMs);
   // Forgets held keys, held buttons and previous axis values; keeps the modifiers.
   void resetInputState();

   std::uint16_t getModifiers() const { return mModifiers; }

private:
   struct ButtonRepeat {
      std::uint32_t pressTime = 0; // 0: not held
      std::uint32_t previousSince = 0;
      std::int32_t countdown = 0;
   };
   void post(const InputEvent& event) const;
   void openJoysticks();

   bool mKeyDown[kKeyCount] = {};
   std::uint16_t mModifiers = 0;
   ButtonRepeat mRepeat[kJoystickCount][kJoystickButtons] = {};
   float mPreviousAxis[kJoystickCount][kJoystickAxes] = {};
   SDL_Joystick* mJoysticks[kJoystickCount] = {};
};
