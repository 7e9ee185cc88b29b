#pragma once
// Stand-ins for what the game view asks of the characters and of the presentation manager
// until those subsystems land: no object is a character, no character attacks or ignores
// movement, no presentation runs; the presentation's clicking flag is held here and the
// cell-transition requests are only counted.
//
// Main thread only. Tests replace the character answers through setPlayerQueries.

#include <cstdint>
#include <functional>

class SimObject;

namespace GameTSCtrlSeams {

struct PlayerQueries {
   // The object is a character (Player).
   std::function<bool(SimObject*)> isPlayer;
   // The character's animation state is "CombatAttack" while it is not in combat.
   std::function<bool(SimObject*)> isAttackingOutOfCombat;
   // The character ignores movement requests.
   std::function<bool(SimObject*)> isIgnoringMovement;
};

bool isPlayer(SimObject* object);
bool isAttackingOutOfCombat(SimObject* player);
bool isIgnoringMovement(SimObject* player);
// Replaces the answers (empty members answer false).
void setPlayerQueries(PlayerQueries queries);

// The presentation manager's clicking-disabled flag.
bool isClickingDisabled();
void setClickingDisabled(bool disabled);
// True while the presentation manager runs a presentation.
bool isDoingPresentation();
// Asks the presentation manager to arm its cell transition.
void armCellTransition();
// How many times armCellTransition was called; reset sets it back to 0.
std::uint32_t getCellTransitionArmCount();
void resetCellTransitionArmCount();

} // namespace GameTSCtrlSeams
