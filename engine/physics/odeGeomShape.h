#pragma once
// OdeGeomShape: one box or sphere geometry without a body, the size of its owner's scaled
// object box: the default physical presence of a scene object, which rays can hit.
//
// Lifetimes: a member of its owner; the owner outlives it. The geometry is created outside
// any space and filed by applyMask. Every operation but create does nothing without a
// geometry. Main thread only.

#include "math/mColor.h"
#include "physics/odeConfig.h"

class PhysicsOwner;

class OdeGeomShape {
public:
   enum Kind { Box = 0, Sphere = 1 };

   OdeGeomShape() = default;
   ~OdeGeomShape() { destroy(); }
   OdeGeomShape(const OdeGeomShape&) = delete;
   OdeGeomShape& operator=(const OdeGeomShape&) = delete;

   // Destroys any previous geometry; builds a kind 0 (box) or 1 (sphere); any other kind builds nothing.
   void create(PhysicsOwner* owner, int kind);
   void destroy();
   // Position: centre of the owner's world box; rotation: the owner's.
   void syncTransform();
   // Box lengths = scaled object-box extents; sphere radius = half the largest of them.
   void applyScale();
   void applyCategory();
   // Collide bits from the owner, then files the geometry into its space.
   void applyMask();
   dGeomID getGeom() const { return mGeom; }
   // Draws the geometry at its place (nothing without one).
   void renderDebug(const ColorF& colour, bool fill, const ColorF& fillColour) const;

private:
   PhysicsOwner* owner() const;

   dGeomID mGeom = nullptr;
};
