#pragma once
// GuiSplatCtrl: lands with a splat: jumps to scaleFactor times its normal size about its
// centre and settles back to the normal size over the frames, then runs "onDoneSplat". While
// no splat runs, the normal geometry follows the control's own; a move during a splat moves
// the point it settles on. A non-positive time or scale settles on the first frame.
// Main thread only.

#include "gui/core/guiControl.h"
#include "sim/tickable.h"

class GuiSplatCtrl : public GuiControl, public virtual ITickable {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiSplatCtrl);
   static void initPersistFields();

   // Starts (or starts over) a splat.
   void splat();
   bool isSplatting() const { return mSplatting; }
   float getSplatScale() const { return mSplatScale; }
   const Point2F& getBaseExtent() const { return mBaseExtent; }
   const Point2F& getBasePosition() const { return mBasePosition; }

   void moveTo(const Point2F& position) override;
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float timeDelta) override;

private:
   // Base geometry scaled by s about its centre, whole units.
   void applyScale(float s);

   float mScaleFactor = 1.0f;
   float mTimeToSplat = 1.0f;
   Point2F mBaseExtent{100.0f, 100.0f};
   Point2F mBasePosition{0.0f, 0.0f};
   float mSplatScale = 1.0f;
   bool mSplatting = false;
};
