#pragma once
// CombatDirector: runs the fights. It holds the player and the enemy party, starts a fight
// from a group of enemies and ends it, switches and pauses the initiative of every timer
// bank, and keeps the attack queue, handing one chosen attack at a time to script on its
// 32 ms ticks ("AttackDequeued" and its kin); script answers with doNextAttack.
//
// The newest director is the current one; destroying a director clears the current pointer
// only when it names that director.
//
// Lifetimes: the Sim layer's; the parties are only referenced. Script callbacks may delete
// characters, parties or the director itself: walks run over references taken before they
// call out and skip what is gone. Main thread only.

#include "combat/director/combatQueueItem.h"
#include "console/sim/simBase.h"
#include "sim/tickable.h"

#include <cstdint>
#include <deque>

class AIBehaviourModifier;
class Party;
class Player;

class CombatDirector : public SimObject, public ITickable {
   typedef SimObject Parent;

public:
   CombatDirector();
   ~CombatDirector() override;
   DECLARE_CONOBJECT(CombatDirector);
   static void initPersistFields();

   // The current director; null when none.
   static CombatDirector* current();

   // ITickable: the dequeue step.
   void interpolateTick(float) override {}
   void processTick() override;
   void advanceTime(float) override {}

   // --- fights ----------------------------------------------------------------------------
   // False without the group or either party.
   bool beginCombat(SimGroup* enemies);
   void endCombat();
   void addEnemy(Player* character, bool announce);
   void removeEnemy(Player* character);
   void setParties(Party* playerParty, Party* enemyParty);
   Party* getPlayerParty() const;
   Party* getEnemyParty() const;
   // The player party when it holds the character, else the enemy party; null without a
   // character or either party.
   Party* findPartyOf(const SimObject* character) const;
   Party* findOpposingParty(const SimObject* character) const;
   Party* otherParty(const Party* party) const;

   // --- initiative ------------------------------------------------------------------------
   // ownerId -1: every bank (and the global value); otherwise the bank of that owner.
   void setInitiativeRunning(std::int32_t running, std::int32_t ownerId);
   void changeInitiativePause(bool pause, std::int32_t ownerId);
   void zeroInitiative(std::int32_t ownerId);
   void maxInitiative(std::int32_t ownerId);
   void pauseCombat(bool pause);
   void incrementComradeInitiativeMultiplier();
   bool isInitiativeClockRunning() const { return initiativeRunning != 0 && initiativePauseCount == 0; }

   // The modifier's accepted characters take its odds, then each chooses its next attack.
   void activateAIBehaviourModifier(AIBehaviourModifier* modifier);

   // --- the attack queue ------------------------------------------------------------------
   void insertQueueItem(CombatQueueItem item);
   void addCounterattackItem(CombatQueueItem item);
   void flushCombatQueue();
   // Removes every item naming the id among its attackers and announces each of their ids.
   void removePlayerAttacks(SimObjectId id);
   // The attacker named in some item (effect items too), with that target when given.
   bool isAttackInQueue(SimObjectId attacker, const SimObject* target) const;
   // The id named by a queued non-effect item.
   bool queueMentionsId(SimObjectId id) const;
   const std::deque<CombatQueueItem>& getQueue() const { return mAttackQueue; }

   // Fields other code reads and script sets.
   bool combatActive = false;
   bool attackInProgress = false;
   bool itemBeingThrown = false;
   bool enemyBeingTargeted = false;
   bool preparingSpecialAttackFlag = false;
   std::int32_t initiativeRunning = 1;
   std::uint32_t initiativePauseCount = 0;
   bool debugFlag = false;
   bool restorePartyHitpoints = true;
   bool combatPaused = false;
   bool isFullDamageSpecialAttack = false;
   bool eraseAttackDelayFlag = false;
   float minTimeBetweenAttacks = 0.5f;
   float attackDelay = 0.0f;
   float comradeInitiativeMultiplier = 1.0f;

private:
   // Calls f on each timer bank of "InitiativeTimerGroup" whose owner matches (-1: all).
   template <class F>
   void forEachBank(std::int32_t ownerId, F&& f) const;
   void announce(Player* character, std::int32_t index, bool enemy, bool alone, bool announceFlag);

   SimObjectPtr<SimObject> mEnemyParty;
   SimObjectPtr<SimObject> mPlayerParty;
   SimObjectPtr<SimObject> mOpponent;
   StringTableEntry mDefaultSupportCharacter = nullptr;
   std::deque<CombatQueueItem> mAttackQueue;
};
