/*
 * Spawning asks the data block for its StateProp, registers a StatePropInstance, sizes, places and
 * launches it, then hands it to a group; afterwards the particle keeps just an object pointer to
 * it. A spawn that finds no StateProp, or whose instance does not register, leaves a particle
 * without a prop, and the later calls cope with that. The data block caches the lookup, and
 * unpackData resets the cache along with the name.
 */
#include "game/particles/statePropParticle.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/fx/fxNet.h"
#include "game/particles/particleEmitter.h"
#include "game/stateProp/statePropInstance.h"
#include "net/bitStream.h"

#include <cstdio>

IMPLEMENT_CO_DATABLOCK_V1(StatePropParticleDataBlock);

//------------------------------------------------------------------------------ data block

StatePropParticleDataBlock::StatePropParticleDataBlock()
{
   propName = StringTable::insert("");
   initialStateName = StringTable::insert("state0");
}

StatePropParticleDataBlock::~StatePropParticleDataBlock() = default;

void StatePropParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Prop");
   addField("propName", TypeString, FieldOf(StatePropParticleDataBlock, propName), "StateProp each particle spawns.");
   addField("initialStateName", TypeString, FieldOf(StatePropParticleDataBlock, initialStateName),
            "State the spawned prop starts in.");
   addField("collisionWaitTime", TypeF32, FieldOf(StatePropParticleDataBlock, collisionWaitTime),
            "Seconds before the spawned prop reacts to contacts.");
   endGroup("Prop");
}

void StatePropParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The order here is the wire format: unpackData reads propName, initialStateName and
   // collisionWaitTime in the same sequence, after the parent's data.
   stream->writeString(propName, 255);
   stream->writeString(initialStateName, 255);
   stream->write(collisionWaitTime);
}

void StatePropParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   propName = FxNet::readName(stream);
   initialStateName = FxNet::readName(stream);
   stream->read(&collisionWaitTime);
   // A new propName makes the cached result stale, so both the flag and the pointer are cleared
   // and the next findProp searches again.
   mPropLookedUp = false;
   mProp = nullptr;
}

StateProp* StatePropParticleDataBlock::findProp()
{
   if (!mPropLookedUp) {
      // The flag is set before the search, so a failure is cached too: a StateProp registered
      // under this name after the first call stays unfound until unpackData clears the flag.
      mPropLookedUp = true;
      StateProp* prop = nullptr;
      if (propName && propName[0] && Sim::findObject(propName, prop))
         mProp = prop;
   }
   return static_cast<StateProp*>(mProp.get());
}

NewParticle* StatePropParticleDataBlock::allocateParticle(NewParticleEmitter* emitter)
{
   return mPool.allocate(emitter);
}

void StatePropParticleDataBlock::releaseParticle(NewParticle* particle)
{
   mPool.release(particle);
}

//------------------------------------------------------------------------------ particle

StatePropInstance* StatePropParticle::getProp() const
{
   return static_cast<StatePropInstance*>(mProp.get());
}

void StatePropParticle::spawn(const MatrixF& m, const Point3F& v, NewParticleDataBlock* block, SimSet* group)
{
   Parent::spawn(m, v, block, group);
   mPropData = static_cast<StatePropParticleDataBlock*>(block);
   // A pooled particle may still point at the prop of its last spawn. Clearing the pointer and the
   // spin first means the early returns below never leave old values behind; the old prop itself
   // is let go, not deleted.
   mProp = nullptr;
   mSpawnSpin.set(0, 0, 0);
   StateProp* prop = mPropData->findProp();
   if (!prop)
      return;

   auto* instance = new StatePropInstance;
   // An instance that did not register has no group to own it, so it is deleted here and mProp
   // stays null.
   if (!instance->registerObject()) {
      delete instance;
      return;
   }
   mProp = instance;

   // The sizes already hold sizeFactor and the emitter's scale; both count once more here.
   const Point3F base = instance->getScale();
   const Point3F emitterScale = emitter ? emitter->getScale() : Point3F(1, 1, 1);
   const float grow = 1.0f + sizeFactor;
   // With base.x 1, an emitter scale of 2, getSizeX() 3 and sizeFactor 0.5, the x scale is 1 * 2 *
   // 3 * 1.5 = 9. Without an emitter its factor is 1.
   instance->setObjectScale(Point3F(base.x * emitterScale.x * getSizeX() * grow,
                                    base.y * emitterScale.y * getSizeY() * grow,
                                    base.z * emitterScale.z * getSizeZ() * grow));
   instance->setProp(prop);
   instance->setStateName(mPropData->initialStateName);

   // The rotation is taken as radians here (the other kinds convert from degrees).
   const MatrixF placed = transform * MatrixF::fromAxisAngle(mPropData->rotationAxis, rotation);
   instance->setWorldTransform(placed);
   instance->setRenderTransform(placed);

   instance->setLinearVelocity(baseVelocity);
   const float spinAtStart = mPropData->lookupKey(mPropData->spinRate, 0.0f) + spinOffset;
   mSpawnSpin = mPropData->rotationAxis * spinAtStart;
   instance->setAngularVelocity(mSpawnSpin);

   instance->setContactGrace(mPropData->collisionWaitTime);
   // The timer takes seconds while lifetime counts milliseconds: 2500 becomes 2.5.
   instance->setDeleteTimer(float(lifetime) / 1000.0f);

   SimGroup* cleanup = nullptr;
   if (group)
      group->addObject(instance);
   else if (Sim::findObject("MissionCleanup", cleanup))
      cleanup->addObject(instance);
   else
      Sim::getRootGroup()->addObject(instance); // deleted with the simulation at the latest
}

void StatePropParticle::setColor(const ColorF&)
{
   // Without a prop or an emitter there is nothing to pass on, and the call does nothing.
   if (StatePropInstance* prop = getProp(); prop && emitter)
      prop->setParticleColors(*emitter);
}
