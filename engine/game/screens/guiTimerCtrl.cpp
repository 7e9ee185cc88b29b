/*
 * Runs a countdown and pushes its outcome to a list of other controls. setTime fills both the
 * total and the time left; advanceTime lowers the latter and derives activity and progress from
 * the two. The timer's own active flag is tested before the pause, so a paused timer that goes
 * inactive still resets the others.
 */
#include "game/screens/guiTimerCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiTimerCtrl);

void GuiTimerCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("time", TypeF32, FieldOf(GuiTimerCtrl, mTime));
}

void GuiTimerCtrl::setTime(float seconds)
{
   mTime = mTimeLeft = seconds;
}

void GuiTimerCtrl::advanceTime(float timeDelta)
{
   if (!mActive) {
      for (GuiControl* other : mOtherControls)
         if (other) {
            other->setActiveState(false);
            other->setProgress(0.0f);
         }
      return;
   }
   if (mPaused)
      return;
   mTimeLeft = std::max(0.0f, mTimeLeft - timeDelta);
   const bool running = mTimeLeft > 0.0f;
   // 10 s in total with 4 left gives 0.6; a total of 0 counts as finished instead of dividing by
   // zero.
   const float progress = mTime > 0.0f ? 1.0f - mTimeLeft / mTime : 1.0f;
   for (GuiControl* other : mOtherControls)
      if (other) {
         if (other->isActive() != running)
            other->setActiveState(running);
         other->setProgress(progress);
      }
}

ConsoleMethod(GuiTimerCtrl, setTime, void, 3, 3, "(seconds)")
{
   object->setTime(float(std::atof(argv[2])));
}

ConsoleMethod(GuiTimerCtrl, addOtherControl, void, 3, 3, "(control)")
{
   GuiControl* control = nullptr;
   if (!Sim::findObject(argv[2], control)) {
      Con::printError("Can't find GuiControl: %s", argv[2]);
      return;
   }
   object->addOtherControl(control);
}

ConsoleMethod(GuiTimerCtrl, clearOtherControls, void, 2, 2, "()")
{
   object->clearOtherControls();
}

ConsoleMethod(GuiTimerCtrl, pause, void, 2, 2, "()")
{
   object->setPaused(true);
}

ConsoleMethod(GuiTimerCtrl, unpause, void, 2, 2, "()")
{
   object->setPaused(false);
}
