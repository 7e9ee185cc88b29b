#pragma once
// StatePropParticle and its data block: a particle that spawns a live StatePropInstance with
// its transform, scale and velocity. The prop lives on by itself (its own delete timer ends
// it); the particle moves on invisibly until its own lifetime ends. The emitter's colour list
// goes to the prop's own emitters instead of a colour to the particle.
//
// Lifetimes: particles live in their data block's pool; the prop belongs to the group the
// emitter's caller passed down (else "MissionCleanup"). Main thread only. A propName that
// names no StateProp spawns no prop, silently.

#include "console/sim/simBase.h"
#include "game/particles/newParticle.h"
#include "game/particles/particlePool.h"

class StateProp;
class StatePropInstance;

class StatePropParticleDataBlock;

class StatePropParticle : public NewParticle {
   typedef NewParticle Parent;

public:
   void spawn(const MatrixF& emitterTransform, const Point3F& inheritedVelocity, NewParticleDataBlock* block,
              SimSet* group) override;
   // The emitter's whole colour list goes to the prop; the given colour is not used.
   void setColor(const ColorF& colour) override;

   StatePropInstance* getProp() const;
   // The spin given to the prop: rotationAxis x (spin-rate key at age 0 + spin offset).
   const Point3F& getSpawnSpin() const { return mSpawnSpin; }

private:
   StatePropParticleDataBlock* mPropData = nullptr;
   SimObjectPtr<SimObject> mProp;
   Point3F mSpawnSpin{0, 0, 0};
};

class StatePropParticleDataBlock : public NewParticleDataBlock {
   typedef NewParticleDataBlock Parent;

public:
   StatePropParticleDataBlock();
   ~StatePropParticleDataBlock() override;
   DECLARE_CONOBJECT(StatePropParticleDataBlock);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   NewParticle* allocateParticle(NewParticleEmitter* emitter) override;
   void releaseParticle(NewParticle* particle) override;

   // The StateProp named by propName, looked up at the first use; null when it names none.
   StateProp* findProp();
   const ParticlePool<StatePropParticle>& getPool() const { return mPool; }

   StringTableEntry propName = nullptr;
   StringTableEntry initialStateName = nullptr;
   float collisionWaitTime = 0.5f;

private:
   SimObjectPtr<SimObject> mProp;
   bool mPropLookedUp = false;
   ParticlePool<StatePropParticle> mPool{this};
};
