/*
 * Converts rotations between matrix, axis-angle and quaternion form, and blends two of them. The
 * quaternion is the middle form: a matrix becomes an axis and angle by way of QuatF. The matrix
 * conversion and slerp finish in normalize, which turns a zero or non-finite length into the
 * identity. toMatrix makes no such check and uses the components as they stand.
 */
#include "math/mQuat.h"

#include <cmath>

void AngAxisF::set(const MatrixF& rotation)
{
   set(QuatF(rotation));
}

void AngAxisF::set(const QuatF& q)
{
   QuatF n = q;
   n.normalize();
   // For a unit quaternion this is the sine of half the angle; fmax keeps rounding from putting a
   // negative number under the root.
   const float s = std::sqrt(std::fmax(0.0f, 1.0f - n.w * n.w));
   if (s < 1e-6f) {
      axis.set(0.0f, 0.0f, 1.0f);
      angle = 0.0f;
      return;
   }
   axis.set(n.x / s, n.y / s, n.z / s);
   // Not reduced to the shorter way round: w = -0.5 gives 2 * acos(-0.5), about 4.19 radians or
   // 240 degrees.
   angle = 2.0f * mAcosSafe(n.w);
}

void QuatF::set(const AngAxisF& a)
{
   const float l = a.axis.len();
   if (!(l > 0.0f) || !std::isfinite(l)) {
      identity();
      return;
   }
   const float half = 0.5f * a.angle;
   // Dividing by the length normalises the axis: (0, 0, 2) with angle pi gives s = 0.5 and so z =
   // 1.
   const float s = std::sin(half) / l;
   set(a.axis.x * s, a.axis.y * s, a.axis.z * s, std::cos(half));
}

void QuatF::set(const MatrixF& r)
{
   const float* m = r.m;
   // Shepperd's method on the transposed (engine-convention) matrix; the conjugate is taken at the end.
   const float trace = m[0] + m[5] + m[10];
   float px, py, pz, pw;
   if (trace > 0.0f) {
      const float s = 0.5f / std::sqrt(trace + 1.0f);
      pw = 0.25f / s;
      px = (m[9] - m[6]) * s;
      py = (m[2] - m[8]) * s;
      pz = (m[4] - m[1]) * s;
   }
   else if (m[0] > m[5] && m[0] > m[10]) {
      // Here w may be near zero, so the largest diagonal element picks the divisor. A half turn
      // about x has diagonal (1, -1, -1), giving s = 4 and px = 1.
      const float s = 2.0f * std::sqrt(std::fmax(0.0f, 1.0f + m[0] - m[5] - m[10]));
      pw = (m[9] - m[6]) / s;
      px = 0.25f * s;
      py = (m[1] + m[4]) / s;
      pz = (m[2] + m[8]) / s;
   }
   else if (m[5] > m[10]) {
      const float s = 2.0f * std::sqrt(std::fmax(0.0f, 1.0f + m[5] - m[0] - m[10]));
      pw = (m[2] - m[8]) / s;
      px = (m[1] + m[4]) / s;
      py = 0.25f * s;
      pz = (m[6] + m[9]) / s;
   }
   else {
      const float s = 2.0f * std::sqrt(std::fmax(0.0f, 1.0f + m[10] - m[0] - m[5]));
      pw = (m[4] - m[1]) / s;
      px = (m[2] + m[8]) / s;
      py = (m[6] + m[9]) / s;
      pz = 0.25f * s;
   }
   set(-px, -py, -pz, pw);
   if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
      identity();
   else
      normalize();
}

QuatF& QuatF::normalize()
{
   const float l = len();
   if (!(l > 0.0f) || !std::isfinite(l)) {
      identity();
      return *this;
   }
   const float inv = 1.0f / l;
   x *= inv;
   y *= inv;
   z *= inv;
   w *= inv;
   return *this;
}

MatrixF QuatF::toMatrix() const
{
   MatrixF r;
   float* m = r.m;
   const float xx = x * x, yy = y * y, zz = z * z;
   const float xy = x * y, xz = x * z, yz = y * z;
   const float wx = w * x, wy = w * y, wz = w * z;
   m[0] = 1.0f - 2.0f * (yy + zz);
   m[1] = 2.0f * (xy + wz);
   m[2] = 2.0f * (xz - wy);
   m[4] = 2.0f * (xy - wz);
   m[5] = 1.0f - 2.0f * (xx + zz);
   m[6] = 2.0f * (yz + wx);
   m[8] = 2.0f * (xz + wy);
   m[9] = 2.0f * (yz - wx);
   m[10] = 1.0f - 2.0f * (xx + yy);
   return r;
}

QuatF QuatF::slerp(const QuatF& a, const QuatF& b, float t)
{
   QuatF to = b;
   float c = a.dot(b);
   if (c < 0.0f) {
      c = -c;
      to.set(-b.x, -b.y, -b.z, -b.w);
   }
   float wa, wb;
   if (c > 0.9995f) {
      // Nearly the same rotation: a straight blend is exact enough and avoids dividing by sin(~0).
      wa = 1.0f - t;
      wb = t;
   }
   else {
      // c is at most 0.9995 here, so theta is at least about 0.032 and s stays clear of zero.
      const float theta = std::acos(c);
      const float s = std::sin(theta);
      wa = std::sin((1.0f - t) * theta) / s;
      wb = std::sin(t * theta) / s;
   }
   QuatF r(a.x * wa + to.x * wb, a.y * wa + to.y * wb, a.z * wa + to.z * wb, a.w * wa + to.w * wb);
   return r.normalize();
}
