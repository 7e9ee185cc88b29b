#pragma once
// Conversions between engine matrices and ODE rotations, and the small helpers that turn a
// wanted velocity into a force or torque. Plain functions over values; any thread.

#include "math/mMatrix.h"
#include "physics/odeConfig.h"

namespace Physics {

// Row i of out is (R[4i], R[4i+1], R[4i+2], position[i]); the bottom row is 0 0 0 1.
MatrixF& matrixFromOde(MatrixF& out, const dReal* position, const dReal* rotation);
// The inverse: columns 0..2 of the upper 3x3 become the rotation's columns (each normalised
// first when normalise is set, stripping a scale); padding entries are 0. Returns position.
dReal* matrixToOde(dReal* position, dReal* rotation, const MatrixF& matrix, bool normalise);
// A rotation whose columns are the three axes.
dReal* odeRotationFromAxes(dReal* rotation, const Point3F& x, const Point3F& y, const Point3F& z);
// The three columns of rotation.
void odeAxesFromRotation(Point3F& x, Point3F& y, Point3F& z, const dReal* rotation);

// Scales v down to maximum when the maximum is above 0 and v is longer.
void clampVectorLength(Point3F& v, float maximum);
// mass × (desired − current) / timeStep, clamped to maximumForce.
Point3F forceToReachVelocity(const Point3F& desired, const Point3F& current, float mass, float timeStep,
                             float maximumForce);
// The same for rotation, with an inertia factor for the mass.
Point3F torqueToReachAngularVelocity(const Point3F& desired, const Point3F& current, float inertia, float timeStep,
                                     float maximumTorque);
// (current × desired) × acos(dot) / timeStep, clamped, when the unit axes' dot lies within
// ±0.9999; otherwise zero.
Point3F angularVelocityToAlign(const Point3F& desiredAxis, const Point3F& currentAxis, float timeStep,
                               float maximumRate);

// Sets geom's position and rotation from a transform whose rotation is not normalised. A
// non-finite coordinate becomes 0 and a rotation that is not finite or is degenerate becomes
// the identity: ODE's checks abort on what it cannot turn into a body orientation.
void setGeomTransform(dGeomID geom, const MatrixF& transform, const Point3F& position);

} // namespace Physics
