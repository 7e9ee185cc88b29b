#pragma once
// The platform's start-up, per-pass event pump and shutdown. init starts SDL (timer, video,
// joystick), publishes $platform and $isConsolePlatform, makes and starts the input manager
// and resets the video layer; no window appears until the entry script asks for one.
//
// Main thread only. init never fails the program: a part of SDL that will not start prints a
// console error, and when the video part cannot reach a display SDL's headless driver stands
// in, so that the event queue (and with it quit) still works. SIGINT and SIGTERM post a quit
// event at the next pump, interrupt a running script and close a modal box; a second one
// ends the program at once.

#include <cstdint>

namespace Platform {
// Prints "Platform Init:", starts SDL and the input manager, prints " ".
void init();
// False when init found no display and runs on the headless driver (a window cannot open).
bool hasDisplay();
// True once SIGINT, SIGTERM or the quitAfter timer asked the run to end; a modal box that
// is up closes on it.
bool quitSignalled();
// Ends the run after ms of real time the way an interrupt does (a running script stops, the
// next pump posts the quit event).
void quitAfter(std::int32_t ms);
// Pumps SDL: the input manager posts its device events, an SDL quit request posts a quit
// event to the game object, everything else is dropped.
void processEvents();
// Loading screen, video layer and input manager down, then SDL quits.
void shutdown();
} // namespace Platform
