/*
 * Offers three parallel arrays as numbered script fields and sums the bonuses of one category on
 * request. Index i of each array belongs to the same slot. The flags are asked through script at
 * every call and nothing is cached, so a changed story flag shows in the next result.
 */
#include "combat/stats/gameStateBonusCalculator.h"

#include "console/console.h"
#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GameStateBonusCalculator);

namespace {

const EnumTable::Value kCategories[] = {{GameStateBonusCalculator::Undefined, "Undefined"},
                                        {GameStateBonusCalculator::HP, "HP"},
                                        {GameStateBonusCalculator::Combat, "Combat"},
                                        {GameStateBonusCalculator::Toughness, "Toughness"}};
const EnumTable kCategoryTable(kCategories);

} // namespace

void GameStateBonusCalculator::initPersistFields()
{
   Parent::initPersistFields();
   static const char* const kFields[kSlots] = {"gameStateField1", "gameStateField2", "gameStateField3"};
   static const char* const kCategoriesOf[kSlots] = {"statBonusCategory1", "statBonusCategory2", "statBonusCategory3"};
   static const char* const kAmounts[kSlots] = {"bonusAmount1", "bonusAmount2", "bonusAmount3"};
   for (int i = 0; i < kSlots; ++i)
      addField(kFields[i], TypeString, FieldOfElement(GameStateBonusCalculator, gameStateField, std::uint32_t(i)));
   for (int i = 0; i < kSlots; ++i)
      addEnumField(kCategoriesOf[i], FieldOfElement(GameStateBonusCalculator, statBonusCategory, std::uint32_t(i)),
                   kCategoryTable);
   for (int i = 0; i < kSlots; ++i)
      addField(kAmounts[i], TypeS32, FieldOfElement(GameStateBonusCalculator, bonusAmount, std::uint32_t(i)));
}

std::int32_t GameStateBonusCalculator::getStatBonus(std::int32_t category) const
{
   // Unused slots are Undefined by default, so without this test a query for Undefined would match
   // them.
   if (category == Undefined)
      return 0;
   std::int32_t sum = 0;
   for (int i = 0; i < kSlots; ++i) {
      if (statBonusCategory[i] != category)
         continue;
      // An empty field still asks.
      const char* answer = Con::callFunction("TestGameStateFlag", {gameStateField[i] ? gameStateField[i] : ""});
      // Only the first character counts: "1" switches the bonus on, while "0", "true" or an empty
      // answer does not. With two Combat slots of 5 and 3 answering "1" and "0", the Combat bonus
      // is 5.
      if (answer && answer[0] == '1')
         sum += bonusAmount[i];
   }
   return sum;
}
