#pragma once
// GuiUnveilChildCtrl: reveals its children from left to right by widening itself from zero
// width (its own rectangle only: the children keep their geometry and draw clipped to it),
// and afterwards can wipe: grow about its centre to wipeScale times its size, 30 % faster
// every frame. The base geometry follows the control's own while no effect runs. A
// non-positive timeToUnveil or wipeTime completes that effect on its first frame.
// Main thread only.

#include "gui/core/guiControl.h"
#include "sim/tickable.h"

class GuiUnveilChildCtrl : public GuiControl, public virtual ITickable {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiUnveilChildCtrl);
   static void initPersistFields();

   void prepareToUnveil();
   void unveil();
   // Ignored while prepared or unveiling.
   void doWipe();
   void resetAfterWipe();

   bool isUnveilPrepared() const { return mUnveilPrepared; }
   bool isUnveiling() const { return mUnveiling; }
   bool isWiping() const { return mWiping; }
   bool isWipeDone() const { return mWipeDone; }
   float getUnveilWidth() const { return mUnveilWidth; }
   const Point2F& getBaseExtent() const { return mBaseExtent; }
   const Point2F& getBasePosition() const { return mBasePosition; }

   // While prepared or unveiling: written straight into the control's own rectangle.
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float timeDelta) override;

private:
   float mTimeToUnveil = 1.0f;
   float mWipeTime = 1.0f;
   float mWipeScale = 1.0f;
   Point2F mBaseExtent{100.0f, 100.0f};
   Point2F mBasePosition{0.0f, 0.0f};
   float mUnveilRate = 1.0f;
   bool mUnveilAtOnce = false; // the last preparation had no time to unveil in
   float mUnveilWidth = 0.0f;
   bool mUnveilPrepared = false;
   bool mUnveiling = false;
   bool mWiping = false;
   bool mWipeAtOnce = false; // the wipe had no time to take
   bool mWipeDone = false;
   float mWipeVelocity[4] = {0.0f, 0.0f, 0.0f, 0.0f};
   Point2F mWipeTargetPosition{0.0f, 0.0f};
   Point2F mWipeTargetExtent{0.0f, 0.0f};
};
