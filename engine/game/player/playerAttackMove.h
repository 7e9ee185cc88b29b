#pragma once
// PlayerAttackMove: a melee attacker's two-phase movement, out from its combat spot (the
// anchor) to a point before the target and back. It tells the scripts when each phase ends:
// "onAnticipateStart" on the owner's current attack once the approach has ended, and
// "onAttackComplete" on the owner's data block once the return has ended. PlayerAttackWalk
// moves the owner by its ordinary walking; PlayerAttackSlide (registered, unused by the
// Player) sets its transform along a straight line over the phase's time.
//
// Lifetimes: every Player owns one PlayerAttackWalk for its whole life; the owner pointer is
// set once. Main thread, inside the server Player's tick. Begins on a ghost or without an
// owner do nothing; a return while idle does nothing.

#include "console/sim/consoleObject.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

class BitStream;
class Player;

class PlayerAttackMove : public ConsoleObject {
   typedef ConsoleObject Parent;

public:
   static constexpr float kPackScale = 0.01f;

   DECLARE_CONOBJECT(PlayerAttackMove);

   virtual void reset();
   virtual void beginApproach(float durationMs, float distance, bool faceNow, const Point3F& target);
   virtual void beginToward(const Point3F& destination, const Point3F& facing, float durationMs, bool faceNow);
   virtual void beginReturn(float durationMs);
   virtual void tick() {}
   virtual void packState(BitStream* stream) const;
   virtual void unpackState(BitStream* stream);
   virtual void getControlledState(MatrixF& transform, Point3F& velocity) const;
   virtual bool controlsTransform() const { return false; }

   void setOwner(Player* owner) { mOwner = owner; }
   Player* getOwner() const { return mOwner; }
   // The point `distance` from the reference on the line toward the owner (the owner's
   // position when the distance is not above 0).
   Point3F getApproachPoint(float distance, const Point3F& reference) const;
   // Ends the current phase: the approach waits (notified once), the return goes idle.
   void finishPhase();

   bool isActive() const { return mActive; }
   bool isApproaching() const { return mApproaching; }
   bool wasAnticipateNotified() const { return mAnticipateNotified; }
   float getDuration() const { return mDuration; }
   const Point3F& getAnchor() const { return mAnchor; }
   const Point3F& getDestination() const { return mDestination; }
   const Point3F& getVelocity() const { return mVelocity; }
   const Point3F& getAnchorForward() const { return mAnchorForward; }

protected:
   // The shared set-ups; false when the guard refuses.
   bool setUpApproach(float durationMs, float distance, const Point3F& target);
   bool setUpToward(const Point3F& destination, float durationMs);
   bool setUpReturn(float durationMs);
   bool ownerMayBegin() const;

   Player* mOwner = nullptr;
   bool mActive = false;
   bool mApproaching = false;
   bool mAnticipateNotified = false;
   float mDuration = 0.0f;
   Point3F mAnchor;
   Point3F mDestination;
   Point3F mVelocity;
   Point3F mAnchorForward{0, 1, 0};
};

class PlayerAttackWalk : public PlayerAttackMove {
   typedef PlayerAttackMove Parent;

public:
   DECLARE_CONOBJECT(PlayerAttackWalk);

   void beginApproach(float durationMs, float distance, bool faceNow, const Point3F& target) override;
   void beginToward(const Point3F& destination, const Point3F& facing, float durationMs, bool faceNow) override;
   void beginReturn(float durationMs) override;
   void tick() override;
   // Walks the owner to the destination, facing `facing` on arrival (or at once with faceNow
   // when no walk starts).
   void walkTo(const Point3F& facing, bool faceNow);
};

class PlayerAttackSlide : public PlayerAttackMove {
   typedef PlayerAttackMove Parent;

public:
   DECLARE_CONOBJECT(PlayerAttackSlide);

   void reset() override;
   void beginApproach(float durationMs, float distance, bool faceNow, const Point3F& target) override;
   void beginToward(const Point3F& destination, const Point3F& facing, float durationMs, bool faceNow) override;
   void beginReturn(float durationMs) override;
   void tick() override;
   void packState(BitStream* stream) const override;
   void unpackState(BitStream* stream) override;
   void getControlledState(MatrixF& transform, Point3F& velocity) const override;
   bool controlsTransform() const override { return mActive; }

   float getRemaining() const { return mRemaining; }
   const Point3F& getFacing() const { return mFacing; }

private:
   float mRemaining = 0.0f;
   Point3F mFacing;
};
