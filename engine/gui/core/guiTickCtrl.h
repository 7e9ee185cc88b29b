#pragma once
// GuiTickCtrl: a control that also ticks on the fixed 32 ms steps of ITickable (the fading
// label, the effect controls and the inspector groups build on it). The ticks do nothing here;
// "setProcessTicks" turns them on or off. Main thread only.

#include "gui/core/guiControl.h"
#include "sim/tickable.h"

class GuiTickCtrl : public GuiControl, public virtual ITickable {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiTickCtrl);

   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float) override {}
};
