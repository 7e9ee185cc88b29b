#pragma once
// Controls that change size or transparency toward a target or in a rhythm:
//  - GuiScalingCtrl: lays its children out at a fraction of its height that moves toward a
//    target on the fixed 32 ms ticks (bars and gauges that fill or drain), anchored at the top
//    or the bottom;
//  - GuiScalingBitmapButtonCtrl: a bitmap button that swells about its centre while the mouse
//    is over it, drawn outside its parent's clip while swollen;
//  - GuiPulsingScalingBitmapButtonCtrl: a bitmap button whose alpha pulses on the game clock
//    until the mouse reaches it (held opaque while hovered or inactive).
// The buttons work per frame (ITickable::advanceTime). Non-positive times settle at once
// instead of dividing by zero. Main thread only.

#include "gui/controls/guiBitmapButtonCtrl.h"
#include "sim/tickable.h"

#include <cstdint>

class GuiScalingCtrl : public GuiControl, public ITickable {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiScalingCtrl);
   static void initPersistFields();

   // Shows that fraction at once (also the new target) and stops a running change.
   void setCurrentScalePercentage(float fraction);
   void startScaling() { mScaling = true; }
   void stopScaling() { mScaling = false; }
   void setPaused(bool paused) { mScalingPaused = paused; }
   bool isScaling() const { return mScaling; }
   float getCurrentScale() const { return mCurrentScale; }

   void interpolateTick(float) override {}
   void processTick() override;
   void advanceTime(float) override {}

private:
   void layOutChildren();

   bool mScaleFromBottom = false;
   float mTargetScale = 1.0f;
   float mScaleTime = 1.0f;
   bool mScaling = false;
   bool mScalingPaused = false;
   float mCurrentScale = 1.0f;
};

class GuiScalingBitmapButtonCtrl : public GuiBitmapButtonCtrl, public ITickable {
   typedef GuiBitmapButtonCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiScalingBitmapButtonCtrl);
   static void initPersistFields();

   float getCurrentScale() const { return mCurrentScale; }

   // A button made inactive lets go of the mouse first.
   void setActiveState(bool active) override;

   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float timeDelta) override;

protected:
   void renderButton(const TextureRef& texture, const Point2F& offset, const RectF& updateRect) override;
   // Draws texture into rect with the button's flip, under a clip of rect when swollen.
   void drawScaled(const TextureRef& texture, const RectF& rect, bool swollen, const ColorI* color);

   float mScaleTime = 100.0f;
   float mScaleFactor = 1.1f;
   bool mAlwaysOverrideClip = false;
   float mScaleTimer = 0.0f;
   float mCurrentScale = 1.0f;
};

class GuiPulsingScalingBitmapButtonCtrl : public GuiScalingBitmapButtonCtrl {
   typedef GuiScalingBitmapButtonCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiPulsingScalingBitmapButtonCtrl);
   static void initPersistFields();

   std::int32_t getPulseAlpha() const { return mPulseAlpha; }

   void advanceTime(float timeDelta) override;

protected:
   void renderButton(const TextureRef& texture, const Point2F& offset, const RectF& updateRect) override;

private:
   std::int32_t mMinAlpha = 153;
   std::int32_t mPulseRateMS = 1000;
   std::int32_t mPulseAlpha = 255;
   std::uint32_t mPulseStart = 0;
};
