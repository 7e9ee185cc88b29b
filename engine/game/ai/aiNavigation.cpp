/*
 * Gives the follow behaviours one shared reading of the leader, the mouse button, the clock and
 * the obstacles. The ray helpers all end in castRay, which applies the common mask and leaves out
 * self; they differ only in how they shift the end points. The only state kept here is the
 * replaceable mouse query.
 */
#include "game/ai/aiNavigation.h"

#include "game/player/player.h"
#include "gui/core/guiCanvas.h"
#include "math/mRandom.h"
#include "platformSDL/platform.h"

#include <cmath>

namespace {

std::function<bool()>& mouseDownQuery()
{
   static std::function<bool()> query;
   return query;
}

} // namespace

namespace AINavigation {

Player* getLeader()
{
   return getControlPlayer();
}

bool isMouseDown()
{
   if (const auto& query = mouseDownQuery())
      return query();
   return gCanvas && gCanvas->isMouseDownForClick();
}

void setMouseDownQuery(std::function<bool()> query)
{
   mouseDownQuery() = std::move(query);
}

std::uint32_t getTimeMs()
{
   return Platform::getGameTimeMs();
}

bool castRay(const Player* self, const Point3F& from, const Point3F& to, Physics::PhysicsRayHit& hit)
{
   return Physics::odeCastRay(hit, from, to, kObstacleMask, self);
}

bool castObstacleRay(const Player* self, const Point3F& from, const Point3F& to, Physics::PhysicsRayHit& hit)
{
   const Point3F lift(0, 0, kRayLift);
   return castRay(self, from + lift, to + lift, hit);
}

bool probeGround(const Player* self, const Point3F& p, Physics::PhysicsRayHit& hit)
{
   const Point3F reach(0, 0, kGroundProbeReach);
   return castRay(self, p + reach, p - reach, hit);
}

Point3F normalisedOrSame(const Point3F& v)
{
   const float length = v.len();
   // The negated comparison also returns v unchanged when the length is NaN.
   if (!(length > 0.0001f))
      return v;
   return v * (1.0f / length);
}

float jitteredDraw(float base, float jitter)
{
   const float r = MRandomLCG::shared().randF();
   // With base 3, jitter 0.5 and r 0.25 this gives 3 + (-0.5 + 0.25) = 2.75.
   return base + (-jitter + r * 2.0f * jitter);
}

} // namespace AINavigation
