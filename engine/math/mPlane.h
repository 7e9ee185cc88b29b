#pragma once
// PlaneF: the points p with normal · p + d = 0, held as the normal (x, y, z) and d.
// The side the normal points to is the front. Most operations expect a unit normal;
// normalize() makes one. Plain value: no heap, safe to copy between threads.

#include "math/mPoint3.h"

class PlaneF {
public:
   float x = 0.0f;
   float y = 0.0f;
   float z = 1.0f;
   float d = 0.0f;

   enum Side { Front = 1, On = 0, Back = -1 };

   // Value of intersect() for a segment parallel to the plane.
   static constexpr float PARALLEL_PLANE = 1e20f;

   constexpr PlaneF() = default;
   constexpr PlaneF(float x_, float y_, float z_, float d_) : x(x_), y(y_), z(z_), d(d_) {}
   // The plane through `point` with the given normal (used as given, not normalised).
   constexpr PlaneF(const Point3F& point, const Point3F& normal)
       : x(normal.x), y(normal.y), z(normal.z), d(-mDot(point, normal))
   {
   }
   // The plane through three points; the normal (b - a) × (c - a), normalised, faces the
   // side from which a, b, c run counter-clockwise. Collinear points give a zero normal.
   PlaneF(const Point3F& a, const Point3F& b, const Point3F& c)
   {
      Point3F n = mCross(b - a, c - a);
      n.normalize();
      set(a, n);
   }

   constexpr void set(float x_, float y_, float z_, float d_)
   {
      x = x_;
      y = y_;
      z = z_;
      d = d_;
   }
   constexpr void set(const Point3F& point, const Point3F& normal)
   {
      x = normal.x;
      y = normal.y;
      z = normal.z;
      d = -mDot(point, normal);
   }
   constexpr Point3F getNormal() const { return {x, y, z}; }

   // Divides the normal and d by the normal's length; a zero normal is left alone.
   void normalize()
   {
      const float l = std::sqrt(x * x + y * y + z * z);
      if (l > 0.0f) {
         const float inv = 1.0f / l;
         x *= inv;
         y *= inv;
         z *= inv;
         d *= inv;
      }
   }
   // The signed value normal · p + d: the distance from the plane for a unit normal,
   // positive in front.
   constexpr float distToPlane(const Point3F& p) const { return x * p.x + y * p.y + z * p.z + d; }
   // Front, Back, or On when within epsilon of the plane.
   constexpr Side whichSide(const Point3F& p, float epsilon = POINT_EPSILON) const
   {
      const float dist = distToPlane(p);
      return dist > epsilon ? Front : (dist < -epsilon ? Back : On);
   }
   // The point of the plane nearest to p (unit normal expected).
   constexpr Point3F project(const Point3F& p) const { return p - getNormal() * distToPlane(p); }
   // Fraction t along start..end where the line through them meets the plane (outside
   // 0..1 when the segment itself does not reach it); PARALLEL_PLANE when parallel.
   constexpr float intersect(const Point3F& start, const Point3F& end) const
   {
      const float k = mDot(getNormal(), end - start);
      if (k == 0.0f)
         return PARALLEL_PLANE;
      return -distToPlane(start) / k;
   }
   // The same plane facing the other way.
   constexpr void invert()
   {
      x = -x;
      y = -y;
      z = -z;
      d = -d;
   }
   constexpr bool operator==(const PlaneF&) const = default;
};
