#pragma once
// Sizes of the primitive collision shapes, from an owner's scaled object box.

#include "math/mPoint3.h"

namespace Physics {

// Smallest extent a geometry gets: ODE refuses sizes of 0, and a flat box must stay hittable.
inline constexpr float kMinShapeExtent = 1e-4f;
// Largest: twenty times the world (objects stay within ±5000); beyond it a body's inertia
// overflows the solver into NaN, which ODE's checks abort on.
inline constexpr float kMaxShapeExtent = 1e5f;

// |scale × (box max − min)| per axis, within kMinShapeExtent..kMaxShapeExtent (a non-finite
// one becomes the smallest).
Point3F scaledShapeExtents(const Point3F& scale, const Point3F& boxMin, const Point3F& boxMax);

struct CapsuleSize {
   float radius = 0.0f;
   float length = 0.0f; // of the cylinder part, along z
};
// Diameter = the second largest extent, length = largest − diameter.
CapsuleSize capsuleFromExtents(const Point3F& extents);

// Half the largest extent.
inline float sphereRadiusFromExtents(const Point3F& extents)
{
   return extents.most() * 0.5f;
}

} // namespace Physics
