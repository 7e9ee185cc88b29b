// CombatChoreographer: the ghost of the movers.
#include "combat/behaviour/combatChoreographer.h"

#include "game/core/gameConnection.h"
#include "game/player/player.h"
#include "sim/marker.h"
#include "net/bitStream.h"

std::uint32_t CombatChoreographer::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   const std::uint32_t retMask = Parent::packUpdate(conn, mask, stream);
   // The controlling client gets just this flag, except in its initial update, which carries
   // everything. unpackUpdate returns on the same flag, so the two must stay in step.
   const bool toController = conn && conn == getControllingClient() && !(mask & InitialUpdateMask);
   if (stream->writeFlag(toController))
      return retMask;
   stream->writeInt(std::uint32_t(defaultMovementType), 32);
   if (stream->writeFlag((mask & (MoverSlotsMask | InitialUpdateMask)) != 0)) {
      for (std::uint32_t slot = 0; slot < kMaxSlots; ++slot) {
         // A new client hears of every slot.
         const bool changed = mMoverChanged[slot] || (mask & InitialUpdateMask);
         if (!stream->writeFlag(changed))
            continue;
         mMoverChanged[slot] = false;
         // A changed slot sends a 1, then 1 with type and init data for a mover, or 0 if it was
         // freed; an unchanged slot sends a single 0. The type goes first because the reader needs
         // it to build the class whose unpackInit matches.
         if (stream->writeFlag(mMovers[slot] != nullptr)) {
            stream->writeInt(std::uint32_t(mMovers[slot]->getType()), 32);
            mMovers[slot]->packInit(conn, stream);
         }
      }
   }
   // States follow the slots, so a mover new in this update exists on the client before its state
   // is read.
   if (stream->writeFlag((mask & MoverStatesMask) != 0))
      for (const std::shared_ptr<CombatMover>& mover : mMovers)
         if (stream->writeFlag(mover != nullptr))
            mover->packUpdate(conn, stream);
   return retMask;
}

void CombatChoreographer::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (stream->readFlag())
      return;
   const std::int32_t type = std::int32_t(stream->readInt(32));
   // The type is stored only after the stream proves valid, so a cut-off update leaves the old
   // default in place.
   if (!stream->isValid())
      return;
   defaultMovementType = type;
   if (stream->readFlag()) {
      for (std::uint32_t slot = 0; slot < kMaxSlots && stream->isValid(); ++slot) {
         if (!stream->readFlag())
            continue;
         // The old mover goes in either case: a freed slot stays empty, and a filled one gets a
         // fresh mover rather than a reused one.
         mMovers[slot].reset();
         if (!stream->readFlag())
            continue;
         mMovers[slot] = CombatMover::make(std::int32_t(stream->readInt(32)));
         // An unknown type leaves the rest of the update unreadable.
         if (!mMovers[slot]) {
            stream->setError();
            return;
         }
         mMovers[slot]->unpackInit(conn, stream);
      }
   }
   if (!stream->isValid() || !stream->readFlag())
      return;
   for (std::shared_ptr<CombatMover>& mover : mMovers) {
      if (!stream->isValid() || !stream->readFlag())
         continue;
      // States of a mover this side never heard of cannot be read.
      if (!mover) {
         stream->setError();
         return;
      }
      mover->unpackUpdate(conn, stream);
   }
}
