/*
 * Runs one current behaviour per navigator and swaps it when that behaviour names another id. The
 * base class does the asking and the switching; the derived classes own the behaviours, choose the
 * first one and map ids to them.
 */
#include "game/ai/aiNavigator.h"

void AINavigator::reset(const Point3F* start)
{
   if (mCurrent)
      mCurrent->begin(start);
}

Point3F AINavigator::computeTarget(Player* self)
{
   if (!mCurrent)
      return Point3F();
   const Point3F out = mCurrent->computeTarget(self);
   const std::int32_t next = mCurrent->getNextBehaviourId();
   if (mCurrent->getBehaviourId() == next)
      return out;
   // One hand-over per tick: a second one shows on the next tick.
   if (AIFollowBehaviour* chosen = behaviourFor(next))
      mCurrent = chosen;
   // Runs even when behaviourFor gave null: the current behaviour then restarts from the point it
   // has just computed. The second computeTarget supplies this tick's answer in place of that
   // point.
   mCurrent->begin(&out);
   return mCurrent->computeTarget(self);
}

void AINavigator::notifyEnterCombat(Player* self)
{
   if (mCurrent)
      mCurrent->onEnterCombat(self);
}

void AINavigator::notifyReachDestination(Player* self)
{
   if (mCurrent)
      mCurrent->onReachDestination(self);
}

bool AINavigator::wantsToMove() const
{
   return mCurrent && mCurrent->wantsToMove();
}

AIFollowNavigator::AIFollowNavigator()
{
   // Must precede reset, which does nothing while mCurrent is null.
   mCurrent = &mAngle;
   reset(nullptr);
}

void AIFollowNavigator::setFollowAngle(float radians)
{
   mAngle.setFollowAngle(radians);
}

AIFollowBehaviour* AIFollowNavigator::behaviourFor(std::int32_t id)
{
   switch (id) {
   case AIFollowBehaviour::AvoidanceId:
      return &mAvoidance;
   case AIFollowBehaviour::GhostId:
      return &mGhost;
   // Ids this navigator has no behaviour for, such as MouseUpId, fall back to the angle behaviour.
   default:
      return &mAngle;
   }
}

AILeaderNavigator::AILeaderNavigator()
{
   mCurrent = &mMouseUp;
   reset(nullptr);
}

void AILeaderNavigator::reset(const Point3F* start)
{
   mCurrent = &mMouseUp;
   mCurrent->begin(start);
}

AIFollowBehaviour* AILeaderNavigator::behaviourFor(std::int32_t id)
{
   switch (id) {
   case AIFollowBehaviour::AvoidanceId:
      return &mAvoidance;
   case AIFollowBehaviour::MouseUpId:
      return &mMouseUp;
   case AIFollowBehaviour::MouseDownId:
      return &mMouseDown;
   default:
      return nullptr; // keeps the current one
   }
}
