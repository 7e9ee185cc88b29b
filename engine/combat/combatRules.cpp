#include "combat/combatRules.h"

#include "console/sim/simBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::unique_ptr<CombatRules>& installed()
{
   static std::unique_ptr<CombatRules> rules = std::make_unique<NullCombatRules>();
   return rules;
}

} // namespace

CombatRules& CombatRules::current()
{
   return *installed();
}

std::unique_ptr<CombatRules> CombatRules::install(std::unique_ptr<CombatRules> rules)
{
   std::unique_ptr<CombatRules> previous = std::move(installed());
   installed() = rules ? std::move(rules) : std::make_unique<NullCombatRules>();
   return previous;
}

bool NullCombatRules::isAttack(StringTableEntry name)
{
   return name && *name && Sim::findObjectByName(name) != nullptr;
}

bool CombatRules::getAttackProbability(SimObject* modifier, std::int32_t attackCount, std::int32_t column,
                                       std::int32_t& out)
{
   // Script objects serve as modifiers today: row n is the field "AttackProbabilities"[n - 1].
   if (!modifier || attackCount < 1 || attackCount > 6 || column < 0 || column > 5)
      return false;
   char index[4];
   std::snprintf(index, sizeof(index), "%d", int(attackCount - 1));
   const char* row = modifier->readField(StringTable::insert("AttackProbabilities"), index);
   if (!row || !*row)
      return false;
   std::int32_t values[6] = {};
   std::sscanf(row, "%d %d %d %d %d %d", &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
   out = values[column];
   return true;
}
