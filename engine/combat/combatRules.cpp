/*
 * Owns the single active rules object in a function-local static, built on first use, and replaces
 * a null install with NullCombatRules so that current() has an object to return.
 */
#include "combat/combatRules.h"

#include "console/sim/simBase.h"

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
   // Moved out first, since the assignment below would otherwise destroy the old rules.
   std::unique_ptr<CombatRules> previous = std::move(installed());
   installed() = rules ? std::move(rules) : std::make_unique<NullCombatRules>();
   return previous;
}

bool NullCombatRules::isAttack(StringTableEntry name)
{
   return name && *name && Sim::findObjectByName(name) != nullptr;
}
