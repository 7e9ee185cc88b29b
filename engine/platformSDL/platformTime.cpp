// Clocks of the platform layer. Real time is SDL's millisecond counter; its timer part is
// started on first use so that tools and tests without a window get a running clock too.
#include "platformSDL/platform.h"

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
   out = LocalTime{};
   const std::time_t now = std::time(nullptr);
   std::tm tm{};
   if (localtime_r(&now, &tm) == nullptr)
      return;
   out.sec = std::uint8_t(tm.tm_sec);
   out.min = std::uint8_t(tm.tm_min);
   out.hour = std::uint8_t(tm.tm_hour);
   out.month = std::uint8_t(tm.tm_mon);
   out.monthday = std::uint8_t(tm.tm_mday);
   out.weekday = std::uint8_t(tm.tm_wday);
   out.year = std::uint16_t(tm.tm_year);
   out.yearday = std::uint16_t(tm.tm_yday);
   out.isdst = tm.tm_isdst > 0;
}

void sleep(std::uint32_t ms)
{
   ensureTimer();
   SDL_Delay(ms);
}

} // namespace Platform
