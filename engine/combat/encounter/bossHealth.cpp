/*
 * Eases a displayed health value toward a target that script sets, and passes both values inverted
 * to two GUI controls. Script attaches the controls by path through the two console methods, and
 * advanceTime feeds whichever of them are present.
 */
#include "combat/encounter/bossHealth.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "gui/core/guiControl.h"

#include <algorithm>

IMPLEMENT_CONOBJECT(BossHealth);

void BossHealth::initPersistFields()
{
   Parent::initPersistFields();
   addField("desiredHealth", TypeF32, FieldOf(BossHealth, desiredHealth));
}

void BossHealth::advanceTime(float seconds)
{
   const float step = kSlidePerSecond * seconds;
   // The clamp keeps a step from overshooting the target: from 1.0 toward 0.98, a 0.1 s frame
   // steps 0.05 but stops at 0.98.
   if (mShownHealth > desiredHealth)
      mShownHealth = std::max(mShownHealth - step, desiredHealth);
   else if (mShownHealth < desiredHealth)
      mShownHealth = std::min(mShownHealth + step, desiredHealth);
   // An unattached or deleted control reads as null and is skipped. Health 0.25 gives progress
   // 0.75.
   if (GuiControl* slide = mSlideControl)
      slide->setProgress(1.0f - mShownHealth);
   if (GuiControl* pop = mPopControl)
      pop->setProgress(1.0f - desiredHealth);
}

ConsoleMethod(BossHealth, assignSlideControl, void, 3, 3, "(control) - the control that shows the sliding value.")
{
   // The cast turns an object of another type into null, so it fails like an unknown path and the
   // earlier control stays attached.
   auto* control = dynamic_cast<GuiControl*>(Sim::findObjectByPath(argv[2]));
   if (!control) {
      Con::printError("Failed to connect slide control %s to boss health!", argv[2]);
      return;
   }
   object->setSlideControl(control);
}

ConsoleMethod(BossHealth, assignPopControl, void, 3, 3, "(control) - the control that shows the target value at once.")
{
   auto* control = dynamic_cast<GuiControl*>(Sim::findObjectByPath(argv[2]));
   if (!control) {
      Con::printError("Failed to connect pop control %s to boss health!", argv[2]);
      return;
   }
   object->setPopControl(control);
}
