#include "combat/director/directorCombatRules.h"

#include "combat/director/combatDirector.h"
#include "combat/party/party.h"
#include "game/player/player.h"

bool DirectorCombatRules::isInitiativeClockRunning()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->isInitiativeClockRunning();
}

bool DirectorCombatRules::isCombatActive()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->combatActive;
}

bool DirectorCombatRules::isEnemyBeingTargeted()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->enemyBeingTargeted;
}

Party* DirectorCombatRules::findPartyOf(SimObject* character)
{
   const CombatDirector* director = CombatDirector::current();
   return director ? director->findPartyOf(character) : nullptr;
}

bool DirectorCombatRules::queueMentionsId(std::uint32_t id)
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->queueMentionsId(id);
}

bool DirectorCombatRules::isFullDamageSpecialAttack()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->isFullDamageSpecialAttack;
}

void DirectorCombatRules::setCombatActive()
{
   if (CombatDirector* director = CombatDirector::current())
      director->combatActive = true;
}

SimObject* DirectorCombatRules::pickRandomLivingMember(SimObject* party)
{
   auto* members = dynamic_cast<Party*>(party);
   return members ? members->pickRandomLivingMember() : nullptr;
}
