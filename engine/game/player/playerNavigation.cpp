// The character's navigator, its party and where it walks back to: the leader's and the
// followers' navigators, the party proximity test, the return marker and the pedestrians'
// random destinations.
#include "game/player/player.h"

#include "combat/combatRules.h"
#include "combat/party/party.h"
#include "game/ai/aiNavigator.h"
#include "game/player/playerData.h"
#include "math/mRandom.h"
#include "physics/physicsWorld.h"
#include "sim/marker.h"

#include <vector>

void Player::makeLeaderNavigation()
{
   // A parked navigator is discarded here; otherwise a later restoreNavigation would bring it back
   // over the one made below.
   mSuspendedNavigator.reset();
   mNavigator = std::make_unique<AILeaderNavigator>();
   mNavigator->setFollowAngle(0.0f);
}

void Player::makeFollowerNavigation()
{
   mSuspendedNavigator.reset();
   mNavigator = std::make_unique<AIFollowNavigator>();
   // Without a data block the follower gets angle 0, the same as a leader.
   mNavigator->setFollowAngle(mPlayerData ? mPlayerData->followAngle : 0.0f);
}

void Player::suspendNavigation()
{
   // The test keeps a second suspend from overwriting the parked navigator with null.
   if (mNavigator)
      mSuspendedNavigator = std::move(mNavigator);
}

void Player::restoreNavigation()
{
   // With nothing parked the current navigator stays in place and is still reset below, so a
   // restore without a suspend is allowed.
   if (mSuspendedNavigator)
      mNavigator = std::move(mSuspendedNavigator);
   resetNavigatorToHere();
}

void Player::resetNavigatorToHere()
{
   if (mNavigator) {
      const Point3F here = getWorldPosition();
      mNavigator->reset(&here);
   }
}

// Also serves when nothing was suspended: the navigator then just restarts from the new position.
// Only the control player's parked body is joined again here.
void Player::onCellTransition()
{
   restoreNavigation();
   if (this == getControlPlayer())
      reattachBody();
}

void Player::notifyNavigatorEnterCombat()
{
   if (mNavigator)
      mNavigator->notifyEnterCombat(this);
}

void Player::applyGravityToBody()
{
   // A detached body must keep its gravity off; reattachBody applies mGravityEnabled when the body
   // comes back.
   if (mBody && !mBodyDetached)
      dBodySetGravityMode(mBody, mGravityEnabled ? 1 : 0);
}

bool Player::testForPartyProximity() const
{
   // The party is the control player's, whichever character is asked, and a character in that
   // party matches itself at distance zero.
   const Party* party = CombatRules::current().findPartyOf(getControlPlayer());
   if (!party)
      return false;
   const Point3F here = getWorldPosition();
   for (std::int32_t slot = 0; slot < std::int32_t(party->getMemberCount()); ++slot) {
      const Player* member = party->getMember(slot);
      if (member && (member->getWorldPosition() - here).lenSquared() <= kPartyProximitySquared)
         return true;
   }
   return false;
}

void Player::returnToReturnMarker()
{
   auto* marker = dynamic_cast<Marker*>(mReturnMarker.get());
   if (!marker || getHitPoints() <= 0 || mDistractionCount > 0)
      return;
   // The protection flags are taken over before the walk is tried, so they apply even when no walk
   // starts and the character only turns in place.
   mMeleeAttackProtected = marker->mMeleeAttackProtected;
   mRangedAttackProtected = marker->mRangedAttackProtected;
   const MatrixF& at = marker->getTransform();
   const Point3F facing = at.getColumn(1);
   if (startMoveToDestination(at.getPosition(), true, false))
      setDestinationFacingVector(facing);
   else
      faceDirection(facing);
}

bool Player::gotoRandomPedDestination(SimSet* group)
{
   if (!group || group->size() == 0)
      return false;
   const std::int32_t count = std::int32_t(group->size());
   // The random start with wrap-around tries each slot at most once: with 4 members and first 2
   // the order is 2, 3, 0, 1.
   const std::int32_t first = MRandomLCG::shared().randI(0, count - 1);
   const Point3F feet = getWorldPosition();
   for (std::int32_t i = 0; i < count; ++i) {
      auto* object = dynamic_cast<SceneObject*>(group->at(std::uint32_t((first + i) % count)));
      if (!object)
         continue;
      const Point3F there = object->getWorldPosition();
      Point3F start = feet + Point3F(0, 0, 1);
      const Point3F end = there + Point3F(0, 0, 1);
      Point3F toward = end - start;
      const float length = toward.len();
      // The ray runs one unit above the feet and starts 0.25 beyond the character's own capsule.
      // The length test avoids a division by zero when the member stands exactly here.
      if (length > 0.0f)
         start += toward * ((mCapsuleRadius + 0.25f) / length);
      Physics::PhysicsRayHit hit;
      if (Physics::odeCastRay(hit, start, end, kPedestrianSightMask, this))
         continue;
      // The first member with a clear line ends the search, even when the walk to it does not
      // start.
      return startMoveToDestination(there, false, true);
   }
   return false;
}

