#pragma once
// Point2I and Point2F: 2-D integer and float points and sizes (GUI positions, extents,
// texture coordinates). Plain values: no heap, no hidden state, safe to copy between threads.
// normalize() of a zero vector leaves it zero rather than producing NaN.

#include "math/mMathFn.h"

#include <cmath>
#include <cstdint>

class Point2I {
public:
   std::int32_t x = 0;
   std::int32_t y = 0;

   constexpr Point2I() = default;
   constexpr Point2I(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

   constexpr void set(std::int32_t x_, std::int32_t y_)
   {
      x = x_;
      y = y_;
   }
   constexpr bool isZero() const { return x == 0 && y == 0; }
   constexpr void setMin(const Point2I& o)
   {
      x = x < o.x ? x : o.x;
      y = y < o.y ? y : o.y;
   }
   constexpr void setMax(const Point2I& o)
   {
      x = x > o.x ? x : o.x;
      y = y > o.y ? y : o.y;
   }
   float len() const { return std::sqrt(float(x) * float(x) + float(y) * float(y)); }
   constexpr std::int64_t lenSquared() const { return std::int64_t(x) * x + std::int64_t(y) * y; }

   constexpr Point2I operator+(const Point2I& o) const { return {x + o.x, y + o.y}; }
   constexpr Point2I operator-(const Point2I& o) const { return {x - o.x, y - o.y}; }
   constexpr Point2I operator-() const { return {-x, -y}; }
   constexpr Point2I operator*(std::int32_t s) const { return {x * s, y * s}; }
   // Integer division; a zero divisor leaves the point unchanged.
   constexpr Point2I operator/(std::int32_t s) const { return s == 0 ? *this : Point2I{x / s, y / s}; }
   constexpr Point2I& operator+=(const Point2I& o) { return *this = *this + o; }
   constexpr Point2I& operator-=(const Point2I& o) { return *this = *this - o; }
   constexpr Point2I& operator*=(std::int32_t s) { return *this = *this * s; }
   constexpr Point2I& operator/=(std::int32_t s) { return *this = *this / s; }
   constexpr bool operator==(const Point2I&) const = default;
};

class Point2F {
public:
   float x = 0.0f;
   float y = 0.0f;

   constexpr Point2F() = default;
   constexpr Point2F(float x_, float y_) : x(x_), y(y_) {}
   constexpr explicit Point2F(const Point2I& p) : x(float(p.x)), y(float(p.y)) {}

   constexpr void set(float x_, float y_)
   {
      x = x_;
      y = y_;
   }
   constexpr bool isZero() const { return x == 0.0f && y == 0.0f; }
   constexpr bool equal(const Point2F& o, float epsilon = POINT_EPSILON) const
   {
      return mIsEqual(x, o.x, epsilon) && mIsEqual(y, o.y, epsilon);
   }
   constexpr void setMin(const Point2F& o)
   {
      x = x < o.x ? x : o.x;
      y = y < o.y ? y : o.y;
   }
   constexpr void setMax(const Point2F& o)
   {
      x = x > o.x ? x : o.x;
      y = y > o.y ? y : o.y;
   }
   float len() const { return std::sqrt(x * x + y * y); }
   constexpr float lenSquared() const { return x * x + y * y; }
   // Unit length; a zero vector stays zero.
   void normalize()
   {
      const float l = len();
      if (l > 0.0f) {
         x /= l;
         y /= l;
      }
   }
   // Length set to `length`; a zero vector stays zero.
   void normalize(float length)
   {
      const float l = len();
      if (l > 0.0f) {
         x *= length / l;
         y *= length / l;
      }
   }
   // The point a at t = 0, b at t = 1.
   constexpr void interpolate(const Point2F& a, const Point2F& b, float t)
   {
      x = a.x + (b.x - a.x) * t;
      y = a.y + (b.y - a.y) * t;
   }
   // Whole-number point, each coordinate cut toward zero.
   Point2I toPoint2I() const { return {std::int32_t(x), std::int32_t(y)}; }

   constexpr Point2F operator+(const Point2F& o) const { return {x + o.x, y + o.y}; }
   constexpr Point2F operator-(const Point2F& o) const { return {x - o.x, y - o.y}; }
   constexpr Point2F operator-() const { return {-x, -y}; }
   constexpr Point2F operator*(float s) const { return {x * s, y * s}; }
   constexpr Point2F operator/(float s) const { return {x / s, y / s}; }
   constexpr Point2F& operator+=(const Point2F& o) { return *this = *this + o; }
   constexpr Point2F& operator-=(const Point2F& o) { return *this = *this - o; }
   constexpr Point2F& operator*=(float s) { return *this = *this * s; }
   constexpr Point2F& operator/=(float s) { return *this = *this / s; }
   constexpr bool operator==(const Point2F&) const = default;
};

constexpr Point2F operator*(float s, const Point2F& p)
{
   return p * s;
}
constexpr float mDot(const Point2F& a, const Point2F& b)
{
   return a.x * b.x + a.y * b.y;
}
// The z of the 3-D cross product: positive when b lies counter-clockwise of a.
constexpr float mCross(const Point2F& a, const Point2F& b)
{
   return a.x * b.y - a.y * b.x;
}
