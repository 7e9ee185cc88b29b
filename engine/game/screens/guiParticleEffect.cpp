/*
 * Ties one emitter to the control's wake state: it is built from the data block when the control
 * wakes or the field is assigned, and dropped on sleep or removal. In between, mEmitter decides
 * what happens, since restarting, emitting and particle drawing do nothing while it is null. Each
 * frame advanceTime emits particles in canvas coordinates and onRender draws them through a world
 * matrix that folds height into screen y.
 */
#include "game/screens/guiParticleEffect.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gSurface.h"
#include "game/particles/particleEmitter.h"
#include "gui/core/guiCanvas.h"

#include <cmath>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiParticleEffect);

void GuiParticleEffect::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("particle");
   addField("emitterData", TypeNewParticleEmitterDataBlockPtr, FieldOf(GuiParticleEffect, mEmitterData));
   addField("direction", TypePoint3F, FieldOf(GuiParticleEffect, mDirection));
   endGroup("particle");
}

void GuiParticleEffect::createEmitter()
{
   NewParticleEmitter* emitter = mEmitterData->createEmitter();
   if (!emitter)
      return;
   emitter->setRenderedByGui(true);
   emitter->bindDataBlock(mEmitterData);
   // mEmitter is set only after registration succeeds. An emitter that failed was never
   // registered, so plain delete frees it, while a registered one goes through deleteObject.
   if (!emitter->registerObject()) {
      delete emitter;
      return;
   }
   mEmitter = emitter;
}

void GuiParticleEffect::deleteEmitter()
{
   if (NewParticleEmitter* emitter = mEmitter) {
      // Cleared first, so code that runs during the deletion already finds no emitter.
      mEmitter = nullptr;
      emitter->deleteObject();
   }
}

void GuiParticleEffect::restart()
{
   if (mEmitter)
      mEmitter->bindDataBlock(mEmitterData);
}

bool GuiParticleEffect::onWake()
{
   if (!Parent::onWake())
      return false;
   // An assignment while asleep may have made the emitter already; a second one would replace the
   // pointer and leave the first undeleted.
   if (!mEmitter && mEmitterData)
      createEmitter();
   return true;
}

void GuiParticleEffect::onSleep()
{
   deleteEmitter();
   Parent::onSleep();
}

void GuiParticleEffect::onRemove()
{
   // An emitter made while asleep would outlive the control otherwise.
   deleteEmitter();
   Parent::onRemove();
}

void GuiParticleEffect::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (!fieldName || std::strncmp(fieldName, "emit", 4) != 0 || !mEmitterData)
      return;
   if (mEmitter)
      mEmitter->bindDataBlock(mEmitterData);
   else
      createEmitter();
}

void GuiParticleEffect::advanceTime(float timeDelta)
{
   if (!mEmitter || !mVisible)
      return;
   const Point2F at = computeGlobalPosition();
   Point3F forward = mDirection;
   forward.normalize();
   // Straight up, like no direction at all, keeps the data block's own directions.
   MatrixF transform = forward.isZero() || (forward.x == 0.0f && forward.y == 0.0f && forward.z > 0.0f)
                           ? MatrixF()
                           : MatrixF::fromForwardDirection(forward);
   transform.setPosition(Point3F(at.x, at.y, 0.0f));
   // Whole milliseconds with the fraction dropped: 0.0167 gives 16, and a step under 0.001 gives
   // 0.
   mEmitter->emitParticles(false, transform, Point3F(0.0f, 0.0f, 0.0f), std::uint32_t(std::trunc(timeDelta * 1000.0f)),
                           nullptr);
}

void GuiParticleEffect::onRender(const Point2F& offset, const RectF& updateRect)
{
   gfxPushState();
   const RectF saved = GSurface::getClipRect();
   const GuiControl* parent = getParentControl();
   GSurface::setClipRect(parent ? RectF(parent->computeGlobalPosition(), parent->getExtent())
                                : RectF(0.0f, 0.0f, GuiCanvas::kGuiWidth, GuiCanvas::kGuiHeight));
   if (mEmitter) {
      // The emitter draws its sprites facing an identity camera, across x and z: z goes up the
      // screen, so particles lie at their canvas x, y and rise with their height.
      MatrixF screen;
      // With this column a particle at (100, 200, 30) lands at x 100, y 200 - 30 = 170, z 0.
      screen.setColumn(2, Point3F(0.0f, -1.0f, 0.0f));
      gfxPushMatrix(kGfxWorld);
      gfxMultMatrix(kGfxWorld, &screen);
      mEmitter->renderForGui();
      gfxPopMatrix(kGfxWorld);
   }
   // Restored before the children draw, so the parent-sized clip applies to the particles alone.
   GSurface::setClipRect(saved);
   gfxPopState();
   renderChildControls(offset, updateRect);
}

ConsoleMethod(GuiParticleEffect, restart, void, 2, 2, "()")
{
   object->restart();
}
