#pragma once
// QuatF (rotation quaternion) and AngAxisF (axis and angle in radians). Both follow the
// rotation convention of MatrixF, so QuatF(AngAxisF(a, t)).toMatrix() equals
// MatrixF::fromAxisAngle(a, t), and q * r as matrices is q.toMatrix() × r.toMatrix()
// (r applied first). Plain values: no heap, safe to copy between threads.
// A zero quaternion or a zero axis stands for no rotation wherever it is consumed.

#include "math/mMatrix.h"

class QuatF;

class AngAxisF {
public:
   Point3F axis{0.0f, 0.0f, 1.0f};
   float angle = 0.0f;

   constexpr AngAxisF() = default;
   constexpr AngAxisF(const Point3F& a, float ang) : axis(a), angle(ang) {}
   explicit AngAxisF(const MatrixF& rotation) { set(rotation); }
   explicit AngAxisF(const QuatF& q) { set(q); }

   constexpr void set(const Point3F& a, float ang)
   {
      axis = a;
      angle = ang;
   }
   // From the rotation in the upper 3x3 (scale-free). No rotation gives axis (0, 0, 1), angle 0.
   void set(const MatrixF& rotation);
   // From a quaternion (normalised here); angle in [0, 2pi].
   void set(const QuatF& q);
   // The rotation matrix (axis normalised; a zero axis gives the identity).
   MatrixF toMatrix() const { return MatrixF::fromAxisAngle(axis, angle); }
   void setMatrix(MatrixF* out) const { *out = toMatrix(); }
};

class QuatF {
public:
   float x = 0.0f;
   float y = 0.0f;
   float z = 0.0f;
   float w = 1.0f;

   constexpr QuatF() = default;
   constexpr QuatF(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
   explicit QuatF(const AngAxisF& a) { set(a); }
   explicit QuatF(const MatrixF& rotation) { set(rotation); }
   explicit QuatF(const EulerF& e) { set(MatrixF(e)); }

   constexpr void set(float x_, float y_, float z_, float w_)
   {
      x = x_;
      y = y_;
      z = z_;
      w = w_;
   }
   // From an axis (normalised here) and angle; a zero axis gives the identity.
   void set(const AngAxisF& a);
   // From the rotation in the upper 3x3 (scale-free expected).
   void set(const MatrixF& rotation);
   constexpr void identity() { set(0.0f, 0.0f, 0.0f, 1.0f); }
   constexpr bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && (w == 1.0f || w == -1.0f); }

   constexpr float dot(const QuatF& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
   float len() const { return std::sqrt(dot(*this)); }
   // Unit length; a zero quaternion becomes the identity.
   QuatF& normalize();
   // The opposite rotation (for a unit quaternion, its inverse).
   constexpr QuatF inverse() const { return {-x, -y, -z, w}; }
   // True when both stand for the same rotation (q and -q do) within epsilon.
   bool isSameRotation(const QuatF& o, float epsilon = POINT_EPSILON) const
   {
      const float d = std::fabs(dot(o));
      return d >= 1.0f - epsilon;
   }

   // The rotation matrix, zero translation (unit quaternion expected).
   MatrixF toMatrix() const;
   void setMatrix(MatrixF* out) const { *out = toMatrix(); }

   // The vector rotated, as toMatrix().transformVector(v) (unit quaternion expected).
   constexpr Point3F rotate(const Point3F& v) const
   {
      // u × (u × v) form of the rotation by the conjugate Hamilton quaternion.
      const Point3F u(x, y, z);
      const Point3F t = mCross(v, u) * 2.0f;
      return v + t * w + mCross(t, u);
   }
   constexpr void mulP(Point3F& v) const { v = rotate(v); }

   // Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc; the result is unit.
   static QuatF slerp(const QuatF& a, const QuatF& b, float t);
   // This quaternion becomes slerp(a, b, t).
   void interpolate(const QuatF& a, const QuatF& b, float t) { *this = slerp(a, b, t); }

   // The rotation r first, then this one.
   constexpr QuatF operator*(const QuatF& r) const
   {
      // Hamilton product r ⊗ this, which composes in matrix order under this convention.
      return {r.w * x + r.x * w + r.y * z - r.z * y, r.w * y - r.x * z + r.y * w + r.z * x,
              r.w * z + r.x * y - r.y * x + r.z * w, r.w * w - r.x * x - r.y * y - r.z * z};
   }
   constexpr QuatF& operator*=(const QuatF& r) { return *this = *this * r; }
   constexpr bool operator==(const QuatF&) const = default;
};
