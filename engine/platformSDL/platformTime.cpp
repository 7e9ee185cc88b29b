// Clocks of the platform layer. Real time is SDL's millisecond counter; its timer part is
// started on first use so that tools and tests without a window get a running clock too.
#include "platformSDL/platform.h"
#include "platformSDL/platformFolders.h"

#include <SDL/SDL.h>

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

std::once_flag gTimerOnce;
// Written and read on the main thread only.
std::uint32_t gGameTimeMs = 0;

void ensureTimer()
{
   std::call_once(gTimerOnce, [] {
      // SDL_Init later finds the timer running and leaves it (and its start mark) alone.
      if (!SDL_WasInit(SDL_INIT_TIMER))
         SDL_InitSubSystem(SDL_INIT_TIMER);
   });
}

} // namespace

namespace Platform {

std::uint32_t getRealTimeMs()
{
   ensureTimer();
   return SDL_GetTicks();
}

double getRealTimeMicroseconds()
{
   return double(std::uint64_t(getRealTimeMs()) * 1000u);
}

std::uint32_t getGameTimeMs()
{
   return gGameTimeMs;
}

void advanceGameTime(std::uint32_t ms)
{
   gGameTimeMs += ms;
}

void getLocalTime(LocalTime& out)
{
   const std::time_t now = std::time(nullptr);
   if (now < 0) {
      out = LocalTime{};
      return;
   }
   fileTimeToLocalTime(std::uint64_t(now), out);
}

void sleep(std::uint32_t ms)
{
   ensureTimer();
   SDL_Delay(ms);
}

} // namespace Platform
