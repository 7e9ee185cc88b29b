#pragma once
// GuiTimerCtrl: counts a time down on the per-frame advance and drives other controls from it:
// they are active while time is left and get the part of the time gone as their progress. It
// has no end callback: at 0 the other controls stay inactive with full progress. While the
// timer itself is inactive they are inactive with no progress; paused, they keep their state.
// The list holds self-clearing references, so a deleted control is skipped. Main thread only.

#include "gui/core/guiTickCtrl.h"

#include <vector>

class GuiTimerCtrl : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiTimerCtrl);
   static void initPersistFields();

   // The total and the time left, in seconds.
   void setTime(float seconds);
   float getTimeLeft() const { return mTimeLeft; }
   void addOtherControl(GuiControl* control) { mOtherControls.emplace_back(control); }
   void clearOtherControls() { mOtherControls.clear(); }
   void setPaused(bool paused) { mPaused = paused; }
   bool isPaused() const { return mPaused; }

   void advanceTime(float timeDelta) override;

private:
   float mTime = 0.0f;
   float mTimeLeft = 0.0f;
   bool mPaused = false;
   std::vector<SimObjectPtr<GuiControl>> mOtherControls;
};
