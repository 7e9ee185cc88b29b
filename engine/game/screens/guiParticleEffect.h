#pragma once
// GuiParticleEffect: a particle effect of the game's own particle system inside a GUI screen.
// It owns one emitter made from its "emitterData" (created on wake-up or when "emitterData" is
// assigned, also while asleep), feeds it every frame at the control's top-left corner on the
// canvas with the data block's directions turned by "direction", and draws its particles in
// screen space clipped to the parent (to the canvas without one; a particle's height goes up
// the screen), then the children.
//
// The emitter is a registered simulation object that the scene never draws; it is deleted at
// once when the control sleeps or is removed, its particles with it. Hidden, the control emits
// nothing new while the live particles run out. Main thread only.

#include "gui/core/guiTickCtrl.h"
#include "math/mPoint3.h"

class NewParticleEmitter;
class NewParticleEmitterDataBlock;

class GuiParticleEffect : public GuiTickCtrl {
   typedef GuiTickCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiParticleEffect);
   static void initPersistFields();

   // Binds the data block again (live particles go, emission starts over); nothing without an
   // emitter.
   void restart();
   NewParticleEmitter* getEmitter() const { return mEmitter; }

   bool onWake() override;
   void onSleep() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void advanceTime(float timeDelta) override;

private:
   void createEmitter();
   void deleteEmitter();

   NewParticleEmitterDataBlock* mEmitterData = nullptr;
   Point3F mDirection{0.0f, 0.0f, 0.0f};
   SimObjectPtr<NewParticleEmitter> mEmitter;
};
