#pragma once
// CombatItem: an object a character throws or tosses in a fight. The server object owns an
// ODE body with a collision sphere (radius m / 2, m = max(4 x size, 1.5), size the largest
// scaled box extent) that flies under gravity, slides to a stop on the ground (or sticks at
// the first ground contact) and raises "onCombatItemStop" on its data block once. It never
// collides with the object it was thrown at. A ghost takes its pose from its server object's
// body (both live in one process); the item can show one particle effect at an offset.
//
// Lifetimes: the body and sphere live from entering the scene to leaving it (server only);
// the target and the server object are held by self-clearing references; a running effect
// is handed over to delete itself once empty when it is replaced or the item goes.
// Main thread only; the contact filter runs inside the physics step.

#include "game/shapeBase/shapeBase.h"
#include "physics/odeConfig.h"
#include "physics/physicsWorld.h"
#include "sim/tickable.h"

#include <cstdint>

class CombatItemData;
class NewParticleEmitter;

// Gives the item's frame step its own name: the process list's advanceTime stays the
// shape's (animation threads, fading).
class CombatItemFrameStep : public ITickable {
public:
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float seconds) final { advanceItemFrame(seconds); }
   virtual void advanceItemFrame(float seconds) = 0;
};

class CombatItem : public ShapeBase, public CombatItemFrameStep {
   typedef ShapeBase Parent;

public:
   static constexpr std::uint32_t kItemTypeBit = 0x2;
   static constexpr std::uint32_t kCategory = 0x206000;
   static constexpr std::uint32_t kCollideMask = 0x1CFF;
   static constexpr std::uint32_t kPropCollideBits = 0x6000;
   static constexpr std::uint32_t kCharacterCategory = 0x800;
   static constexpr std::uint32_t kPassThroughCategory = 0x1000;
   static constexpr std::uint32_t kWorldCategories = 0xFF;
   static constexpr float kShortOfTarget = 0.5f;
   static constexpr float kApexPerDistance = 0.33f;
   static constexpr float kFallLimit = -1000.0f;
   static constexpr float kMinFlightSeconds = 0.0001f;
   static constexpr double kDensity = 1.0;
   // An item rising slower than one step of gravity is resting: the ground's push-out of a
   // contact gives it that much, and refusing those contacts would halve the slowing force.
   static constexpr float kRestingRiseSpeed = -Physics::kGravityZ * Physics::kStepSeconds;

   CombatItem();
   ~CombatItem() override;
   DECLARE_CONOBJECT(CombatItem);

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;

   void createPhysics() override;
   void destroyPhysics() override;
   void syncPhysicsTransform() override;
   void onPhysicsScaleChanged() override;
   void applyCollisionCategory() override;
   void applyCollisionMask() override;
   // Raises a stop found inside the collision pass.
   void onPhysicsStep(float stepSeconds) override;
   bool onPhysicsContact(dContact& contact, dGeomID other, bool isFirst) override;
   void renderPhysicsShape(const ColorF& colour, bool fill, const ColorF& fillColour) override;
   dGeomID getPhysicsGeom() const override { return mSphere; }

   void interpolateTick(float) override {}
   void advanceItemFrame(float seconds) override;

   // The ballistic throw: lands on target (0.5 short toward the item unless sticky); the
   // target object is never collided with.
   void throwArcTo(const Point3F& target, SimObject* targetObject);
   // Velocity 3 x the direction's x and y and 5 up; nothing without a body.
   void tossInDirection(const Point3F& direction, SimObject* targetObject);
   // The data block's script answer "canLureCharacterType" begins with "1".
   bool canLureCharacterType(const char* characterType) const;
   // Starts the data block's effect, replacing a running one; nothing without an emitter.
   void triggerParticleEffect();
   // Stops the body, takes its pose, switches its gravity off and takes the sphere off it.
   void disableItemCollision();

   CombatItemData* getItemData() const { return mItemData; }
   dBodyID getBody() const { return mBody; }
   float getSize() const { return mSize; }
   float getSphereRadius() const;
   SimObject* getTargetObject() const { return mTarget; }
   NewParticleEmitter* getEmitter() const { return mEmitter; }
   bool hasLanded() const { return mLanded; }
   bool hasStopped() const { return mStopped; }
   bool isCollisionOff() const { return mCollisionOff; }

   // The velocity a throw from start to target gives under gravity (units per second
   // squared); 0 for a flight of 0.0001 s or less.
   static Point3F computeArcVelocity(const Point3F& start, const Point3F& target, bool sticky, float gravity);
   // m = max(4 x size, 1.5).
   static float massSizeOf(float size) { return size * 4.0f > 1.5f ? size * 4.0f : 1.5f; }

private:
   void computeSize();
   void setSphereMass();
   void placeBody();
   // The body's pose, without pushing it back into the body.
   void takeBodyPose(dBodyID body);
   void raiseStop();

   CombatItemData* mItemData = nullptr;
   SimObjectPtr<NewParticleEmitter> mEmitter;
   SimObjectPtr<SimObject> mTarget;
   dBodyID mBody = nullptr;
   dGeomID mSphere = nullptr;
   float mSize = -1.0f;
   bool mCollisionOff = false;
   bool mLanded = false;
   Point2F mSlowingForce{0.0f, 0.0f};
   bool mStopped = false;
   bool mStopPending = false;
};
