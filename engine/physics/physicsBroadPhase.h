#pragma once
// The broad phase of a collision pass within one space: the pairs dSpaceCollide would call
// back on a simple space, in the same order and with the same tests, found by sweeping the
// bounding boxes along one axis instead of trying every pair.

#include "physics/odeConfig.h"

namespace Physics::Detail {

// Calls back the pairs of the space's geometries whose boxes touch, as dSpaceCollide does.
// Edits of the space must wait for the pass to end (the geometries are listed at its start).
void collideWithin(dSpaceID space, void* data, dNearCallback* callback);

} // namespace Physics::Detail
