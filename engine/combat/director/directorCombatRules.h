#pragma once
// The program's combat rules: the answers of the combat director, its parties and its queue;
// every other answer keeps its Null form until its owner lands. Installed by the game before
// the entry script runs.

#include "combat/combatRules.h"

class DirectorCombatRules : public NullCombatRules {
public:
   bool isInitiativeClockRunning() override;
   bool isCombatActive() override;
   bool isEnemyBeingTargeted() override;
   Party* findPartyOf(SimObject* character) override;
   bool queueMentionsId(std::uint32_t id) override;
   bool isFullDamageSpecialAttack() override;
   void setCombatActive() override;
   SimObject* pickRandomLivingMember(SimObject* party) override;
};
