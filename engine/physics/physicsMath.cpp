/*
 * Converts between engine matrices and ODE's separate position and rotation arrays, and computes
 * clamped forces, torques and turning rates. An ODE rotation here is 12 numbers, three rows of
 * four with the fourth as padding, so entry (row, col) is at row * 4 + col. The functions share no
 * state; results go to the caller's storage or come back by value, and setGeomTransform alone
 * changes an ODE object.
 */
#include "physics/physicsMath.h"

#include <cmath>

namespace Physics {

MatrixF& matrixFromOde(MatrixF& out, const dReal* position, const dReal* rotation)
{
   for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col)
         out(row, col) = float(rotation[row * 4 + col]);
      out(row, 3) = float(position[row]);
   }
   out(3, 0) = out(3, 1) = out(3, 2) = 0.0f;
   out(3, 3) = 1.0f;
   return out;
}

dReal* matrixToOde(dReal* position, dReal* rotation, const MatrixF& matrix, bool normalise)
{
   for (int col = 0; col < 3; ++col) {
      double c[3] = {matrix(0, col), matrix(1, col), matrix(2, col)};
      if (normalise) {
         const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
         // A zero-length column stays zero instead of becoming NaN through 0/0. Otherwise (0, 3,
         // 4) has length 5 and becomes (0, 0.6, 0.8).
         if (len > 0.0)
            for (double& v : c)
               v /= len;
      }
      for (int row = 0; row < 3; ++row)
         rotation[row * 4 + col] = c[row];
   }
   rotation[3] = rotation[7] = rotation[11] = 0;
   for (int row = 0; row < 3; ++row)
      position[row] = matrix(row, 3);
   return position;
}

// The axes are copied as they are, so the caller must pass unit, mutually perpendicular ones to
// get a true rotation. For example, y's z component lands in rotation[9].
dReal* odeRotationFromAxes(dReal* rotation, const Point3F& x, const Point3F& y, const Point3F& z)
{
   const Point3F* axes[3] = {&x, &y, &z};
   for (int col = 0; col < 3; ++col)
      for (int row = 0; row < 3; ++row)
         rotation[row * 4 + col] = (*axes[col])[row];
   rotation[3] = rotation[7] = rotation[11] = 0;
   return rotation;
}

void odeAxesFromRotation(Point3F& x, Point3F& y, Point3F& z, const dReal* rotation)
{
   Point3F* axes[3] = {&x, &y, &z};
   for (int col = 0; col < 3; ++col)
      axes[col]->set(float(rotation[col]), float(rotation[4 + col]), float(rotation[8 + col]));
}

void clampVectorLength(Point3F& v, float maximum)
{
   // Comparing squares avoids a square root: (3, 4, 0) with maximum 2 gives 25 > 4 and becomes
   // (1.2, 1.6, 0). A maximum of 0 or less means no limit.
   if (maximum > 0.0f && v.lenSquared() > maximum * maximum)
      v.normalize(maximum);
}

Point3F forceToReachVelocity(const Point3F& desired, const Point3F& current, float mass, float timeStep,
                             float maximumForce)
{
   // timeStep must not be 0. Going from 0 to 2 with mass 3 in a step of 0.5 needs 12, which a
   // maximum of 10 cuts to 10.
   Point3F force = (desired - current) * mass / timeStep;
   clampVectorLength(force, maximumForce);
   return force;
}

Point3F torqueToReachAngularVelocity(const Point3F& desired, const Point3F& current, float inertia, float timeStep,
                                     float maximumTorque)
{
   return forceToReachVelocity(desired, current, inertia, timeStep, maximumTorque);
}

Point3F angularVelocityToAlign(const Point3F& desiredAxis, const Point3F& currentAxis, float timeStep,
                               float maximumRate)
{
   const float dot = mDot(currentAxis, desiredAxis);
   // Written as a negation so that a NaN dot also returns zero. Nearly parallel and nearly
   // opposite axes have almost no cross product to turn about, and rounding could push the dot
   // outside acos's domain.
   if (!(dot > -0.9999f && dot < 0.9999f))
      return {};
   Point3F rate = mCross(currentAxis, desiredAxis) * std::acos(dot) / timeStep;
   clampVectorLength(rate, maximumRate);
   return rate;
}

void setGeomTransform(dGeomID geom, const MatrixF& transform, const Point3F& position)
{
   // The transform's own translation lands here and is dropped; the position argument is used
   // instead.
   dVector3 ignored;
   dMatrix3 rotation;
   matrixToOde(ignored, rotation, transform, false);
   bool usable = true;
   for (int i = 0; i < 12; ++i)
      usable = usable && std::isfinite(rotation[i]);
   if (usable) {
      // The determinant is near 0 when the axes collapse into a plane or the scale is tiny: a
      // uniform scale of 0.1 gives 0.001 and passes, 0.001 gives 1e-9 and does not. The absolute
      // value lets mirrored transforms through.
      const double det = rotation[0] * (rotation[5] * rotation[10] - rotation[6] * rotation[9]) -
                         rotation[1] * (rotation[4] * rotation[10] - rotation[6] * rotation[8]) +
                         rotation[2] * (rotation[4] * rotation[9] - rotation[5] * rotation[8]);
      usable = std::fabs(det) > 1e-6;
   }
   if (!usable)
      dRSetIdentity(rotation);
   const auto finiteOr0 = [](float v) { return std::isfinite(v) ? dReal(v) : dReal(0); };
   dGeomSetPosition(geom, finiteOr0(position.x), finiteOr0(position.y), finiteOr0(position.z));
   dGeomSetRotation(geom, rotation);
}

} // namespace Physics
