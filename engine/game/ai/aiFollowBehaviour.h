#pragma once
// Follow behaviours: the small steps a party character's navigator (aiNavigator.h) switches
// between. Each tick the navigator asks the current behaviour for the point its character
// should walk to; a behaviour names, by id, the behaviour that should run next, and the
// navigator makes that one current (calling its begin with the point just computed).
//
// Behaviours never move the character; they read it (position, destination, whether it moves)
// and cast physics rays, all lifted 0.5 off the ground, against mask 0x6EFF, the character
// itself excluded. The ghost behaviour alone changes its character: gravity and collisions.
//
// Plain native objects owned by their navigator; main thread only; nothing is reported.

#include "math/mPoint3.h"

#include <cstdint>

class Player;

class AIFollowBehaviour {
public:
   // Ids shared by every navigator.
   enum Id : std::int32_t { AngleId = 0, AvoidanceId = 1, GhostId = 2, MouseUpId = 3, MouseDownId = 4 };

   virtual ~AIFollowBehaviour() = default;
   // (Re)starts the behaviour when its navigator switches to it or is reset; start may be null.
   virtual void begin(const Point3F* start);
   virtual void setFollowAngle(float radians);
   // The point self should walk to this tick.
   virtual Point3F computeTarget(Player* self) = 0;
   virtual void onReachDestination(Player* self);
   virtual void onEnterCombat(Player* self);
   virtual std::int32_t getNextBehaviourId() const { return nextBehaviourId; }
   virtual std::int32_t getBehaviourId() const = 0;
   // Whether the character should be sent to the target.
   virtual bool wantsToMove() const { return true; }

   std::int32_t nextBehaviourId = 0;
};

// Keeps a follower at a loose, randomised place beside the leader.
class AIAngleFollowBehaviour : public AIFollowBehaviour {
public:
   AIAngleFollowBehaviour();
   // Draws distance, angle and slack.
   void randomize();
   void begin(const Point3F* start) override;
   void setFollowAngle(float radians) override { angleBase = radians; }
   Point3F computeTarget(Player* self) override;
   void onReachDestination(Player* self) override;
   std::int32_t getBehaviourId() const override { return AngleId; }

   bool hadGoal = false;
   bool tracking = false;
   float distanceBase = 3.0f;
   float distanceJitter = 0.5f;
   float distance = 0.0f;
   float angleBase = 0.0f; // radians
   float angleJitter = 0.2f;
   float angle = 0.0f;
   float slackBase = 5.0f;
   float slackJitter = 1.0f;
   float slackSquared = 0.0f;
};

// Steers round the obstacle between the character and its goal through a side point, held
// for 500 ms of game time, then hands back.
class AIAvoidanceFollowBehaviour : public AIFollowBehaviour {
public:
   static constexpr std::uint32_t kDetourHoldMs = 500;

   void begin(const Point3F* start) override;
   Point3F computeTarget(Player* self) override;
   void onReachDestination(Player* self) override;
   std::int32_t getBehaviourId() const override { return AvoidanceId; }
   // The behaviour to hand back to.
   virtual std::int32_t getReturnBehaviourId() const = 0;

   bool detouring = false;
   std::uint32_t stamp = 0; // game time, ms
   Point3F detourPoint;
   Point3F goal;
};

class AIFollowerAvoidanceFollowBehaviour : public AIAvoidanceFollowBehaviour {
public:
   std::int32_t getReturnBehaviourId() const override { return AngleId; }
};

class AILeaderAvoidanceFollowBehaviour : public AIAvoidanceFollowBehaviour {
public:
   // A held button hands over to the mouse-down behaviour first.
   Point3F computeTarget(Player* self) override;
   std::int32_t getReturnBehaviourId() const override { return MouseUpId; }
};

// Sends a follower far from the leader straight to ground toward it, through obstacles.
class AIGhostFollowBehaviour : public AIFollowBehaviour {
public:
   static constexpr float kNearLeader = 5.0f;

   void begin(const Point3F* start) override;
   Point3F computeTarget(Player* self) override;
   void onReachDestination(Player* self) override;
   void onEnterCombat(Player* self) override;
   std::int32_t getBehaviourId() const override { return GhostId; }

   bool decided = false;
   Point3F target;
};

// The leader while the button is held: keeps going where click-to-move sends it.
class AIMouseDownFollowBehaviour : public AIFollowBehaviour {
public:
   void begin(const Point3F* start) override;
   Point3F computeTarget(Player* self) override;
   std::int32_t getBehaviourId() const override { return MouseDownId; }
};

// The leader after release: walks on to the last target and detours near obstacles.
class AIMouseUpFollowBehaviour : public AIFollowBehaviour {
public:
   static constexpr float kObstacleNearSquared = 9.0f;
   static constexpr float kStillToGoSquared = 0.55f;

   void begin(const Point3F* start) override;
   Point3F computeTarget(Player* self) override;
   std::int32_t getBehaviourId() const override { return MouseUpId; }
   bool wantsToMove() const override { return wantsMove; }

   Point3F target;
   Point3F obstaclePoint;
   bool hasTarget = false;
   bool wantsMove = false;
   bool probed = false;
   bool blocked = true;
};
