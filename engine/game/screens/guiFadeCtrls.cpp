/*
 * Draws bitmaps that fade by the clock, and moves a control along a vector. The bitmap controls
 * keep only a wake time: each render works out the elapsed milliseconds, finds the phase they fall
 * in and derives the opacity, so skipped frames do not disturb the schedule. Waking restarts it,
 * and reaching the end sets the done field for scripts to read. Mouse and key presses are passed
 * to the control's script method "click". The drifting control instead adds up the time handed to
 * advanceTime.
 */
#include "game/screens/guiFadeCtrls.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gSurface.h"
#include "game/screens/screenClock.h"
#include "platformSDL/platformStrings.h"

#include <cmath>
#include <cstdio>

IMPLEMENT_CONOBJECT(GuiFadeinBitmapCtrl);
IMPLEMENT_CONOBJECT(GuiFadeinAlphaBitmapCtrl);
IMPLEMENT_CONOBJECT(GuiFadeoutBitmapCtrl);
IMPLEMENT_CONOBJECT(GuiExpandAndFadeoutBitmapCtrl);
IMPLEMENT_CONOBJECT(GuiDriftCtrl);

namespace {
std::uint32_t now()
{
   return ScreenClock::shared().realTimeMs();
}

// trunc(255 * part / whole), the quotient in floating point.
std::int32_t share255(std::uint32_t part, std::uint32_t whole)
{
   // Working in double keeps 255 * part from overflowing 32 bits. 250 of 1000 gives 63.75, so 63.
   // The whole must not be 0; callers ensure this because a phase of zero length never matches
   // their range tests.
   return std::int32_t(std::trunc(255.0 * double(part) / double(whole)));
}

void click(SimObject* control)
{
   Con::callMethod(control, "click");
}
} // namespace

//------------------------------------------------------------------------------ fade in (overlay)

void GuiFadeinBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("fadeinTime", TypeS32, FieldOf(GuiFadeinBitmapCtrl, mFadeinTime));
   addField("waitTime", TypeS32, FieldOf(GuiFadeinBitmapCtrl, mWaitTime));
   addField("fadeoutTime", TypeS32, FieldOf(GuiFadeinBitmapCtrl, mFadeoutTime));
   addField("done", TypeBool, FieldOf(GuiFadeinBitmapCtrl, mDone));
}

void GuiFadeinBitmapCtrl::resetWakeTime()
{
   mWakeTime = now();
}

bool GuiFadeinBitmapCtrl::onWake()
{
   // If the parent refuses to wake, the wake time and the done flag stay untouched.
   if (!Parent::onWake())
      return false;
   mWakeTime = now();
   mDone = false;
   return true;
}

void GuiFadeinBitmapCtrl::onMouseDown(const GuiEvent&)
{
   click(this);
}

bool GuiFadeinBitmapCtrl::onKeyDown(const GuiEvent&)
{
   click(this);
   return true;
}

// The alpha belongs to a black cover, so the picture appears as it falls. With times of 1000, 2000
// and 500, at 250 ms it is 255 - 63 = 192, from 1000 to 2999 it is 0, and at 3250 it is 127 on the
// way back to black.
void GuiFadeinBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   // The picture is drawn first so that the cover lands on top of it.
   Parent::onRender(offset, updateRect);
   // Unsigned subtraction stays right when the millisecond clock wraps past zero.
   const std::uint32_t e = now() - mWakeTime;
   const std::uint32_t f = std::uint32_t(mFadeinTime), w = std::uint32_t(mWaitTime), o = std::uint32_t(mFadeoutTime);
   if (e < f)
      mAlpha = 255 - share255(e, f);
   else if (e < f + w)
      mAlpha = 0;
   else if (e < f + w + o)
      mAlpha = share255(e - f - w, o);
   else {
      mDone = true;
      // After a fade-out the cover stays black; with no fade-out time the picture stays in view.
      mAlpha = o != 0 ? 255 : 0;
   }
   GSurface::fillRectCorners(offset, offset + mExtent, ColorI(0, 0, 0, std::uint8_t(mAlpha)));
}

//------------------------------------------------------------------------------ fade in (alpha)

void GuiFadeinAlphaBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("waitTime", TypeS32, FieldOf(GuiFadeinAlphaBitmapCtrl, mWaitTime));
   addField("fadeinTime", TypeS32, FieldOf(GuiFadeinAlphaBitmapCtrl, mFadeinTime));
   addField("holdTime", TypeS32, FieldOf(GuiFadeinAlphaBitmapCtrl, mHoldTime));
   addField("fadeOutTime", TypeS32, FieldOf(GuiFadeinAlphaBitmapCtrl, mFadeOutTime));
   addField("done", TypeBool, FieldOf(GuiFadeinAlphaBitmapCtrl, mDone));
}

void GuiFadeinAlphaBitmapCtrl::resetWakeTime()
{
   mWakeTime = now();
   mDone = false;
}

bool GuiFadeinAlphaBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   resetWakeTime();
   return true;
}

void GuiFadeinAlphaBitmapCtrl::onMouseDown(const GuiEvent&)
{
   click(this);
}

bool GuiFadeinAlphaBitmapCtrl::onKeyDown(const GuiEvent&)
{
   click(this);
   return true;
}

// Here the alpha is the bitmap's own. With wait 500, fade-in 1000, hold 2000 and fade-out 1000, it
// is 63 at 750 ms, 255 from 1500, and at 3750, a quarter into the fade-out, 191.
void GuiFadeinAlphaBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   const std::uint32_t e = now() - mWakeTime;
   const std::uint32_t w = std::uint32_t(mWaitTime), f = std::uint32_t(mFadeinTime), h = std::uint32_t(mHoldTime),
                       o = std::uint32_t(mFadeOutTime);
   std::int32_t a;
   if (e < w)
      a = 0;
   else if (e < w + f)
      a = share255(e - w, f);
   else if (o == 0) {
      // With no fade-out time the hold is not waited for: the control is done once the fade-in
      // ends, and stays opaque.
      a = 255;
      mDone = true;
   }
   else if (e < w + f + h)
      a = 255;
   else if (e < w + f + h + o)
      a = std::int32_t(std::trunc(255.0 * (1.0 - double(e - w - f - h) / double(o))));
   else {
      mDone = true;
      a = 0;
      // Hides the control for later frames; this one is still drawn, with alpha 0.
      setVisibility(false, false);
   }
   // Must be set before the parent draws, or the bitmap would show the previous frame's alpha.
   mColorOverride.alpha = std::uint8_t(a);
   Parent::onRender(offset, updateRect);
}

//------------------------------------------------------------------------------ fade out

void GuiFadeoutBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("waitTime", TypeS32, FieldOf(GuiFadeoutBitmapCtrl, mWaitTime));
   addField("fadeoutTime", TypeS32, FieldOf(GuiFadeoutBitmapCtrl, mFadeoutTime));
   addField("done", TypeBool, FieldOf(GuiFadeoutBitmapCtrl, mDone));
}

void GuiFadeoutBitmapCtrl::resetWakeTime()
{
   mWakeTime = now();
   mDone = false;
}

std::uint32_t GuiFadeoutBitmapCtrl::elapsedMs() const
{
   return now() - mWakeTime;
}

bool GuiFadeoutBitmapCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   resetWakeTime();
   return true;
}

void GuiFadeoutBitmapCtrl::onMouseDown(const GuiEvent&)
{
   click(this);
}

bool GuiFadeoutBitmapCtrl::onKeyDown(const GuiEvent&)
{
   click(this);
   return true;
}

// With a wait of 1000 and a fade of 500, 1200 ms gives 255 - 102 = 153. While paused the last
// alpha is kept and the done flag is not touched, but the bitmap is still drawn.
void GuiFadeoutBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mPaused) {
      const std::uint32_t e = elapsedMs();
      const std::uint32_t w = std::uint32_t(mWaitTime), o = std::uint32_t(mFadeoutTime);
      std::int32_t a;
      if (e < w)
         a = 255;
      else if (e < w + o)
         a = 255 - share255(e - w, o);
      else {
         mDone = true;
         a = 0;
      }
      mColorOverride.alpha = std::uint8_t(a);
   }
   GuiBitmapCtrl::onRender(offset, updateRect);
}

//------------------------------------------------------------------------------ expand and fade out

void GuiExpandAndFadeoutBitmapCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("expansionMultiple", TypeF32, FieldOf(GuiExpandAndFadeoutBitmapCtrl, mExpansionMultiple));
}

// Grows the control about its centre while the parent fades it. With a multiple of 3, halfway
// through the fade s is 2: a 100 by 50 control at (10, 10) becomes 200 by 100 at (-40, -15), and
// its centre stays at (60, 35).
void GuiExpandAndFadeoutBitmapCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mPaused) {
      const std::uint32_t e = elapsedMs();
      // The bounds are kept once and each size is worked out from them; scaling the current bounds
      // would compound the growth every frame.
      if (!mBoundsSaved) {
         mSavedBounds = RectF(mPosition, mExtent);
         mBoundsSaved = true;
      }
      const std::uint32_t w = std::uint32_t(mWaitTime), o = std::uint32_t(mFadeoutTime);
      const Point2F& p = mSavedBounds.point;
      const Point2F& size = mSavedBounds.extent;
      // Written straight in: children keep their layout and the parent is not told.
      if (e < w || mDone) {
         mPosition = p;
         mExtent = size;
      }
      else {
         // Past the end the full multiple is used, which also avoids dividing by zero when the
         // fade time is 0. The parent then sets the done flag, so the next unpaused render puts
         // the saved bounds back.
         const float s =
             e < w + o ? 1.0f + (mExpansionMultiple - 1.0f) * float(double(e - w) / double(o)) : mExpansionMultiple;
         const float ew = size.x * s, eh = size.y * s;
         mPosition = Point2F(p.x - (ew - size.x) * 0.5f, p.y - (eh - size.y) * 0.5f);
         mExtent = Point2F(ew, eh);
      }
   }
   Parent::onRender(offset, updateRect);
}

//------------------------------------------------------------------------------ drift

void GuiDriftCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("driftVector", TypePoint2F, FieldOf(GuiDriftCtrl, mDriftVector));
}

void GuiDriftCtrl::advanceTime(float timeDelta)
{
   if (!mVisible)
      return;
   // The start is taken at the first visible step, so the control may be placed elsewhere until
   // then. Hidden time does not count.
   if (mElapsed <= 0.0f)
      mStartPosition = mPosition;
   mElapsed += timeDelta;
   // Placed from the start by the total time, not by adding steps. At 10 units per unit of time,
   // steps of 0.016 would each truncate to 0 and never move it, while a total of 0.5 gives 5.
   moveTo(Point2F(mStartPosition.x + std::trunc(mElapsed * mDriftVector.x),
                  mStartPosition.y + std::trunc(mElapsed * mDriftVector.y)));
}

//------------------------------------------------------------------------------ script

ConsoleMethod(GuiFadeinBitmapCtrl, resetWakeTime, void, 2, 2, "")
{
   object->resetWakeTime();
}

ConsoleMethod(GuiFadeinAlphaBitmapCtrl, resetWakeTime, void, 2, 2, "")
{
   object->resetWakeTime();
}

ConsoleMethod(GuiFadeoutBitmapCtrl, resetWakeTime, void, 2, 2, "")
{
   object->resetWakeTime();
}

ConsoleMethod(GuiFadeoutBitmapCtrl, setPaused, void, 3, 3, "")
{
   object->setPaused(stringToBool(argv[2]));
}

ConsoleMethod(GuiExpandAndFadeoutBitmapCtrl, positionReset, void, 2, 2, "")
{
   object->positionReset();
}

ConsoleMethod(GuiDriftCtrl, setDriftVector, void, 3, 3, "")
{
   // Numbers missing from the text stay 0, so "5" drifts along x only.
   Point2F v(0.0f, 0.0f);
   std::sscanf(argv[2], "%f %f", &v.x, &v.y);
   object->setDriftVector(v);
}
