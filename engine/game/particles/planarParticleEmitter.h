#pragma once
// PlanarParticleEmitterDataBlock and PlanarParticleEmitter: an emitter that starts each
// particle at a random point of a rectangle (extentX by extentY) or, with isCircular, of a
// disc of radius extentX in the emitter's horizontal plane, scaled by the emitter's object
// scale. Its particles take no colour from the emitter's colour list.
//
// Lifetimes and threads: those of NewParticleEmitter. Failures: registration without a planar
// data block prints "Planar Particle Emitter Data missing!" and is refused.

#include "game/particles/particleEmitter.h"

class PlanarParticleEmitterDataBlock : public NewParticleEmitterDataBlock {
   typedef NewParticleEmitterDataBlock Parent;

public:
   DECLARE_CONOBJECT(PlanarParticleEmitterDataBlock);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   NewParticleEmitter* createEmitter() override;

   float extentX = 1.0f;
   float extentY = 1.0f;
   bool isCircular = false;
};

DeclareConsoleType(TypePlanarParticleEmitterDataBlockPtr)

class PlanarParticleEmitter : public NewParticleEmitter {
   typedef NewParticleEmitter Parent;

public:
   DECLARE_CONOBJECT(PlanarParticleEmitter);

   bool onAdd() override;
   void bindDataBlock(NewParticleEmitterDataBlock* dataBlock) override;
   NewParticle** addParticle(const MatrixF& transform, const Point3F& inheritedVelocity, NewParticleDataBlock* block,
                             SimSet* group) override;
   NewParticle** addLocalParticle(NewParticleDataBlock* block, SimSet* group) override;

   // A random start point in emitter space (shared generator).
   Point3F spawnPoint() const;
   PlanarParticleEmitterDataBlock* getPlanarDataBlock() const { return mPlanar; }

private:
   SimObjectPtr<PlanarParticleEmitterDataBlock> mPlanar;
   SimObjectId mPlanarId = 0;
};
