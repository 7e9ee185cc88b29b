#pragma once
// GameStateBonusCalculator: up to three stat bonuses, each switched on by a story flag that
// the script function "TestGameStateFlag" answers. A character holding one adds the bonuses
// of a category to that stat. Main thread only.

#include "console/sim/simBase.h"

#include <cstdint>

class GameStateBonusCalculator : public SimObject {
   typedef SimObject Parent;

public:
   static constexpr int kSlots = 3;
   enum Category : std::int32_t { Undefined = 0, HP = 1, Combat = 2, Toughness = 3 };

   DECLARE_CONOBJECT(GameStateBonusCalculator);
   static void initPersistFields();

   // The sum of the amounts of the slots of that category whose flag holds; 0 for Undefined.
   std::int32_t getStatBonus(std::int32_t category) const;

   StringTableEntry gameStateField[kSlots] = {};
   std::int32_t statBonusCategory[kSlots] = {};
   std::int32_t bonusAmount[kSlots] = {};
};
