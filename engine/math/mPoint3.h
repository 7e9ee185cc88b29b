/*
 * Supplies the inline 3-D vector arithmetic that the matrix and plane code is built on. Operators
 * return new values, and the compound forms assign the result of the matching binary operator, so
 * each formula lives in one place. Free functions add dot and cross products in both precisions.
 * Moving from float to double takes an explicit constructor and moving back takes a named call, so
 * precision never changes silently.
 */
#pragma once
// Point3F (float) and Point3D (double): 3-D points and vectors; EulerF holds Euler angles
// in radians (x pitch, y roll, z yaw) in a Point3F. Plain values: no heap, safe to copy
// between threads. normalize() of a zero vector leaves it zero rather than producing NaN.

#include "math/mMathFn.h"

#include <cmath>

// EulerF and VectorF are aliases of this class, not separate types, so the compiler will not catch
// angles passed where a position is expected, and functions cannot be overloaded on the
// difference.
class Point3F {
public:
   float x = 0.0f;
   float y = 0.0f;
   float z = 0.0f;

   constexpr Point3F() = default;
   constexpr Point3F(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
   // All three coordinates set to v.
   constexpr explicit Point3F(float v) : x(v), y(v), z(v) {}

   constexpr void set(float x_, float y_, float z_)
   {
      x = x_;
      y = y_;
      z = z_;
   }
   constexpr void zero() { x = y = z = 0.0f; }
   // Coordinate i (0 x, 1 y, 2 z); i must be 0..2.
   constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
   // Returns a reference to the chosen member, which lets loops such as the box transform
   // accumulate into lo[i]. Any index other than 0 or 1 selects z.
   constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

   // True when all three coordinates are exactly zero.
   constexpr bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
   // Each coordinate is compared separately, so the tolerance applies per axis and not to the
   // distance between the points.
   constexpr bool equal(const Point3F& o, float epsilon = POINT_EPSILON) const
   {
      return mIsEqual(x, o.x, epsilon) && mIsEqual(y, o.y, epsilon) && mIsEqual(z, o.z, epsilon);
   }
   // Works per axis, so the result can mix both points: (1, 5, 2) with (3, 4, 2) gives (1, 4, 2).
   // A NaN already held is replaced by o's value, because the comparison is then false.
   constexpr void setMin(const Point3F& o)
   {
      x = x < o.x ? x : o.x;
      y = y < o.y ? y : o.y;
      z = z < o.z ? z : o.z;
   }
   constexpr void setMax(const Point3F& o)
   {
      x = x > o.x ? x : o.x;
      y = y > o.y ? y : o.y;
      z = z > o.z ? z : o.z;
   }
   constexpr void neg() { x = -x, y = -y, z = -z; }
   // Component-wise product (scaling by a per-axis factor).
   constexpr void convolve(const Point3F& s)
   {
      x *= s.x;
      y *= s.y;
      z *= s.z;
   }
   // Compares signed values, not magnitudes: (-5, 2, 3) gives -5 here and 3 from most().
   constexpr float least() const { return x < y ? (x < z ? x : z) : (y < z ? y : z); }
   constexpr float most() const { return x > y ? (x > z ? x : z) : (y > z ? y : z); }

   // The squares are formed in float, so coordinates beyond roughly 1.8e19 give an infinite
   // length, and ones below about 1e-23 give 0.
   float len() const { return std::sqrt(x * x + y * y + z * z); }
   // Saves the square root when only comparing lengths, but the limit must be squared too: a
   // length of 1e-6 is tested as 1e-12.
   constexpr float lenSquared() const { return x * x + y * y + z * z; }
   // Unit length; a zero vector stays zero.
   void normalize()
   {
      const float l = len();
      // Also false for a NaN length, which leaves the vector as it is. For (3, 0, 4) the length is
      // 5, inv is 0.2 and the result is (0.6, 0, 0.8).
      if (l > 0.0f) {
         const float inv = 1.0f / l;
         x *= inv;
         y *= inv;
         z *= inv;
      }
   }
   // Length set to `length`; a zero vector stays zero.
   void normalize(float length)
   {
      const float l = len();
      if (l > 0.0f) {
         // A negative length reverses the direction. Setting (3, 0, 4) to length 10 gives k = 2
         // and (6, 0, 8).
         const float k = length / l;
         x *= k;
         y *= k;
         z *= k;
      }
   }
   // Unit copy; a zero vector gives zero.
   Point3F normalized() const
   {
      Point3F r = *this;
      r.normalize();
      return r;
   }
   // The point a at t = 0, b at t = 1.
   constexpr void interpolate(const Point3F& a, const Point3F& b, float t)
   {
      // t is not clamped, so values outside 0..1 extrapolate: from 2 to 6 at t = 1.5 gives 8. Each
      // line reads only its own coordinate, so this point may itself be a or b.
      x = a.x + (b.x - a.x) * t;
      y = a.y + (b.y - a.y) * t;
      z = a.z + (b.z - a.z) * t;
   }

   constexpr Point3F operator+(const Point3F& o) const { return {x + o.x, y + o.y, z + o.z}; }
   constexpr Point3F operator-(const Point3F& o) const { return {x - o.x, y - o.y, z - o.z}; }
   constexpr Point3F operator-() const { return {-x, -y, -z}; }
   constexpr Point3F operator*(float s) const { return {x * s, y * s, z * s}; }
   // s must be non-zero for a finite result.
   constexpr Point3F operator/(float s) const { return {x / s, y / s, z / s}; }
   // Component-wise product.
   constexpr Point3F operator*(const Point3F& o) const { return {x * o.x, y * o.y, z * o.z}; }
   // The right-hand side is complete before the assignment, so using the same point on both sides,
   // as in p += p, is fine.
   constexpr Point3F& operator+=(const Point3F& o) { return *this = *this + o; }
   constexpr Point3F& operator-=(const Point3F& o) { return *this = *this - o; }
   constexpr Point3F& operator*=(float s) { return *this = *this * s; }
   constexpr Point3F& operator/=(float s) { return *this = *this / s; }
   constexpr Point3F& operator*=(const Point3F& o) { return *this = *this * o; }
   // Exact comparison per coordinate: 0 equals -0, and a point holding NaN is not even equal to
   // itself. Use equal() for computed values.
   constexpr bool operator==(const Point3F&) const = default;
};

using EulerF = Point3F;
using VectorF = Point3F;

constexpr Point3F operator*(float s, const Point3F& p)
{
   return p * s;
}
// Zero for perpendicular vectors and negative when they point more than a quarter turn apart. With
// a unit b it is the length of a along b.
constexpr float mDot(const Point3F& a, const Point3F& b)
{
   return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: x × y gives z, while y × x gives -z. Parallel or zero inputs give a zero vector,
// so callers that normalise the result need another axis for that case.
constexpr Point3F mCross(const Point3F& a, const Point3F& b)
{
   return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float mDist(const Point3F& a, const Point3F& b)
{
   return (a - b).len();
}

// Offers a smaller set of operations than Point3F: no indexing, min/max or component-wise product.
class Point3D {
public:
   double x = 0.0;
   double y = 0.0;
   double z = 0.0;

   constexpr Point3D() = default;
   constexpr Point3D(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
   constexpr explicit Point3D(const Point3F& p) : x(p.x), y(p.y), z(p.z) {}

   constexpr void set(double x_, double y_, double z_)
   {
      x = x_;
      y = y_;
      z = z_;
   }
   // Rounds each coordinate to float, so fine detail on large values is lost: 16777217 becomes
   // 16777216.
   constexpr Point3F toPoint3F() const { return {float(x), float(y), float(z)}; }
   constexpr bool isZero() const { return x == 0.0 && y == 0.0 && z == 0.0; }
   double len() const { return std::sqrt(x * x + y * y + z * z); }
   constexpr double lenSquared() const { return x * x + y * y + z * z; }
   // Unit length; a zero vector stays zero.
   void normalize()
   {
      const double l = len();
      if (l > 0.0) {
         x /= l;
         y /= l;
         z /= l;
      }
   }
   // As with the float form, t may lie outside 0..1 and the target may be one of the end points.
   constexpr void interpolate(const Point3D& a, const Point3D& b, double t)
   {
      x = a.x + (b.x - a.x) * t;
      y = a.y + (b.y - a.y) * t;
      z = a.z + (b.z - a.z) * t;
   }

   constexpr Point3D operator+(const Point3D& o) const { return {x + o.x, y + o.y, z + o.z}; }
   constexpr Point3D operator-(const Point3D& o) const { return {x - o.x, y - o.y, z - o.z}; }
   constexpr Point3D operator-() const { return {-x, -y, -z}; }
   constexpr Point3D operator*(double s) const { return {x * s, y * s, z * s}; }
   constexpr Point3D operator/(double s) const { return {x / s, y / s, z / s}; }
   constexpr Point3D& operator+=(const Point3D& o) { return *this = *this + o; }
   constexpr Point3D& operator-=(const Point3D& o) { return *this = *this - o; }
   constexpr Point3D& operator*=(double s) { return *this = *this * s; }
   constexpr Point3D& operator/=(double s) { return *this = *this / s; }
   constexpr bool operator==(const Point3D&) const = default;
};

// Both arguments must be Point3D. Mixing in a Point3F does not compile until it is converted
// explicitly.
constexpr double mDot(const Point3D& a, const Point3D& b)
{
   return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Point3D mCross(const Point3D& a, const Point3D& b)
{
   return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
