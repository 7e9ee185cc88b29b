// CombatItem: registration, the ODE body and sphere, the throws and the frame step.
#include "combat/items/combatItem.h"

#include "combat/items/combatItemData.h"
#include "console/console.h"
#include "game/particles/particleEmitter.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "physics/shapeSizing.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_CO_NETOBJECT_V1(CombatItem);

namespace {

bool isFinite(const MatrixF& m)
{
   // One NaN or infinity is enough to refuse the matrix, since it would spread through the body's
   // pose and the scene transform.
   for (int i = 0; i < 16; ++i)
      if (!std::isfinite(m[i]))
         return false;
   return true;
}

} // namespace

CombatItem::CombatItem()
{
   setGhostable(true);
   addTypeMask(kItemTypeBit);
   // No sphere exists yet, so the bits are only stored here; createPhysics copies them onto the
   // sphere.
   mCollisionCategory = kCategory;
   mCollisionMask = kCollideMask;
}

CombatItem::~CombatItem()
{
   // Covers an item destroyed while it still has its physics. destroyPhysics nulls both handles,
   // so nothing is freed twice.
   if (mBody || mSphere) {
      Physics::unregisterPhysicsObject(this);
      Physics::destroyGeomAndBody(mSphere, mBody);
   }
}

bool CombatItem::onNewDataBlock(GameBaseData* dataBlock)
{
   mItemData = dynamic_cast<CombatItemData*>(dataBlock);
   if (!mItemData || !Parent::onNewDataBlock(dataBlock))
      return false;
   // Both cases are written out because a new data block may replace one that had the opposite
   // setting.
   if (mItemData->collideWithProps)
      addCollisionMask(kPropCollideBits);
   else
      removeCollisionMask(kPropCollideBits);
   return true;
}

bool CombatItem::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box must be set before enterScene, because computeSize derives the sphere and the mass
   // from it when the body is made.
   if (const TSShape* shape = mItemData ? mItemData->getShape() : nullptr)
      setObjectBox(shape->bounds);
   updateWorldBox();
   enterScene();
   return true;
}

void CombatItem::onRemove()
{
   if (NewParticleEmitter* emitter = mEmitter) {
      // The reference is cleared first and the emitter left to finish, so particles already in the
      // air can fade out after the item is gone.
      mEmitter = nullptr;
      emitter->deleteWhenEmpty();
   }
   leaveScene();
   Parent::onRemove();
}

void CombatItem::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (!fieldName)
      return;
   if (std::strcmp(fieldName, "position") == 0 || std::strcmp(fieldName, "rotation") == 0)
      setWorldTransform(MatrixF(mObjToWorld));
   else if (std::strcmp(fieldName, "scale") == 0)
      setObjectScale(Point3F(mObjScale));
}

//------------------------------------------------------------------------------ physics

void CombatItem::computeSize()
{
   // Takes the largest finite scaled extent: extents 0.2, 0.5 and 0.3 at scale 2 give 1.0. The
   // absolute value covers mirrored scales. If no axis is finite the size is 0, and massSizeOf
   // still yields a usable radius of 0.75.
   const Point3F extents = mObjBox.getExtents();
   float size = 0.0f;
   for (int axis = 0; axis < 3; ++axis) {
      const float scaled = std::fabs(extents[axis] * mObjScale[axis]);
      if (std::isfinite(scaled))
         size = std::max(size, scaled);
   }
   mSize = std::min(size, Physics::kMaxShapeExtent);
}

void CombatItem::setSphereMass()
{
   dMass mass;
   // The mass uses the same radius as the flight sphere: size 0.2 gives 0.8, raised to 1.5, so
   // radius 0.75 and a mass of about 1.77 at density 1.
   dMassSetSphere(&mass, kDensity, massSizeOf(mSize) * 0.5f);
   dBodySetMass(mBody, &mass);
}

void CombatItem::placeBody()
{
   // A broken transform leaves the body at its last pose.
   if (!isFinite(mObjToWorld))
      return;
   dReal position[3];
   dMatrix3 rotation;
   Physics::matrixToOde(position, rotation, mObjToWorld, true);
   dBodySetPosition(mBody, position[0], position[1], position[2]);
   dBodySetRotation(mBody, rotation);
}

void CombatItem::createPhysics()
{
   const dWorldID world = Physics::getPhysicsWorld();
   // Ghosts never get a body, and a second call while one exists changes nothing.
   if (isGhost() || !world || mBody)
      return;
   computeSize();
   mBody = dBodyCreate(world);
   setSphereMass();
   // The sphere starts outside any space and gets its body, owner and bits before
   // assignCollisionSpace files it, so it is complete when it can first be collided with.
   mSphere = dCreateSphere(nullptr, massSizeOf(mSize) * 0.5f);
   dGeomSetBody(mSphere, mBody);
   setGeomOwner(mSphere, this);
   dGeomSetCategoryBits(mSphere, mCollisionCategory);
   dGeomSetCollideBits(mSphere, mCollisionMask);
   Physics::assignCollisionSpace(mSphere);
   placeBody();
   mPhysicsCreated = true;
   Physics::registerPhysicsObject(this);
}

void CombatItem::destroyPhysics()
{
   // Unregistering comes before the handles are freed, so the physics side no longer lists an item
   // whose body is gone.
   Physics::unregisterPhysicsObject(this);
   Physics::destroyGeomAndBody(mSphere, mBody);
   mSphere = nullptr;
   mBody = nullptr;
   mPhysicsCreated = false;
}

void CombatItem::syncPhysicsTransform()
{
   if (!mBody)
      return;
   placeBody();
   // A moved item starts from rest; otherwise it would carry its old flight on from the new place.
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

void CombatItem::onPhysicsScaleChanged()
{
   if (!mBody)
      return;
   computeSize();
   setSphereMass();
   // The change may run later, once the spaces are unlocked, so the handle and radius are captured
   // by value. This restores the flight radius; a landed item is shrunk again by advanceItemFrame.
   Physics::whenSpacesUnlocked([sphere = mSphere, radius = massSizeOf(mSize) * 0.5f] { dGeomSphereSetRadius(sphere, radius); });
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
}

void CombatItem::applyCollisionCategory()
{
   if (mSphere)
      Physics::setGeomCategoryBits(mSphere, getCollisionCategory());
}

void CombatItem::applyCollisionMask()
{
   if (mSphere)
      Physics::setGeomCollideBitsAndRefile(mSphere, getCollisionMask());
}

float CombatItem::getSphereRadius() const
{
   const CombatItem* owner = isGhost() ? dynamic_cast<const CombatItem*>(getServerObject()) : this;
   return owner && owner->mSphere ? float(dGeomSphereGetRadius(owner->mSphere)) : 0.0f;
}

bool CombatItem::onPhysicsContact(dContact& contact, dGeomID other, bool)
{
   // Decides whether a contact is kept (true) or dropped (false), and steers the slide and the
   // stop on the way. Pass-through geometry and excluded characters are dropped first, then
   // contacts made while rising; what remains either slows the item or stops it.
   if (!mBody || !mItemData)
      return true;
   const std::uint32_t category = std::uint32_t(dGeomGetCategoryBits(other));
   const bool character = (category & kCharacterCategory) != 0;
   if (category & kPassThroughCategory)
      return false;
   if (character) {
      // The null test on target matters: without it, a geom with no owner would match a missing
      // target.
      const auto* target = dynamic_cast<const PhysicsOwner*>(static_cast<SimObject*>(mTarget));
      // The one thrown at is never hit; others only when told to.
      if ((target && ownerOfGeom(other) == target) || !mItemData->collideWithActors)
         return false;
   }
   const bool world = (category & kWorldCategories) != 0;
   // Props and other categories collide as ordinary obstacles but neither slow nor stop the item.
   if (!world && !character)
      return true;

   const dReal* velocity = dBodyGetLinearVel(mBody);
   // An item thrown up from the ground may still touch it; without this test that contact would
   // end the throw at once.
   if (velocity[2] > kRestingRiseSpeed)
      return false;
   if (world && !mItemData->sticky) {
      const Point2F v{float(velocity[0]), float(velocity[1])};
      // Sticky items, and items dropping straight down, skip the slide and stop below with mLanded
      // still false, so their sphere keeps its flight radius.
      if (v.x != 0.0f || v.y != 0.0f) {
         if (!mLanded) {
            dMass mass;
            dBodyGetMass(mBody, &mass);
            // The force is fixed at the first sliding contact, which makes the slowdown even: at
            // speed 6 with stopTime 2 it takes off 3 units per second each second.
            const float scale = -float(mass.mass) / mItemData->stopTime;
            mSlowingForce = Point2F(v.x * scale, v.y * scale);
            mLanded = true;
         }
         // A negative product means the item still moves against the force. With force (-2, 0),
         // velocity (1, 0) gives -2 and slides on; once the force has turned it to (-0.1, 0), the
         // product is 0.2 and the item stops.
         if (v.x * mSlowingForce.x + v.y * mSlowingForce.y < 0.0f) {
            // The slowing force alone ends the slide: the ground's friction would roll it.
            contact.surface.mu = 0;
            dBodyAddForce(mBody, mSlowingForce.x, mSlowingForce.y, 0);
            return true;
         }
      }
   }
   dBodySetLinearVel(mBody, 0, 0, 0);
   raiseStop();
   return true;
}

void CombatItem::raiseStop()
{
   if (mStopped || isGhost())
      return;
   // Set before script is called, so later contacts or the fall limit cannot raise the stop again.
   mStopped = true;
   // Script may delete the item: never from inside the collision pass.
   if (Physics::isInCollisionPass())
      mStopPending = true;
   else
      Con::callMethod(mItemData, "onCombatItemStop", {getIdString()});
}

void CombatItem::onPhysicsStep(float)
{
   if (!mStopPending)
      return;
   // Cleared before the call because script may delete the item; no member may be touched after
   // it.
   mStopPending = false;
   Con::callMethod(mItemData, "onCombatItemStop", {getIdString()});
}

void CombatItem::renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour)
{
   // A ghost has no sphere of its own, so the one of its server object is drawn.
   const auto* server = isGhost() ? dynamic_cast<const CombatItem*>(getServerObject()) : this;
   if (!server || !server->mSphere)
      return;
   using Device = Physics::PhysicsDebugDevice;
   Device& device = Physics::debugDevice();
   MatrixF at;
   Physics::matrixFromOde(at, dGeomGetPosition(server->mSphere), dGeomGetRotation(server->mSphere));
   device.pushMatrix(Device::kWorldMatrixStack);
   device.multMatrix(Device::kWorldMatrixStack, at);
   Physics::drawDebugSphere(float(dGeomSphereGetRadius(server->mSphere)), colour, fill, fillColour);
   device.popMatrix(Device::kWorldMatrixStack);
}

//------------------------------------------------------------------------------ throws

Point3F CombatItem::computeArcVelocity(const Point3F& start, const Point3F& target, bool sticky, float gravity)
{
   Point3F aim = target;
   Point3F d = start - target;
   const float length = d.len();
   // An aim on the item itself has no direction to fall short along.
   if (!sticky && length > kMinFlightSeconds) {
      // Moves the aim back toward the start: from x = 0 to a target at x = 10, it becomes 9.5.
      aim = target + d * (kShortOfTarget / length);
      d = start - aim;
   }
   const float h = std::sqrt(d.x * d.x + d.y * d.y);
   // The apex lies at or above both ends, so neither root below gets a negative argument. For a
   // level sticky throw over 10 units at gravity 10, the apex is 3.3, rise and fall take about
   // 0.81 s each, and the velocity is about 6.2 across and 8.1 up.
   const float apex = std::max(start.z, aim.z) + kApexPerDistance * h;
   const float t1 = std::sqrt(2.0f * (apex - start.z) / gravity);
   const float t2 = std::sqrt(2.0f * (apex - aim.z) / gravity);
   const float flight = t1 + t2;
   // Written as a negation so that a NaN flight time also gives zero velocity.
   if (!(flight > kMinFlightSeconds))
      return Point3F(0.0f, 0.0f, 0.0f);
   return Point3F(-d.x / flight, -d.y / flight, t1 * gravity);
}

void CombatItem::throwArcTo(const Point3F& target, SimObject* targetObject)
{
   mTarget = targetObject;
   if (!mBody || !mItemData)
      return;
   // World gravity points down, so it is negated to the positive strength the formula needs.
   const Point3F v = computeArcVelocity(getWorldPosition(), target, mItemData->sticky, -Physics::kGravityZ);
   dBodySetLinearVel(mBody, v.x, v.y, v.z);
}

void CombatItem::tossInDirection(const Point3F& direction, SimObject* targetObject)
{
   if (!mBody)
      return;
   mTarget = targetObject;
   // The direction is not normalised, so a length of 2 doubles the ground speed; its z is ignored.
   dBodySetLinearVel(mBody, 3.0f * direction.x, 3.0f * direction.y, 5.0f);
}

bool CombatItem::canLureCharacterType(const char* characterType) const
{
   if (!mItemData)
      return false;
   const char* answer = Con::callMethod(mItemData, "canLureCharacterType", {characterType ? characterType : ""});
   // Only the first character counts: "1" is a yes, while "true" is a no.
   return answer && answer[0] == '1';
}

//------------------------------------------------------------------------------ effect and frame

void CombatItem::triggerParticleEffect()
{
   NewParticleEmitterDataBlock* data = mItemData ? mItemData->particleEmitter : nullptr;
   if (!data)
      return;
   // The old effect is let go before the new one is made, so it ends even if the new one fails to
   // register.
   if (NewParticleEmitter* running = mEmitter) {
      mEmitter = nullptr;
      running->deleteWhenEmpty();
   }
   NewParticleEmitter* made = data->createEmitter();
   made->bindDataBlock(data);
   if (!made->registerObject()) {
      Con::printWarning("Could not register emitter for particle of class: %s", data->getName() ? data->getName() : "");
      // An emitter that failed to register has no other owner, so it is deleted here and mEmitter
      // stays null.
      delete made;
      return;
   }
   mEmitter = made;
}

void CombatItem::disableItemCollision()
{
   if (!mBody)
      return;
   dBodySetForce(mBody, 0, 0, 0);
   dBodySetTorque(mBody, 0, 0, 0);
   dBodySetLinearVel(mBody, 0, 0, 0);
   dBodySetAngularVel(mBody, 0, 0, 0);
   // The body is at rest by now, so this is its final pose. The body itself stays, and
   // advanceItemFrame goes on reading it.
   takeBodyPose(mBody);
   dBodySetGravityMode(mBody, 0);
   Physics::whenSpacesUnlocked([sphere = mSphere] { dGeomSetBody(sphere, nullptr); });
   mCollisionOff = true;
}

void CombatItem::takeBodyPose(dBodyID body)
{
   MatrixF pose;
   Physics::matrixFromOde(pose, dBodyGetPosition(body), dBodyGetRotation(body));
   if (!isFinite(pose))
      return;
   // With physics enabled, the setter could reach syncPhysicsTransform, which zeroes the
   // velocities and would halt the flight at every frame. The earlier value is put back rather
   // than true, so an item already disabled stays so.
   const bool enabled = mPhysicsEnabled;
   mPhysicsEnabled = false;
   setWorldTransform(pose);
   mPhysicsEnabled = enabled;
}

void CombatItem::advanceItemFrame(float seconds)
{
   const CombatItem* owner = isGhost() ? dynamic_cast<const CombatItem*>(getServerObject()) : this;
   const dBodyID body = owner ? owner->mBody : nullptr;
   if (body) {
      // After landing the sphere shrinks from the enlarged flight radius to the item's real one,
      // for example from 1.0 to 0.25 at size 0.5, so that it can settle on the ground. The mass is
      // left alone.
      if (!isGhost() && mLanded && !mCollisionOff && mSize > 0.0f)
         Physics::whenSpacesUnlocked([sphere = mSphere, radius = mSize * 0.5f] { dGeomSphereSetRadius(sphere, radius); });
      takeBodyPose(body);
      // An item that falls out of the world never meets a stopping contact, so its stop is raised
      // here.
      if (!isGhost() && dBodyGetPosition(body)[2] < kFallLimit)
         raiseStop();
   }
   if (NewParticleEmitter* emitter = mEmitter) {
      MatrixF at = getTransform();
      const Point3F offset = mItemData ? mItemData->particleOffset : Point3F(0.0f, 0.0f, 0.0f);
      Point3F position;
      // The offset is in the item's own space, so it turns and moves with the item. Only the
      // position is replaced, and the emitter keeps the item's rotation.
      at.mulP(offset, &position);
      at.setPosition(position);
      // The time goes over in whole milliseconds, rounded down: 0.0167 s becomes 16.
      emitter->emitParticles(false, at, Point3F(0.0f, 0.0f, 0.0f), std::uint32_t(seconds * 1000.0f), nullptr);
   }
}
