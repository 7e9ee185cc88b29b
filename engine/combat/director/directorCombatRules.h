#pragma once
// The program's combat rules: the answers of the combat director, its parties and its queue,
// and of the attacks; every other answer keeps its Null form until its owner lands. Installed
// by the game before the entry script runs.

#include "combat/combatRules.h"

class DirectorCombatRules : public NullCombatRules {
public:
   // Installs these rules and the state props' attack aimer; hands back the previous rules.
   static std::unique_ptr<CombatRules> installForProgram();

   bool isInitiativeClockRunning() override;
   bool isCombatActive() override;
   bool isEnemyBeingTargeted() override;
   Party* findPartyOf(SimObject* character) override;
   bool queueMentionsId(std::uint32_t id) override;
   bool isFullDamageSpecialAttack() override;
   void setCombatActive() override;
   SimObject* pickRandomLivingMember(SimObject* party) override;
   // Only an Attack or one of its kinds.
   bool isAttack(StringTableEntry name) override;
   std::int32_t getAttackBlockResult(SimObject* attack) override;
   // The exact class name "CombatStatePropInstance".
   bool isCombatProp(SimObject* object) override;
};
