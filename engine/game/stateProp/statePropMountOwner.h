#pragma once
// StatePropMountOwner: what a mounted state prop reads of the object it rides on: the world
// transform of a mount node, the owner's scale and collision category, and the owner's
// removal of the prop from its list of mounted props. Shape objects implement it; the
// owner keeps the list (most recently mounted first) through the props' next links.
//
// Lifetimes: an owner outlives its mounts; a mounted prop watches the owner's Sim object
// for deletion and unmounts itself. Main thread only.

#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstdint>

class SimObject;
class StatePropInstance;

class StatePropMountOwner {
public:
   virtual ~StatePropMountOwner() = default;

   // The Sim object a mounted prop watches.
   virtual SimObject* getMountOwnerObject() = 0;
   // The world transform at which an object mounted on node sits.
   virtual void getPropMountTransform(std::int32_t node, MatrixF* out) const = 0;
   virtual Point3F getPropMountOwnerScale() const = 0;
   // Where the owner is drawn (its planar shadows fall on the level plane through it).
   virtual Point3F getPropMountOwnerRenderPosition() const = 0;
   virtual std::uint32_t getPropMountOwnerCategory() const = 0;
   // Takes prop out of the owner's list and stops watching it; nothing when it is not there.
   virtual void removeMountedProp(StatePropInstance* prop) = 0;
};
