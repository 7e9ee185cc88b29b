#pragma once
// Scalar helpers and constants shared by every math type: angle conversion, clamping,
// interpolation and tolerant float comparison. Pure functions; safe from any thread.
// Nothing here allocates or fails; NaN inputs pass through unless a function says otherwise.

#include <cmath>
#include <cstdint>

inline constexpr float M_PI_F = 3.14159265358979323846f;
inline constexpr float M_2PI_F = 2.0f * M_PI_F;
inline constexpr float M_HALFPI_F = 0.5f * M_PI_F;
inline constexpr double M_PI_D = 3.14159265358979323846;

// Tolerance of the approximate comparisons below unless a caller passes its own.
inline constexpr float POINT_EPSILON = 1e-4f;

// Degrees to radians.
constexpr float mDegToRad(float deg)
{
   return deg * (M_PI_F / 180.0f);
}
// Radians to degrees.
constexpr float mRadToDeg(float rad)
{
   return rad * (180.0f / M_PI_F);
}

// The value held to [lo, hi]; lo when the value is NaN.
template <typename T> constexpr T mClamp(T v, T lo, T hi)
{
   return v > lo ? (v < hi ? v : hi) : lo;
}
// The value held to [0, 1]; 0 when NaN.
constexpr float mClampF01(float v)
{
   return mClamp(v, 0.0f, 1.0f);
}

// a at t = 0, b at t = 1; t is not clamped.
template <typename T> constexpr T mLerp(T a, T b, float t)
{
   return a + (b - a) * t;
}

template <typename T> constexpr T mSquared(T v)
{
   return v * v;
}
template <typename T> constexpr T mSign(T v)
{
   return v > T(0) ? T(1) : (v < T(0) ? T(-1) : T(0));
}

// True when |a - b| <= epsilon.
constexpr bool mIsEqual(float a, float b, float epsilon = POINT_EPSILON)
{
   const float d = a - b;
   return d <= epsilon && d >= -epsilon;
}
// True when |v| <= epsilon.
constexpr bool mIsZero(float v, float epsilon = POINT_EPSILON)
{
   return v <= epsilon && v >= -epsilon;
}

// Angle brought into [0, 2pi).
inline float mWrapTwoPi(float rad)
{
   float r = std::fmod(rad, M_2PI_F);
   if (r < 0.0f)
      r += M_2PI_F;
   return r >= M_2PI_F ? 0.0f : r;
}
// Angle brought into [-pi, pi].
inline float mWrapPi(float rad)
{
   return std::remainder(rad, M_2PI_F);
}

// acos/asin with the argument held to [-1, 1], so rounding never yields NaN.
inline float mAcosSafe(float v)
{
   return std::acos(mClamp(v, -1.0f, 1.0f));
}
inline float mAsinSafe(float v)
{
   return std::asin(mClamp(v, -1.0f, 1.0f));
}
