#pragma once
// OdeCollisionShape: one sphere, box or capsule geometry on a new ODE body with a mass, for
// physically simulated objects. Sized from the owner's scaled object box; a capsule always
// lies along the owner's z axis.
//
// Lifetimes: a member of its owner; needs the physics world (the body lives in it). The
// geometry dies before the body. Every operation but create does nothing without a geometry.
// Main thread only.

#include "math/mColor.h"
#include "physics/odeConfig.h"

class PhysicsOwner;

class OdeCollisionShape {
public:
   enum Kind { Sphere = 0, Box = 1, Capsule = 2 };
   // A density that sets no mass.
   static constexpr float kNoMass = -1.0f;

   OdeCollisionShape() = default;
   ~OdeCollisionShape() { destroy(); }
   OdeCollisionShape(const OdeCollisionShape&) = delete;
   OdeCollisionShape& operator=(const OdeCollisionShape&) = delete;

   // Destroys geometry and body, then builds a kind 0 sphere, 1 box or 2 capsule; other kinds
   // (or no world) build nothing.
   void create(PhysicsOwner* owner, int kind, float density);
   void destroy();
   void syncTransform();
   // Resizes the geometry and, unless density is kNoMass, sets the body's mass from it. A mass
   // that is not positive, or lies outside 1e-6..1e12, is not set (warning).
   void applyScale(float density);
   void applyCategory();
   void applyMask();
   dGeomID getGeom() const { return mGeom; }
   dBodyID getBody() const { return mBody; }
   void renderDebug(const ColorF& colour, bool fill, const ColorF& fillColour) const;

private:
   PhysicsOwner* owner() const;

   dGeomID mGeom = nullptr;
   dBodyID mBody = nullptr;
};
