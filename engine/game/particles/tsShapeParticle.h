#pragma once
// TSShapeParticle and its data block: a particle drawn as a 3-D shape at its place, sized by
// its size keys and turned about the rotation axis. Each particle owns its shape instance
// (made at every spawn, with its own copy of the materials); the data block holds the shape.
//
// Lifetimes: particles live in their data block's pool; an instance lives from its spawn to
// the next spawn of the same particle or to the pool's end. Main thread only. A shapeName that
// does not load is no error: the particles draw nothing.

#include "game/particles/newParticle.h"
#include "game/particles/particlePool.h"

#include <memory>

class TSShape;
class TSShapeInstance;
class TSShapeParticleDataBlock;

class TSShapeParticle : public NewParticle {
   typedef NewParticle Parent;

public:
   static constexpr std::uint32_t kLightMask = 0x2000;

   TSShapeParticle();
   ~TSShapeParticle() override;

   void spawn(const MatrixF& emitterTransform, const Point3F& inheritedVelocity, NewParticleDataBlock* block,
              SimSet* group) override;
   void render(const SceneState* state, const MatrixF& camera) override;

   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   // The transform the shape is drawn with: place, size, then the turn.
   MatrixF drawTransform() const;

private:
   TSShapeParticleDataBlock* mShapeData = nullptr;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
};

class TSShapeParticleDataBlock : public NewParticleDataBlock {
   typedef NewParticleDataBlock Parent;

public:
   TSShapeParticleDataBlock();
   ~TSShapeParticleDataBlock() override;
   DECLARE_CONOBJECT(TSShapeParticleDataBlock);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool loadResources(char errorBuffer[256]) override;
   NewParticle* allocateParticle(NewParticleEmitter* emitter) override;
   void releaseParticle(NewParticle* particle) override;

   TSShape* getShape() const { return mShape; }
   const ParticlePool<TSShapeParticle>& getPool() const { return mPool; }

   StringTableEntry shapeName = nullptr;

private:
   void releaseShape();

   TSShape* mShape = nullptr; // retained
   ParticlePool<TSShapeParticle> mPool{this};
};
