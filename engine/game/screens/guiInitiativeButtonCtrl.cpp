/*
 * Turns the remaining fraction of a bank timer into a fill from 0 to 1, and uses that fill to
 * slide the button's content and drive other controls. advanceTime does the work each frame: it
 * checks the dependencies, reads the timer, smooths drops, tells the script about a change of
 * fullness and then feeds the listed controls. onRender only reads the resulting mFill.
 */
#include "game/screens/guiInitiativeButtonCtrl.h"

#include "combat/initiative/initiativeTimerBank.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiInitiativeButtonCtrl);

void GuiInitiativeButtonCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("reverseOffset", TypeBool, FieldOf(GuiInitiativeButtonCtrl, mReverseOffset));
   addField("clampPCT", TypeF32, FieldOf(GuiInitiativeButtonCtrl, mClampPCT));
}

// The fill is kept, so the next advance moves on from the previous timer's value.
void GuiInitiativeButtonCtrl::setTimer(InitiativeTimerBank* bank, std::int32_t handle)
{
   mTimerBank = bank;
   mTimerHandle = handle;
}

void GuiInitiativeButtonCtrl::clearTimer()
{
   mTimerBank = nullptr;
   // The null bank alone marks the absence of a timer; 0 is also a handle setTimer accepts.
   mTimerHandle = 0;
}

void GuiInitiativeButtonCtrl::addOtherControl(GuiControl* control)
{
   mOtherControls.emplace_back(control);
   // No "onStateChange" is raised here. If the button was full and its timer has run out, the next
   // advance raises "1" again.
   mFill = mLastRawFill = mAdjustTimeLeft = 0.0f;
}

void GuiInitiativeButtonCtrl::feedOthers(bool active, float progress)
{
   for (GuiControl* other : mOtherControls)
      if (other) {
         if (other->isActive() != active)
            other->setActiveState(active);
         other->setProgress(progress);
      }
}

void GuiInitiativeButtonCtrl::advanceTime(float timeDelta)
{
   InitiativeTimerBank* bank = mTimerBank;
   if (!bank || !bank->isTickProcessing() || !mActive) {
      for (GuiControl* other : mOtherControls)
         if (other) {
            other->setActiveState(false);
            other->setProgress(0.0f);
         }
      return;
   }
   // The negative value means no dependency has decided the fraction yet; a timer's own fraction
   // is clamped to 0..1.
   float raw = -1.0f;
   for (GuiInitiativeButtonCtrl* dependency : mDependencyControls)
      if (dependency && dependency->mFill < 1.0f && dependency->mTimerBank) {
         bank->resetSingleTimerInitiative(mTimerHandle);
         raw = 1.0f;
         break;
      }
   if (raw < 0.0f)
      raw = std::clamp(bank->getTimerFraction(mTimerHandle), 0.0f, 1.0f);
   float f = 1.0f - raw;
   // Only a fall in the raw fill restarts the countdown, so a steady low value lets the running
   // animation finish.
   if (f < mLastRawFill)
      mAdjustTimeLeft = mAdjustTime;
   mAdjustTimeLeft = std::max(0.0f, mAdjustTimeLeft - timeDelta);
   mLastRawFill = f;
   const bool wasFull = mFill == 1.0f;
   // From a full button whose timer is reset, steps of 0.5 seconds give 0.75, 0.375, 0.09375 and
   // 0.
   if (f < mFill)
      f = mFill - (1.0f - mAdjustTimeLeft / mAdjustTime) * (mFill - f);
   mFill = std::clamp(f, 0.0f, 1.0f);
   const bool full = mFill == 1.0f;
   if (full != wasFull) {
      // The callback may delete the button.
      SimObjectPtr<GuiInitiativeButtonCtrl> self(this);
      Con::callMethod(this, "onStateChange", {full ? "1" : "0"});
      if (self.isNull())
         return;
   }
   float progress = mFill;
   // Outside a drop, the listed controls wait at mClampPCT until the button is full: with 0.9, a
   // fill of 0.95 is fed as 0.9 and a fill of 1 as 1. Zero turns this off.
   if (mFill <= mLastRawFill && mClampPCT != 0.0f && mClampPCT <= mFill && mFill < 1.0f)
      progress = mClampPCT;
   feedOthers(mFill == 1.0f, progress);
}

void GuiInitiativeButtonCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mTimerBank || !mActive)
      return;
   // The content starts a full width to the left, or a full height below when reversed. At fill
   // 0.25 and width 200 it is drawn 150 to the left.
   Point2F at = offset;
   if (mReverseOffset)
      at.y += (1.0f - mFill) * mExtent.y;
   else
      at.x -= (1.0f - mFill) * mExtent.x;
   Parent::onRender(at, updateRect);
}

namespace {
GuiControl* findControl(const char* name)
{
   GuiControl* control = nullptr;
   if (!Sim::findObject(name, control))
      Con::printError("Can't find GuiControl: %s", name);
   return control;
}
} // namespace

ConsoleMethod(GuiInitiativeButtonCtrl, setTimer, void, 4, 4, "(bank, handle)")
{
   // Text that is not a number reads as 0 and is accepted; a negative handle leaves the current
   // timer in place.
   const std::int32_t handle = std::int32_t(std::strtol(argv[3], nullptr, 10));
   if (handle < 0)
      return;
   InitiativeTimerBank* bank = nullptr;
   if (Sim::findObject(argv[2], bank))
      object->setTimer(bank, handle);
}

ConsoleMethod(GuiInitiativeButtonCtrl, clearTimer, void, 2, 2, "()")
{
   object->clearTimer();
}

ConsoleMethod(GuiInitiativeButtonCtrl, getHandle, const char*, 2, 2, "()")
{
   char* out = Con::getReturnBuffer(16);
   std::snprintf(out, 16, "%d", object->getHandle());
   return out;
}

ConsoleMethod(GuiInitiativeButtonCtrl, addOtherControl, void, 3, 3, "(control)")
{
   if (GuiControl* control = findControl(argv[2]))
      object->addOtherControl(control);
}

ConsoleMethod(GuiInitiativeButtonCtrl, clearOtherControls, void, 2, 2, "()")
{
   object->clearOtherControls();
}

ConsoleMethod(GuiInitiativeButtonCtrl, addDependancyControl, void, 3, 3, "(button)")
{
   GuiInitiativeButtonCtrl* button = nullptr;
   if (!Sim::findObject(argv[2], button)) {
      Con::printError("Can't find GuiControl: %s", argv[2]);
      return;
   }
   // Do not pass the button itself: below full it would reset its own timer on every advance.
   object->addDependencyControl(button);
}

ConsoleMethod(GuiInitiativeButtonCtrl, clearDependancyControls, void, 2, 2, "()")
{
   object->clearDependencyControls();
}
