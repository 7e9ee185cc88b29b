#pragma once
// Ray colliders for spheres and capsules that replace ODE's own. ODE finds the hit point of a
// ray and a sphere from squared distances, so for a small sphere seen from far (a radius of
// 5e-5 from 1e4 away) the point rounds onto the centre, the contact has no normal, and ODE's
// check of it aborts. These compute the point from the ray's closest approach instead.
//
// Same contract as ODE's: one contact, the ray as the first geometry, the depth as the
// distance from the ray's start; a ray starting inside reports where it leaves, its normal
// turned against the ray.

#include "physics/odeConfig.h"

namespace Physics {

// Installs both into ODE (after dInitODE).
void installRayColliders();

int collideRaySphere(dGeomID ray, dGeomID sphere, int flags, dContactGeom* contact, int skip);
int collideRayCapsule(dGeomID ray, dGeomID capsule, int flags, dContactGeom* contact, int skip);

} // namespace Physics
