#pragma once
// ScreenClock: the real-time and game-time millisecond clocks as the effect controls read
// them. Normally the platform's clocks; tests fix both to exact values (SDL's counter cannot
// be set) and move them on by hand, so no test waits on the wall clock. Main thread only.

#include <cstdint>

class ScreenClock {
public:
   // The one clock of the effect controls.
   static ScreenClock& shared();

   std::uint32_t realTimeMs() const;
   std::uint32_t gameTimeMs() const;

   // From now on both clocks read the given values until release().
   void fix(std::uint32_t realMs, std::uint32_t gameMs);
   // Moves the fixed clocks on by ms (real and game alike); nothing while not fixed.
   void advance(std::uint32_t ms);
   // Back to the platform's clocks.
   void release() { mFixed = false; }
   bool isFixed() const { return mFixed; }

private:
   bool mFixed = false;
   std::uint32_t mRealMs = 0;
   std::uint32_t mGameMs = 0;
};
