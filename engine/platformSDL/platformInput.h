#pragma once
// Input of the platform layer: the input manager base class and the Platform:: calls that
// make, find and drop the one manager, grab the mouse and place the cursor.
//
// Lifetimes: Platform::initInput makes the manager (disabled); Platform::shutdownInput deletes
// it. Between them Platform::getInputManager answers it, else null; every call here accepts
// the missing manager and then does nothing. Threads: main thread only (the SDL event pump).
// Failures: none to report; without SDL video the cursor and grab calls only keep state.

#include "console/sim/simBase.h"

#include <cstdint>

// The engine's input manager: a group (it never has members here) with a switch and a pass.
class InputManager : public SimGroup {
   typedef SimGroup Parent;

public:
   // Starts posting input; true when it is on.
   virtual bool enable() = 0;
   // Stops posting input and forgets held keys and buttons.
   virtual void disable() = 0;
   virtual void onDeleteNotify(SimObject*) {}
   // Takes this pass's input out of SDL's queue and posts it; nothing while disabled.
   virtual void process() = 0;

   bool isEnabled() const { return mEnabled; }

protected:
   bool mEnabled = false;
};

namespace Platform {

// Builds the key table and makes the manager, disabled. A second call changes nothing.
void initInput();
// Deletes the manager (disabling it first); nothing when there is none.
void shutdownInput();
// The manager; null outside initInput .. shutdownInput.
InputManager* getInputManager();

// Grabs (true) or releases the mouse. A grab remembers the cursor position; the release puts
// the cursor back there. Nothing when the state does not change.
void setMouseGrab(bool grab);
bool isMouseGrabbed();
// Moves the cursor to window pixel (x, y); nothing without a window.
void warpMouse(std::int32_t x, std::int32_t y);

// Character / key-code conversions of this platform: there are none (always 0), so key
// bindings name their keys by word.
std::uint16_t keyCodeFromAscii(char c);
char asciiFromKeyCode(std::uint16_t keyCode);

} // namespace Platform
