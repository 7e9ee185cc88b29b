/*
 * Chooses on each read between the platform's clocks and a stored pair of values, so fixing or
 * releasing the shared clock takes effect at the very next read.
 */
#include "game/screens/screenClock.h"

#include "platformSDL/platform.h"

ScreenClock& ScreenClock::shared()
{
   static ScreenClock clock;
   return clock;
}

std::uint32_t ScreenClock::realTimeMs() const
{
   return mFixed ? mRealMs : Platform::getRealTimeMs();
}

std::uint32_t ScreenClock::gameTimeMs() const
{
   return mFixed ? mGameMs : Platform::getGameTimeMs();
}

void ScreenClock::fix(std::uint32_t realMs, std::uint32_t gameMs)
{
   mFixed = true;
   mRealMs = realMs;
   mGameMs = gameMs;
}

void ScreenClock::advance(std::uint32_t ms)
{
   if (!mFixed)
      return;
   mRealMs += ms;
   mGameMs += ms;
}
