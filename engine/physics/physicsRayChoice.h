#pragma once
// The choice among a ray cast's contacts: the nearest one that faces the ray.

#include "physics/odeConfig.h"

#include <span>

class PhysicsOwner;

namespace Physics {

// Index of the contact odeCastRay reports, or -1. Contacts of a disabled geometry or of
// exclude's are skipped; a contact wins when its depth is strictly below the best so far
// (starting at length) and its normal · direction is strictly below 0. Equal depths keep the
// first. ray is the ray geometry; direction is a unit vector.
int chooseRayContact(std::span<const dContactGeom> contacts, dGeomID ray, const dReal direction[3], dReal length,
                     const PhysicsOwner* exclude);

} // namespace Physics
