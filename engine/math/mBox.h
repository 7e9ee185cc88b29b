#pragma once
// Box3F: an axis-aligned box held as its minimum and maximum corners, faces included.
// A box whose minimum exceeds its maximum on some axis is invalid (isValidBox false): it
// contains and overlaps nothing, and extend() of it takes the other operand's shape.
// Plain value: no heap, safe to copy between threads. To transform a box use MatrixF::mul.

#include "math/mPoint3.h"

#include <limits>

class Box3F {
public:
   Point3F minExtents;
   Point3F maxExtents;

   constexpr Box3F() = default;
   constexpr Box3F(const Point3F& mn, const Point3F& mx) : minExtents(mn), maxExtents(mx) {}
   constexpr Box3F(float x0, float y0, float z0, float x1, float y1, float z1)
       : minExtents(x0, y0, z0), maxExtents(x1, y1, z1)
   {
   }
   // The empty box: extend() from it yields exactly the points added.
   static constexpr Box3F invalid()
   {
      constexpr float big = std::numeric_limits<float>::max();
      return {Point3F(big), Point3F(-big)};
   }

   constexpr void set(const Point3F& mn, const Point3F& mx)
   {
      minExtents = mn;
      maxExtents = mx;
   }
   // A box of the given size around a centre.
   constexpr void setCenterExtents(const Point3F& center, const Point3F& extents)
   {
      minExtents = center - extents * 0.5f;
      maxExtents = center + extents * 0.5f;
   }
   constexpr bool isValidBox() const
   {
      return minExtents.x <= maxExtents.x && minExtents.y <= maxExtents.y && minExtents.z <= maxExtents.z;
   }
   constexpr float len_x() const { return maxExtents.x - minExtents.x; }
   constexpr float len_y() const { return maxExtents.y - minExtents.y; }
   constexpr float len_z() const { return maxExtents.z - minExtents.z; }
   constexpr Point3F getCenter() const { return (minExtents + maxExtents) * 0.5f; }
   // The size on each axis (maximum minus minimum).
   constexpr Point3F getExtents() const { return maxExtents - minExtents; }
   constexpr float getVolume() const { return isValidBox() ? len_x() * len_y() * len_z() : 0.0f; }

   // True when p lies inside or on a face.
   constexpr bool isContained(const Point3F& p) const
   {
      return p.x >= minExtents.x && p.x <= maxExtents.x && p.y >= minExtents.y && p.y <= maxExtents.y &&
             p.z >= minExtents.z && p.z <= maxExtents.z;
   }
   // True when b lies wholly inside this box (shared faces allowed).
   constexpr bool isContained(const Box3F& b) const
   {
      return b.isValidBox() && isContained(b.minExtents) && isContained(b.maxExtents);
   }
   // True when the boxes share at least a point (touching faces count).
   constexpr bool isOverlapped(const Box3F& b) const
   {
      return isValidBox() && b.isValidBox() && minExtents.x <= b.maxExtents.x && b.minExtents.x <= maxExtents.x &&
             minExtents.y <= b.maxExtents.y && b.minExtents.y <= maxExtents.y && minExtents.z <= b.maxExtents.z &&
             b.minExtents.z <= maxExtents.z;
   }
   // Shrinks this box to its common part with b; false (the box left invalid) when they do not overlap.
   constexpr bool intersect(const Box3F& b)
   {
      const bool hit = isOverlapped(b);
      minExtents.setMax(b.minExtents);
      maxExtents.setMin(b.maxExtents);
      return hit;
   }
   // Grows the box to take in p.
   constexpr void extend(const Point3F& p)
   {
      minExtents.setMin(p);
      maxExtents.setMax(p);
   }
   // Grows the box to take in b; an invalid b changes nothing.
   constexpr void extend(const Box3F& b)
   {
      if (!b.isValidBox())
         return;
      if (!isValidBox()) {
         *this = b;
         return;
      }
      minExtents.setMin(b.minExtents);
      maxExtents.setMax(b.maxExtents);
   }
   // The point of the box nearest to p (p itself when inside).
   constexpr Point3F getClosestPoint(const Point3F& p) const
   {
      return {mClamp(p.x, minExtents.x, maxExtents.x), mClamp(p.y, minExtents.y, maxExtents.y),
              mClamp(p.z, minExtents.z, maxExtents.z)};
   }
   // Squared distance from p to the box; 0 inside.
   constexpr float getSqDistanceToPoint(const Point3F& p) const { return (getClosestPoint(p) - p).lenSquared(); }
   float getDistanceToPoint(const Point3F& p) const { return std::sqrt(getSqDistanceToPoint(p)); }

   // Segment test: true when the segment start..end meets the box; *t gets the entry
   // fraction (0 when start is inside) and *normal, when given, the face normal hit.
   bool collideLine(const Point3F& start, const Point3F& end, float* t, Point3F* normal = nullptr) const;

   constexpr bool operator==(const Box3F&) const = default;
};
