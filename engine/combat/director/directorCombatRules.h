#pragma once
// The program's combat rules: the answers of the combat director, its parties and its queue,
// of the attacks, of the level stats, stat bonuses and weapons, and of the current game state;
// every other answer keeps its Null form until its owner lands. Installed by the game before
// the entry script runs.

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

   // The LevelStats of "LevelStatObjects" (other members are skipped).
   void forEachLevelStat(StringTableEntry type, const std::function<bool(const LevelStatRecord&)>& visit) override;
   bool findDefaultLevelStat(LevelStatRecord& out) override;
   // The current game state's GameDifficulty; 0 without a state.
   std::int32_t getGameDifficulty() override;
   // Only a GameStateBonusCalculator.
   SimObject* findStatBonusCalculator(const char* name) override;
   std::int32_t getStatBonus(SimObject* calculator, std::int32_t stat) override;
   // The current game state's "CRaP" fields; false without a state.
   bool getStoredAppearance(StoredAppearance& out) override;
   // A WeaponData, with its adjusted power rating.
   bool getWeapon(SimObject* weapon, WeaponRecord& out) override;
   // The current game state's integer and flag fields, read and written natively (the dirty
   // flag stays as it is); 0 and nothing stored without a state or such a field. An index of
   // -1 names a single value (or an array's first element).
   std::int32_t getGameStateValue(const char* field, std::int32_t index) override;
   void setGameStateValue(const char* field, std::int32_t index, std::int32_t value) override;
};
