#pragma once
// GuiShakeCtrl: shakes itself about its rest position for shakeDuration seconds with the
// camera shake model (x and y only, whole GUI units), then snaps back. The fields start from
// the shake model's own values (1 s, amplitude 0, frequency 0, falloff 10), so a control
// whose GUI file leaves them out shakes by nothing. Main thread only.

#include "game/camera/cameraFX.h"
#include "gui/core/guiControl.h"
#include "sim/tickable.h"

class GuiShakeCtrl : public GuiControl, public virtual ITickable {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiShakeCtrl);
   static void initPersistFields();

   // Starts a shake unless one runs.
   void shake();
   bool isShaking() const { return mShaking; }
   float getElapsed() const { return mElapsed; }
   float getDuration() const { return mShakeDuration; }
   const Point2F& getRestPosition() const { return mRestPosition; }

   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float timeDelta) override;

private:
   float mShakeDuration = 1.0f;
   float mShakeAmplitude = 0.0f;
   float mShakeFrequency = 0.0f;
   float mShakeFalloff = 10.0f;
   CameraShake mShakeModel;
   float mElapsed = 0.0f;
   Point2F mRestPosition{0.0f, 0.0f};
   bool mShaking = false;
};
