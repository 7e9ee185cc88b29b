/*
 * Keeps a single ODE geometry and the body bound to it in step with the owner. The owner is stored
 * on the geometry, and each later call looks it up there to read the scale, transform, category or
 * mask afresh; nothing is cached here but the two handles. Changes of size and place go through
 * whenSpacesUnlocked, while the mass is set on the body at once.
 */
#include "physics/odeCollisionShape.h"

#include "console/console.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "physics/shapeSizing.h"

#include <cmath>

namespace {
constexpr double kSmallestMass = 1e-6;
constexpr double kLargestMass = 1e12;
} // namespace

PhysicsOwner* OdeCollisionShape::owner() const
{
   return ownerOfGeom(mGeom);
}

void OdeCollisionShape::create(PhysicsOwner* owner, int kind, float density)
{
   // The old shape goes even when the new one cannot be built, so an unknown kind or a lack of
   // world leaves both handles null.
   destroy();
   const dWorldID world = Physics::getPhysicsWorld();
   if (!world)
      return;
   if (kind == Sphere)
      mGeom = dCreateSphere(nullptr, 1);
   else if (kind == Box)
      mGeom = dCreateBox(nullptr, 1, 1, 1);
   else if (kind == Capsule)
      mGeom = dCreateCapsule(nullptr, 1, 1);
   else
      return;
   mBody = dBodyCreate(world);
   // Binding makes the geometry take the body's position and rotation, so it has to come before
   // syncTransform. The owner is set next because the four calls after it find their data through
   // it, and do nothing without one.
   dGeomSetBody(mGeom, mBody);
   setGeomOwner(mGeom, owner);
   applyScale(density);
   syncTransform();
   applyCategory();
   applyMask();
}

void OdeCollisionShape::destroy()
{
   if (!mGeom && !mBody)
      return;
   Physics::destroyGeomAndBody(mGeom, mBody);
   mGeom = nullptr;
   mBody = nullptr;
}

void OdeCollisionShape::syncTransform()
{
   // The callback holds copies of the handle, transform and centre, so it reads neither this
   // object nor the owner when it runs. The centre is that of the world box, not the owner's
   // origin: a box from z 0 to z 2 over an origin at z 0 gives z 1.
   if (const PhysicsOwner* o = mGeom ? owner() : nullptr)
      Physics::whenSpacesUnlocked(
          [geom = mGeom, transform = o->getPhysicsTransform(), centre = o->getPhysicsWorldBox().getCenter()] {
             Physics::setGeomTransform(geom, transform, centre);
          });
}

void OdeCollisionShape::applyScale(float density)
{
   const PhysicsOwner* o = mGeom ? owner() : nullptr;
   if (!o)
      return;
   const Box3F& box = o->getPhysicsObjectBox();
   const Point3F e = Physics::scaledShapeExtents(o->getPhysicsScale(), box.minExtents, box.maxExtents);
   dMass mass;
   dMassSetZero(&mass);
   switch (dGeomGetClass(mGeom)) {
   case dSphereClass: {
      const float radius = Physics::sphereRadiusFromExtents(e);
      // The mass below is worked out from the same radius, not read back from the geometry, so it
      // does not depend on when this resize runs.
      Physics::whenSpacesUnlocked([geom = mGeom, radius] { dGeomSphereSetRadius(geom, radius); });
      dMassSetSphere(&mass, density, radius);
      break;
   }
   case dBoxClass:
      Physics::whenSpacesUnlocked([geom = mGeom, e] { dGeomBoxSetLengths(geom, e.x, e.y, e.z); });
      dMassSetBox(&mass, density, e.x, e.y, e.z);
      break;
   // create makes only three classes, so what is left here is a capsule.
   default: {
      const Physics::CapsuleSize size = Physics::capsuleFromExtents(e);
      Physics::whenSpacesUnlocked(
          [geom = mGeom, size] { dGeomCapsuleSetParams(geom, size.radius, size.length); });
      // Direction 3 is the z axis, and the length is that of the cylinder without its two caps.
      dMassSetCapsule(&mass, density, 3, size.radius, size.length);
      break;
   }
   }
   // The mass computed with density -1 is thrown away here. Any other negative density goes on to
   // the range check and is refused with the warning.
   if (density == kNoMass)
      return;
   // ODE's check of a body mass aborts the program; this one only warns. Masses far outside
   // what a prop weighs drive the solver to NaN.
   if (!(mass.mass >= kSmallestMass && mass.mass <= kLargestMass) || !dMassCheck(&mass)) {
      // The range test is negated so that a NaN mass, for which both comparisons are false, also
      // ends here. Density 0 gives mass 0, below the lower limit, and is refused as well.
      Con::printWarning("OdeCollisionShape: density %g gives no usable mass (%g); the body keeps its mass.",
                        double(density), double(mass.mass));
      return;
   }
   dBodySetMass(mBody, &mass);
}

void OdeCollisionShape::applyCategory()
{
   if (const PhysicsOwner* o = mGeom ? owner() : nullptr)
      Physics::setGeomCategoryBits(mGeom, o->getCollisionCategory());
}

void OdeCollisionShape::applyMask()
{
   if (const PhysicsOwner* o = mGeom ? owner() : nullptr)
      Physics::setGeomCollideBitsAndRefile(mGeom, o->getCollisionMask());
}

void OdeCollisionShape::renderDebug(const ColorF& colour, bool fill, const ColorF& fillColour) const
{
   if (!mGeom)
      return;
   Physics::PhysicsDebugDevice& d = Physics::debugDevice();
   MatrixF place;
   Physics::matrixFromOde(place, dGeomGetPosition(mGeom), dGeomGetRotation(mGeom));
   d.pushMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack);
   d.multMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack, place);
   switch (dGeomGetClass(mGeom)) {
   case dSphereClass:
      Physics::drawDebugSphere(float(dGeomSphereGetRadius(mGeom)), colour, fill, fillColour);
      break;
   case dBoxClass: {
      dVector3 lengths;
      dGeomBoxGetLengths(mGeom, lengths);
      // ODE gives full side lengths and the box is drawn from half sides, so a length of 2 is
      // passed as 1.
      Physics::drawDebugBox(float(lengths[0] * 0.5), float(lengths[1] * 0.5), float(lengths[2] * 0.5), colour, fill,
                            fillColour);
      break;
   }
   default: {
      dReal radius = 0, length = 0;
      dGeomCapsuleGetParams(mGeom, &radius, &length);
      Physics::drawDebugCapsule(float(radius), float(length), colour, fill, fillColour);
      break;
   }
   }
   d.popMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack);
}
