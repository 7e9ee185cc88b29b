#pragma once
// CombatRules: what the characters' role-playing base asks of the combat and role-playing
// rules (level-stat records, difficulty, game-state bonuses, the director's initiative clock,
// attacks). The rules install one implementation for the program; until they
// do, NullCombatRules answers as the game does without them: no director, no level
// stats, bonus 0, difficulty 0 (the program's rules read the LevelStats of "LevelStatObjects").
//
// Lifetimes: the installed rules live until replaced (install hands the previous one back);
// records handed to a visitor are valid for that call only. Main thread only. Nothing here
// fails: missing data reads as the defaults below.

#include "console/stringTable.h"
#include "math/mColor.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Party;
class Player;
class SimObject;

// One level-stat record as the characters read it.
struct LevelStatRecord {
   SimObject* object = nullptr;
   StringTableEntry name = nullptr; // the character type it belongs to (interned)
   std::int32_t difficulty = 0;     // 0: any difficulty
   std::int32_t level = 1;
   std::int32_t xp = 0;
   std::int32_t hitPoints = 1;
   std::int32_t combat = 1;
   std::int32_t magic = 1;
   std::int32_t toughness = 1;
   std::int32_t speed = 1;
   std::int32_t minSpeed = -1;
   std::int32_t maxSpeed = -1;
   float blockProbability = 0.1f;
   float criticalHitProbability = 0.05f;
   static constexpr int kAttackCount = 6;
   StringTableEntry attacks[kAttackCount] = {}; // attack1 .. attack6; null when unset
};

// The appearance the game state stores for the created character (its "Crap_Parts",
// "Crap_ColorR", "Crap_ColorG", "Crap_ColorB", "NumCrapParts" and "bodyType" values).
struct StoredAppearance {
   static constexpr int kMaxParts = 16;
   std::int32_t partCount = 0;
   std::int32_t bodyType = 1;
   std::int32_t variants[kMaxParts] = {}; // -1: none
   ColorHSV colorR[kMaxParts];
   ColorHSV colorG[kMaxParts];
   ColorHSV colorB[kMaxParts];
};

class CombatRules {
public:
   virtual ~CombatRules() = default;

   // The installed rules (NullCombatRules until something is installed).
   static CombatRules& current();
   // Installs rules (null: the null rules) and hands back the previous ones.
   static std::unique_ptr<CombatRules> install(std::unique_ptr<CombatRules> rules);

   // Visits the records of a character type (interned) in group order (depth first); the
   // visitor answers false to stop.
   virtual void forEachLevelStat(StringTableEntry type, const std::function<bool(const LevelStatRecord&)>& visit) = 0;
   // The record named "defaultLevelStat" in the group; false when there is none.
   virtual bool findDefaultLevelStat(LevelStatRecord& out) = 0;
   // The server game state's GameDifficulty.
   virtual std::int32_t getGameDifficulty() = 0;
   // The game-state bonus calculator of that name; null when the name finds none.
   virtual SimObject* findStatBonusCalculator(const char* name) = 0;
   // The calculator's bonus for a stat (1 hit points, 2 combat, 3 toughness).
   virtual std::int32_t getStatBonus(SimObject* calculator, std::int32_t stat) = 0;
   // The combat director exists, its initiative runs and its pause count is 0.
   virtual bool isInitiativeClockRunning() = 0;
   // Whether the name names an existing attack.
   virtual bool isAttack(StringTableEntry name) = 0;
   // The appearance stored in the game state; false (out unchanged) when none is stored.
   virtual bool getStoredAppearance(StoredAppearance&) { return false; }
   // The combat director exists and a fight runs.
   virtual bool isCombatActive() { return false; }
   // The combat director exists and an enemy is being targeted.
   virtual bool isEnemyBeingTargeted() { return false; }
   // The combat director's party of a character; null without a director or a character.
   virtual Party* findPartyOf(SimObject*) { return nullptr; }

   // --- what the characters' animation and combat hooks ask of the fight ---------------
   // The director's attack queue mentions the character with this id.
   virtual bool queueMentionsId(std::uint32_t) { return false; }
   // The director's flag for a special attack that deals full damage.
   virtual bool isFullDamageSpecialAttack() { return false; }
   // Sets the director's combat-active flag at once (a fight begins by proximity).
   virtual void setCombatActive() {}
   // A random living member of a party; null when none.
   virtual SimObject* pickRandomLivingMember(SimObject*) { return nullptr; }
   // The weapon record of a weapon object; false when the object is no weapon.
   struct WeaponRecord {
      StringTableEntry propName = nullptr;
      StringTableEntry secondPropName = nullptr;
      StringTableEntry lockNode = nullptr;
      StringTableEntry secondLockNode = nullptr;
      std::int32_t propMountNodeIndex = 0;
      std::int32_t secondPropMountNodeIndex = 1;
      bool unmountSecondProp = false;
      bool persistent = false;
      bool isGun = false;
      float adjustedPowerRating = 1.0f;
   };
   virtual bool getWeapon(SimObject*, WeaponRecord&) { return false; }
   // An attack's block result: 2 blocked, 3 countered, anything else not blocked.
   virtual std::int32_t getAttackBlockResult(SimObject*) { return 0; }
   // The game state's integer values ("PlayerCurrentWeapon", "BramWeaponBonus" with an
   // index, "RuviHitCounter", ...): 0 and nothing stored without a game state.
   virtual std::int32_t getGameStateValue(const char*, std::int32_t) { return 0; }
   virtual void setGameStateValue(const char*, std::int32_t, std::int32_t) {}
};

class NullCombatRules : public CombatRules {
public:
   void forEachLevelStat(StringTableEntry, const std::function<bool(const LevelStatRecord&)>&) override {}
   bool findDefaultLevelStat(LevelStatRecord&) override { return false; }
   std::int32_t getGameDifficulty() override { return 0; }
   SimObject* findStatBonusCalculator(const char*) override { return nullptr; }
   std::int32_t getStatBonus(SimObject*, std::int32_t) override { return 0; }
   bool isInitiativeClockRunning() override { return false; }
   bool isAttack(StringTableEntry name) override;
};
