#pragma once
// BossHealth: a boss's health bar. The shown value slides toward desiredHealth at 0.5 per
// second; every frame the slide control gets 1 - shown and the pop control 1 - desired
// through GuiControl::setProgress.
//
// Lifetimes: the Sim layer's; the two controls are only referenced and the references
// clear themselves when a control is deleted. Frames come from the ITickable lists for as
// long as the object exists. Main thread only.

#include "console/sim/simBase.h"
#include "sim/tickable.h"

class GuiControl;

class BossHealth : public SimObject, public ITickable {
   typedef SimObject Parent;

public:
   static constexpr float kSlidePerSecond = 0.5f;

   DECLARE_CONOBJECT(BossHealth);
   static void initPersistFields();

   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float seconds) override;

   float getShownHealth() const { return mShownHealth; }
   void setSlideControl(GuiControl* control) { mSlideControl = control; }
   void setPopControl(GuiControl* control) { mPopControl = control; }

   float desiredHealth = 1.0f;

private:
   float mShownHealth = 1.0f;
   SimObjectPtr<GuiControl> mSlideControl;
   SimObjectPtr<GuiControl> mPopControl;
};
