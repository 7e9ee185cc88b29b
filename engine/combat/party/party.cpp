/*
 * Keeps the member slots packed and applies group actions to whoever is in them. Joining and
 * leaving also update the character's own party flag, so membership should change through
 * addMember, removeMember and flush. Most group actions go through forEachMember, which hands over
 * members that still exist. Where a script may run or walking starts, the members are first copied
 * into a list of object pointers, so the loop does not depend on the slots staying as they were.
 */
#include "combat/party/party.h"

#include "combat/combatRules.h"
#include "combat/director/combatDirector.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "combat/items/combatItem.h"
#include "combat/items/combatItemData.h"
#include "game/player/player.h"
#include "math/mRandom.h"

#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_CONOBJECT(Party);

// The count and slots are read afresh at each step, so f must not change the membership. With A,
// B, C, removing A during its visit moves C into slot 0 while the walk goes on at slot 1, and C is
// missed.
template <class F>
void Party::forEachMember(F&& f) const
{
   for (std::uint32_t slot = 0; slot < mMemberCount; ++slot)
      if (Player* member = getMember(std::int32_t(slot)))
         f(member);
}

bool Party::addMember(Player* character)
{
   // The count includes slots emptied by deletion, so such slots still take up room until
   // removeMember moves or flush clears them.
   if (mMemberCount >= kMaxMembers || !character)
      return false;
   // Returning early keeps a character from holding two slots, which would double its experience
   // and its weight in averages.
   if (isInParty(character))
      return true;
   mMembers[mMemberCount++] = character;
   character->setPartyMember(true);
   // The flag is copied at this moment; a later setEnemyParty does not reach members already in.
   character->setEnemy(mIsEnemyParty);
   return true;
}

bool Party::removeMember(Player* character)
{
   if (!character)
      return false;
   for (std::uint32_t slot = 0; slot < mMemberCount; ++slot) {
      if (mMembers[slot].get() != character)
         continue;
      character->setPartyMember(false);
      // Lowering the count first makes mMemberCount the index of the last slot. Removing B from A,
      // B, C, D gives count 3, D moves to slot 1 and slot 3 is cleared. When the last member
      // itself leaves, there is nothing to move. Slot numbers held by callers can thus point to
      // another member afterwards.
      --mMemberCount;
      if (slot != mMemberCount)
         mMembers[slot] = mMembers[mMemberCount].get();
      mMembers[mMemberCount] = nullptr;
      return true;
   }
   return false;
}

bool Party::isInParty(const SimObject* character) const
{
   if (!character)
      return false;
   for (std::uint32_t slot = 0; slot < mMemberCount; ++slot)
      if (mMembers[slot].get() == character)
         return true;
   return false;
}

void Party::flush()
{
   for (std::uint32_t slot = 0; slot < mMemberCount; ++slot) {
      if (Player* member = getMember(std::int32_t(slot)))
         member->setPartyMember(false);
      // Cleared even when the character is already gone, so no old reference stays beyond the new
      // count.
      mMembers[slot] = nullptr;
   }
   mMemberCount = 0;
}

Player* Party::getMember(std::int32_t slot) const
{
   if (slot < 0 || std::uint32_t(slot) >= mMemberCount)
      return nullptr;
   // Only characters are ever stored.
   return static_cast<Player*>(mMembers[slot].get());
}

std::uint32_t Party::getLivingCount() const
{
   std::uint32_t count = 0;
   forEachMember([&](Player* member) { count += member->getHitPointFraction() > 0.0f ? 1u : 0u; });
   return count;
}

bool Party::areAllPlayersDead() const
{
   // Stays false for a party without present members, so an empty party counts as all dead.
   bool anyAlive = false;
   forEachMember([&](Player* member) { anyAlive = anyAlive || member->getHitPoints() > 0; });
   return !anyAlive;
}

Player* Party::getPlayerByName(const char* name) const
{
   if (!name)
      return nullptr;
   for (std::uint32_t slot = 0; slot < mMemberCount; ++slot) {
      Player* member = getMember(std::int32_t(slot));
      // Members without a name are passed over, since strcmp needs two valid strings.
      if (member && member->getName() && std::strcmp(member->getName(), name) == 0)
         return member;
   }
   return nullptr;
}

Player* Party::getRandomMember() const
{
   if (mMemberCount == 0)
      return nullptr;
   // Made unsigned before the modulo, as a negative remainder would be no valid slot. With 12
   // members, 29 gives slot 5.
   const std::uint32_t r = std::uint32_t(MRandomLCG::shared().randI());
   return getMember(std::int32_t(r % mMemberCount));
}

Player* Party::pickRandomLivingMember() const
{
   // Large enough because addMember never lets the count pass kMaxMembers. Collecting the living
   // first means one draw suffices, and dead members or emptied slots cannot be its result.
   Player* living[kMaxMembers];
   std::uint32_t count = 0;
   forEachMember([&](Player* member) {
      if (member->getHitPointFraction() > 0.0f)
         living[count++] = member;
   });
   if (count == 0)
      return nullptr;
   const std::uint32_t r = std::uint32_t(MRandomLCG::shared().randI());
   return living[r % count];
}

void Party::refreshMemberHitPoints()
{
   forEachMember([](Player* member) {
      member->applyLevelStats();
      // The maximum is read after the level stats are applied, so a change they make to it counts
      // here.
      member->changeHitPoints(member->getMaxHitPoints(), false);
      member->setMaskBits(ShapeBase::CharacterValuesMask);
   });
}

Point3F Party::getAverageOffset(const SimObject* member) const
{
   const auto* from = dynamic_cast<const SceneObject*>(member);
   if (!from)
      return Point3F();
   Point3F sum;
   std::uint32_t count = 0;
   forEachMember([&](Player* other) {
      // The given object need not be a member; if it is not, all present members enter the mean.
      // With it at x = 0 and others at x = 2 and x = 6, the result is x = 4.
      if (other == member)
         return;
      sum += other->getWorldPosition() - from->getWorldPosition();
      ++count;
   });
   return count > 0 ? sum * (1.0f / float(count)) : Point3F();
}

bool Party::addXPToLivingPlayers(std::int32_t amount)
{
   bool rose = false;
   forEachMember([&](Player* member) {
      // addXP stands left of the || on purpose: the other way round, the first level gained would
      // stop the remaining members from receiving experience.
      if (member->getHitPoints() > 0)
         rose = member->addXP(amount) || rose;
   });
   return rose;
}

bool Party::addXPToAllPlayers(std::int32_t amount)
{
   bool rose = false;
   forEachMember([&](Player* member) { rose = member->addXP(amount) || rose; });
   return rose;
}

std::int32_t Party::getTotalXP() const
{
   std::int32_t total = 0;
   // Dead members count too.
   forEachMember([&](Player* member) { total += member->mXP; });
   return total;
}

void Party::setPartyLevel(std::int32_t level)
{
   forEachMember([&](Player* member) { member->setLevel(level); });
}

void Party::setPartyToAlmostMaxLevel()
{
   forEachMember([](Player* member) { member->setAlmostMaxLevel(); });
}

void Party::setMovementLocked(bool locked)
{
   // Reaches present members only; addMember does not set this flag on later arrivals.
   forEachMember([&](Player* member) { member->mIgnoreMovement = locked; });
}

void Party::refreshProtections()
{
   forEachMember([](Player* member) { member->refreshProtectionsFromReturnMarker(); });
}

std::int32_t Party::lureMembersToItem(CombatItem* item, std::int32_t lureValue)
{
   const CombatItemData* data = item ? item->getItemData() : nullptr;
   if (!data)
      return 0;
   // The item's script answers for each member: take the members first.
   std::vector<SimObjectPtr<Player>> members;
   // Object pointers go null when their character is deleted, which the loop below relies on.
   forEachMember([&](Player* member) { members.emplace_back(member); });
   const SimObjectPtr<CombatItem> lure = item;
   float distance = data->closeDistance;
   std::int32_t count = 0;
   for (const SimObjectPtr<Player>& held : members) {
      Player* member = held;
      if (!lure || !member || member->getHitPointFraction() <= 0.0f)
         continue;
      const ShapeBaseData* memberData = member->getShapeBaseData();
      // The script call may delete the member. The raw pointer would then dangle, so held is asked
      // before member is used again.
      if (!lure->canLureCharacterType(memberData ? memberData->characterType : "") || !held)
         continue;
      // Hit points are tested again because the script may have changed them since the check
      // above.
      if (member->getHitPoints() <= 0 || member->mMeleeAttackProtected || member->mRangedAttackProtected)
         continue;
      const Point3F at = lure->getWorldPosition();
      Point3F away = member->getWorldPosition() - at;
      const float length = away.len();
      // A member standing on the item has no way away from it: +y.
      away = length > 0.0f && std::isfinite(length) ? away * (1.0f / length) : Point3F(0.0f, 1.0f, 0.0f);
      // Item at (10, 0, 0), member at (14, 0, 0), distance 1.5: the offset is (1.5, 0, 0), the
      // destination (11.5, 0, 0), and the facing vector (-1.5, 0, 0) points back at the item.
      const Point3F offset = away * distance;
      member->mDistractionCount = lureValue;
      member->clearProtections();
      if (CombatDirector* director = CombatDirector::current())
         director->removePlayerAttacks(member->getId());
      if (InitiativeTimerBank* bank = member->findInitiativeTimerBank())
         bank->setTicking(true);
      member->startMoveToDestination(at + offset, true, true);
      member->setDestinationFacingVector(-offset);
      member->mStopOnContact = true;
      ++count;
      // Grows only for members actually sent, so refusals leave no gaps: from 1.5 the next ones
      // stop at 2.0 and 2.5.
      distance += 0.5f;
   }
   return count;
}

void Party::returnToReturnMarkers()
{
   // Walking raises no callback today, but take the members first all the same.
   std::vector<SimObjectPtr<Player>> members;
   forEachMember([&](Player* member) { members.emplace_back(member); });
   for (const SimObjectPtr<Player>& member : members)
      if (member)
         member->returnToReturnMarker();
}

void Party::restartTimers()
{
   forEachMember([](Player* member) {
      if (InitiativeTimerBank* bank = member->findInitiativeTimerBank())
         bank->restartAll();
   });
}

void Party::pauseTimers()
{
   forEachMember([](Player* member) {
      if (InitiativeTimerBank* bank = member->findInitiativeTimerBank())
         bank->pause();
   });
}

void Party::unpauseTimers()
{
   forEachMember([](Player* member) {
      if (InitiativeTimerBank* bank = member->findInitiativeTimerBank())
         bank->unpause();
   });
}
