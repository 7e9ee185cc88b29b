#pragma once
// MatrixF: a 4x4 float transform, stored row-major (m[row * 4 + col]) and applied to column
// vectors: v' = M · v. The translation sits in entries 3, 7 and 11; columns 0, 1, 2 of the
// upper 3x3 are the object's x (right), y (forward) and z (up) axes. A × B applies B first.
//
// Rotations follow the engine's convention: a positive angle about an axis turns the other
// two axes clockwise as seen looking down the axis from its positive end. So a yaw of a
// quarter turn swings the forward axis from +y to +x, and a positive pitch tips it down.
// Euler angles (x pitch, y roll, z yaw, radians) build Rz · Rx · Ry.
//
// Plain value: no heap, safe to copy between threads. A default-constructed matrix is the
// identity. Inverses of singular matrices report false and leave the matrix as it was.

#include "math/mBox.h"
#include "math/mPlane.h"
#include "math/mPoint4.h"

class MatrixF {
public:
   float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

   static constexpr int idx(int row, int col) { return row * 4 + col; }

   constexpr MatrixF() = default;
   // A rotation from Euler angles (radians), with an optional translation.
   explicit MatrixF(const EulerF& e) { set(e); }
   MatrixF(const EulerF& e, const Point3F& position) { set(e, position); }

   static const MatrixF Identity;

   // Rotation from Euler angles (x pitch, y roll, z yaw; radians): Rz · Rx · Ry.
   static MatrixF fromEuler(const EulerF& e) { return MatrixF(e); }
   // Rotation by `angle` radians about `axis` (normalised here); a zero axis gives the identity.
   static MatrixF fromAxisAngle(const Point3F& axis, float angle);
   static constexpr MatrixF fromTranslation(const Point3F& p)
   {
      MatrixF r;
      r.setPosition(p);
      return r;
   }
   static constexpr MatrixF fromScale(const Point3F& s)
   {
      MatrixF r;
      r.m[0] = s.x;
      r.m[5] = s.y;
      r.m[10] = s.z;
      return r;
   }
   // Rotation whose forward (y) axis points along `forward`, with z kept as near up as it
   // can be; the identity for a zero direction. A vertical direction takes x as its right axis.
   static MatrixF fromForwardDirection(const Point3F& forward);
   // Rotation whose up (z) axis points along `up`; the identity for a zero direction.
   static MatrixF fromUpDirection(const Point3F& up);

   constexpr float& operator()(int row, int col) { return m[idx(row, col)]; }
   constexpr float operator()(int row, int col) const { return m[idx(row, col)]; }
   constexpr float& operator[](int i) { return m[i]; }
   constexpr float operator[](int i) const { return m[i]; }
   constexpr float* data() { return m; }
   constexpr const float* data() const { return m; }

   constexpr MatrixF& identity() { return *this = MatrixF(); }
   constexpr bool isIdentity() const { return *this == MatrixF(); }
   // True when the bottom row is 0 0 0 1.
   constexpr bool isAffine() const { return m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f; }
   bool equal(const MatrixF& o, float epsilon = POINT_EPSILON) const
   {
      for (int i = 0; i < 16; ++i)
         if (!mIsEqual(m[i], o.m[i], epsilon))
            return false;
      return true;
   }

   // Rotation from Euler angles; the translation becomes zero (or `position`).
   MatrixF& set(const EulerF& e);
   MatrixF& set(const EulerF& e, const Point3F& position)
   {
      set(e);
      setPosition(position);
      return *this;
   }
   // Euler angles (x, y, z) that set() turns back into this rotation (scale-free upper 3x3
   // expected). At a pitch of ±90 degrees roll is reported as 0.
   EulerF toEuler() const;

   // this = a × b (b applied first). Either may be this matrix.
   MatrixF& mul(const MatrixF& a, const MatrixF& b)
   {
      MatrixF r;
      for (int i = 0; i < 4; ++i)
         for (int j = 0; j < 4; ++j)
            r.m[idx(i, j)] = a.m[idx(i, 0)] * b.m[idx(0, j)] + a.m[idx(i, 1)] * b.m[idx(1, j)] +
                             a.m[idx(i, 2)] * b.m[idx(2, j)] + a.m[idx(i, 3)] * b.m[idx(3, j)];
      return *this = r;
   }
   // this = this × b: b is applied before this transform.
   MatrixF& mul(const MatrixF& b) { return mul(*this, b); }
   MatrixF operator*(const MatrixF& b) const
   {
      MatrixF r;
      r.mul(*this, b);
      return r;
   }
   MatrixF& operator*=(const MatrixF& b) { return mul(*this, b); }

   // A point (w = 1) transformed: rotation, scale and translation; the bottom row is ignored.
   constexpr Point3F transformPoint(const Point3F& p) const
   {
      return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
              m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
   }
   // A direction (w = 0) transformed: rotation and scale only.
   constexpr Point3F transformVector(const Point3F& v) const
   {
      return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
              m[8] * v.x + m[9] * v.y + m[10] * v.z};
   }
   constexpr void mulP(Point3F& p) const { p = transformPoint(p); }
   constexpr void mulP(const Point3F& p, Point3F* out) const { *out = transformPoint(p); }
   constexpr void mulV(Point3F& v) const { v = transformVector(v); }
   constexpr void mulV(const Point3F& v, Point3F* out) const { *out = transformVector(v); }
   // Full 4x4 product with a 4-vector.
   constexpr void mul(Point4F& v) const
   {
      const Point4F s = v;
      v.x = m[0] * s.x + m[1] * s.y + m[2] * s.z + m[3] * s.w;
      v.y = m[4] * s.x + m[5] * s.y + m[6] * s.z + m[7] * s.w;
      v.z = m[8] * s.x + m[9] * s.y + m[10] * s.z + m[11] * s.w;
      v.w = m[12] * s.x + m[13] * s.y + m[14] * s.z + m[15] * s.w;
   }
   // The box replaced by the axis-aligned box around its transformed corners; an invalid box is left alone.
   void mul(Box3F& b) const;
   // The plane carried along with the points it holds (this must be invertible; a singular
   // matrix leaves the plane unchanged). The result is normalised.
   void mulPlane(PlaneF& p) const;

   constexpr Point3F getColumn(int col) const { return {m[col], m[4 + col], m[8 + col]}; }
   constexpr void getColumn(int col, Point3F* out) const { *out = getColumn(col); }
   constexpr void getColumn(int col, Point4F* out) const { *out = {m[col], m[4 + col], m[8 + col], m[12 + col]}; }
   constexpr void setColumn(int col, const Point3F& v)
   {
      m[col] = v.x;
      m[4 + col] = v.y;
      m[8 + col] = v.z;
   }
   constexpr void setColumn(int col, const Point4F& v)
   {
      m[col] = v.x;
      m[4 + col] = v.y;
      m[8 + col] = v.z;
      m[12 + col] = v.w;
   }
   constexpr Point3F getRow(int row) const { return {m[idx(row, 0)], m[idx(row, 1)], m[idx(row, 2)]}; }
   constexpr void getRow(int row, Point4F* out) const
   {
      *out = {m[idx(row, 0)], m[idx(row, 1)], m[idx(row, 2)], m[idx(row, 3)]};
   }
   constexpr void setRow(int row, const Point3F& v)
   {
      m[idx(row, 0)] = v.x;
      m[idx(row, 1)] = v.y;
      m[idx(row, 2)] = v.z;
   }
   constexpr void setRow(int row, const Point4F& v)
   {
      m[idx(row, 0)] = v.x;
      m[idx(row, 1)] = v.y;
      m[idx(row, 2)] = v.z;
      m[idx(row, 3)] = v.w;
   }

   constexpr Point3F getPosition() const { return getColumn(3); }
   constexpr void getPosition(Point3F* out) const { *out = getColumn(3); }
   constexpr void setPosition(const Point3F& p) { setColumn(3, p); }
   constexpr Point3F getRightVector() const { return getColumn(0); }
   constexpr Point3F getForwardVector() const { return getColumn(1); }
   constexpr Point3F getUpVector() const { return getColumn(2); }

   constexpr MatrixF& transpose()
   {
      for (int i = 0; i < 4; ++i)
         for (int j = i + 1; j < 4; ++j) {
            const float t = m[idx(i, j)];
            m[idx(i, j)] = m[idx(j, i)];
            m[idx(j, i)] = t;
         }
      return *this;
   }
   constexpr MatrixF transposed() const
   {
      MatrixF r = *this;
      return r.transpose();
   }
   float determinant() const;
   // Inverts any invertible 4x4 matrix; false (unchanged) when singular.
   bool inverse();
   // Inverts an affine matrix (any invertible upper 3x3, bottom row 0 0 0 1) faster than
   // inverse(); the bottom row is taken as 0 0 0 1. False (unchanged) when singular.
   bool affineInverse();
   // Inverted copies; a singular matrix comes back unchanged.
   MatrixF inverted() const
   {
      MatrixF r = *this;
      r.inverse();
      return r;
   }
   MatrixF affineInverted() const
   {
      MatrixF r = *this;
      r.affineInverse();
      return r;
   }

   // this = this × scale: each axis column scaled (the scale acts before the rest).
   constexpr MatrixF& scale(const Point3F& s)
   {
      for (int r = 0; r < 4; ++r) {
         m[idx(r, 0)] *= s.x;
         m[idx(r, 1)] *= s.y;
         m[idx(r, 2)] *= s.z;
      }
      return *this;
   }
   // The lengths of the three axis columns.
   Point3F getScale() const { return {getColumn(0).len(), getColumn(1).len(), getColumn(2).len()}; }
   // Makes the upper 3x3 orthonormal again, keeping the forward axis's direction; strips scale.
   MatrixF& normalize();

   constexpr bool operator==(const MatrixF&) const = default;
};

inline constexpr MatrixF MatrixF::Identity{};
