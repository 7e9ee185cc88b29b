// Walking to destinations: the character's body is driven by forces toward its destination,
// turns to face where it goes and stops within the arrival distance or when it stops making
// progress. A standing character's capsule is a static obstacle without a body.
#include "game/player/player.h"

#include "console/console.h"
#include "game/ai/aiNavigator.h"
#include "game/core/gameConnection.h"
#include "game/player/playerData.h"
#include "game/world/trigger.h"
#include "gui/core/guiCanvas.h"
#include "physics/physicsMath.h"
#include "physics/physicsOwner.h"
#include "physics/physicsWorld.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Moves a character by adding forces to its physics body, either toward a stored destination or
// along the stick's move vector. The calls that start a move set the state and the target; each
// physics step then checks the body, handles falling and knockback, and lets a moving character
// steer, which turns it, drives it or ends the walk. Collision contacts collect categories and
// notices between steps, and the step consumes and clears them. Work that may run scripts during
// the collision pass is put off until the spaces are unlocked.
constexpr float kDirectionEpsilon = 1e-8f;
constexpr std::uint32_t kGroundCategories = 0xFF;
constexpr std::uint32_t kCharacterCategories = 0x1C00;
constexpr std::uint32_t kRejectedCategory = 0x100;
// 0x7CFF is 0x7C00 and 0xFF together: the ground bits and the bits ignored in combat. It leaves
// out 0x100 and 0x200.
constexpr std::uint32_t kSolidCategories = 0x7CFF;
constexpr std::uint32_t kCombatIgnoredCategories = 0x7C00;
constexpr std::uint32_t kNeverBlockingCategory = 0x200000;
constexpr std::uint32_t kCorpseCategory = 0x1000;
constexpr std::uint32_t kUnreportedCategory = 0x200;

float horizontalDistance(const Point3F& a, const Point3F& b)
{
   const float dx = a.x - b.x;
   const float dy = a.y - b.y;
   return std::sqrt(dx * dx + dy * dy);
}

bool isFiniteVector(const dReal* v)
{
   return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

bool Player::startMoveToDestination(const Point3F& destination, bool force, bool idleOnArrival)
{
   if (isGhost() || getHitPoints() <= 0)
      return false;
   // The force argument lifts this refusal alone; ghosts and characters without hit points are
   // turned away regardless.
   if (mIgnoreMovement && !force)
      return false;
   mDestination = destination;
   // Being there already also returns false, so false does not mean the request failed. The new
   // destination is stored all the same, and without idleOnArrival the current animation state
   // stays.
   if (horizontalDistance(getTransform().getPosition(), destination) < kArrivalDistance) {
      if (idleOnArrival)
         setAnimState(IdleState);
      mStopOnContact = false;
      callDataBlock("onReachDestinationEarly");
      return false;
   }
   reattachBody();
   setAnimState(MoveState);
   // Each new walk restarts the progress check from the present position. Height is set to 0 there
   // because steer compares horizontal places.
   mStuckCheckTimer = kStuckCheckSeconds;
   mStuckCheckPosition = mBody ? Point3F(float(dBodyGetPosition(mBody)[0]), float(dBodyGetPosition(mBody)[1]), 0)
                               : Point3F(getTransform().getPosition().x, getTransform().getPosition().y, 0);
   Con::callMethod(this, "onDestinationChange");
   return true;
}

void Player::setMoveVector(const Point3F& vector)
{
   // A walk to a destination takes precedence over the stick: the vector is not even stored.
   if (mAnimState == MoveState)
      return;
   mMoveVector = vector;
   if (vector.len() < kArrivalDistance) {
      // A released stick ends a stick-driven move and leaves other states alone.
      if (mAnimState == ControllerState) {
         setAnimState(IdleState);
         mStopOnContact = false;
      }
      return;
   }
   if (mAnimState != ControllerState) {
      reattachBody();
      setAnimState(ControllerState);
   }
}

void Player::clampStickToScreenEdges(const Point2F& screen, const Point2F& extent, float margin, float& x, float& y)
{
   // A push into the edge is cancelled, and a small push on the other axis with it, so that an
   // almost straight push does not make the character creep along the edge.
   const auto dropSmall = [](float& other) {
      if (std::fabs(other) < kStickCrossAxisThreshold)
         other = 0.0f;
   };
   if (screen.x <= margin && x < 0.0f) {
      x = 0.0f;
      dropSmall(y);
   }
   if (screen.y <= margin && y < 0.0f) {
      y = 0.0f;
      dropSmall(x);
   }
   // With a margin of 20 and a width of 640, pushes to the right are dropped from x = 620 on.
   if (screen.x + margin >= extent.x && x > 0.0f) {
      x = 0.0f;
      dropSmall(y);
   }
   if (screen.y + margin >= extent.y && y > 0.0f) {
      y = 0.0f;
      dropSmall(x);
   }
}

void Player::updateInputMove()
{
   if (mIgnoreMovement || isGhost())
      return;
   GameConnection* connection = GameConnection::getLocalClientConnection();
   if (!connection)
      return;
   auto* view = dynamic_cast<SceneObject*>(connection->getCameraObject());
   if (!view)
      view = dynamic_cast<SceneObject*>(connection->getControlObject());
   if (!view)
      return;

   const Point3F up(0, 0, 1);
   Point3F toward = getWorldPosition() - view->getWorldPosition();
   if (toward.lenSquared() > kDirectionEpsilon)
      toward.normalize();
   Point3F side;
   // Seen from nearly level, the line from the view to the character gives the walking directions.
   // From a steep angle its horizontal part is short, so the view's own right axis is used and
   // forward is rebuilt from it: right (1, 0, 0) gives forward (0, 1, 0).
   if (std::fabs(toward.z) < kStickCrossAxisThreshold)
      side = mCross(toward, up);
   else {
      side = view->getTransform().getColumn(0);
      side.z = 0.0f;
      toward = mCross(up, side);
   }
   toward.z = 0.0f;
   side.z = 0.0f;
   if (toward.lenSquared() > kDirectionEpsilon)
      toward.normalize();
   if (side.lenSquared() > kDirectionEpsilon)
      side.normalize();

   // Until the character has been drawn its place on screen is unknown: clamping against (0, 0)
   // would zero every push left or up.
   if (gCanvas && mScreenPositionKnown)
      clampStickToScreenEdges(mScreenPosition, gCanvas->getExtent(), kStickEdgeMargin * Video::getSafeFrame(),
                              sLeftStickX, sLeftStickY);
   // Taken after the clamping, which changes the stored stick values themselves. A diagonal push
   // of (1, 1) has length 1.41 and is limited to 1.
   mStickMagnitude = std::min(1.0f, std::sqrt(sLeftStickX * sLeftStickX + sLeftStickY * sLeftStickY));
   // Up on the stick is negative y, hence the minus: y = -1 walks away from the viewer.
   setMoveVector((side * sLeftStickX - toward * sLeftStickY) * kInputMoveScale);
}

void Player::haltMovement()
{
   if (isGhost())
      return;
   if (isMoving()) {
      stopBodyWithFacing(false);
      setAnimState(IdleState);
   }
   // The navigator is reset even for a standing character.
   if (mNavigator)
      mNavigator->reset(nullptr);
}

void Player::setDestinationFacingVector(const Point3F& vector)
{
   Point3F facing(vector.x, vector.y, 0);
   const float lengthSquared = facing.lenSquared();
   // A vector with no horizontal length, or one that is not finite, falls back to the y axis.
   // Otherwise (3, 4, 7) becomes (0.6, 0.8, 0).
   if (std::fabs(lengthSquared) <= kDirectionEpsilon || !std::isfinite(lengthSquared))
      facing = Point3F(0, 1, 0);
   else
      facing *= 1.0f / std::sqrt(lengthSquared);
   mDestinationFacing = facing;
   mFacingPending = true;
}

void Player::faceDirection(const Point3F& vector)
{
   MatrixF transform = getTransform();
   transform.setColumn(1, vector);
   setWorldTransform(transform);
   applyBasisToBody();
}

void Player::setKnockback(const Point3F& velocity, float seconds)
{
   mKnockbackVelocity = velocity;
   mKnockbackTime = seconds;
   // The step handler gives a detached body no forces, so the body is attached for the knockback
   // to act on. While the time lasts, knockback takes the place of steering.
   reattachBody();
}

float Player::getETA() const
{
   const float distance = (getTransform().getPosition() - mDestination).len();
   float speed = mSpeedOverride > 0.0f ? mSpeedOverride : (mPlayerData ? mPlayerData->maxForwardSpeed : 0.0f);
   // The negated test also catches a NaN speed. A result of 0 therefore means either that the
   // character is there or that no usable speed is known.
   if (distance == 0.0f || !(speed > 0.0f))
      return 0.0f;
   const float eta = distance / speed;
   // A distance of 10 at speed 4 gives 2.5 seconds, or 1.25 in combat.
   return mInCombat ? eta / 2.0f : eta;
}

//------------------------------------------------------------------------------ physics steps

bool Player::checkBody()
{
   // ODE stores a rotation as rows of four values, so offsets 4 and 8 reach the second and third
   // rows. The loop does not stop at the first bad vector, so each one is reported.
   const struct {
      const char* label;
      const dReal* value;
   } checks[] = {{"Body position", dBodyGetPosition(mBody)},
                 {"Body x-axis", dBodyGetRotation(mBody)},
                 {"Body y-axis", dBodyGetRotation(mBody) + 4},
                 {"Body z-axis", dBodyGetRotation(mBody) + 8}};
   bool good = true;
   for (const auto& check : checks)
      if (!isFiniteVector(check.value)) {
         Con::printError("[%s] vector: [ %.4f, %.4f, %.4f ] is invalid.", check.label, double(check.value[0]),
                         double(check.value[1]), double(check.value[2]));
         good = false;
      }
   return good;
}

bool Player::probeGround() const
{
   const Point3F feet = getTransform().getPosition();
   Physics::PhysicsRayHit hit;
   // The ray starts just above the feet so that ground exactly at their height is still crossed,
   // and reaches 1 unit below them.
   return Physics::odeCastRay(hit, feet + Point3F(0, 0, 0.01f), feet - Point3F(0, 0, 1.0f), kGroundCategories, this);
}

void Player::onPhysicsStep(float stepSeconds)
{
   if (!mBody || mPhysicsBroken)
      return;
   const char* name = getName() ? getName() : "";
   if (!checkBody()) {
      Con::printError("Something terrible has happened to player: %s, removing from physics simulation.", name);
      // The flag keeps later steps from touching this character once its physics is gone.
      mPhysicsBroken = true;
      destroyPhysics();
      return;
   }
   if (mFallTime >= kFallLimitSeconds) {
      const dReal* at = dBodyGetPosition(mBody);
      Con::printError("Player: %s appears to have fallen off the world: [%.3f, %.3f, %.3f], placing at the origin.",
                      name, double(at[0]), double(at[1]), double(at[2]));
      // Speed gathered in the fall is cleared before the body is put 2 units above
      // mFallResetPosition; otherwise it would go on falling at that speed.
      dBodySetLinearVel(mBody, 0, 0, 0);
      dBodySetAngularVel(mBody, 0, 0, 0);
      dMatrix3 identity;
      dRSetIdentity(identity);
      dBodySetRotation(mBody, identity);
      const Point3F reset = mFallResetPosition + Point3F(0, 0, 2);
      dBodySetPosition(mBody, reset.x, reset.y, reset.z);
      mFallTime = 0.0f;
      return;
   }

   mDebugVelocity = getLinearVelocity();
   mDebugContactNormal = mContactNormal;
   // The categories are copied and cleared at once, so what this step acts on was collected since
   // the last one and new contacts start from zero.
   const std::uint32_t contacts = mContactCategories;
   mContactCategories = 0;
   isHittingContactMask = false;
   // A step without touching a corpse forgets the last one, so touching it again counts as a new
   // touch.
   if (!mTouchedCorpse)
      mLastCorpse = nullptr;
   mTouchedCorpse = false;

   if (mBodyDetached && !mPushedByHigherPriority)
      return;
   // A contact, gravity being off or a push counts as support and resets the fall time.
   if (contacts != 0 || !mGravityEnabled || mPushedByHigherPriority) {
      mAwaitingFirstContact = false;
      mFallTime = 0.0f;
   }
   else {
      mFallTime += stepSeconds;
      // Without support, a character is still driven if it is moving, has had its first contact
      // and has ground within reach below, as when going down a step. The fall time keeps growing
      // meanwhile.
      if (!(isMoving() && !mAwaitingFirstContact && probeGround())) {
         applyBasisToBody();
         return;
      }
   }

   if (mKnockbackTime > 0.0f) {
      const dReal* velocity = dBodyGetLinearVel(mBody);
      const dMass mass = [this] {
         dMass m;
         dBodyGetMass(mBody, &m);
         return m;
      }();
      const Point3F force = Physics::forceToReachVelocity(
          mKnockbackVelocity, Point3F(float(velocity[0]), float(velocity[1]), float(velocity[2])), float(mass.mass),
          stepSeconds, std::numeric_limits<float>::max());
      // The vertical part is kept, unlike in steer, so a knockback can lift the character.
      if (std::isfinite(force.x) && std::isfinite(force.y) && std::isfinite(force.z))
         dBodyAddForce(mBody, force.x, force.y, force.z);
      applyBasisToBody();
   }
   else if (isMoving())
      steer(stepSeconds);
   else if (mPushedByHigherPriority) {
      // A standing character that is pushed gets its body attached so that it can give way. The
      // flag is cleared, and the next contact has to set it again.
      reattachBody();
      mPushedByHigherPriority = false;
      applyBasisToBody();
   }
   else
      stopBodyWithFacing(false);
}

void Player::steer(float dt)
{
   const dReal* at = dBodyGetPosition(mBody);
   const Point3F p{float(at[0]), float(at[1]), 0.0f};
   Point3F target;
   Point3F direction;
   float distance = 0.0f;
   if (mAnimState == MoveState) {
      target = Point3F(mDestination.x, mDestination.y, 0);
      const Point3F delta = target - p;
      distance = delta.len();
      if (distance > 0.0f)
         direction = delta * (1.0f / distance);
   }
   else {
      target = p + mMoveVector;
      distance = mMoveVector.len();
      if (distance > 0.0f)
         direction = mMoveVector * (1.0f / distance);
   }
   bool arrived = distance > -kArrivalDistance && distance < kArrivalDistance;

   if (mAnimState == MoveState) {
      mStuckCheckTimer -= dt;
      if (mStuckCheckTimer <= 0.0f) {
         mStuckCheckTimer = kStuckCheckSeconds;
         // Too little progress since the last check counts as arrival, so a blocked walk ends
         // through the same path and callbacks as one that got there.
         if (horizontalDistance(p, mStuckCheckPosition) < kArrivalDistance)
            arrived = true;
         else
            mStuckCheckPosition = p;
      }
   }

   if (!arrived) {
      Point3F forward(direction.x, direction.y, 0);
      const float lengthSquared = forward.lenSquared();
      // With almost no direction the character keeps the facing it had.
      if (std::fabs(lengthSquared) > kDirectionEpsilon) {
         mForward = forward * (1.0f / std::sqrt(lengthSquared));
         mUp = Point3F(0, 0, 1);
         mRight = mCross(mForward, mUp);
         applyBasisToBody();
      }
   }

   if (mNotifyContactCategory != 0) {
      isHittingContactMask = true;
      callDataBlock("onContactNotify");
      const bool wall = (mNotifyContactCategory & kCharacterCategories) == 0;
      mNotifyContactCategory = 0;
      if (!mBody)
         return; // the script removed the body
      // A controlled character running into something that is not a character gets no drive force
      // this step, instead of pressing on against it.
      if (mAnimState == ControllerState && wall && this == getControlPlayer()) {
         mMinContactDepth = std::numeric_limits<float>::max();
         mContactNormal = Point3F(1, 0, 0);
         return;
      }
   }
   // Set to the largest value so that the first contact of the next pass is taken as the
   // shallowest so far.
   mMinContactDepth = std::numeric_limits<float>::max();
   mContactNormal = Point3F(1, 0, 0);

   if (arrived) {
      // The body is stopped and the state set to idle before the navigator and the script are
      // told, so a new walk started from either is not undone here.
      stopBodyWithFacing(true);
      setAnimState(IdleState);
      mStopOnContact = false;
      if (mNavigator)
         mNavigator->notifyReachDestination(this);
      callDataBlock("onReachDestination");
      return;
   }

   float speed = mSpeedOverride > 0.0f ? mSpeedOverride : (mPlayerData ? mPlayerData->maxForwardSpeed : 0.0f);
   if (mInCombat)
      speed *= kCombatSpeedFactor;
   // This velocity would reach the target in exactly one step and is then limited to the walking
   // speed, which slows the last step instead of overshooting. With dt 0.02 a distance of 0.05
   // asks for 2.5 units per second; a distance of 1 asks for 50 and is cut down.
   Point3F desired = (target - p) * (1.0f / dt);
   if (desired.len() > speed)
      desired *= speed / desired.len();

   const dReal* velocity = dBodyGetLinearVel(mBody);
   dMass mass;
   dBodyGetMass(mBody, &mass);
   Point3F force =
       Physics::forceToReachVelocity(desired, Point3F(float(velocity[0]), float(velocity[1]), float(velocity[2])),
                                     float(mass.mass), dt, std::numeric_limits<float>::max());
   if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) {
      Con::printError("[%s] vector: [ %.4f, %.4f, %.4f ] is invalid.", "Body force", double(force.x), double(force.y),
                      double(force.z));
      return;
   }
   // Steering acts along the ground; vertical motion is left to gravity and contacts.
   force.z = 0.0f;
   mLastDriveForce = force;
   if (force.x != 0.0f || force.y != 0.0f)
      dBodyAddForce(mBody, force.x, force.y, 0);
}

void Player::onPhysicsPostStep(float simulatedSeconds)
{
   mKnockbackTime -= simulatedSeconds;
   if (mKnockbackTime < 0.0f) {
      mKnockbackTime = 0.0f;
      mKnockbackVelocity = Point3F();
   }
   if (mBody && !mBodyDetached)
      syncTransformFromBody();
}

void Player::noteCorpseTouch(Player* corpse)
{
   mTouchedCorpse = true;
   Player* corpseGhost = corpse->getClientObject();
   if (getHitPoints() <= 0 || !corpseGhost || corpseGhost->isHidden())
      return;
   if (Player* ghost = getClientObject()) {
      // The footprints are renewed on each touch, while the blood below is dripped once per corpse
      // until a step passes without contact.
      ghost->mFootprintSource = corpse->getPlayerData();
      ghost->mBloodyFootprints = kCorpseBloodyFootprints;
   }
   if (mLastCorpse != corpse) {
      mLastCorpse = corpse;
      // The spray may run scripts: only after the pass.
      const SimObjectId id = corpse->getId();
      // The id is captured rather than the pointer, because the corpse may be gone by the time
      // this runs; the lookup then finds nothing.
      Physics::whenSpacesUnlocked([id] {
         if (auto* touched = dynamic_cast<Player*>(Sim::findObjectById(id)))
            touched->dripCorpseBlood();
      });
   }
}

// Returns whether the contact should hold the two apart. The order of the tests matters: triggers
// are told before anything can be refused, and a refused contact adds nothing to the categories
// that count as support.
bool Player::onPhysicsContact(dContact& contact, dGeomID other, bool isFirst)
{
   PhysicsOwner* otherOwner = ownerOfGeom(other);
   if (auto* trigger = dynamic_cast<Trigger*>(otherOwner))
      trigger->potentialEnterObject(this, true);
   const std::uint32_t c = std::uint32_t(dGeomGetCategoryBits(other));
   if (c & kNeverBlockingCategory) {
      // A refusal here keeps the world from asking the other side; a thrown item decides
      // for itself whether it stops at this character, whichever geometry comes first.
      if (isFirst && otherOwner && otherOwner->isPhysicsRegistered() && otherOwner->isPhysicsEnabled() &&
          (dGeomGetCollideBits(other) & dGeomGetCategoryBits(getPhysicsGeom())) != 0)
         otherOwner->onPhysicsContact(contact, getPhysicsGeom(), false);
      return false;
   }
   if ((c & kRejectedCategory) || !(c & kSolidCategories))
      return false;
   // An item this character has thrown passes through it.
   if (otherOwner && otherOwner == dynamic_cast<PhysicsOwner*>(mThrownItem.get()))
      return false;
   if (mPlayerData && (mPlayerData->noPhysics || (mPlayerData->groundCollisionOnly && !(c & kGroundCategories))))
      return false;
   if ((mIsSummon || mInCombat) && (c & kCombatIgnoredCategories))
      return false;
   // Not reached by summoned or fighting characters, since the corpse bit is among those refused
   // just above; they pick up no blood.
   if (c & kCorpseCategory) {
      if (auto* corpse = dynamic_cast<Player*>(otherOwner))
         noteCorpseTouch(corpse);
      return false; // corpses never block
   }

   // The other character gives way when its priority number is equal or higher; with equal numbers
   // each can push the other.
   if ((c & kLivingBit) && !mInCombat)
      if (auto* otherPlayer = dynamic_cast<Player*>(ownerOfGeom(other)))
         if (otherPlayer->mPlayerData && mPlayerData &&
             otherPlayer->mPlayerData->locomotionPriority >= mPlayerData->locomotionPriority)
            otherPlayer->mPushedByHigherPriority = true;

   // mStopOnContact works once, while the persistent flag stays set. The deferred call walks to
   // the place where the character already stands, which takes the early-arrival path and leaves
   // it idle. Ground contacts do not trigger this.
   if ((mStopOnContact || mPersistentStopOnContact) && isMoving() && !(c & kGroundCategories)) {
      mStopOnContact = false;
      // Arrival runs scripts that may delete this character: only after the pass.
      const SimObjectId id = getId();
      Physics::whenSpacesUnlocked([id] {
         if (auto* player = dynamic_cast<Player*>(Sim::findObjectById(id)))
            player->startMoveToDestination(player->getTransform().getPosition(), true, true);
      });
   }

   if ((mContactNotifyMask & c) && !(c & kUnreportedCategory) && isMoving()) {
      auto* otherPlayer = (c & kCharacterCategories) ? dynamic_cast<Player*>(ownerOfGeom(other)) : nullptr;
      // Another character is reported when its priority number is equal or lower. One with a
      // higher number is still a solid contact but causes no notice.
      if (otherPlayer && otherPlayer->mPlayerData && mPlayerData &&
          otherPlayer->mPlayerData->locomotionPriority <= mPlayerData->locomotionPriority) {
         mContactCategories |= c;
         mNotifyContactCategory = c;
         contact.surface.mu = 0;
         return true;
      }
      if (!(c & kCharacterCategories)) {
         mNotifyContactCategory = c;
         // Of several contacts in one pass the shallowest supplies the normal.
         if (float(contact.geom.depth) < mMinContactDepth) {
            mMinContactDepth = float(contact.geom.depth);
            const Point3F normal(float(contact.geom.normal[0]), float(contact.geom.normal[1]),
                                 float(contact.geom.normal[2]));
            // An ODE contact normal points toward the first geometry, so it is reversed when this
            // character is the second; the stored normal then points at this character either way.
            mContactNormal = isFirst ? normal : -normal;
         }
      }
   }
   mContactCategories |= c;
   // Contacts have no friction, so the drive force does not have to work against the ground.
   contact.surface.mu = 0;
   return true;
}
