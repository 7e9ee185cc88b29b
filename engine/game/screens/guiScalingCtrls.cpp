/*
 * Changes scale or alpha over time, with a time step that updates state and a layout or draw that
 * reads it. GuiScalingCtrl steps its scale on ticks and resizes its children, under script
 * control. The two buttons update in advanceTime and draw through the shared drawScaled. The
 * pulsing button replaces its parent's advanceTime without calling it, so it swells in one jump
 * and leaves the gradual timer alone.
 */
#include "game/screens/guiScalingCtrls.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/font/gSurface.h"
#include "game/screens/screenClock.h"
#include "platformSDL/platformStrings.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CONOBJECT(GuiScalingCtrl);
IMPLEMENT_CONOBJECT(GuiScalingBitmapButtonCtrl);
IMPLEMENT_CONOBJECT(GuiPulsingScalingBitmapButtonCtrl);

//------------------------------------------------------------------------------ scaling control

void GuiScalingCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("scaleFromBottom", TypeBool, FieldOf(GuiScalingCtrl, mScaleFromBottom));
   addField("targetScale", TypeF32, FieldOf(GuiScalingCtrl, mTargetScale));
   addField("scaleTime", TypeF32, FieldOf(GuiScalingCtrl, mScaleTime));
}

// Takes a fraction, not a percentage: 0.25 means a quarter of the height. It is not clamped.
void GuiScalingCtrl::setCurrentScalePercentage(float fraction)
{
   mTargetScale = mCurrentScale = fraction;
   mScaling = false;
   layOutChildren();
}

void GuiScalingCtrl::layOutChildren()
{
   const float h = mExtent.y * mCurrentScale;
   // Keeps the lower edges together: at height 200 and scale 0.25 the children are 50 high and
   // start at 150. All children share this one rectangle.
   const float top = mScaleFromBottom ? (1.0f - mCurrentScale) * mExtent.y : 0.0f;
   for (SimObject* object : *this) {
      auto* child = static_cast<GuiControl*>(object);
      child->resizeTo(Point2F(mExtent.x, h));
      child->moveTo(Point2F(0.0f, top));
   }
}

void GuiScalingCtrl::processTick()
{
   if (!mScaling || mScalingPaused)
      return;
   if (mCurrentScale == mTargetScale)
      mScaling = false;
   else {
      // mScaleTime is the seconds for a change of 1.0, not for the distance left. At 1 second a 32
      // ms tick moves 0.032, so 0 to 1 takes 32 ticks, the last one cut short at the target.
      float step = float(kTickMs) / 1000.0f / mScaleTime;
      if (mCurrentScale > mTargetScale)
         step = -step;
      // A zero time makes the step infinite: it lands on the target at once.
      if ((step >= 0.0f && mTargetScale <= mCurrentScale + step) || (step < 0.0f && mTargetScale >= mCurrentScale + step) ||
          std::isnan(step)) {
         mCurrentScale = mTargetScale;
         mScaling = false;
      }
      else
         mCurrentScale += step;
   }
   // Also runs when the target was already reached, so startScaling lays the children out once
   // even with nothing to change.
   layOutChildren();
}

ConsoleMethod(GuiScalingCtrl, setCurrentScalePercentage, void, 3, 3, "(fraction)")
{
   object->setCurrentScalePercentage(float(std::atof(argv[2])));
}

ConsoleMethod(GuiScalingCtrl, startScaling, void, 2, 2, "()")
{
   object->startScaling();
}

ConsoleMethod(GuiScalingCtrl, stopScaling, void, 2, 2, "()")
{
   object->stopScaling();
}

ConsoleMethod(GuiScalingCtrl, setPaused, void, 3, 3, "(flag)")
{
   object->setPaused(stringToBool(argv[2]));
}

//------------------------------------------------------------------------------ scaling button

void GuiScalingBitmapButtonCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("scaleTime", TypeF32, FieldOf(GuiScalingBitmapButtonCtrl, mScaleTime));
   addField("scaleFactor", TypeF32, FieldOf(GuiScalingBitmapButtonCtrl, mScaleFactor));
   addField("alwaysOverrideClip", TypeBool, FieldOf(GuiScalingBitmapButtonCtrl, mAlwaysOverrideClip));
}

void GuiScalingBitmapButtonCtrl::setActiveState(bool active)
{
   if (!active)
      unlockMouse();
   Parent::setActiveState(active);
}

void GuiScalingBitmapButtonCtrl::advanceTime(float timeDelta)
{
   // No swelling time: full size at once while highlighted (the ratio would divide by zero).
   if (!(mScaleTime > 0.0f)) {
      mScaleTimer = 0.0f;
      mCurrentScale = mMouseOver ? mScaleFactor : 1.0f;
      return;
   }
   // Counts milliseconds up under the mouse and down after it leaves. With a time of 100 and a
   // factor of 1.1, hovering for 0.05 s gives 50 and a scale of 1.05.
   mScaleTimer += (mMouseOver ? 1.0f : -1.0f) * timeDelta * 1000.0f;
   mScaleTimer = std::clamp(mScaleTimer, 0.0f, mScaleTime);
   mCurrentScale = 1.0f + (mScaleFactor - 1.0f) * mScaleTimer / mScaleTime;
}

void GuiScalingBitmapButtonCtrl::drawScaled(const TextureRef& texture, const RectF& rect, bool swollen,
                                            const ColorI* color)
{
   // Put back at the end, or controls drawn later would be cut to this button's rectangle.
   const RectF saved = GSurface::getClipRect();
   if (swollen)
      GSurface::setClipRect(rect);
   GSurface::clearBitmapTint();
   GSurface::drawBitmapStretch(texture, rect, mFlip, 0.0f, false, GSurface::kFactorOneMinusSrcAlpha, color);
   GSurface::setClipRect(saved);
}

namespace {
// rect grown by scale about its centre.
RectF grown(const Point2F& offset, const Point2F& extent, float scale)
{
   const float w = scale * extent.x, h = scale * extent.y;
   return RectF(offset.x - (w - extent.x) * 0.5f, offset.y - (h - extent.y) * 0.5f, w, h);
}
} // namespace

void GuiScalingBitmapButtonCtrl::renderButton(const TextureRef& texture, const Point2F& offset, const RectF&)
{
   if (!texture)
      return;
   // Without mAlwaysOverrideClip the button drops to its plain size as soon as the mouse leaves;
   // with it, the gradual shrinking shows too.
   const bool swollen = mAlwaysOverrideClip || (mMouseOver && mActive);
   drawScaled(texture, swollen ? grown(offset, mExtent, mCurrentScale) : RectF(offset, mExtent), swollen, nullptr);
}

//------------------------------------------------------------------------------ pulsing button

void GuiPulsingScalingBitmapButtonCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("minAlpha", TypeS32, FieldOf(GuiPulsingScalingBitmapButtonCtrl, mMinAlpha));
   addField("pulseRateMS", TypeS32, FieldOf(GuiPulsingScalingBitmapButtonCtrl, mPulseRateMS));
}

void GuiPulsingScalingBitmapButtonCtrl::advanceTime(float)
{
   const std::uint32_t now = ScreenClock::shared().gameTimeMs();
   // Moving the start along holds the phase at 0, so alpha stays 255 and the next pulse begins
   // opaque.
   if (mMouseOver || !mActive)
      mPulseStart = now;
   // No period: held opaque (the phase would divide by zero).
   if (mPulseRateMS <= 0) {
      mPulseAlpha = 255;
      return;
   }
   // Runs from 0 to 2 over a period, then the upper half folds back. With mMinAlpha 153 and a rate
   // of 1000, 250 ms gives 0.5 and alpha 204, and 500 ms gives 153.
   double x = std::fmod(double(now - mPulseStart), double(mPulseRateMS)) / (double(mPulseRateMS) * 0.5);
   if (x > 1.0)
      x = 2.0 - x;
   mPulseAlpha = 255 - std::int32_t(std::trunc(double(255 - mMinAlpha) * x));
}

void GuiPulsingScalingBitmapButtonCtrl::renderButton(const TextureRef& texture, const Point2F& offset, const RectF&)
{
   if (!texture)
      return;
   const bool swollen = mMouseOver && mActive;
   // mMinAlpha has no range check, so the alpha can leave 0 to 255, and the cast alone would wrap
   // it.
   const ColorI color(255, 255, 255, std::uint8_t(std::clamp(mPulseAlpha, 0, 255)));
   drawScaled(texture, swollen ? grown(offset, mExtent, mScaleFactor) : RectF(offset, mExtent), swollen, &color);
}
