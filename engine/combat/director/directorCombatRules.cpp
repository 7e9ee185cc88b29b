#include "combat/director/directorCombatRules.h"

#include "combat/attack/attack.h"
#include "combat/director/combatDirector.h"
#include "combat/party/party.h"
#include "game/player/player.h"
#include "game/stateProp/statePropEvents.h"


namespace {

// A state prop's attack event aims the attack it names at the prop.
SimObjectId aimAttack(SimObject* found, const Point3F& point)
{
   auto* attack = dynamic_cast<Attack*>(found);
   if (!attack)
      return 0;
   attack->aimAtPoint(point);
   return attack->getId();
}

} // namespace

std::unique_ptr<CombatRules> DirectorCombatRules::installForProgram()
{
   StatePropAttackEvent::setAttackAimer(&aimAttack);
   return CombatRules::install(std::make_unique<DirectorCombatRules>());
}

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

bool DirectorCombatRules::isAttack(StringTableEntry name)
{
   return name && *name && dynamic_cast<Attack*>(Sim::findObjectByName(name)) != nullptr;
}

std::int32_t DirectorCombatRules::getAttackBlockResult(SimObject* attack)
{
   const auto* played = dynamic_cast<Attack*>(attack);
   return played ? played->blockResult : 0;
}

bool DirectorCombatRules::isCombatProp(SimObject* object)
{
   // Classes register before the program runs: the record is found once (none until the
   // class exists), and a prop group of thousands costs a pointer test each.
   static const AbstractClassRep* const rep = AbstractClassRep::findClassRep("CombatStatePropInstance");
   return rep && object && object->getClassRep() == rep;
}
