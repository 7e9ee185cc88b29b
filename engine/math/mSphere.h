#pragma once
// SphereF: a centre and a radius, surface included. A negative radius holds nothing.
// Plain value: no heap, safe to copy between threads.

#include "math/mBox.h"

class SphereF {
public:
   Point3F center;
   float radius = 0.0f;

   constexpr SphereF() = default;
   constexpr SphereF(const Point3F& c, float r) : center(c), radius(r) {}

   // True when p lies inside or on the surface.
   constexpr bool isContained(const Point3F& p) const
   {
      return (p - center).lenSquared() <= radius * radius && radius >= 0.0f;
   }
   // True when s lies wholly inside this sphere.
   bool isContained(const SphereF& s) const
   {
      return s.radius >= 0.0f && radius >= 0.0f && (s.center - center).len() + s.radius <= radius;
   }
   // True when the two spheres share a point.
   constexpr bool isIntersecting(const SphereF& s) const
   {
      const float r = radius + s.radius;
      return radius >= 0.0f && s.radius >= 0.0f && (s.center - center).lenSquared() <= r * r;
   }
   // True when the sphere and the box share a point.
   constexpr bool isIntersecting(const Box3F& b) const
   {
      return radius >= 0.0f && b.isValidBox() && b.getSqDistanceToPoint(center) <= radius * radius;
   }
   // The smallest box holding the sphere.
   constexpr Box3F getBox() const { return {center - Point3F(radius), center + Point3F(radius)}; }
   constexpr bool operator==(const SphereF&) const = default;
};
