/*
 * Turns a scaled object box into clamped extents, and extents into a capsule.
 */
#include "physics/shapeSizing.h"

#include <algorithm>
#include <cmath>

namespace Physics {

Point3F scaledShapeExtents(const Point3F& scale, const Point3F& boxMin, const Point3F& boxMax)
{
   Point3F e;
   for (int i = 0; i < 3; ++i) {
      const float v = std::fabs(scale[i] * (boxMax[i] - boxMin[i]));
      // std::clamp would let NaN through.
      e[i] = std::isfinite(v) ? std::clamp(v, kMinShapeExtent, kMaxShapeExtent) : kMinShapeExtent;
   }
   return e;
}

CapsuleSize capsuleFromExtents(const Point3F& extents)
{
   // The middle extent is the diameter: 1, 2, 6 give radius 1 and length 4.
   float sorted[3] = {extents.x, extents.y, extents.z};
   std::sort(sorted, sorted + 3);
   const float diameter = sorted[1];
   return {diameter * 0.5f, sorted[2] - diameter};
}

} // namespace Physics
