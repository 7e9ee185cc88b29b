#pragma once
// The script function library's own state. Where the library reaches a later layer (texture
// purging) it goes through the program's RenderingSystem (services/subsystems.h). Main thread
// only.

namespace ConsoleFunctions {

// The restart request that "restartInstance" sets; the program's shutdown reads it to start
// itself again.
bool restartRequested();
void setRestartRequested(bool on);

} // namespace ConsoleFunctions
