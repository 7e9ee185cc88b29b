/*
 * Shows a control at a start scale and walks that scale back to 1 frame by frame. While idle,
 * advanceTime copies the control's own rectangle into the base geometry; during a splat each
 * rectangle is worked out afresh from that base, so truncation does not build up. The script
 * callback runs last, with the flag cleared and the final bounds set, so it can start another
 * splat.
 */
#include "game/screens/guiSplatCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"

#include <cmath>

IMPLEMENT_CONOBJECT(GuiSplatCtrl);

void GuiSplatCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("scaleFactor", TypeF32, FieldOf(GuiSplatCtrl, mScaleFactor));
   addField("timeToSplat", TypeF32, FieldOf(GuiSplatCtrl, mTimeToSplat));
}

void GuiSplatCtrl::applyScale(float s)
{
   // Base 100 x 50 at (10, 10) with s = 1.5 gives 150 x 75 at (-15, -2.5).
   const float w = std::trunc(mBaseExtent.x * s), h = std::trunc(mBaseExtent.y * s);
   setBounds(Point2F(mBasePosition.x - (w - mBaseExtent.x) * 0.5f, mBasePosition.y - (h - mBaseExtent.y) * 0.5f),
             Point2F(w, h));
}

void GuiSplatCtrl::splat()
{
   applyScale(mScaleFactor);
   mSplatting = true;
   mSplatScale = mScaleFactor;
}

void GuiSplatCtrl::moveTo(const Point2F& position)
{
   mBasePosition = position;
   Parent::moveTo(position);
}

void GuiSplatCtrl::advanceTime(float timeDelta)
{
   if (!mSplatting) {
      mBaseExtent = mExtent;
      mBasePosition = mPosition;
      return;
   }
   bool settled;
   // No time (or no size to start from) would never settle, or divide by zero.
   if (!(mTimeToSplat > 0.0f) || !(mScaleFactor > 0.0f))
      settled = true;
   else {
      // A scale of 2 over 1 s falls by 2 per second.
      const float step = mScaleFactor / mTimeToSplat * timeDelta;
      if (mScaleFactor > 1.0f) {
         mSplatScale -= step;
         settled = mSplatScale <= 1.0f;
      }
      else {
         mSplatScale += step;
         settled = mSplatScale >= 1.0f;
      }
   }
   if (settled) {
      mSplatScale = 1.0f;
      mSplatting = false;
   }
   applyScale(mSplatScale);
   if (settled)
      Con::callMethod(this, "onDoneSplat");
}

ConsoleMethod(GuiSplatCtrl, splat, void, 2, 2, "")
{
   object->splat();
}

ConsoleMethod(GuiSplatCtrl, isSplatting, bool, 2, 2, "")
{
   return object->isSplatting();
}
