#pragma once
// LevelStats: the statistics of one kind of character at one experience level and difficulty.
// Scripts put them in the set "LevelStatObjects"; characters choose theirs from it through the
// combat rules, timer banks read the initiative points. A plain record: no behaviour besides
// naming its attacks. Main thread only.

#include "combat/combatRules.h"
#include "console/sim/simBase.h"

#include <cstdint>

class Attack;

class LevelStats : public SimObject {
   typedef SimObject Parent;

public:
   static constexpr int kAttackCount = LevelStatRecord::kAttackCount;

   DECLARE_CONOBJECT(LevelStats);
   static void initPersistFields();
   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;

   // The character type of the record: the name interned without regard to case, as the
   // characters' types are (null when the name is empty).
   StringTableEntry getType() const { return mType; }

   // The attack named by attack2 .. attack6 for 1 .. 5, by attack1 for 0 and any other index;
   // null when that field is empty or names no Attack.
   Attack* findAttack(std::int32_t index) const;
   // The record the characters read.
   LevelStatRecord toRecord() const;

   // The first LevelStats in "LevelStatObjects" (depth first) of that name (case-sensitive)
   // whose difficulty is 0 or the given one; null when none.
   static LevelStats* findFor(const char* name, std::int32_t difficulty);
   // The set "LevelStatObjects"; null when there is none.
   static SimSet* group();
   // Visits the LevelStats of a set depth first through the sets among its members (other
   // members are skipped; sets nested deeper than kMaxDepth, as a set that holds itself, are
   // not entered) until visit answers false. False when a visit stopped the walk.
   static constexpr int kMaxDepth = 16;
   template <class Visit>
   static bool walk(const SimSet* set, Visit&& visit, int depth = 0);

   // Kept as written, so that a case-sensitive lookup sees the script's spelling.
   StringTableEntry statName = nullptr;
   std::int32_t difficulty = 0;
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
   float attackInitiativePoints = 1.0f;
   float specialAttackInitiativePoints = 1.0f;
   float itemInitiativePoints = 1.0f;
   float summonInitiativePoints = 1.0f;
   StringTableEntry attacks[kAttackCount] = {};
   float attackInitiativePointsOf[kAttackCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
   StringTableEntry item1 = nullptr;

private:
   StringTableEntry mType = nullptr;
};

template <class Visit>
bool LevelStats::walk(const SimSet* set, Visit&& visit, int depth)
{
   // Class ranges, not casts: the characters walk every record on each choice.
   const AbstractClassRep* statsClass = getStaticClassRep();
   const AbstractClassRep* setClass = SimSet::getStaticClassRep();
   for (SimObject* member : *set) {
      const AbstractClassRep* rep = member->getClassRep();
      if (!rep)
         continue;
      if (rep->isClass(statsClass)) {
         if (!visit(*static_cast<const LevelStats*>(member)))
            return false;
      } else if (rep->isClass(setClass) && depth + 1 < kMaxDepth) {
         if (!walk(static_cast<const SimSet*>(member), visit, depth + 1))
            return false;
      }
   }
   return true;
}
