/*
 * Builds rotation matrices from angles or directions, turns them back into Euler angles, carries
 * boxes and planes through a transform, and inverts or re-squares a matrix. Two file-local helpers
 * do the inversion work in double precision: one handles the full 4x4 for inverse(), the other
 * handles the upper 3x3 for affineInverse() and mulPlane(). Both report failure through their
 * return value, and the callers write to the matrix or plane only after success. The builders
 * start from a default identity, so a degenerate input simply returns that untouched matrix.
 */
#include "math/mMatrix.h"

#include <cmath>

namespace {

// Inverse of a general 4x4 (row-major) by cofactors in double precision; false when singular.
bool invert4x4(const float* a, float* out)
{
   double s[16];
   // Widening to double first limits the loss when the nearly equal triple products below cancel
   // each other.
   for (int i = 0; i < 16; ++i)
      s[i] = a[i];
   double inv[16];
   // Each inv entry is a signed 3x3 cofactor, already stored in transposed position, so only the
   // division by the determinant remains.
   inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
            s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
   inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
            s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
   inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
            s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
   inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
             s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
   inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
            s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
   inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
            s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
   inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
            s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
   inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
             s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
   inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
            s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
   inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
            s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
   inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
             s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
   inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
             s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
   inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
            s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
   inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] + s[8] * s[2] * s[7] -
            s[8] * s[3] * s[6];
   inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] - s[8] * s[1] * s[7] +
             s[8] * s[3] * s[5];
   inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] + s[8] * s[1] * s[6] -
             s[8] * s[2] * s[5];

   // Row 0 times the first column of the cofactor result gives the determinant, reusing work
   // already done.
   const double det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
   // A NaN or infinite input entry ends up in det, so this test rejects bad input as well as exact
   // singularity. There is no tolerance: a tiny non-zero determinant still passes.
   if (!std::isfinite(det) || det == 0.0)
      return false;
   const double k = 1.0 / det;
   for (int i = 0; i < 16; ++i) {
      // The value may fit a double but not a float, hence the check after narrowing. By then out
      // can be partly written, so callers must discard it on false.
      out[i] = float(inv[i] * k);
      if (!std::isfinite(out[i]))
         return false;
   }
   return true;
}

// Inverse of the upper 3x3 (row-major, stride 4) in double precision; false when singular.
bool invert3x3(const float* a, double inv[9])
{
   // Indices 3, 7 and 11 are skipped because they hold the translation, which plays no part here.
   const double a00 = a[0], a01 = a[1], a02 = a[2];
   const double a10 = a[4], a11 = a[5], a12 = a[6];
   const double a20 = a[8], a21 = a[9], a22 = a[10];
   // The signs of the cofactors are folded into the order of the products, so the determinant
   // below is a plain sum.
   const double c00 = a11 * a22 - a12 * a21;
   const double c01 = a12 * a20 - a10 * a22;
   const double c02 = a10 * a21 - a11 * a20;
   const double det = a00 * c00 + a01 * c01 + a02 * c02;
   if (!std::isfinite(det) || det == 0.0)
      return false;
   const double k = 1.0 / det;
   // The result is packed three to a row, unlike the four-wide input. The row 0 cofactors land in
   // column 0 (entries 0, 3 and 6) because the inverse uses the transposed cofactors.
   inv[0] = c00 * k;
   inv[1] = (a02 * a21 - a01 * a22) * k;
   inv[2] = (a01 * a12 - a02 * a11) * k;
   inv[3] = c01 * k;
   inv[4] = (a00 * a22 - a02 * a20) * k;
   inv[5] = (a02 * a10 - a00 * a12) * k;
   inv[6] = c02 * k;
   inv[7] = (a01 * a20 - a00 * a21) * k;
   inv[8] = (a00 * a11 - a01 * a10) * k;
   return true;
}

} // namespace

MatrixF MatrixF::fromAxisAngle(const Point3F& axis, float angle)
{
   MatrixF r;
   const float l = axis.len();
   // Written as a negated comparison so that a NaN length also returns the identity.
   if (!(l > 0.0f) || !std::isfinite(l))
      return r;
   const float x = axis.x / l, y = axis.y / l, z = axis.z / l;
   const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
   // The sine terms carry the opposite sign to the usual counter-clockwise formula. With axis z
   // and a quarter turn, m[1] = 1 and m[5] = 0, so the forward column becomes (1, 0, 0).
   r.m[0] = c + t * x * x;
   r.m[1] = t * x * y + s * z;
   r.m[2] = t * x * z - s * y;
   r.m[4] = t * x * y - s * z;
   r.m[5] = c + t * y * y;
   r.m[6] = t * y * z + s * x;
   r.m[8] = t * x * z + s * y;
   r.m[9] = t * y * z - s * x;
   r.m[10] = c + t * z * z;
   return r;
}

MatrixF MatrixF::fromForwardDirection(const Point3F& forward)
{
   MatrixF r;
   Point3F y = forward;
   y.normalize();
   if (y.isZero())
      return r;
   Point3F x = mCross(y, Point3F(0.0f, 0.0f, 1.0f));
   // With y of unit length, the cross product's length is the sine of the angle to the vertical.
   // Below about 1e-6 it is too short to give a reliable direction.
   if (x.lenSquared() < 1e-12f)
      x.set(1.0f, 0.0f, 0.0f);
   x.normalize();
   r.setColumn(0, x);
   r.setColumn(1, y);
   // Both inputs are unit length and perpendicular, so this column needs no normalising.
   r.setColumn(2, mCross(x, y));
   return r;
}

MatrixF MatrixF::fromUpDirection(const Point3F& up)
{
   MatrixF r;
   Point3F z = up;
   z.normalize();
   if (z.isZero())
      return r;
   // The reference must not be parallel to z or the cross product vanishes, so x replaces y once z
   // lies almost along the y axis. An up of (0, 0, 1) keeps y and yields the identity.
   const Point3F ref = std::fabs(z.y) > 0.999f ? Point3F(1.0f, 0.0f, 0.0f) : Point3F(0.0f, 1.0f, 0.0f);
   Point3F x = mCross(ref, z);
   x.normalize();
   r.setColumn(0, x);
   r.setColumn(1, mCross(z, x));
   r.setColumn(2, z);
   return r;
}

MatrixF& MatrixF::set(const EulerF& e)
{
   const float sx = std::sin(e.x), cx = std::cos(e.x);
   const float sy = std::sin(e.y), cy = std::cos(e.y);
   const float sz = std::sin(e.z), cz = std::cos(e.z);
   // Clears the translation and bottom row, which the nine assignments below do not touch.
   identity();
   m[0] = cz * cy + sz * sx * sy;
   m[1] = sz * cx;
   m[2] = sz * sx * cy - cz * sy;
   m[4] = cz * sx * sy - sz * cy;
   m[5] = cz * cx;
   m[6] = sz * sy + cz * sx * cy;
   m[8] = cx * sy;
   m[9] = -sx;
   m[10] = cx * cy;
   return *this;
}

EulerF MatrixF::toEuler() const
{
   EulerF e;
   e.x = mAsinSafe(-m[9]);
   // Away from vertical pitch, m[1] and m[5] share the factor cos(x), as do m[8] and m[10], and
   // atan2 cancels it. Within about a quarter of a degree of ±90 that factor is too small to rely
   // on.
   if (std::fabs(m[9]) < 0.99999f) {
      e.z = std::atan2(m[1], m[5]);
      e.y = std::atan2(m[8], m[10]);
   }
   else {
      e.y = 0.0f;
      // Here roll and yaw turn about the same line and only their combination survives. Pitch 90,
      // roll 10 and yaw 30 degrees come back as roll 0 and yaw 20.
      e.z = std::atan2(-m[4], m[0]);
   }
   return e;
}

void MatrixF::mul(Box3F& b) const
{
   if (!b.isValidBox())
      return;
   // Both corners start at the translation, then gain the smaller or larger product per matrix
   // entry, which avoids transforming eight corners. For a row with one entry -2, translation 5
   // and extents 1..3, the products are -2 and -6, giving -1..3.
   Point3F lo = getPosition(), hi = lo;
   for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
         const float a = m[idx(i, j)] * b.minExtents[j];
         const float c = m[idx(i, j)] * b.maxExtents[j];
         lo[i] += a < c ? a : c;
         hi[i] += a < c ? c : a;
      }
   b.set(lo, hi);
}

void MatrixF::mulPlane(PlaneF& p) const
{
   double inv[9];
   if (!invert3x3(m, inv))
      return;
   const Point3F n = p.getNormal();
   const float nn = n.lenSquared();
   if (!(nn > 0.0f))
      return;
   // Normals go through the inverse transpose; one point of the plane goes through the matrix.
   Point3F n2(float(inv[0] * n.x + inv[3] * n.y + inv[6] * n.z), float(inv[1] * n.x + inv[4] * n.y + inv[7] * n.z),
              float(inv[2] * n.x + inv[5] * n.y + inv[8] * n.z));
   // Dividing by the squared length makes this work for normals of any length. Normal (0, 0, 2)
   // with d = -6 gives factor 1.5 and the point (0, 0, 3), which satisfies 2 * 3 - 6 = 0.
   const Point3F onPlane = transformPoint(n * (-p.d / nn));
   p.set(onPlane, n2);
   p.normalize();
}

float MatrixF::determinant() const
{
   const double a = m[0], b = m[1], c = m[2], d = m[3];
   // Determinant of rows 1 to 3 restricted to the three given columns, used to expand along the
   // top row with alternating signs.
   auto det3 = [this](int c0, int c1, int c2) {
      const double e = m[idx(1, c0)], f = m[idx(1, c1)], g = m[idx(1, c2)];
      const double h = m[idx(2, c0)], i = m[idx(2, c1)], j = m[idx(2, c2)];
      const double k = m[idx(3, c0)], l = m[idx(3, c1)], n = m[idx(3, c2)];
      return e * (i * n - j * l) - f * (h * n - j * k) + g * (h * l - i * k);
   };
   return float(a * det3(1, 2, 3) - b * det3(0, 2, 3) + c * det3(0, 1, 3) - d * det3(0, 1, 2));
}

bool MatrixF::inverse()
{
   // A separate buffer keeps m intact if the inversion fails midway.
   float out[16];
   if (!invert4x4(m, out))
      return false;
   for (int i = 0; i < 16; ++i)
      m[i] = out[i];
   return true;
}

bool MatrixF::affineInverse()
{
   double inv[9];
   if (!invert3x3(m, inv))
      return false;
   const double tx = m[3], ty = m[7], tz = m[11];
   MatrixF r;
   for (int i = 0; i < 3; ++i) {
      r.m[idx(i, 0)] = float(inv[i * 3 + 0]);
      r.m[idx(i, 1)] = float(inv[i * 3 + 1]);
      r.m[idx(i, 2)] = float(inv[i * 3 + 2]);
      // The inverse must undo the translation after the 3x3 is undone, so it is minus the inverted
      // 3x3 times the old translation. Scale 2 with translation 6 becomes scale 0.5 with
      // translation -3.
      r.m[idx(i, 3)] = float(-(inv[i * 3 + 0] * tx + inv[i * 3 + 1] * ty + inv[i * 3 + 2] * tz));
   }
   // The helper checks only the determinant, so entries that overflow float are caught here,
   // before this matrix is replaced.
   for (float v : r.m)
      if (!std::isfinite(v))
         return false;
   *this = r;
   return true;
}

MatrixF& MatrixF::normalize()
{
   Point3F y = getColumn(1);
   Point3F z = getColumn(2);
   y.normalize();
   // The old right column is ignored and rebuilt, so the result is right-handed even if the input
   // was mirrored. Forward and up must be non-zero and not parallel, or x comes out zero.
   Point3F x = mCross(y, z);
   x.normalize();
   // Up is recomputed last, which moves any skew between the axes into z and leaves y's direction
   // alone.
   z = mCross(x, y);
   setColumn(0, x);
   setColumn(1, y);
   setColumn(2, z);
   return *this;
}
