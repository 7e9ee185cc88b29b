#pragma once
// Navigators: every party character that walks on its own carries one. The leader's follows
// the player's clicks and steers round obstacles once the button is up; a follower's keeps
// it near the leader. Each tick the character asks its navigator for one point and whether
// to walk there (computeTarget, then wantsToMove); the navigator never moves it itself.
//
// A navigator owns its three behaviours (aiFollowBehaviour.h) and switches between them at
// most once per tick. Owned by its Player; main thread only.

#include "game/ai/aiFollowBehaviour.h"

class Player;

class AINavigator {
public:
   virtual ~AINavigator() = default;
   // Restarts the current behaviour at start (may be null).
   virtual void reset(const Point3F* start);
   virtual void setFollowAngle(float radians) = 0;
   // This tick's target; hands over to the behaviour the current one names.
   virtual Point3F computeTarget(Player* self);

   void notifyEnterCombat(Player* self);
   void notifyReachDestination(Player* self);
   // False without a current behaviour.
   bool wantsToMove() const;
   AIFollowBehaviour* getCurrentBehaviour() const { return mCurrent; }

protected:
   // The behaviour the id names for this navigator.
   virtual AIFollowBehaviour* behaviourFor(std::int32_t id) = 0;

   AIFollowBehaviour* mCurrent = nullptr;
};

class AIFollowNavigator : public AINavigator {
public:
   AIFollowNavigator();
   void setFollowAngle(float radians) override;

   AIAngleFollowBehaviour& getAngleBehaviour() { return mAngle; }
   AIFollowerAvoidanceFollowBehaviour& getAvoidanceBehaviour() { return mAvoidance; }
   AIGhostFollowBehaviour& getGhostBehaviour() { return mGhost; }

protected:
   AIFollowBehaviour* behaviourFor(std::int32_t id) override;

private:
   AIAngleFollowBehaviour mAngle;
   AIFollowerAvoidanceFollowBehaviour mAvoidance;
   AIGhostFollowBehaviour mGhost;
};

class AILeaderNavigator : public AINavigator {
public:
   AILeaderNavigator();
   // Makes the mouse-up behaviour current first.
   void reset(const Point3F* start) override;
   void setFollowAngle(float) override {}

   AILeaderAvoidanceFollowBehaviour& getAvoidanceBehaviour() { return mAvoidance; }
   AIMouseUpFollowBehaviour& getMouseUpBehaviour() { return mMouseUp; }
   AIMouseDownFollowBehaviour& getMouseDownBehaviour() { return mMouseDown; }

protected:
   AIFollowBehaviour* behaviourFor(std::int32_t id) override;

private:
   AILeaderAvoidanceFollowBehaviour mAvoidance;
   AIMouseUpFollowBehaviour mMouseUp;
   AIMouseDownFollowBehaviour mMouseDown;
};
