/*
 * Moves one fighter to its marker in one of three ways, behind a common interface. The base start
 * takes the references and sets mStarted, which the derived starts check before they act. A
 * teleport is finished at that point, a walk lasts as long as the character moves, and a jump
 * counts mTimeLeft down in tick, placing the character each time until land ends it. On the
 * client, unpackInit rebuilds the mover from the marker's transform, and interpolate then runs the
 * jump between the time values sent by the server.
 */
#include "combat/behaviour/combatMover.h"

#include "console/console.h"
#include "game/player/player.h"
#include "game/player/playerData.h"
#include "net/bitStream.h"
#include "net/netConnection.h"
#include "physics/physicsWorld.h"
#include "sim/marker.h"
#include "sim/pathManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kWorldGeometryMask = 0xFF;
constexpr float kArcRise = 0.6f;

// The transform's rotation part with the position moved to `at`.
MatrixF placedAt(const MatrixF& transform, const Point3F& at)
{
   MatrixF placed = transform;
   placed.setPosition(at);
   return placed;
}

MatrixF transformFrom(const QuatF& rotation, const Point3F& at)
{
   MatrixF transform = rotation.toMatrix();
   transform.setPosition(at);
   return transform;
}

} // namespace

//------------------------------------------------------------------------------ base

std::unique_ptr<CombatMover> CombatMover::make(std::int32_t type)
{
   switch (type) {
   case JumpType: return std::make_unique<CombatJumpMover>();
   case TeleportType: return std::make_unique<CombatTeleportMover>();
   case WalkType: return std::make_unique<CombatWalkMover>();
   default: return nullptr;
   }
}

// Each ray starts half a unit on the far side of p, so a surface right at p is still crossed. For
// p at height 10, the first runs from 10.5 down to 4 and the second from 9.5 up to 16; a floor at
// 12 is within reach of the second only.
Point3F CombatMover::snapToGround(const Point3F& p)
{
   Physics::PhysicsRayHit hit;
   if (Physics::odeCastRay(hit, p + Point3F(0, 0, 0.5f), p - Point3F(0, 0, 6.0f), kWorldGeometryMask, nullptr))
      return hit.position;
   if (Physics::odeCastRay(hit, p - Point3F(0, 0, 0.5f), p + Point3F(0, 0, 6.0f), kWorldGeometryMask, nullptr))
      return hit.position;
   return p;
}

CombatMover::~CombatMover() = default;

Player* CombatMover::getCharacter() const
{
   return mCharacter;
}

Marker* CombatMover::getMarker() const
{
   return mMarker;
}

// mStarted stays set. Without a character a walk is inactive at once, while a jump still runs out
// its time without placing anything.
void CombatMover::release()
{
   mCharacter = nullptr;
   mMarker = nullptr;
}

void CombatMover::start(Player* character, Marker* marker, float)
{
   // Returning before mStarted is set is how the derived classes learn that nothing was taken, and
   // how tickMovers comes to drop the mover.
   if (!character || !marker)
      return;
   mCharacter = character;
   mMarker = marker;
   mStarted = true;
   character->setProtectionsFromMarker(marker);
   character->setReturnMarker(marker);
   character->setAnimState(Player::CombatAnticipateState);
}

void CombatMover::packInit(NetConnection* conn, BitStream* stream)
{
   Player* character = mCharacter;
   Marker* marker = mMarker;
   if (!stream->writeFlag(character && marker))
      return;
   // The client may not have the character as a ghost yet. The index is then left out, but the
   // marker's transform is still sent.
   const std::int32_t ghost = conn ? conn->findGhostIndex(character) : -1;
   if (stream->writeFlag(ghost >= 0))
      stream->writeInt(std::uint32_t(ghost), kGhostIndexBits);
   const MatrixF& transform = marker->getTransform();
   for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
         stream->write(transform(row, col));
   // The translation too, so that the client's jump ends at the marker.
   const Point3F at = transform.getPosition();
   stream->write(at.x);
   stream->write(at.y);
   stream->write(at.z);
}

void CombatMover::unpackInit(NetConnection* conn, BitStream* stream)
{
   if (!stream->readFlag())
      return;
   mCharacter = nullptr;
   if (stream->readFlag()) {
      const std::int32_t ghost = std::int32_t(stream->readInt(kGhostIndexBits));
      // The cast gives null when the index leads to no ghost or to one that is not a Player.
      if (conn && stream->isValid())
         mCharacter = dynamic_cast<Player*>(conn->getGhostObject(ghost));
   }
   MatrixF transform;
   for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
         stream->read(&transform(row, col));
   Point3F at;
   stream->read(&at.x);
   stream->read(&at.y);
   stream->read(&at.z);
   if (!stream->isValid())
      return;
   // Reached only when all twelve numbers were read, so a broken stream leaves the mover
   // unstarted. A jump builds its spline in onTargetTransform, which is why the character must be
   // set before this.
   transform.setPosition(at);
   mStarted = true;
   onTargetTransform(transform);
}

//------------------------------------------------------------------------------ teleport and walk

void CombatTeleportMover::start(Player* character, Marker* marker, float jumpTime)
{
   CombatMover::start(character, marker, jumpTime);
   if (!mStarted)
      return;
   const MatrixF& target = marker->getTransform();
   // Only the position is moved to the ground; the rotation remains the marker's.
   character->setWorldTransform(placedAt(target, snapToGround(target.getPosition())));
}

void CombatWalkMover::start(Player* character, Marker* marker, float jumpTime)
{
   CombatMover::start(character, marker, jumpTime);
   if (!mStarted)
      return;
   const MatrixF& target = marker->getTransform();
   // The marker's turn about z becomes a flat direction: an angle of 0 gives (0, 1, 0) and a
   // quarter turn gives (1, 0, 0).
   const float a = target.toEuler().z;
   character->startMoveToDestination(target.getPosition(), true, true);
   character->setDestinationFacingVector(Point3F(std::sin(a), std::cos(a), 0.0f));
}

bool CombatWalkMover::isActive() const
{
   const Player* character = mCharacter;
   // A deleted character ends the walk, so the fight does not wait for it.
   return character && character->isMoving();
}

//------------------------------------------------------------------------------ jump

void CombatJumpMover::buildSpline(const MatrixF& from, const MatrixF& to)
{
   const Point3F s = from.getPosition();
   const Point3F e = to.getPosition();
   QuatF sRotation(from);
   QuatF eRotation(to);
   sRotation.normalize();
   eRotation.normalize();
   // The middle knot lies halfway and is raised by the distance times kArcRise: from (0, 0, 0) to
   // (10, 0, 0) it is at (5, 0, 6). The knots are stored end first, so the spline parameter can
   // follow the time left down to 0 at the marker.
   const Point3F m = (s + e) * 0.5f + Point3F(0, 0, kArcRise * (e - s).len());
   mKnots[0] = {e, eRotation};
   mKnots[1] = {m, QuatF::slerp(sRotation, eRotation, 0.5f)};
   mKnots[2] = {s, sRotation};
   mKnotCount = 3;
}

void CombatJumpMover::evaluateSpline(float u, Point3F& position, QuatF& rotation) const
{
   if (mKnotCount == 0) {
      position = Point3F();
      rotation.identity();
      return;
   }
   const float last = float(mKnotCount - 1);
   u = std::isfinite(u) ? std::clamp(u, 0.0f, last) : 0.0f;
   // The segment index stops one short of the last knot, so the far end is reached with t at 1.
   // For three knots and u = 2, i is 1 and t is 1, which gives the start knot S.
   const std::uint32_t i = std::min(std::uint32_t(u), mKnotCount > 1 ? mKnotCount - 2 : 0u);
   const float t = u - float(i);
   // The end knots have no outer neighbours, so the index is clamped and the end knot stands in
   // for its neighbour. It is signed because i - 1 is -1 in the first segment.
   const auto at = [&](std::int64_t k) -> const Point3F& {
      return mKnots[std::clamp<std::int64_t>(k, 0, mKnotCount - 1)].position;
   };
   const Point3F& p0 = at(std::int64_t(i) - 1);
   const Point3F& p1 = at(i);
   const Point3F& p2 = at(i + 1);
   const Point3F& p3 = at(i + 2);
   position = Point3F(PathManager::catmullRom(t, p0.x, p1.x, p2.x, p3.x), PathManager::catmullRom(t, p0.y, p1.y, p2.y, p3.y),
                      PathManager::catmullRom(t, p0.z, p1.z, p2.z, p3.z));
   rotation = QuatF::slerp(mKnots[i].rotation, mKnots[std::min(i + 1, mKnotCount - 1)].rotation, t);
}

void CombatJumpMover::start(Player* character, Marker* marker, float jumpTime)
{
   CombatMover::start(character, marker, jumpTime);
   if (!mStarted)
      return;
   // A negative or NaN jumpTime fails the comparison and becomes 0, which lands the character at
   // the end of this method. The spline must be built before that, since place does nothing
   // without knots.
   mTimeLeft = mTotalTime = jumpTime > 0.0f ? jumpTime : 0.0f;
   mPostJump = false;
   buildSpline(character->getTransform(), marker->getTransform());
   // The jump sets the transform itself, so physics is kept off the character until land turns it
   // back on.
   character->setPhysicsDriven(false);
   const Point3F& scale = character->getScale();
   // One axis below 1 is enough to choose the arc.
   if (scale.x < 1.0f || scale.y < 1.0f || scale.z < 1.0f) {
      mStartScale = scale;
      mArc = true;
   }
   // No time to jump: the character is at its marker at once.
   if (mTimeLeft <= 0.0f)
      land();
}

void CombatJumpMover::place()
{
   Player* character = mCharacter;
   if (!character || mKnotCount == 0)
      return;
   // At full size the character stands at the end knot from the first placing on; the time left
   // then only decides how long the mover stays active.
   if (!mArc) {
      const Knot& e = mKnots[0];
      character->setWorldTransform(transformFrom(e.rotation, snapToGround(e.position)));
      return;
   }
   if (mTimeLeft > 0.0f && mTotalTime > 0.0f) {
      // With a total of 1 and 0.25 left, f is 0.75, so a start scale of 0.5 has grown to 0.875.
      // The parameter u is then 0.5, halfway between the marker's knot and the middle one.
      const float f = (mTotalTime - mTimeLeft) / mTotalTime;
      character->setObjectScale(mStartScale + (Point3F(1, 1, 1) - mStartScale) * f);
   }
   else
      character->setObjectScale(Point3F(1, 1, 1));
   const float u = mTotalTime > 0.0f ? mTimeLeft / mTotalTime * float(mKnotCount - 1) : 0.0f;
   Point3F position;
   QuatF rotation;
   evaluateSpline(u, position, rotation);
   character->setWorldTransform(transformFrom(rotation, position));
}

void CombatJumpMover::land()
{
   // The last tick usually overshoots below 0; with exactly 0, place gives full size and the end
   // of the spline.
   mTimeLeft = 0.0f;
   Player* character = mCharacter;
   if (!character)
      return;
   const SimObjectId id = character->getId();
   if (PlayerData* data = character->getPlayerData()) {
      const char* argv[] = {"startPostJumpAnimation", nullptr, character->getIdString()};
      const char* answer = Con::execute(data, 3, argv);
      // No answer, or one that does not begin with a nonzero number, means that no post-jump
      // animation is waited for.
      mPostJump = answer && std::atoi(answer) != 0;
   }
   // Script may have deleted the character.
   character = dynamic_cast<Player*>(Sim::findObjectById(id));
   // Besides deletion, script may have made this mover let go of the character, so the stored
   // reference must still be the same one.
   if (!character || character != mCharacter.get())
      return;
   // Read after the script call, so that a state the script has set is the one tick waits to see
   // change.
   if (mPostJump)
      mPostJumpState = character->getAnimState();
   place();
   // Physics takes over only once the character is at its final place.
   character->setPhysicsDriven(true);
   character->reattachBody();
   character->stopBody();
}

void CombatJumpMover::tick()
{
   Player* character = mCharacter;
   if (mTimeLeft <= 0.0f) {
      // After landing, the mover stays active until the animation state changes or the character
      // is gone, which holds back the attack phase.
      if (mPostJump && (!character || character->getAnimState() != mPostJumpState))
         mPostJump = false;
      return;
   }
   // A jump of 1 second has 0.008 left after 31 ticks of 0.032 and lands on the 32nd.
   mTimeLeft -= kTickSeconds;
   // Landing at exactly 0 too: a jump of whole ticks would otherwise end in the air.
   if (mTimeLeft <= 0.0f)
      land();
   else
      place();
}

void CombatJumpMover::interpolate(float delta)
{
   if (mTimeLeft <= 0.0f)
      return;
   // The time is worked out from the value kept at delta 0, not from the last frame, so several
   // frames in one tick do not add up. With 0.5 kept and delta 0.25, 0.024 is taken off and 0.476
   // is left. Reaching 0 here places the character but does not call land.
   if (delta == 0.0f)
      mTimeLeftAtTick = mTimeLeft;
   else
      mTimeLeft = std::max(0.0f, mTimeLeftAtTick - (1.0f - delta) * kTickSeconds);
   place();
}

void CombatJumpMover::onTargetTransform(const MatrixF& transform)
{
   // The client's arc starts where its ghost of the character stands now, not at a start point
   // sent by the server.
   if (Player* character = mCharacter.get())
      buildSpline(character->getTransform(), transform);
}

void CombatJumpMover::packUpdate(NetConnection*, BitStream* stream)
{
   stream->write(mTimeLeft);
}

void CombatJumpMover::unpackUpdate(NetConnection*, BitStream* stream)
{
   float left = 0.0f;
   stream->read(&left);
   // A bad value keeps the present time; a good one is held within the total that unpackInit has
   // read.
   if (stream->isValid() && std::isfinite(left))
      mTimeLeft = std::clamp(left, 0.0f, mTotalTime);
}

void CombatJumpMover::packInit(NetConnection* conn, BitStream* stream)
{
   // The base may write a single 0, but the jump's own fields follow in any case, and unpackInit
   // reads them just as unconditionally.
   CombatMover::packInit(conn, stream);
   stream->write(mTotalTime);
   stream->write(mTimeLeft);
   Player* character = mCharacter;
   stream->writeFlag(character != nullptr);
   stream->writeFlag(character && conn && conn->findGhostIndex(character) >= 0);
   if (stream->writeFlag(mArc)) {
      stream->write(mStartScale.x);
      stream->write(mStartScale.y);
      stream->write(mStartScale.z);
   }
}

void CombatJumpMover::unpackInit(NetConnection* conn, BitStream* stream)
{
   CombatMover::unpackInit(conn, stream);
   float total = 0.0f;
   float left = 0.0f;
   stream->read(&total);
   stream->read(&left);
   const bool hasCharacter = stream->readFlag();
   // Read and dropped only to keep the stream in step with packInit.
   stream->readFlag(); // the ghost index was known
   mArc = stream->readFlag();
   Point3F scale(1, 1, 1);
   if (mArc) {
      stream->read(&scale.x);
      stream->read(&scale.y);
      stream->read(&scale.z);
   }
   if (!stream->isValid())
      return;
   // Values that could not have been sent leave a jump that is already over.
   if (!std::isfinite(total) || total < 0.0f)
      total = 0.0f;
   mTotalTime = total;
   mTimeLeft = std::isfinite(left) ? std::clamp(left, 0.0f, total) : 0.0f;
   // One axis that is not finite discards the whole scale in favour of full size.
   mStartScale = (std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z)) ? scale : Point3F(1, 1, 1);
   // Without knots place returns at once, so the time still runs out but nobody is moved. This
   // must follow the base call, which may have built a spline.
   if (!hasCharacter || !mCharacter)
      mKnotCount = 0;
}
