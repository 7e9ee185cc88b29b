// The character's body: an upright capsule whose centre sits half its height above the
// object's origin (the feet).
#include "game/player/player.h"

#include "physics/physicsMath.h"
#include "physics/physicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// Derives the capsule from the scaled object box. A box of 0.6 x 0.8 x 2 gives radius 0.5 (half
// the base diagonal), length 1 between the caps and height 2. A box wider than tall, such as 3 x 1
// x 2, takes its radius from the height instead: radius 1 leaves length 0, which becomes
// kMinCapsuleSize.
void Player::computeCapsule()
{
   const Point3F extents = getObjBox().getExtents();
   const float x = extents.x * getScale().x;
   const float y = extents.y * getScale().y;
   const float z = extents.z * getScale().z;
   const float radius = (x > z || y > z) ? z / 2.0f : std::sqrt(x * x + y * y) / 2.0f;
   // Only a radius of no size is replaced: ODE aborts on the zero mass it gives.
   mCapsuleRadius = std::isfinite(radius) && radius > 0.0f ? radius : kMinCapsuleSize;
   const float length = z - 2.0f * mCapsuleRadius;
   mCapsuleLength = std::isfinite(length) && length > 0.0f ? length : kMinCapsuleSize;
   mCapsuleHeight = std::isfinite(z) ? z : 0.0f;
}

void Player::setObjectScale(const Point3F& scale)
{
   // The capsule follows the new scale before the scene step re-applies it to the body.
   const Point3F old = getScale();
   // computeCapsule reads the current scale, so the new one is put in place just for that call.
   // The old value goes back afterwards so that the parent still sees a change of scale.
   mObjScale = scale;
   computeCapsule();
   mObjScale = old;
   Parent::setObjectScale(scale);
}

void Player::setWorldTransform(const MatrixF& transform)
{
   // Keeps the character upright by using only the horizontal part of the forward axis: (0.6, 0,
   // 0.8) becomes (1, 0, 0). A vertical or non-finite axis has no usable heading and falls back to
   // +Y.
   Point3F forward = transform.getColumn(1);
   forward.z = 0.0f;
   const float lengthSquared = forward.lenSquared();
   if (std::fabs(lengthSquared) <= 1e-8f || !std::isfinite(lengthSquared))
      forward = Point3F(0, 1, 0);
   else
      forward *= 1.0f / std::sqrt(lengthSquared);
   mForward = forward;
   mUp = Point3F(0, 0, 1);
   mRight = mCross(mForward, mUp);

   MatrixF upright;
   upright.setColumn(0, mRight);
   upright.setColumn(1, mForward);
   upright.setColumn(2, mUp);
   upright.setColumn(3, transform.getPosition());
   Parent::setWorldTransform(upright);
   // Moving a physics-driven character whose body is parked brings the body back.
   // syncTransformFromBody hides the detached flag during its own call to avoid this.
   if (mBodyDetached && mPhysicsDriven)
      reattachBody();
}

Point3F Player::getLinearVelocity() const
{
   if (!mBody)
      return Point3F();
   const dReal* velocity = dBodyGetLinearVel(mBody);
   return Point3F(float(velocity[0]), float(velocity[1]), float(velocity[2]));
}

void Player::placeBodyAndGeom()
{
   const MatrixF& transform = getTransform();
   dVector3 position;
   dMatrix3 rotation;
   Physics::matrixToOde(position, rotation, transform, true);
   // The transform marks the feet while the body sits at the capsule's centre: feet at z 5 with
   // height 2 put the body at z 6.
   position[2] += dReal(mCapsuleHeight / 2.0f);
   // An attached capsule follows its body, so moving the body is enough. A detached one has to be
   // moved itself, with values captured by copy because the work may run after this function has
   // returned.
   if (mBody && !mBodyDetached) {
      dBodySetPosition(mBody, position[0], position[1], position[2]);
      dBodySetRotation(mBody, rotation);
   }
   else if (mGeom) {
      Physics::whenSpacesUnlocked([geom = mGeom, p0 = position[0], p1 = position[1], p2 = position[2], transform] {
         Physics::setGeomTransform(geom, transform, Point3F(float(p0), float(p1), float(p2)));
      });
   }
}

void Player::createPhysics()
{
   if (isGhost() || !Physics::isPhysicsWorldActive())
      return;
   dMass mass;
   // Direction 3 lays the capsule along Z, and the length excludes the two round caps. The density
   // is 1, so mass grows with size.
   dMassSetCapsule(&mass, 1.0, 3, mCapsuleRadius, mCapsuleLength);
   mBody = dBodyCreate(Physics::getPhysicsWorld());
   dBodySetMass(mBody, &mass);
   dBodySetGravityMode(mBody, mGravityEnabled ? 1 : 0);

   mGeom = dCreateCapsule(nullptr, mCapsuleRadius, mCapsuleLength);
   dGeomSetBody(mGeom, mBody);
   setGeomOwner(mGeom, this);
   dGeomSetCategoryBits(mGeom, getCollisionCategory());
   dGeomSetCollideBits(mGeom, getCollisionMask());
   Physics::assignCollisionSpace(mGeom);
   // Must be cleared before placeBodyAndGeom, which would otherwise move the capsule and leave the
   // new body at the origin.
   mBodyDetached = false;
   placeBodyAndGeom();

   mMinContactDepth = std::numeric_limits<float>::max();
   mContactCategories = 0;
   mFallTime = 0.0f;
   mPhysicsCreated = true;
   Physics::registerPhysicsObject(this);
}

void Player::destroyPhysics()
{
   Physics::unregisterPhysicsObject(this);
   mPhysicsCreated = false;
   // The owner link is cut before the capsule is handed over for destruction, so the capsule no
   // longer leads back to this character.
   if (mGeom)
      setGeomOwner(mGeom, nullptr);
   Physics::destroyGeomAndBody(mGeom, mBody);
   mGeom = nullptr;
   mBody = nullptr;
   mBodyDetached = false;
}

void Player::syncPhysicsTransform()
{
   // Keeps a transform that was just read from the body from being written back to it.
   if (!mSyncingFromBody)
      placeBodyAndGeom();
}

void Player::onPhysicsScaleChanged()
{
   if (!mGeom)
      return;
   Physics::whenSpacesUnlocked([geom = mGeom, radius = mCapsuleRadius, length = mCapsuleLength] {
      dGeomCapsuleSetParams(geom, radius, length);
   });
   // Mass and inertia depend on the capsule's size, so they are computed again along with the
   // shape.
   if (mBody) {
      dMass mass;
      dMassSetCapsule(&mass, 1.0, 3, mCapsuleRadius, mCapsuleLength);
      dBodySetMass(mBody, &mass);
   }
}

void Player::applyCollisionCategory()
{
   if (mGeom)
      Physics::setGeomCategoryBits(mGeom, getCollisionCategory());
}

void Player::applyCollisionMask()
{
   if (mGeom)
      Physics::setGeomCollideBitsAndRefile(mGeom, getCollisionMask());
}

void Player::setPhysicsDriven(bool on)
{
   // Switching off parks the body at once. Switching on only sets the flag; the body returns with
   // the next setWorldTransform or reattachBody.
   if (!on)
      stopBody();
   mPhysicsDriven = on;
}

void Player::stopBody()
{
   stopBodyWithFacing(false);
}

// Halts the body and parks it: the body is disabled and the capsule stays behind without one,
// until reattachBody joins them again.
void Player::stopBodyWithFacing(bool applyFacing)
{
   if (!mBody || !mGeom)
      return;
   dBodySetForce(mBody, 0, 0, 0);
   dBodySetTorque(mBody, 0, 0, 0);
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
   // The turn goes into the body first, so the sync below carries the new facing into the object's
   // transform. A pending facing is dropped afterwards whether or not it was applied.
   if (mFacingPending && applyFacing) {
      mForward = mDestinationFacing;
      mUp = Point3F(0, 0, 1);
      mRight = mCross(mForward, mUp);
      applyBasisToBody();
   }
   mFacingPending = false;
   if (mBodyDetached)
      return;
   syncTransformFromBody();
   dBodySetGravityMode(mBody, 0);
   dBodyDisable(mBody);
   mBodyDetached = true;
   const dReal* position = dBodyGetPosition(mBody);
   const dReal* rotation = dBodyGetRotation(mBody);
   // ODE returns pointers into the body's own storage, so the values are copied for work that may
   // run later. A rotation is 12 numbers, three rows of four.
   std::array<dReal, 3> at = {position[0], position[1], position[2]};
   std::array<dReal, 12> turn{};
   std::copy(rotation, rotation + 12, turn.begin());
   // The capsule keeps the body's place as a static obstacle.
   Physics::whenSpacesUnlocked([geom = mGeom, at, turn] {
      // The capsule must leave the body before it is placed, because setting the position of an
      // attached geom moves its body too.
      dGeomSetBody(geom, nullptr);
      dGeomSetPosition(geom, at[0], at[1], at[2]);
      dGeomSetRotation(geom, turn.data());
   });
   // With no collide bits the parked capsule looks for no contacts itself, yet others can still
   // hit it through its category bits.
   Physics::setGeomCollideBitsAndRefile(mGeom, 0);
}

void Player::syncTransformFromBody()
{
   if (!mBody)
      return;
   MatrixF transform;
   Physics::matrixFromOde(transform, dBodyGetPosition(mBody), dBodyGetRotation(mBody));
   // Steps back from the capsule's centre to the feet, the reverse of placeBodyAndGeom: centre z 6
   // with height 2 gives 5.
   transform.setPosition(transform.getPosition() - mUp * (mCapsuleHeight / 2.0f));
   mSyncingFromBody = true;
   const bool detached = mBodyDetached;
   mBodyDetached = false; // following the body never re-attaches it
   setWorldTransform(transform);
   mBodyDetached = detached;
   mSyncingFromBody = false;
}

void Player::reattachBody()
{
   if (!mBody || !mGeom || !mBodyDetached)
      return;
   // Cleared first so that placeBodyAndGeom moves the body rather than the capsule. The capsule
   // joins only after the body is placed and so takes up the body's position.
   mBodyDetached = false;
   dBodySetForce(mBody, 0, 0, 0);
   dBodySetTorque(mBody, 0, 0, 0);
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
   dBodyEnable(mBody);
   dBodySetGravityMode(mBody, mGravityEnabled ? 1 : 0);
   placeBodyAndGeom();
   Physics::whenSpacesUnlocked([geom = mGeom, body = mBody] { dGeomSetBody(geom, body); });
   Physics::setGeomCollideBitsAndRefile(mGeom, getCollisionMask()); // a ghosting follower keeps 0
}

void Player::applyBasisToBody()
{
   if (!mBody)
      return;
   dMatrix3 rotation;
   Physics::odeRotationFromAxes(rotation, mRight, mForward, mUp);
   dBodySetRotation(mBody, rotation);
   // Any remaining spin would turn the body away from the facing just set.
   dBodySetAngularVel(mBody, 0, 0, 0);
}
