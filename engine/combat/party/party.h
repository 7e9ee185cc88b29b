#pragma once
// Party: up to 12 characters that fight together (the player's party, the enemy party of a
// fight). Slots 0 .. memberCount - 1 are in use; a slot empties itself when its character is
// deleted, and every walk skips empty slots. The enemy flag is copied to characters as they
// join. Not a network object.
//
// Lifetimes: the Sim layer's; members are only referenced. Main thread only.

#include "console/sim/simBase.h"
#include "math/mPoint3.h"

#include <cstdint>

class CombatItem;
class Player;

class Party : public SimObject {
   typedef SimObject Parent;

public:
   static constexpr std::uint32_t kMaxMembers = 12;

   DECLARE_CONOBJECT(Party);

   void setEnemyParty(bool on) { mIsEnemyParty = on; }
   bool isEnemyParty() const { return mIsEnemyParty; }

   // False when full (tested first) or without a character; true when already a member.
   bool addMember(Player* character);
   // The last slot moves into the freed one; false when not a member.
   bool removeMember(Player* character);
   bool isInParty(const SimObject* character) const;
   // Every member leaves; the enemy flag stays.
   void flush();

   std::uint32_t getMemberCount() const { return mMemberCount; }
   // The member of a slot; null outside 0 .. memberCount - 1 or for an emptied slot.
   Player* getMember(std::int32_t slot) const;
   // Members with a hit-point fraction above 0.
   std::uint32_t getLivingCount() const;
   bool areAllPlayersDead() const;
   // The first member of exactly that name (letter case counts); null when none.
   Player* getPlayerByName(const char* name) const;
   Player* findMemberByName(const char* name) const { return getPlayerByName(name); }
   // A random slot's member; null for an empty party or an emptied slot.
   Player* getRandomMember() const;
   // A random member among the living; null when none lives.
   Player* pickRandomLivingMember() const;
   // Level stats applied, hit points to the maximum without script notification.
   void refreshMemberHitPoints();
   // The mean of (other member - given member) positions; zero without others or a member.
   Point3F getAverageOffset(const SimObject* member) const;
   Point3F getMeanOffsetFrom(const SimObject* member) const { return getAverageOffset(member); }

   // Experience and levels: true when at least one member rose a level.
   bool addXPToLivingPlayers(std::int32_t amount);
   bool addXPToAllPlayers(std::int32_t amount);
   std::int32_t getTotalXP() const;
   void setPartyLevel(std::int32_t level);
   void setPartyToAlmostMaxLevel();
   void setMovementLocked(bool locked);
   void refreshProtections();
   // Sends the living, unprotected members the item accepts to stand around it, the first
   // at its close distance and each next one 0.5 further; the number sent (0 without an item).
   std::int32_t lureMembersToItem(CombatItem* item, std::int32_t lureValue);
   void returnToReturnMarkers();
   // The members' timer banks (members without one are skipped).
   void restartTimers();
   void pauseTimers();
   void unpauseTimers();

private:
   // Calls f on each present member in slot order.
   template <class F>
   void forEachMember(F&& f) const;

   SimObjectPtr<SimObject> mMembers[kMaxMembers];
   std::uint32_t mMemberCount = 0;
   bool mIsEnemyParty = false;
};
