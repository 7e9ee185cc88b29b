#pragma once
// Stand-ins for what the game view asks of the presentation manager until it lands: no
// presentation runs; the presentation's clicking flag is held here and the cell-transition
// requests are only counted.
//
// Main thread only.

#include <cstdint>

namespace GameTSCtrlSeams {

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
