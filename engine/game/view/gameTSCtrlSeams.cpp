#include "game/view/gameTSCtrlSeams.h"

#include <utility>

namespace GameTSCtrlSeams {
namespace {

struct SeamState {
   PlayerQueries players;
   bool clickingDisabled = false;
   std::uint32_t cellTransitionArms = 0;
};

SeamState& state()
{
   static SeamState seams;
   return seams;
}

bool ask(const std::function<bool(SimObject*)>& query, SimObject* object)
{
   return object && query && query(object);
}

} // namespace

bool isPlayer(SimObject* object)
{
   return ask(state().players.isPlayer, object);
}

bool isAttackingOutOfCombat(SimObject* player)
{
   return ask(state().players.isAttackingOutOfCombat, player);
}

bool isIgnoringMovement(SimObject* player)
{
   return ask(state().players.isIgnoringMovement, player);
}

void setPlayerQueries(PlayerQueries queries)
{
   state().players = std::move(queries);
}

bool isClickingDisabled()
{
   return state().clickingDisabled;
}

void setClickingDisabled(bool disabled)
{
   state().clickingDisabled = disabled;
}

bool isDoingPresentation()
{
   return false;
}

void armCellTransition()
{
   ++state().cellTransitionArms;
}

std::uint32_t getCellTransitionArmCount()
{
   return state().cellTransitionArms;
}

void resetCellTransitionArmCount()
{
   state().cellTransitionArms = 0;
}

} // namespace GameTSCtrlSeams
