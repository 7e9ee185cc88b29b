// The party a character belongs to while no combat director answers: every server character
// that walks on its own carries a navigator, so those characters are the party.
#include "combat/combatRules.h"

#include "game/player/player.h"

bool CombatRules::findPartyOf(SimObject* character, std::vector<Player*>& members)
{
   if (!character)
      return false;
   std::vector<Player*> found;
   for (Player* player = Player::getPlayerListHead(); player; player = player->getNextPlayer())
      if (player->getNavigator())
         found.push_back(player);
   if (found.empty())
      return false;
   members = std::move(found);
   return true;
}
