#pragma once
// The time manager posts one time event per pass of the main loop, carrying the real
// milliseconds since the previous one (0 for the first). Main thread only.

#include <cstdint>

namespace TimeManager {
// Posts the time event of this pass to the game object (nothing when there is none).
void process();
// As process, with the clock reading given.
void processAt(std::uint32_t nowMs);
// Forgets the previous reading, so the next event carries 0.
void reset();
} // namespace TimeManager
