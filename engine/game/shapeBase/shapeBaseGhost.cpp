// ShapeBase: the ghost update (character values, script threads, image slots, fading, names,
// the skeleton switch and the stationary node flags).
#include "console/console.h"
#include "game/shapeBase/shapeBase.h"
#include "net/bitStream.h"
#include "net/netConnection.h"

namespace {

// Character values travel as signed 32-bit numbers (narrower fields cut real values).
constexpr std::uint32_t kSequenceBits = 6;
// Two bits hold thread states 0 to 3, and the six sequence bits hold 0 to 63; larger numbers do
// not fit the fields.
constexpr std::uint32_t kStateBits = 2;

} // namespace

// unpackUpdate reads in exactly this order. Each section is a flag followed by its data, so a
// change on one side must be made on the other.
std::uint32_t ShapeBase::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   const std::uint32_t retMask = Parent::packUpdate(conn, mask, stream);
   if (mask & InitialUpdateMask) {
      for (std::uint32_t slot = 0; slot < kMaxScriptThreads; ++slot)
         if (mScriptThreads[slot].sequence == -1)
            mThreadDirtyBits &= ~(1u << slot);
      for (std::uint32_t slot = 0; slot < kMaxMountedImages; ++slot)
         if (!mMountedImageList[slot].dataBlock)
            mImageDirtyBits &= ~(1u << slot);
   }
   // kShapeBaseMasks has to include every mask tested below: an update with only a bit outside it
   // would end here and its change would not be sent.
   if (!stream->writeFlag((mask & kShapeBaseMasks) != 0))
      return retMask;

   if (stream->writeFlag((mask & CharacterValuesMask) != 0)) {
      stream->write(mHitPoints);
      stream->write(mBaseHitPoints);
      stream->write(mHPMaxBonus);
      stream->write(mLevel);
      stream->write(mXP);
      stream->write(mPendingDamage);
      stream->writeFlag(mCriticalHitTaken);
      stream->writeFlag(mMeleeAttackProtected);
      stream->writeFlag(mRangedAttackProtected);
   }

   if (stream->writeFlag((mask & ScriptThreadMask) != 0)) {
      for (std::uint32_t slot = 0; slot < kMaxScriptThreads; ++slot) {
         const ScriptThread& thread = mScriptThreads[slot];
         if (stream->writeFlag(thread.sequence != -1 && (mThreadDirtyBits & (1u << slot)))) {
            mThreadDirtyBits &= ~(1u << slot);
            stream->writeInt(std::uint32_t(thread.sequence), kSequenceBits);
            stream->writeInt(thread.state, kStateBits);
            stream->writeFlag(thread.forward);
            stream->writeFlag(thread.atEnd);
         }
      }
   }

   if (stream->writeFlag((mask & MountedImageMask) != 0))
      packImages(conn, mask, stream);

   // One outer flag covers fade, shape name and skin name, so an update with none of them spends
   // one bit instead of three.
   if (stream->writeFlag((mask & (FadeMask | ShapeNameMask | SkinNameMask)) != 0)) {
      if (stream->writeFlag((mask & FadeMask) != 0)) {
         stream->writeFlag(getControllingClient() != nullptr);
         // A fade still in its delay goes out as not fading, with only a flag for whether the fade
         // value is exactly 1. A value of 0.5 would arrive as 0.
         if (stream->writeFlag(mFading && mFadeElapsedTime >= mFadeDelay)) {
            stream->writeFlag(mFadeOut);
            stream->write(mFadeTime);
         } else {
            stream->writeFlag(mFadeVal == 1.0f);
         }
      }
      if (stream->writeFlag((mask & ShapeNameMask) != 0))
         conn->packNetStringHandle(stream, mShapeNameHandle);
      if (stream->writeFlag((mask & SkinNameMask) != 0))
         conn->packNetStringHandle(stream, mSkinNameHandle);
   }

   if (stream->writeFlag((mask & RenderSkeletonMask) != 0))
      stream->writeFlag(mRenderSkeleton);

   // The number of nodes is not sent: the reader loops over its own node count, so both sides need
   // the same shape.
   if (stream->writeFlag((mask & StationaryNodeMask) != 0 && mShapeInstance))
      for (bool stationary : mShapeInstance->getStationaryNodeFlags())
         stream->writeFlag(stationary);
   return retMask;
}

void ShapeBase::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->isValid() || !stream->readFlag())
      return;

   if (stream->readFlag()) {
      stream->read(&mHitPoints);
      stream->read(&mBaseHitPoints);
      stream->read(&mHPMaxBonus);
      stream->read(&mLevel);
      stream->read(&mXP);
      stream->read(&mPendingDamage);
      mCriticalHitTaken = stream->readFlag();
      mMeleeAttackProtected = stream->readFlag();
      mRangedAttackProtected = stream->readFlag();
   }

   if (stream->readFlag()) {
      for (std::uint32_t slot = 0; slot < kMaxScriptThreads; ++slot) {
         if (!stream->readFlag())
            continue;
         const auto sequence = std::int32_t(stream->readInt(kSequenceBits));
         const std::uint32_t state = stream->readInt(kStateBits);
         const bool forward = stream->readFlag();
         const bool atEnd = stream->readFlag();
         // Everything for the slot is read into locals first, so a stream that ran out does not
         // leave a thread half updated.
         if (!stream->isValid())
            return;
         ScriptThread& thread = mScriptThreads[slot];
         thread.state = state;
         thread.forward = forward;
         thread.atEnd = atEnd;
         // A different sequence number goes through setThreadSequence; the same one only has its
         // new state applied by updateThread. The other fields are stored before either call, so
         // both find them current.
         if (thread.sequence != sequence)
            setThreadSequence(slot, sequence, false);
         else
            updateThread(thread);
      }
   }

   // A failed image section leaves the read position unreliable, so the rest of the update is
   // given up.
   if (stream->readFlag() && !unpackImages(conn, stream))
      return;

   if (stream->readFlag()) {
      if (stream->readFlag()) {
         mControlledByClient = stream->readFlag();
         if (stream->readFlag()) {
            mFadeOut = stream->readFlag();
            float fadeTime = 0.0f;
            stream->read(&fadeTime);
            mFading = true;
            mFadeTime = fadeTime;
            // The client runs the fade itself from the beginning. Elapsed time and delay are zero
            // because the sender announces a fade only once its delay is over, and the start value
            // is 1 for a fade out and 0 for a fade in.
            mFadeElapsedTime = 0.0f;
            mFadeDelay = 0.0f;
            mFadeVal = mFadeOut ? 1.0f : 0.0f;
         } else {
            mFading = false;
            mFadeVal = stream->readFlag() ? 1.0f : 0.0f;
         }
      }
      if (stream->readFlag())
         mShapeNameHandle = conn->unpackNetStringHandle(stream);
      if (stream->readFlag())
         mSkinNameHandle = conn->unpackNetStringHandle(stream);
   }

   if (stream->readFlag())
      mRenderSkeleton = stream->readFlag();

   if (stream->readFlag() && mShapeInstance) {
      const std::uint32_t nodes = mShapeInstance->getNodeCount();
      for (std::uint32_t node = 0; node < nodes; ++node)
         mShapeInstance->setStationaryNodeFlag(std::int32_t(node), stream->readFlag());
   }
}
