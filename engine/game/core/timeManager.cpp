/*
 * Turns successive clock readings into elapsed times, with the previous reading kept in gBase.
 */
#include "game/core/timeManager.h"

#include "game/core/gameInterface.h"
#include "platformSDL/platform.h"

#include <optional>

namespace {
std::optional<std::uint32_t> gBase;
}

namespace TimeManager {

void process()
{
   processAt(Platform::getRealTimeMs());
}

void processAt(std::uint32_t nowMs)
{
   if (!gBase)
      gBase = nowMs;
   TimeEvent event;
   event.elapsedTime = nowMs - *gBase; // unsigned: right across the counter's wrap
   // Stored even without a Game, so that time is not delivered later in one large step.
   gBase = nowMs;
   if (Game)
      Game->postEvent(event);
}

void reset()
{
   gBase.reset();
}

} // namespace TimeManager
