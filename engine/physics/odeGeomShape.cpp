/*
 * Gives an owner a box or sphere to be hit, with no body and so no mass. The owner is stored on
 * the geometry; after create, each call fetches it from there and copies one aspect, be it place,
 * size, category or mask, into ODE. The calls are independent, so a change in the owner shows only
 * after the matching one.
 */
#include "physics/odeGeomShape.h"

#include "physics/physicsDebugDraw.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "physics/shapeSizing.h"

PhysicsOwner* OdeGeomShape::owner() const
{
   return ownerOfGeom(mGeom);
}

void OdeGeomShape::create(PhysicsOwner* owner, int kind)
{
   destroy();
   // Kind 0 is the box here, whereas OdeCollisionShape has the sphere as 0.
   if (kind == Box)
      mGeom = dCreateBox(nullptr, 1, 1, 1);
   else if (kind == Sphere)
      mGeom = dCreateSphere(nullptr, 1);
   else
      return;
   // The steps below look up the owner through the geometry, so it is set first. Filing into a
   // space comes last, when size, place and category have been handed over.
   setGeomOwner(mGeom, owner);
   applyScale();
   syncTransform();
   applyCategory();
   applyMask();
}

void OdeGeomShape::destroy()
{
   if (!mGeom)
      return;
   Physics::destroyGeomAndBody(mGeom, nullptr);
   mGeom = nullptr;
}

void OdeGeomShape::syncTransform()
{
   // The values are read from the owner now and copied into the callback, which then needs only
   // the geometry itself.
   if (const PhysicsOwner* o = mGeom ? owner() : nullptr)
      Physics::whenSpacesUnlocked(
          [geom = mGeom, transform = o->getPhysicsTransform(), centre = o->getPhysicsWorldBox().getCenter()] {
             Physics::setGeomTransform(geom, transform, centre);
          });
}

void OdeGeomShape::applyScale()
{
   const PhysicsOwner* o = mGeom ? owner() : nullptr;
   if (!o)
      return;
   const Box3F& box = o->getPhysicsObjectBox();
   const Point3F e = Physics::scaledShapeExtents(o->getPhysicsScale(), box.minExtents, box.maxExtents);
   // Only the size changes here. If the new scale also moves the centre of the owner's world box,
   // syncTransform has to follow. Extents of 2, 4 and 6 give a box with those sides, or a sphere
   // of radius 3.
   Physics::whenSpacesUnlocked([geom = mGeom, e] {
      if (dGeomGetClass(geom) == dBoxClass)
         dGeomBoxSetLengths(geom, e.x, e.y, e.z);
      else
         dGeomSphereSetRadius(geom, Physics::sphereRadiusFromExtents(e));
   });
}

void OdeGeomShape::applyCategory()
{
   if (const PhysicsOwner* o = mGeom ? owner() : nullptr)
      Physics::setGeomCategoryBits(mGeom, o->getCollisionCategory());
}

void OdeGeomShape::applyMask()
{
   if (const PhysicsOwner* o = mGeom ? owner() : nullptr)
      Physics::setGeomCollideBitsAndRefile(mGeom, o->getCollisionMask());
}

void OdeGeomShape::renderDebug(const ColorF& colour, bool fill, const ColorF& fillColour) const
{
   if (!mGeom)
      return;
   Physics::PhysicsDebugDevice& d = Physics::debugDevice();
   MatrixF place;
   // The place comes from ODE and not from the owner, so the drawing shows where the geometry
   // really is.
   Physics::matrixFromOde(place, dGeomGetPosition(mGeom), dGeomGetRotation(mGeom));
   d.pushMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack);
   d.multMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack, place);
   if (dGeomGetClass(mGeom) == dBoxClass) {
      dVector3 lengths;
      dGeomBoxGetLengths(mGeom, lengths);
      Physics::drawDebugBox(float(lengths[0] * 0.5), float(lengths[1] * 0.5), float(lengths[2] * 0.5), colour, fill,
                            fillColour);
   }
   else
      Physics::drawDebugSphere(float(dGeomSphereGetRadius(mGeom)), colour, fill, fillColour);
   d.popMatrix(Physics::PhysicsDebugDevice::kWorldMatrixStack);
}
