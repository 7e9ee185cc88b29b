/*
 * Moves a control by the camera shake model's offset each frame and puts it back when the time is
 * up. shake loads the model and notes the position; advanceTime then works from that position
 * until mElapsed reaches the duration.
 */
#include "game/screens/guiShakeCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"

#include <cmath>

IMPLEMENT_CONOBJECT(GuiShakeCtrl);

void GuiShakeCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("shakeDuration", TypeF32, FieldOf(GuiShakeCtrl, mShakeDuration));
   addField("shakeAmplitude", TypeF32, FieldOf(GuiShakeCtrl, mShakeAmplitude));
   addField("shakeFrequency", TypeF32, FieldOf(GuiShakeCtrl, mShakeFrequency));
   addField("shakeFalloff", TypeF32, FieldOf(GuiShakeCtrl, mShakeFalloff));
}

void GuiShakeCtrl::shake()
{
   if (mShaking)
      return;
   // Amplitude, falloff and frequency are copied here, so changes during a shake wait for the next
   // one; advanceTime reads mShakeDuration afresh each frame.
   mShakeModel.amplitudeBase = Point3F(mShakeAmplitude, mShakeAmplitude, 0.0f);
   mShakeModel.duration = mShakeDuration;
   mShakeModel.falloff = mShakeFalloff;
   mShakeModel.frequency = Point3F(mShakeFrequency, mShakeFrequency, 0.0f);
   mShakeModel.init();
   mElapsed = 0.0f;
   mRestPosition = mPosition;
   mShaking = true;
}

void GuiShakeCtrl::advanceTime(float timeDelta)
{
   if (!mShaking)
      return;
   mElapsed += timeDelta;
   if (mShakeDuration > mElapsed) {
      mShakeModel.update(timeDelta);
      const Point3F t = mShakeModel.transform.getPosition();
      // Counted from the rest position, not the current one, so offsets do not add up.
      moveTo(Point2F(mRestPosition.x + std::trunc(t.x), mRestPosition.y + std::trunc(t.y)));
   }
   else {
      moveTo(mRestPosition);
      mShaking = false;
   }
}

ConsoleMethod(GuiShakeCtrl, shake, void, 2, 2, "")
{
   object->shake();
}

ConsoleMethod(GuiShakeCtrl, isShaking, bool, 2, 2, "")
{
   return object->isShaking();
}

ConsoleMethod(GuiShakeCtrl, shakeTimer, float, 2, 2, "")
{
   return object->getElapsed();
}

ConsoleMethod(GuiShakeCtrl, getDuration, float, 2, 2, "")
{
   return object->getDuration();
}
