// Feeds random timer bank updates over the loopback connection: the input is the first update
// of a new bank ghost and its later half a second one, each read by the real class's code.
// Between them the ghost makes button timers of its own (kept across the second read), smooths
// and answers its timer questions.
#include "ghostLoopback.h"

#include "combat/initiative/initiativeTimerBank.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzBank, InitiativeTimerBank);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   World() { connect(); }
};

void exercise(NetObject* object)
{
   auto* ghost = dynamic_cast<InitiativeTimerBank*>(object);
   if (!ghost)
      return;
   ghost->createButtonTimer(1.0f, 7);
   for (float backDelta : {0.0f, 0.5f, 1.0f})
      ghost->interpolateTick(backDelta);
   ghost->processTick();
   for (const InitiativeTimer& timer : ghost->getTimers())
      ghost->getTimerFraction(timer.handle);
   ghost->getTeamUpFraction();
   ghost->isSpecialAttackReady();
   ghost->findTimerOfType(InitiativeTimerType::Button);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 4096)
      return 0;
   world->sendUpdates(new FuzzBank, data, size, InitiativeTimerBank::StateMask, {.afterUpdate = exercise});
   return 0;
}
