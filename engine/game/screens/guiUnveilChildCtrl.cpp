/*
 * Drives two effects on one rectangle: an unveil that widens it from zero and a wipe that enlarges
 * it about its centre. prepareToUnveil() fixes the rate and collapses the width, then unveil()
 * lets advanceTime widen it; doWipe() computes a target and velocities that advanceTime follows.
 * Both work from the base geometry, which advanceTime refreshes from the control only while idle,
 * so the wanted rectangle must have been captured before an effect begins.
 */
#include "game/screens/guiUnveilChildCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiUnveilChildCtrl);

namespace {
constexpr float kWipeAcceleration = 1.3f;
}

void GuiUnveilChildCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("timeToUnveil", TypeF32, FieldOf(GuiUnveilChildCtrl, mTimeToUnveil));
   addField("wipeTime", TypeF32, FieldOf(GuiUnveilChildCtrl, mWipeTime));
   addField("wipeScale", TypeF32, FieldOf(GuiUnveilChildCtrl, mWipeScale));
}

void GuiUnveilChildCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   if (!mUnveilPrepared && !mUnveiling) {
      Parent::setBounds(position, extent);
      return;
   }
   setUpdate();
   mPosition = position;
   mExtent = extent;
   setUpdate();
}

void GuiUnveilChildCtrl::prepareToUnveil()
{
   // Set before the setBounds call below, which tests this flag to choose the direct write;
   // otherwise the parent would handle the zero width.
   mUnveilPrepared = true;
   mUnveiling = false;
   mUnveilAtOnce = !(mTimeToUnveil > 0.0f);
   mUnveilRate = mUnveilAtOnce ? 0.0f : mBaseExtent.x / mTimeToUnveil;
   mUnveilWidth = 0.0f;
   setBounds(mBasePosition, Point2F(0.0f, mBaseExtent.y));
}

void GuiUnveilChildCtrl::unveil()
{
   mUnveiling = true;
   mUnveilPrepared = false;
}

void GuiUnveilChildCtrl::doWipe()
{
   if (mUnveilPrepared || mUnveiling)
      return;
   mWiping = true;
   mWipeTargetExtent = Point2F(mWipeScale * mBaseExtent.x, mWipeScale * mBaseExtent.y);
   // Half of the growth goes to each side: width 100 at x = 10 with scale 1.5 ends 150 wide at x =
   // -15.
   mWipeTargetPosition = Point2F(mBasePosition.x - (mWipeTargetExtent.x - mBaseExtent.x) * 0.5f,
                                 mBasePosition.y - (mWipeTargetExtent.y - mBaseExtent.y) * 0.5f);
   mWipeAtOnce = !(mWipeTime > 0.0f);
   const float t = mWipeAtOnce ? 1.0f : mWipeTime;
   mWipeVelocity[0] = (mWipeTargetPosition.x - mBasePosition.x) / t;
   mWipeVelocity[1] = (mWipeTargetPosition.y - mBasePosition.y) / t;
   mWipeVelocity[2] = (mWipeTargetExtent.x - mBaseExtent.x) / t;
   mWipeVelocity[3] = (mWipeTargetExtent.y - mBaseExtent.y) / t;
}

void GuiUnveilChildCtrl::resetAfterWipe()
{
   setBounds(mBasePosition, mBaseExtent);
   mWiping = mWipeDone = false;
}

void GuiUnveilChildCtrl::advanceTime(float timeDelta)
{
   if (mUnveiling) {
      if (mUnveilAtOnce)
         mUnveilWidth = mBaseExtent.x;
      else
         mUnveilWidth += timeDelta * mUnveilRate;
      if (mBaseExtent.x <= mUnveilWidth) {
         // mUnveiling is cleared after this call so that the final width still takes the direct
         // write.
         setBounds(mBasePosition, mBaseExtent);
         mUnveiling = false;
      }
      else
         setBounds(mBasePosition, Point2F(mUnveilWidth, mBaseExtent.y));
      return;
   }
   if (mUnveilPrepared)
      return;
   if (mWiping) {
      const Point2F position(mPosition.x + timeDelta * mWipeVelocity[0], mPosition.y + timeDelta * mWipeVelocity[1]);
      const Point2F extent(mExtent.x + timeDelta * mWipeVelocity[2], mExtent.y + timeDelta * mWipeVelocity[3]);
      if (mWipeAtOnce || mWipeTargetExtent.x <= extent.x) {
         setBounds(mWipeTargetPosition, mWipeTargetExtent);
         mWipeDone = true;
         mWiping = false;
      }
      else {
         setBounds(position, extent);
         // All four speeds grow alike, which keeps the centre in place; the third step runs at
         // 1.69 times the first speed.
         for (float& v : mWipeVelocity)
            v *= kWipeAcceleration;
      }
      return;
   }
   // After a wipe the enlarged rectangle must not become the base, or resetAfterWipe() would have
   // nothing to return to.
   if (!mWipeDone) {
      mBaseExtent = mExtent;
      mBasePosition = mPosition;
   }
}

ConsoleMethod(GuiUnveilChildCtrl, prepareToUnveil, void, 2, 2, "")
{
   object->prepareToUnveil();
}

ConsoleMethod(GuiUnveilChildCtrl, unveil, void, 2, 2, "")
{
   object->unveil();
}

ConsoleMethod(GuiUnveilChildCtrl, doWipe, void, 2, 2, "")
{
   object->doWipe();
}

ConsoleMethod(GuiUnveilChildCtrl, resetAfterWipe, void, 2, 2, "")
{
   object->resetAfterWipe();
}
