#pragma once
// What the follow behaviours read of the world: the party leader, the held mouse button,
// game time and the obstacle rays with their common lift, mask and exclusion.
//
// Main thread only. Tests replace the mouse answer through setMouseDownQuery.

#include "math/mPoint3.h"
#include "physics/physicsWorld.h"

#include <cstdint>
#include <functional>

class Player;

namespace AINavigation {

inline constexpr float kRayLift = 0.5f;
inline constexpr std::uint32_t kObstacleMask = 0x6EFF;
inline constexpr std::uint32_t kTerrainCategory = 0x200;
inline constexpr float kGroundProbeReach = 10.0f;

// The party leader: the character the local connection controls, else the default player.
Player* getLeader();
// True while the left button is held over the canvas; false without a canvas.
bool isMouseDown();
// Replaces the canvas answer (tests); an empty function restores it.
void setMouseDownQuery(std::function<bool()> query);
// Game time in milliseconds.
std::uint32_t getTimeMs();

// A ray from `from` to `to`, both lifted by kRayLift; false when nothing is hit.
bool castObstacleRay(const Player* self, const Point3F& from, const Point3F& to, Physics::PhysicsRayHit& hit);
// A ray cast as given (no lift), same mask and exclusion.
bool castRay(const Player* self, const Point3F& from, const Point3F& to, Physics::PhysicsRayHit& hit);
// A ray from 10 above p to 10 below it.
bool probeGround(const Player* self, const Point3F& p, Physics::PhysicsRayHit& hit);

// The unit vector, or v unchanged when its length is at most 0.0001.
Point3F normalisedOrSame(const Point3F& v);
// base + (-jitter + r · 2 jitter) with r from the shared generator.
float jitteredDraw(float base, float jitter);

} // namespace AINavigation
