/*
 * Chooses the point a player should walk to, through a set of behaviours that follow a leader at
 * an angle, go round an obstacle, pass through it, or obey the mouse. computeTarget returns the
 * point, and a behaviour asks to be replaced by writing another id into nextBehaviourId, often
 * while still returning a usable point. State is kept between calls, so begin has to run when a
 * behaviour is entered. Avoidance and mouse-up take their goal from the start point passed to
 * begin.
 */
#include "game/ai/aiFollowBehaviour.h"

#include "combat/combatRules.h"
#include "combat/party/party.h"
#include "game/ai/aiNavigation.h"
#include "game/player/player.h"

#include <cmath>
#include <vector>

using namespace AINavigation;

namespace {

constexpr float kStopShortMargin = 0.5f;
// Compared with squared components, so it stands for an offset of 0.01 along an axis.
constexpr float kTinySquaredComponent = 0.0001f;

Point3F positionOf(const Player* player)
{
   return player->getWorldPosition();
}

// The mean of (member − leader) over the members other than the leader; (1, 0, 0) when no
// other member gives a direction.
Point3F formationDirection(const Party& party, const Player* leader)
{
   Point3F dir = party.getAverageOffset(leader);
   if (dir.x * dir.x <= kTinySquaredComponent && dir.y * dir.y <= kTinySquaredComponent &&
       dir.z * dir.z <= kTinySquaredComponent)
      dir = Point3F(1, 0, 0);
   return dir;
}

} // namespace

//------------------------------------------------------------------------------ base

void AIFollowBehaviour::begin(const Point3F*) {}

void AIFollowBehaviour::setFollowAngle(float) {}

void AIFollowBehaviour::onReachDestination(Player*) {}

void AIFollowBehaviour::onEnterCombat(Player*) {}

//------------------------------------------------------------------------------ angle

AIAngleFollowBehaviour::AIAngleFollowBehaviour()
{
   randomize();
}

// Draws a new place relative to the leader. The slack is stored squared so that computeTarget can
// compare it with a squared length and needs no root.
void AIAngleFollowBehaviour::randomize()
{
   distance = jitteredDraw(distanceBase, distanceJitter);
   angle = jitteredDraw(angleBase, angleJitter);
   const float slack = jitteredDraw(slackBase, slackJitter);
   slackSquared = slack * slack;
}

void AIAngleFollowBehaviour::begin(const Point3F*)
{
   hadGoal = false;
   tracking = false;
   nextBehaviourId = AngleId;
}

void AIAngleFollowBehaviour::onReachDestination(Player*)
{
   tracking = false;
}

// While not tracking, the player rests until the leader is farther away than the slack. Leaving
// that circle draws a new distance and angle, and these then hold while tracking lasts, so the
// place does not jump about from call to call.
Point3F AIAngleFollowBehaviour::computeTarget(Player* self)
{
   const Point3F here = positionOf(self);
   Player* leader = getLeader();
   if (!leader) {
      tracking = false;
      return here;
   }
   const Point3F offset = here - positionOf(leader);
   if (!tracking) {
      if (offset.lenSquared() <= slackSquared)
         return here;
      randomize();
   }
   // With the leader standing still no new goal is made: the player finishes the walk it has, or
   // stays put if no goal was set since begin.
   if (!leader->isMoving())
      return hadGoal ? self->getDestination() : here;

   const Party* party = CombatRules::current().findPartyOf(self);
   if (!party || party->getMemberCount() == 0) {
      tracking = false;
      return here;
   }
   const Point3F d = formationDirection(*party, leader);
   const float c = std::cos(angle);
   const float s = std::sin(angle);
   // Turns the direction about the z axis by the angle in radians, clockwise seen from above: (1,
   // 0) at a quarter turn becomes (0, -1). The height part is left as it is.
   Point3F dir(d.x * c + d.y * s, -d.x * s + d.y * c, d.z);
   const float length = dir.len();
   dir = length > 0.0f ? dir * (1.0f / length) : Point3F(0, 0, 1);

   hadGoal = true;
   tracking = true;
   const Point3F goal = positionOf(leader) + dir * distance;

   Physics::PhysicsRayHit hit;
   if (!castObstacleRay(self, here, goal, hit))
      return goal;
   Physics::PhysicsRayHit ground;
   // With no ground under the goal, or with terrain there, going round is left to the avoidance
   // behaviour, and the goal is still returned for this call.
   if (!probeGround(self, goal, ground) || (ground.category & kTerrainCategory)) {
      nextBehaviourId = AvoidanceId;
      return goal;
   }
   // The goal stands on something other than terrain: stop short of the obstacle.
   const Point3F start = here + Point3F(0, 0, kRayLift);
   const Point3F toHit = hit.position - start;
   // Leaves room for the player's own box and the margin: a hit 6 units away with a box extent of
   // 0.5 gives a reach of 5. Zero or less means the player is already close enough and stays.
   const float reach = toHit.len() - self->getObjBox().maxExtents.x - kStopShortMargin;
   if (reach <= 0.0f)
      return here;
   return start + normalisedOrSame(toHit) * reach;
}

//------------------------------------------------------------------------------ avoidance

void AIAvoidanceFollowBehaviour::begin(const Point3F* start)
{
   // Without a start point there is no goal to go round to, so the earlier state is left
   // untouched.
   if (!start)
      return;
   stamp = getTimeMs();
   goal = *start;
   detouring = false;
   nextBehaviourId = AvoidanceId;
}

void AIAvoidanceFollowBehaviour::onReachDestination(Player*)
{
   // If computeTarget is called again while detouring, it now gives the real goal instead of the
   // point just reached.
   detourPoint = goal;
   nextBehaviourId = getReturnBehaviourId();
}

// Picks a detour point once, then keeps returning it until it is reached or the hold time runs
// out. A clear ray to the goal ends the avoidance at once.
Point3F AIAvoidanceFollowBehaviour::computeTarget(Player* self)
{
   const Point3F here = positionOf(self);
   if (detouring) {
      // The stamp is taken in begin, not when the detour is chosen, so the time spent before that
      // counts too.
      if (getTimeMs() - stamp > kDetourHoldMs) {
         nextBehaviourId = getReturnBehaviourId();
         return here;
      }
      return detourPoint;
   }

   Physics::PhysicsRayHit hit;
   if (!castObstacleRay(self, here, goal, hit)) {
      nextBehaviourId = getReturnBehaviourId();
      return goal;
   }
   // The horizontal normal turned by a quarter, which runs along the obstacle's face: (1, 0, 0)
   // gives (0, -1, 0).
   const Point3F side = normalisedOrSame(Point3F(hit.normal.y, -hit.normal.x, 0));
   const Point3F liftedGoal = goal + Point3F(0, 0, kRayLift);
   bool found = false;
   // Tries both sides at 1, 2, 3 and 4 units from the hit, so the smallest detour with a clear ray
   // to the goal wins. For a hit at (10, 5, 1) and side (0, -1, 0) the first two tries are (10, 4,
   // 1) and (10, 6, 1).
   for (int i = 1; i <= 4 && !found; ++i) {
      const float step = float(i);
      const Point3F tries[] = {hit.position + side * step,
                               hit.position + Point3F(-side.x * step, -side.y * step, side.z * step)};
      for (const Point3F& p : tries) {
         Physics::PhysicsRayHit blocked;
         if (!castRay(self, p, liftedGoal, blocked)) {
            detourPoint = p;
            found = true;
            break;
         }
      }
   }
   if (!found) {
      // With no free side the player heads straight for the goal and avoidance hands back.
      detourPoint = goal;
      nextBehaviourId = getReturnBehaviourId();
   }
   detouring = true;
   return detourPoint;
}

Point3F AILeaderAvoidanceFollowBehaviour::computeTarget(Player* self)
{
   // The mouse is checked first, so a press ends even a detour under way.
   if (isMouseDown()) {
      nextBehaviourId = MouseDownId;
      return goal;
   }
   return AIAvoidanceFollowBehaviour::computeTarget(self);
}

//------------------------------------------------------------------------------ ghost

void AIGhostFollowBehaviour::begin(const Point3F*)
{
   decided = false;
   nextBehaviourId = GhostId;
}

// Decides once per begin and then repeats the same target. It looks along the line to the leader
// for the first point with terrain below and sends the player there without gravity or collision;
// otherwise it falls back to following at an angle.
Point3F AIGhostFollowBehaviour::computeTarget(Player* self)
{
   if (decided)
      return target;
   target = positionOf(self);
   Player* leader = getLeader();
   if (!leader) {
      decided = true;
      nextBehaviourId = AngleId;
      return target;
   }
   Point3F dir = positionOf(leader) - target;
   const float dist = dir.len();
   dir = normalisedOrSame(dir);
   if (dist <= kNearLeader) {
      decided = true;
      nextBehaviourId = AngleId;
      return target;
   }
   const Point3F from = target;
   // The distance was checked above, so at least one point is tried, and the strict limit keeps
   // the points short of the leader.
   for (float step = kNearLeader; step < dist; step += 1.0f) {
      const Point3F p = from + dir * step;
      Physics::PhysicsRayHit ground;
      if (probeGround(self, p, ground) && (ground.category & kTerrainCategory)) {
         // Lets the player pass through whatever is in the way. Only onReachDestination and
         // onEnterCombat restore gravity and the collision mask, so any new way out of this state
         // must do the same.
         self->setGravityEnabled(false);
         self->applyGravityToBody();
         self->setCollisionMask(0);
         target = p;
         decided = true;
         return target;
      }
   }
   decided = true;
   nextBehaviourId = AngleId;
   return target;
}

void AIGhostFollowBehaviour::onReachDestination(Player* self)
{
   self->setGravityEnabled(true);
   self->applyGravityToBody();
   self->setCollisionMask(Player::kPlayerCollideMask);
   nextBehaviourId = AngleId;
}

// Restores the body as on arrival but leaves nextBehaviourId alone, so entering combat does not
// itself choose another behaviour.
void AIGhostFollowBehaviour::onEnterCombat(Player* self)
{
   self->setGravityEnabled(true);
   self->applyGravityToBody();
   self->setCollisionMask(Player::kPlayerCollideMask);
}

//------------------------------------------------------------------------------ mouse

void AIMouseDownFollowBehaviour::begin(const Point3F*)
{
   nextBehaviourId = MouseDownId;
}

Point3F AIMouseDownFollowBehaviour::computeTarget(Player* self)
{
   if (!isMouseDown())
      nextBehaviourId = MouseUpId;
   // Repeating the current destination leaves a walk under way unchanged; a standing player is
   // told to stay where it is.
   return self->isMoving() ? self->getDestination() : positionOf(self);
}

void AIMouseUpFollowBehaviour::begin(const Point3F* start)
{
   if (start)
      target = *start;
   else
      hasTarget = false;
   wantsMove = false;
   probed = false;
   nextBehaviourId = MouseUpId;
}

// Walks to the point given to begin, or takes the player's own position when there is none. The
// obstacle found by the single probe is remembered, and avoidance takes over only once the player
// has come near it.
Point3F AIMouseUpFollowBehaviour::computeTarget(Player* self)
{
   if (isMouseDown()) {
      nextBehaviourId = MouseDownId;
      return target;
   }
   const Point3F here = positionOf(self);
   if (!hasTarget) {
      target = here;
      hasTarget = true;
      wantsMove = true;
      return target;
   }
   if (!probed) {
      // One probe per begin.
      Physics::PhysicsRayHit hit;
      blocked = castObstacleRay(self, here, target, hit);
      if (blocked)
         obstaclePoint = hit.position;
      probed = true;
   }
   if (blocked && (obstaclePoint - here).lenSquared() <= kObstacleNearSquared)
      nextBehaviourId = AvoidanceId;
   const float dx = target.x - here.x;
   const float dy = target.y - here.y;
   // Height is left out, so a target above or below the player does not keep it walking once it is
   // close enough on the ground plane.
   wantsMove = dx * dx + dy * dy >= kStillToGoSquared;
   return target;
}
