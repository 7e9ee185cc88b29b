// StatePropInstance: the physics kind and its operations, velocities, the contact hook, the
// following of the body, and mounting on an owner.
#include "game/stateProp/statePropInstance.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "game/stateProp/statePropMountOwner.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "physics/physicsMath.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platform.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "sim/marker.h"
#include "ts/tsCollisionMeshSource.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <strings.h>

namespace {

// Null and empty strings both count as not set.
bool isSet(StringTableEntry text)
{
   return text && text[0];
}

// Ignores case and compares the first ten characters, hyphen included: "Collision-1" matches,
// "collision" does not.
bool hasCollisionDetail(const TSShape& shape)
{
   for (const TSShape::Detail& detail : shape.details)
      if (strncasecmp(shape.getName(detail.nameIndex).c_str(), "collision-", 10) == 0)
         return true;
   return false;
}

// The cone draws of decal directions have a generator of their own.
MRandomLCG& coneRandom()
{
   static MRandomLCG generator;
   return generator;
}

// A random direction perpendicular to axis (a unit vector).
Point3F randomPerpendicular(const Point3F& axis)
{
   // The cross product with the z axis shrinks to nothing as axis nears it, so from 0.9 on the x
   // axis is used. Axis (0,0,1) gives side (0,1,0) and up (-1,0,0), and an azimuth of 90 degrees
   // returns (-1,0,0). Up needs no normalizing because axis and side are perpendicular unit
   // vectors.
   Point3F side = std::fabs(axis.z) < 0.9f ? mCross(axis, Point3F(0, 0, 1)) : mCross(axis, Point3F(1, 0, 0));
   side.normalize();
   const Point3F up = mCross(axis, side);
   const float azimuth = mDegToRad(coneRandom().randF(0.0f, 360.0f));
   return side * std::cos(azimuth) + up * std::sin(azimuth);
}

Point3F toPoint(const dReal* v)
{
   return Point3F(float(v[0]), float(v[1]), float(v[2]));
}

// The body's mass becomes total, its distribution kept.
void setTotalMass(dBodyID body, float total)
{
   dMass mass;
   dBodyGetMass(body, &mass);
   // A body whose mass is zero or invalid keeps it. Otherwise the inertia is scaled along with the
   // mass: going from 4 to 1 leaves a quarter of each inertia value.
   if (mass.mass > 0 && dMassCheck(&mass)) {
      dMassAdjust(&mass, total);
      dBodySetMass(body, &mass);
   }
}

} // namespace

//------------------------------------------------------------------------------ physics kinds

void StatePropInstance::createPhysics()
{
   // A ghost gets no physics of its own, and a second call does nothing until destroyPhysics has
   // set the kind back to None.
   if (isGhost() || mPhysicsKind != PhysicsKind::None)
      return;
   // The contact grace in onPhysicsContact is measured on this clock, so each new set of physics
   // starts its grace afresh.
   mSecondsSincePhysics = 0.0f;
   if (!mProp || mProp->noCollision)
      return;
   // The collision detail is tested first and so wins over hasRigidBody: a prop with both becomes
   // a static mesh.
   if (mShapeInstance && hasCollisionDetail(*mShapeInstance->getShape())) {
      // The mesh shape is built on a raw pointer to this source, so the source has to stay alive
      // until the shape is released.
      mCollisionSource = std::make_unique<TSCollisionMeshSource>(*mShapeInstance->getShape());
      mMeshShape.build(this, mCollisionSource.get(), true, false);
      mPhysicsKind = PhysicsKind::StaticMesh;
      mPhysicsCreated = true;
      // The prop's data says so from now on, for every instance of it.
      mProp->hasRigidBody = false;
      return;
   }
   if (mProp->hasRigidBody) {
      createRigidBody();
      return;
   }
   SceneObject::createPhysics();
   mPhysicsKind = PhysicsKind::BaseGeometry;
}

void StatePropInstance::createRigidBody()
{
   // A missing or unknown geometry type falls through to a box; the names are compared without
   // regard to case.
   const char* type = mProp->geometryType ? mProp->geometryType : "";
   if (strcasecmp(type, "sphere") == 0)
      mGeometryType = SphereGeometry;
   else if (strcasecmp(type, "capsule") == 0)
      mGeometryType = CapsuleGeometry;
   else
      mGeometryType = BoxGeometry;
   const int kind = mGeometryType == SphereGeometry    ? OdeCollisionShape::Sphere
                    : mGeometryType == CapsuleGeometry ? OdeCollisionShape::Capsule
                                                       : OdeCollisionShape::Box;
   mBodyShape.create(this, kind, kBodyMass);
   // Creation may leave no body. The kind is set to RigidBody all the same, and code that uses the
   // body tests it for null.
   if (const dBodyID body = mBodyShape.getBody()) {
      if (mGeometryType == SphereGeometry && mProp->overrideCollisionRadius > 0.0f) {
         const dReal radius = mProp->overrideCollisionRadius;
         // The geometry and radius are captured by value, so the call does not depend on this
         // function's locals if it has to wait for the spaces to unlock.
         Physics::whenSpacesUnlocked([geom = mBodyShape.getGeom(), radius] { dGeomSphereSetRadius(geom, radius); });
         dMass mass;
         // The inertia has to match the overridden radius, not the one the shape was created with.
         // A solid sphere has 0.4 * mass * radius squared, so mass 1 and radius 0.5 give 0.1.
         dMassSetSphereTotal(&mass, kBodyMass, radius);
         dBodySetMass(body, &mass);
      }
      setTotalMass(body, kBodyMass);
   }
   mPhysicsKind = PhysicsKind::RigidBody;
   mPhysicsCreated = true;
   Physics::registerPhysicsObject(this);
}

void StatePropInstance::destroyPhysics()
{
   // The kind is reset before anything is torn down, so a repeated call ends in the None case and
   // getServerBody answers null while the body is being destroyed.
   const PhysicsKind kind = mPhysicsKind;
   mPhysicsKind = PhysicsKind::None;
   switch (kind) {
   case PhysicsKind::None:
      return;
   case PhysicsKind::StaticMesh:
      // The shape goes before the source it was built on.
      mMeshShape.release();
      mCollisionSource.reset();
      mPhysicsCreated = false;
      return;
   case PhysicsKind::RigidBody:
      mBodyShape.destroy();
      mPhysicsCreated = false;
      removeCollisionMask(kStateCollideBits);
      Physics::unregisterPhysicsObject(this);
      return;
   case PhysicsKind::BaseGeometry:
      SceneObject::destroyPhysics();
      return;
   }
}

void StatePropInstance::syncPhysicsTransform()
{
   switch (mPhysicsKind) {
   case PhysicsKind::StaticMesh:
      mMeshShape.syncTransform();
      break;
   case PhysicsKind::RigidBody:
      mBodyShape.syncTransform();
      break;
   case PhysicsKind::BaseGeometry:
      SceneObject::syncPhysicsTransform();
      break;
   case PhysicsKind::None:
      break;
   }
}

void StatePropInstance::onPhysicsScaleChanged()
{
   switch (mPhysicsKind) {
   case PhysicsKind::StaticMesh: {
      const char* name = getName();
      // Only reported: the triangle meshes keep the size they were built with.
      Con::printError("%s had scale changed, ode collision shape doesn't support scale change.", name ? name : "");
      break;
   }
   case PhysicsKind::RigidBody:
      // Scaling can change the mass, so the total is brought back to kBodyMass afterwards; a
      // larger prop is not a heavier one.
      mBodyShape.applyScale(kBodyMass);
      if (const dBodyID body = mBodyShape.getBody())
         setTotalMass(body, kBodyMass);
      break;
   case PhysicsKind::BaseGeometry:
      SceneObject::onPhysicsScaleChanged();
      break;
   case PhysicsKind::None:
      break;
   }
}

void StatePropInstance::applyCollisionCategory()
{
   switch (mPhysicsKind) {
   case PhysicsKind::StaticMesh:
      mMeshShape.applyCategory();
      break;
   case PhysicsKind::RigidBody:
      mBodyShape.applyCategory();
      break;
   case PhysicsKind::BaseGeometry:
      SceneObject::applyCollisionCategory();
      break;
   case PhysicsKind::None:
      break;
   }
}

void StatePropInstance::applyCollisionMask()
{
   // The other kinds ignore a change of mask; the base class is not called for them.
   if (mPhysicsKind == PhysicsKind::RigidBody)
      mBodyShape.applyMask();
}

dGeomID StatePropInstance::getPhysicsGeom() const
{
   // Every kind but the rigid body, static meshes included, gets the base class's answer.
   if (mPhysicsKind == PhysicsKind::RigidBody)
      return mBodyShape.getGeom();
   return SceneObject::getPhysicsGeom();
}

void StatePropInstance::renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour)
{
   // Draws nothing when called on the server object itself or on a ghost whose server object does
   // not exist.
   const StatePropInstance* server = isGhost() ? getServerObject() : nullptr;
   if (!server)
      return;
   switch (server->mPhysicsKind) {
   case PhysicsKind::StaticMesh:
      server->mMeshShape.renderDebug(colour, fill, fillColour);
      break;
   case PhysicsKind::RigidBody:
      server->mBodyShape.renderDebug(colour, fill, fillColour);
      break;
   case PhysicsKind::BaseGeometry:
      server->mGeomShape.renderDebug(colour, fill, fillColour);
      break;
   case PhysicsKind::None:
      break;
   }
}

//------------------------------------------------------------------------------ velocities

dBodyID StatePropInstance::getServerBody() const
{
   const StatePropInstance* server = getServerObject();
   // Checks the prop's flag as well as the kind, because a rigid body's pose and velocity are used
   // only while both agree.
   if (!server || !server->mProp || !server->mProp->hasRigidBody || server->mPhysicsKind != PhysicsKind::RigidBody)
      return nullptr;
   return server->mBodyShape.getBody();
}

Point3F StatePropInstance::getLinearVelocity() const
{
   const dBodyID body = getServerBody();
   return body ? toPoint(dBodyGetLinearVel(body)) : Point3F(0, 0, 0);
}

Point3F StatePropInstance::getAngularVelocity() const
{
   const dBodyID body = getServerBody();
   return body ? toPoint(dBodyGetAngularVel(body)) : Point3F(0, 0, 0);
}

void StatePropInstance::setLinearVelocity(const Point3F& velocity)
{
   // The ghost would reach the server object's body through getServerBody, so writes from its side
   // are stopped here; reading is allowed.
   if (isGhost())
      return;
   if (const dBodyID body = getServerBody())
      dBodySetLinearVel(body, velocity.x, velocity.y, velocity.z);
}

void StatePropInstance::setAngularVelocity(const Point3F& velocity)
{
   if (isGhost())
      return;
   if (const dBodyID body = getServerBody())
      dBodySetAngularVel(body, velocity.x, velocity.y, velocity.z);
}

//------------------------------------------------------------------------------ contacts

bool StatePropInstance::onPhysicsContact(dContact& contact, dGeomID other, bool isFirst)
{
   const dBodyID body = mPhysicsKind == PhysicsKind::RigidBody ? mBodyShape.getBody() : nullptr;
   // Level geometry means any triangle mesh without a body, which covers the static mesh of
   // another prop too.
   const bool levelGeometry = dGeomGetClass(other) == dTriMeshClass && !dGeomGetBody(other);
   // Runs before the grace test, so a ball is slowed even while its contacts are refused. With
   // mass 1 the factor is -0.1, so a spin of (0,0,20) adds a torque of (0,0,-2). Torques add up
   // over the calls of a step. Boxes are left out.
   if (levelGeometry && body && (mGeometryType == SphereGeometry || mGeometryType == CapsuleGeometry)) {
      // Rolling resistance: without it a ball on infinite friction rolls for ever.
      dMass mass;
      dBodyGetMass(body, &mass);
      const dReal* spin = dBodyGetAngularVel(body);
      const dReal k = -dReal(kRollingResistance) * mass.mass;
      dBodyAddTorque(body, k * spin[0], k * spin[1], k * spin[2]);
   }
   // During the grace period the answer is false before any impact, pending collision or bounce is
   // considered.
   if (mSecondsSincePhysics < mContactGrace)
      return false;
   // Contacts with anything else are accepted with their surface unchanged.
   if (!levelGeometry || !mProp)
      return true;

   const Point3F velocity = getLinearVelocity();
   Point3F normal = toPoint(contact.geom.normal);
   // ODE's normal points into the first geometry. Flipped when this object is the second, it
   // always points from the level towards this object.
   if (!isFirst)
      normal = -normal;
   // Both velocities must be exactly zero; there is no tolerance, so a body that still creeps
   // stays enabled.
   if (mProp->disableBodyAtRest && body && velocity.isZero() && dBodyIsEnabled(body) &&
       toPoint(dBodyGetAngularVel(body)).isZero())
      dBodyDisable(body);

   // Positive when moving into the surface: velocity (0,0,-5) on a floor with normal (0,0,1) gives
   // 5. Moving away gives a negative speed.
   const float impactSpeed = -mDot(velocity, normal);
   const std::uint32_t now = Platform::getGameTimeMs();
   const float threshold = mProp->substantialImpactThreshold;
   // Several contacts can arrive in the same millisecond; this lets the first of them through.
   const bool newMillisecond = !mHadStaticContact || now != mLastStaticContactMs;
   // With threshold 0 the first contact of every new millisecond counts, whatever its speed. With
   // threshold 3 an impact at speed 5 counts only when more than half a second has passed since
   // the last one that counted; followBody advances that clock.
   const bool counts = (threshold == 0.0f && newMillisecond) ||
                       (impactSpeed > threshold && mSecondsSinceImpact > kImpactInterval);
   if (counts) {
      playImpact(contact, normal);
      mSecondsSinceImpact = 0.0f;
   }
   // Any level contact past the grace period is enough here, even one too soft to count as an
   // impact.
   if (mState && isSet(mState->nextStateOnCollision))
      mCollisionPending = true;
   if (mProp->bouncyThreshold > 0.0f) {
      // ODE reads the bounce values only in bounce mode.
      contact.surface.mode |= dContactBounce;
      contact.surface.bounce_vel = mProp->bouncyThreshold;
      contact.surface.bounce = mProp->bouncyness;
   }
   // Stored after newMillisecond has been worked out; stored earlier, the contact would compare
   // with itself and never look new.
   mLastStaticContactMs = now;
   mHadStaticContact = true;
   return true;
}

void StatePropInstance::playImpact(const dContact& contact, const Point3F& normal)
{
   const Point3F at = toPoint(contact.geom.pos);
   if (isSet(mProp->collisionSound))
      gFMODEventManager.playEvent(mProp->collisionSound, &at);
   if (!isSet(mProp->collisionDecal) || !gDecalManager)
      return;
   DecalData* decal = nullptr;
   // The decal is found by name at each impact. An unknown name leaves it out without a message,
   // after the sound has already been played.
   if (!Sim::findObject(mProp->collisionDecal, decal) || !decal)
      return;
   // Moves the decal out of the surface along the normal: a depth of 0.02 plus the lift of 0.1
   // places it 0.12 from the contact point.
   const Point3F place = at + normal * (float(contact.geom.depth) + kDecalLift);
   const ColorF& c = mProp->collisionDecalColor;
   gDecalManager->addDecalUnscaled(place, randomPerpendicular(normal), normal, decal, c.red, c.green, c.blue,
                                   c.alpha);
}

//------------------------------------------------------------------------------ following

bool StatePropInstance::followBody(float seconds)
{
   // A mounted server object takes its pose from the owner and skips the body and the mission
   // editing test below. It does so only while it has a ghost, since followMount places both.
   if (mMountOwner && isServerObject() && getClientObject()) {
      followMount();
      return true;
   }
   if (!mProp || !mProp->hasRigidBody)
      return true;
   const dBodyID body = getServerBody();
   if (Marker::isEditingMission()) {
      // Repeated each frame while editing, so a body woken in between is put back to sleep before
      // it can drive the object.
      if (body)
         dBodyDisable(body);
      return false;
   }
   if (!body)
      return true;
   MatrixF pose;
   Physics::matrixFromOde(pose, dBodyGetPosition(body), dBodyGetRotation(body));
   // The body is where the pose came from: nothing to push back.
   const bool enabled = mPhysicsEnabled;
   mPhysicsEnabled = false;
   // A ghost passes here too with the server object's body, so both sides take the same pose. The
   // flag is put back to its former value, not simply to true, so an object whose physics was off
   // stays that way.
   setWorldTransform(pose);
   mPhysicsEnabled = enabled;
   mSecondsSinceImpact += seconds;
   return true;
}

void StatePropInstance::followMount()
{
   // Callable from either side: the mount data is read from the server object, and the ghost is
   // placed from there.
   StatePropInstance* server = getServerObject();
   StatePropMountOwner* owner = server ? server->mMountOwner : nullptr;
   if (!owner)
      return;
   MatrixF at;
   owner->getPropMountTransform(server->mMountNode, &at);
   const Point3F ownerScale = owner->getPropMountOwnerScale();
   const Point3F& mountScale = server->mProp ? server->mProp->mountScale : Point3F(1, 1, 1);
   // Multiplied per axis: an owner scale of (2,2,2) and a mount scale of (0.5,1,1) give (1,2,2).
   const Point3F scale(ownerScale.x * mountScale.x, ownerScale.y * mountScale.y, ownerScale.z * mountScale.z);
   server->setWorldTransform(at);
   // Set only when it differs, since this runs every frame and a scale change can reach the
   // physics shape.
   if (!(server->getScale() == scale))
      server->setObjectScale(scale);
   if (StatePropInstance* ghost = server->getClientObject()) {
      ghost->setWorldTransform(at);
      if (!(ghost->getScale() == scale))
         ghost->setObjectScale(scale);
   }
}

//------------------------------------------------------------------------------ mounting

void StatePropInstance::setBodyEnabled(bool enabled)
{
   StatePropInstance* server = getServerObject();
   if (!server || !server->mProp || !server->mProp->hasRigidBody)
      return;
   if (const dBodyID body = server->getServerBody()) {
      if (enabled)
         dBodyEnable(body);
      else
         dBodyDisable(body);
   }
}

void StatePropInstance::mountTo(StatePropMountOwner* owner, std::int32_t node)
{
   // Happens even for the same owner or a null one, so mounting to null is the same as unmounting.
   if (mMountOwner)
      unmount();
   if (!owner)
      return;
   mMountOwner = owner;
   mMountNode = node;
   // The owner has to link the prop into its list after this call; a link set before would be lost
   // here.
   mNextMounted = nullptr;
   if (SimObject* watched = owner->getMountOwnerObject())
      watchForDeletion(watched);
   setBodyEnabled(false);
}

void StatePropInstance::unmount()
{
   StatePropMountOwner* owner = mMountOwner;
   if (!owner)
      return;
   // Comes before the links are cleared: the owner's list runs through mNextMounted, and clearing
   // it first would cut off the props behind this one.
   owner->removeMountedProp(this);
   if (SimObject* watched = owner->getMountOwnerObject())
      stopWatchingForDeletion(watched);
   mMountOwner = nullptr;
   mNextMounted = nullptr;
   mMountNode = -1;
   // Wakes the body last, when the prop no longer counts as mounted and followBody takes the pose
   // from the body again.
   setBodyEnabled(true);
}

void StatePropInstance::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   // The dying owner is still asked for its Sim object and to remove the prop, so this notice has
   // to arrive while the owner can answer.
   if (mMountOwner && object == mMountOwner->getMountOwnerObject())
      unmount();
   // Contexts and data blocks are told of every deletion, whether or not it was the owner's.
   mContexts.forget(object);
   dropDeletedDataBlock(object);
}
