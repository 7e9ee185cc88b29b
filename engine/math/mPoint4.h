#pragma once
// Point4F: a 4-component float vector (homogeneous points, shader constants).
// Plain value: no heap, safe to copy between threads.

#include "math/mPoint3.h"

class Point4F {
public:
   float x = 0.0f;
   float y = 0.0f;
   float z = 0.0f;
   float w = 0.0f;

   constexpr Point4F() = default;
   constexpr Point4F(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
   // A 3-D point with the given w (1 for points, 0 for directions).
   constexpr Point4F(const Point3F& p, float w_) : x(p.x), y(p.y), z(p.z), w(w_) {}

   constexpr void set(float x_, float y_, float z_, float w_)
   {
      x = x_;
      y = y_;
      z = z_;
      w = w_;
   }
   constexpr Point3F asPoint3F() const { return {x, y, z}; }
   constexpr bool equal(const Point4F& o, float epsilon = POINT_EPSILON) const
   {
      return mIsEqual(x, o.x, epsilon) && mIsEqual(y, o.y, epsilon) && mIsEqual(z, o.z, epsilon) &&
             mIsEqual(w, o.w, epsilon);
   }
   // The vector a at t = 0, b at t = 1.
   constexpr void interpolate(const Point4F& a, const Point4F& b, float t)
   {
      x = a.x + (b.x - a.x) * t;
      y = a.y + (b.y - a.y) * t;
      z = a.z + (b.z - a.z) * t;
      w = a.w + (b.w - a.w) * t;
   }

   constexpr Point4F operator+(const Point4F& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
   constexpr Point4F operator-(const Point4F& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
   constexpr Point4F operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
   constexpr Point4F& operator+=(const Point4F& o) { return *this = *this + o; }
   constexpr Point4F& operator-=(const Point4F& o) { return *this = *this - o; }
   constexpr Point4F& operator*=(float s) { return *this = *this * s; }
   constexpr bool operator==(const Point4F&) const = default;
};

constexpr float mDot(const Point4F& a, const Point4F& b)
{
   return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
