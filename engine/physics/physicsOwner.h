#pragma once
// PhysicsOwner: what the physics world and the collision shapes see of a scene object: its
// category and collide bits, its three physics flags, the world's step and contact callbacks,
// the placement the shapes read, and the names the debug dump prints.
//
// Every geometry's ODE data pointer is its owner's PhysicsOwner (see ownerOfGeom); a geometry
// whose owner went away during a collision pass has a null data pointer.
//
// Lifetimes: an owner outlives its shapes (they are its members) and unregisters itself
// before it dies. Main thread only.

#include "math/mBox.h"
#include "math/mMatrix.h"
#include "physics/odeConfig.h"

#include <cstdint>

class PhysicsOwner {
public:
   virtual ~PhysicsOwner() = default;

   // ODE category bits: what the object is.
   virtual std::uint32_t getCollisionCategory() const = 0;
   // ODE collide bits: what the object collides with.
   virtual std::uint32_t getCollisionMask() const = 0;

   // The object takes part in physics; gates the world's callbacks.
   virtual bool isPhysicsEnabled() const = 0;
   // Set and cleared only by registerPhysicsObject / unregisterPhysicsObject.
   virtual bool isPhysicsRegistered() const = 0;
   virtual void setPhysicsRegistered(bool registered) = 0;

   // After every world step of 1/60 s.
   virtual void onPhysicsStep(float stepSeconds) = 0;
   // Once after all steps of one stepPhysicsWorld call, with the time simulated in it.
   virtual void onPhysicsPostStep(float simulatedSeconds) = 0;
   // One contact with `other`; the record may be changed. False refuses the contact.
   // isFirst: this object's geometry is the contact's first one.
   virtual bool onPhysicsContact(dContact& contact, dGeomID other, bool isFirst) = 0;

   // Object-to-world rotation and translation (no scale).
   virtual const MatrixF& getPhysicsTransform() const = 0;
   virtual const Point3F& getPhysicsScale() const = 0;
   // Object box in object space, unscaled.
   virtual const Box3F& getPhysicsObjectBox() const = 0;
   // After scale and transform.
   virtual const Box3F& getPhysicsWorldBox() const = 0;

   // For the collision-space dump.
   virtual const char* getPhysicsName() const = 0;
   virtual const char* getPhysicsClassName() const = 0;
   virtual std::uint32_t getPhysicsId() const = 0;
   virtual bool isPhysicsClientGhost() const = 0;
};

// The owner a geometry's data pointer names; null for none.
inline PhysicsOwner* ownerOfGeom(dGeomID geom)
{
   return static_cast<PhysicsOwner*>(dGeomGetData(geom));
}
// Makes owner the geometry's data pointer.
inline void setGeomOwner(dGeomID geom, PhysicsOwner* owner)
{
   dGeomSetData(geom, owner);
}
