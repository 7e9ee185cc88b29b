/*
 * Keeps one shared record, built on first use, of the clicking flag and the arm count; the setters
 * change it and the queries read it back. Resetting the count leaves the flag alone.
 */
#include "game/view/gameTSCtrlSeams.h"

namespace GameTSCtrlSeams {
namespace {

struct SeamState {
   bool clickingDisabled = false;
   std::uint32_t cellTransitionArms = 0;
};

SeamState& state()
{
   static SeamState seams;
   return seams;
}

} // namespace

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
