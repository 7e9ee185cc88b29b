// The bank's network form and the client copy's smoothing.
#include "combat/initiative/initiativeTimerBank.h"

#include "net/bitStream.h"
#include "net/netConnection.h"

#include <algorithm>

std::uint32_t InitiativeTimerBank::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // Without the state bit a single 0 flag goes out, and unpackUpdate stops there.
   if (stream->writeFlag((mask & StateMask) != 0)) {
      stream->writeFlag(isTickProcessing());
      stream->writeFlag(mRestartedFlag);
      stream->writeFlag(mZeroedFlag);
      if (stream->writeFlag(mPostCombatFlag))
         stream->write(postCombatAmount);
      stream->writeInt(mPauseCount, 32);
      stream->writeInt(std::uint32_t(mTimers.size()), 32);
      for (const InitiativeTimer& timer : mTimers) {
         stream->writeInt(std::uint32_t(timer.menuId), 32);
         stream->writeInt(std::uint32_t(timer.handle), 32);
         stream->write(timer.current);
         stream->write(timer.max);
         stream->writeInt(std::uint32_t(timer.type) & 0xFFu, 8);
      }
   }
   // The flags stand for one-time events: left up, the next state update would refill or zero the
   // client's own button timers again.
   setFlags(false, false, false);
   return 0;
}

// The state is read into locals and checked before the bank's own fields change, so a rejected
// update leaves the old timers, pause count and tick switch in place.
void InitiativeTimerBank::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->readFlag())
      return;
   const bool ticking = stream->readFlag();
   const bool restarted = stream->readFlag();
   const bool zeroed = stream->readFlag();
   const bool postCombat = stream->readFlag();
   float amount = 0.0f;
   if (postCombat)
      stream->read(&amount);
   const std::uint32_t pauseCount = stream->readInt(32);
   // Ten timers need 10 × 136 = 1360 bits. The product below is 64 bits wide, so a huge count
   // cannot wrap past the check and then size the vector.
   const std::uint32_t count = stream->readInt(32);
   // The count comes from outside: more timers than the packet holds is a bad update.
   if (!stream->isValid() || std::uint64_t(count) * kTimerBits > stream->getBitsLeft()) {
      if (conn)
         conn->setLastError("InitiativeTimerBank: timer count beyond the update");
      return;
   }
   std::vector<InitiativeTimer> received(count);
   received.reserve(std::max<std::size_t>(kReservedTimers, count + mTimers.size()));
   for (InitiativeTimer& timer : received) {
      timer.menuId = std::int32_t(stream->readInt(32));
      timer.handle = std::int32_t(stream->readInt(32));
      stream->read(&timer.current);
      stream->read(&timer.max);
      timer.type = InitiativeTimerType(std::int32_t(stream->readInt(8)));
      timer.previous = timer.current;
   }
   if (!stream->isValid()) {
      if (conn)
         conn->setLastError("InitiativeTimerBank: short update");
      return;
   }

   setTickProcessing(ticking);
   mPauseCount = pauseCount;
   if (postCombat)
      postCombatAmount = amount;
   // The client's own button timers stay, after the received ones, with the flags applied.
   for (InitiativeTimer& timer : mTimers) {
      if (!timer.clientOwned || !timer.isUsed())
         continue;
      // Zeroing comes after restarting, so it wins when both flags are set.
      if (restarted)
         timer.current = timer.previous = timer.max;
      if (zeroed) {
         // Just above 0, so interpolateTick still takes the timer and its next call brings it to 0
         // or below.
         timer.current = kZeroedValue;
         timer.previous = 0.0f;
      }
      if (postCombat) {
         // With 4 s left, an amount of 3 and a max of 5, the timer stops at 5.
         timer.current = std::min(timer.current + amount, timer.max);
         timer.previous = timer.current;
      }
      received.push_back(std::move(timer));
   }
   mTimers = std::move(received);
}

void InitiativeTimerBank::interpolateTick(float backDelta)
{
   if (!isGhost())
      return;
   for (InitiativeTimer& timer : mTimers) {
      if (!timer.isUsed() || !(timer.current > 0.0f))
         continue;
      // The tick is complete: the base moves down a whole step, and later partial ticks count from
      // there.
      if (backDelta <= 0.0f)
         timer.current = timer.previous = timer.previous - kTickSeconds;
      else
         timer.current = timer.previous - kTickSeconds * (1.0f - backDelta);
   }
}
