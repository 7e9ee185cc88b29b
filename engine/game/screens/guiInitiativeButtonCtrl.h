#pragma once
// GuiInitiativeButtonCtrl: follows one timer of an initiative timer bank on the per-frame
// advance. It fills as the timer runs down (drops animate over two seconds, rises are
// immediate), slides its content in with the fill, raises "onStateChange" with "1" when it
// becomes full and "0" when it stops being full, makes its other controls active only while
// full and feeds them the fill as progress, and is held empty while one of its dependency
// buttons (with a bank) is not full: the dependency puts its timer back to the maximum every
// frame. Nothing is drawn, not even the children, without a bank or while inactive.
//
// The bank and both lists hold self-clearing references: a deleted bank reads as none and a
// deleted listed control is skipped. A handle that names no timer reads as a run-out timer
// (the button is full). Main thread only.

#include "gui/core/guiTickCtrl.h"

#include <cstdint>
#include <vector>

class InitiativeTimerBank;

class GuiInitiativeButtonCtrl : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   static constexpr float kAdjustTime = 2.0f;

   DECLARE_CONOBJECT(GuiInitiativeButtonCtrl);
   static void initPersistFields();

   void setTimer(InitiativeTimerBank* bank, std::int32_t handle);
   void clearTimer();
   InitiativeTimerBank* getTimerBank() const { return mTimerBank; }
   std::int32_t getHandle() const { return mTimerHandle; }
   // Appends the control and starts the fill over from empty.
   void addOtherControl(GuiControl* control);
   void clearOtherControls() { mOtherControls.clear(); }
   void addDependencyControl(GuiInitiativeButtonCtrl* control) { mDependencyControls.emplace_back(control); }
   void clearDependencyControls() { mDependencyControls.clear(); }
   float getFill() const { return mFill; }

   void advanceTime(float timeDelta) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   void feedOthers(bool active, float progress);

   SimObjectPtr<InitiativeTimerBank> mTimerBank;
   std::int32_t mTimerHandle = 0;
   std::vector<SimObjectPtr<GuiControl>> mOtherControls;
   std::vector<SimObjectPtr<GuiInitiativeButtonCtrl>> mDependencyControls;
   float mFill = 0.0f;
   float mLastRawFill = 0.0f;
   float mAdjustTimeLeft = 0.0f;
   float mAdjustTime = kAdjustTime;
   bool mReverseOffset = false;
   float mClampPCT = 0.0f;
};
