#pragma once
// The world's state, shared by the world's own source files only.

#include "physics/physicsWorld.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace Physics::Detail {

struct WorldState {
   bool active = false;
   dWorldID world = nullptr;
   dJointGroupID contactGroup = nullptr;
   std::array<dSpaceID, std::size_t(CollisionSpace::Count)> spaces{};
   dGeomID ray = nullptr;
   float accumulator = 0.0f;
   std::vector<PhysicsOwner*> registered;
   bool collisionRenderEnabled = false;

   // Collision passes running (nested ones included), the edits that wait for their end, in
   // the order asked, and the geometries among them waiting to be destroyed.
   int passDepth = 0;
   std::vector<std::function<void()>> afterPass;
   std::vector<dGeomID> dying;
};

// The one world of the program.
WorldState& world();

// Runs one collision pass; deferred work is done when the outermost one returns.
void runCollisionPass(const std::function<void()>& pass);

} // namespace Physics::Detail
