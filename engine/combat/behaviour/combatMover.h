#pragma once
// Combat movers: what brings one fighter to its marker when a fight begins. A teleport puts
// it there at once (snapped to the ground), a walk sends it there facing the marker's way,
// and a jump carries it there in jumpTime seconds: straight onto the marker at full size, or
// along an arc for a character smaller than full size, which grows to full size on the way.
// The choreographer owns its movers and mirrors them on the client through its ghost.
//
// Lifetimes: the character and the marker are only referenced (null once deleted); a mover
// lives in its choreographer's slot until it is no longer active. Main thread only.

#include "console/sim/simBase.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"
#include "math/mQuat.h"

#include <cstdint>
#include <memory>

class BitStream;
class Marker;
class NetConnection;
class Player;

class CombatMover {
public:
   enum Type : std::int32_t { JumpType = 0, TeleportType = 1, WalkType = 2 };
   static constexpr float kTickSeconds = 0.032f;
   static constexpr std::uint32_t kGhostIndexBits = 12;

   virtual ~CombatMover();
   // Drops both references.
   virtual void release();
   // Takes both (nothing without either), the marker's protections and return marker, and
   // the anticipation state.
   virtual void start(Player* character, Marker* marker, float jumpTime);
   virtual bool isActive() const = 0;
   virtual void tick() {}
   virtual void interpolate(float) {}
   virtual void packUpdate(NetConnection*, BitStream*) {}
   virtual void packInit(NetConnection* conn, BitStream* stream);
   virtual void unpackUpdate(NetConnection*, BitStream*) {}
   virtual void unpackInit(NetConnection* conn, BitStream* stream);
   // The client learns the marker's transform.
   virtual void onTargetTransform(const MatrixF&) {}

   virtual Type getType() const = 0;
   // Null once deleted.
   Player* getCharacter() const;
   Marker* getMarker() const;
   bool isStarted() const { return mStarted; }

   // A mover of that type; null for an unknown one.
   static std::unique_ptr<CombatMover> make(std::int32_t type);
   // The first world hit below p (from 0.5 above to 6 below), else above it (from 0.5 below to
   // 6 above), else p itself.
   static Point3F snapToGround(const Point3F& p);

protected:
   SimObjectPtr<Player> mCharacter;
   SimObjectPtr<Marker> mMarker;
   bool mStarted = false;
};

class CombatTeleportMover : public CombatMover {
public:
   void start(Player* character, Marker* marker, float jumpTime) override;
   bool isActive() const override { return false; }
   Type getType() const override { return TeleportType; }
};

class CombatWalkMover : public CombatMover {
public:
   void start(Player* character, Marker* marker, float jumpTime) override;
   // The character is in one of its moving states.
   bool isActive() const override;
   Type getType() const override { return WalkType; }
};

class CombatJumpMover : public CombatMover {
public:
   static constexpr std::uint32_t kNoPostJumpState = 17;

   void start(Player* character, Marker* marker, float jumpTime) override;
   bool isActive() const override { return mTimeLeft > 0.0f || mPostJump; }
   void tick() override;
   void interpolate(float delta) override;
   void packUpdate(NetConnection* conn, BitStream* stream) override;
   void packInit(NetConnection* conn, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void unpackInit(NetConnection* conn, BitStream* stream) override;
   void onTargetTransform(const MatrixF& transform) override;
   Type getType() const override { return JumpType; }

   float getTimeLeft() const { return mTimeLeft; }
   float getTotalTime() const { return mTotalTime; }
   bool isArcing() const { return mArc; }
   bool isPostJump() const { return mPostJump; }
   const Point3F& getStartScale() const { return mStartScale; }
   // Spline knots E, M and S; none when the spline is cleared.
   std::uint32_t getKnotCount() const { return mKnotCount; }
   // The spline's position and rotation at parameter u (0 at E, knots − 1 at S).
   void evaluateSpline(float u, Point3F& position, QuatF& rotation) const;

private:
   struct Knot {
      Point3F position;
      QuatF rotation;
   };
   // The spline from the character's place to the target (the arc rises 0.6 × the distance).
   void buildSpline(const MatrixF& from, const MatrixF& to);
   // Places the character for the time left.
   void place();
   // Calls "startPostJumpAnimation", places and lands the character.
   void land();

   float mTimeLeft = 0.0f;
   float mTotalTime = 0.0f;
   float mTimeLeftAtTick = 0.0f;
   Knot mKnots[3];
   std::uint32_t mKnotCount = 0;
   bool mArc = false;
   bool mPostJump = false;
   std::uint32_t mPostJumpState = kNoPostJumpState;
   Point3F mStartScale{1.0f, 1.0f, 1.0f};
};
