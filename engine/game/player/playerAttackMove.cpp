/*
 * Carries a character to its attack position and back again. A begin call stores an anchor, a
 * destination and a velocity, then tick watches for the end of the phase and finishPhase reports
 * it to script. The approach ends with the move still active, and it stays so until beginReturn
 * heads back to the anchor and that phase finishes. The walk leaves the motion to the owner's own
 * movement, while the slide works out each pose from the time remaining. Packing and unpacking
 * must keep the same field order.
 */
#include "game/player/playerAttackMove.h"

#include "console/console.h"
#include "game/player/player.h"
#include "game/player/playerData.h"
#include "net/bitStream.h"

#include <cmath>
#include <numbers>

IMPLEMENT_CONOBJECT(PlayerAttackMove);
IMPLEMENT_CONOBJECT(PlayerAttackWalk);
IMPLEMENT_CONOBJECT(PlayerAttackSlide);

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Time that one slide tick takes off the remaining duration.
constexpr float kSlideTickMs = 32.0f;

// atan2(x, y) brought into [0, 2pi].
float yawOf(const Point3F& v)
{
   // With x as the first argument, yaw is 0 along +y and grows toward +x: (1, 0) gives pi/2, and
   // (-1, 0) gives -pi/2, which is raised to 3pi/2.
   float yaw = std::atan2(v.x, v.y);
   if (yaw < 0.0f)
      yaw += kTwoPi;
   else if (yaw > kTwoPi)
      yaw -= kTwoPi;
   return yaw;
}

Point3F phaseVelocity(const Point3F& displacement, float durationMs)
{
   // Turns a displacement over milliseconds into units per second: 4 units in 500 ms give 8. A
   // zero duration returns the displacement itself, avoiding the division.
   return durationMs > 0.0f ? displacement * (1000.0f / durationMs) : displacement;
}

} // namespace

//------------------------------------------------------------------------------ base

bool PlayerAttackMove::ownerMayBegin() const
{
   return mOwner && !mOwner->isGhost();
}

// Anchor, destination and velocity keep their old values, which is harmless because both approach
// setups overwrite them before setting mActive.
void PlayerAttackMove::reset()
{
   mDuration = 0.0f;
   mActive = false;
   mApproaching = false;
   mAnticipateNotified = false;
}

Point3F PlayerAttackMove::getApproachPoint(float distance, const Point3F& reference) const
{
   const Point3F ownerPosition = mOwner ? mOwner->getTransform().getPosition() : Point3F(0, 0, 0);
   // Written as a negation so that NaN is caught along with zero and negative distances; the owner
   // then stays where it is.
   if (!(distance > 0.0f))
      return ownerPosition;
   Point3F direction = ownerPosition - reference;
   const float length = direction.len();
   // The direction runs from the reference to the owner, so the point lies on the owner's side:
   // owner (10,0,0), reference (0,0,0) and distance 3 give (3,0,0). If both coincide there is no
   // direction to normalise, and straight up is used.
   direction = length > 0.0f ? direction * (1.0f / length) : Point3F(0, 0, 1);
   return reference + direction * distance;
}

bool PlayerAttackMove::setUpApproach(float durationMs, float distance, const Point3F& target)
{
   // A running move blocks a new approach, except for a summon, which may restart its own.
   if (!ownerMayBegin() || (mActive && !mOwner->mIsSummon))
      return false;
   mDuration = durationMs;
   // A return marker, when there is one, replaces the current position as the place to go back to.
   // Column 1 of a transform is its forward axis.
   if (SceneObject* marker = mOwner->getReturnMarker()) {
      mAnchor = marker->getTransform().getPosition();
      mAnchorForward = marker->getTransform().getColumn(1);
   }
   else {
      mAnchor = mOwner->getTransform().getPosition();
      mAnchorForward = mOwner->getTransform().getColumn(1);
   }
   mDestination = getApproachPoint(distance, target);
   // Needs the anchor and the destination, so it has to follow both assignments.
   mVelocity = phaseVelocity(mDestination - mAnchor, durationMs);
   mActive = mApproaching = true;
   mAnticipateNotified = false;
   return true;
}

bool PlayerAttackMove::setUpToward(const Point3F& destination, float durationMs)
{
   // Stricter than setUpApproach: summons get no exception here, and the anchor is the current
   // position even if a return marker exists.
   if (!ownerMayBegin() || mActive)
      return false;
   mDuration = durationMs;
   mAnchor = mOwner->getTransform().getPosition();
   mAnchorForward = mOwner->getTransform().getColumn(1);
   mDestination = destination;
   mVelocity = phaseVelocity(mDestination - mAnchor, durationMs);
   mActive = mApproaching = true;
   mAnticipateNotified = false;
   return true;
}

bool PlayerAttackMove::setUpReturn(float durationMs)
{
   // A return only makes sense after an approach, whose anchor and destination it reuses in
   // reverse. mActive stays set until finishPhase ends the return.
   if (!mOwner || !mActive)
      return false;
   mVelocity = phaseVelocity(mAnchor - mDestination, durationMs);
   mDuration = durationMs;
   mApproaching = false;
   return true;
}

void PlayerAttackMove::beginApproach(float durationMs, float distance, bool, const Point3F& target)
{
   setUpApproach(durationMs, distance, target);
}

void PlayerAttackMove::beginToward(const Point3F& destination, const Point3F&, float durationMs, bool)
{
   setUpToward(destination, durationMs);
}

void PlayerAttackMove::beginReturn(float durationMs)
{
   setUpReturn(durationMs);
}

// May be called on every tick after an approach has ended; mAnticipateNotified limits the
// notification to one. The approach leaves mActive set, as the move still has to return.
void PlayerAttackMove::finishPhase()
{
   if (!mOwner)
      return;
   if (mApproaching) {
      if (mAnticipateNotified)
         return;
      // Set before the script call, so a callback that leads back here can't notify twice.
      mAnticipateNotified = true;
      // Without a current attack there is nobody to tell; the phase still counts as notified.
      if (SimObject* attack = mOwner->getCurrentAttack())
         Con::callMethod(attack, "onAnticipateStart", {mOwner->getIdString()});
      return;
   }
   // Cleared before the callback, so onAttackComplete may begin a new move at once.
   mActive = false;
   if (PlayerData* data = mOwner->getPlayerData())
      Con::callMethod(data, "onAttackComplete", {mOwner->getIdString()});
}

void PlayerAttackMove::packState(BitStream* stream) const
{
   stream->write(mDuration);
   stream->writePackedPoint(mAnchor, kPackScale);
   stream->writePackedPoint(mDestination, kPackScale);
}

void PlayerAttackMove::unpackState(BitStream* stream)
{
   stream->read(&mDuration);
   stream->readPackedPoint(&mAnchor, kPackScale);
   stream->readPackedPoint(&mDestination, kPackScale);
}

void PlayerAttackMove::getControlledState(MatrixF& transform, Point3F& velocity) const
{
   // Without an owner both outputs are left untouched, so the caller has to initialise them.
   if (!mOwner)
      return;
   transform = mOwner->getTransform();
   velocity = mOwner->getLinearVelocity();
}

//------------------------------------------------------------------------------ walk

void PlayerAttackWalk::walkTo(const Point3F& facing, bool faceNow)
{
   // Relies on a successful setup for mDestination and a non-null mOwner. If no walk starts, the
   // owner turns at once, but only when faceNow is set.
   if (mOwner->startMoveToDestination(mDestination, true, true))
      mOwner->setDestinationFacingVector(facing);
   else if (faceNow)
      mOwner->faceDirection(facing);
}

void PlayerAttackWalk::beginApproach(float durationMs, float distance, bool faceNow, const Point3F& target)
{
   // The facing is computed after the setup, because setUpApproach is what sets mDestination.
   if (setUpApproach(durationMs, distance, target))
      walkTo(target - mDestination, faceNow);
}

void PlayerAttackWalk::beginToward(const Point3F& destination, const Point3F& facing, float durationMs, bool faceNow)
{
   if (setUpToward(destination, durationMs))
      walkTo(facing, faceNow);
}

void PlayerAttackWalk::beginReturn(float durationMs)
{
   // The setup runs first even for an owner with no hit points. It gets no walk, but the phase has
   // already switched to the return, so a tick that finds it standing still completes the move.
   if (!setUpReturn(durationMs) || mOwner->getHitPoints() <= 0)
      return;
   if (mOwner->startMoveToDestination(mAnchor, true, true))
      mOwner->setDestinationFacingVector(mAnchorForward);
   else
      mOwner->faceDirection(mAnchorForward);
}

void PlayerAttackWalk::tick()
{
   // Arrival is judged by the owner having stopped, not by the duration.
   if (mOwner && !mOwner->isMoving())
      finishPhase();
}

//------------------------------------------------------------------------------ slide

void PlayerAttackSlide::reset()
{
   Parent::reset();
   mRemaining = 0.0f;
}

void PlayerAttackSlide::beginApproach(float durationMs, float distance, bool, const Point3F& target)
{
   // The extra mActive test removes the exception for summons: a slide in progress is never
   // restarted.
   if (mActive || !setUpApproach(durationMs, distance, target))
      return;
   mRemaining = durationMs;
   // The slide keeps its target yaw, in radians, in z, where getControlledState reads it.
   mFacing = Point3F(0, 0, yawOf(target - mDestination));
}

void PlayerAttackSlide::beginToward(const Point3F& destination, const Point3F& facing, float durationMs, bool)
{
   if (!setUpToward(destination, durationMs))
      return;
   mRemaining = durationMs;
   mFacing = facing;
}

void PlayerAttackSlide::beginReturn(float durationMs)
{
   if (setUpReturn(durationMs))
      mRemaining = durationMs;
}

void PlayerAttackSlide::tick()
{
   if (!mActive || !mOwner)
      return;
   // Stops at exactly 0, which makes the equality test below reliable: 40 goes to 8, then to 0.
   mRemaining = mRemaining > kSlideTickMs ? mRemaining - kSlideTickMs : 0.0f;
   MatrixF transform;
   Point3F velocity;
   // Must follow the countdown, so the pose matches the new remaining time. At 0 it is the exact
   // end pose with no velocity, applied before finishPhase runs script. After an approach, later
   // ticks keep the owner at that pose until the return begins.
   getControlledState(transform, velocity);
   mOwner->setWorldTransform(transform);
   mOwner->setLinearVelocity(velocity);
   if (mRemaining == 0.0f)
      finishPhase();
}

void PlayerAttackSlide::getControlledState(MatrixF& transform, Point3F& velocity) const
{
   const float startYaw = yawOf(mAnchorForward);
   Point3F position;
   float yaw = 0.0f;
   // Covers a finished phase and a zero duration, which would otherwise be divided by below.
   if (!(mRemaining > 0.0f) || !(mDuration > 0.0f)) {
      position = mApproaching ? mDestination : mAnchor;
      yaw = mApproaching ? mFacing.z : startYaw;
      velocity = Point3F(0, 0, 0);
   }
   else {
      // t falls from 1 to 0 as the phase runs. With 80 of 320 ms left it is 0.25, so an approach
      // is three quarters of the way from anchor to destination; a return blends the same two
      // points the other way.
      const float t = mRemaining / mDuration;
      if (mApproaching) {
         position = mDestination * (1.0f - t) + mAnchor * t;
         yaw = mFacing.z * (1.0f - t) + startYaw * t;
      }
      else {
         position = mAnchor * (1.0f - t) + mDestination * t;
         yaw = startYaw * (1.0f - t) + mFacing.z * t;
      }
      velocity = mVelocity;
   }
   transform = MatrixF(EulerF(0, 0, yaw), position);
}

void PlayerAttackSlide::packState(BitStream* stream) const
{
   // The base fields go first, and unpackState reads them first; changing one side alone would
   // misread all that follows in the stream.
   Parent::packState(stream);
   stream->write(mRemaining);
   stream->writePackedPoint(mFacing, kPackScale);
}

void PlayerAttackSlide::unpackState(BitStream* stream)
{
   Parent::unpackState(stream);
   stream->read(&mRemaining);
   stream->readPackedPoint(&mFacing, kPackScale);
}
