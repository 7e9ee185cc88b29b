#pragma once
// The textured particle kinds. TextureParticle is the shared base: texture choice and
// animation and the batch protocol (one buffered quad primitive per texture and blend);
// SpriteParticle is the quad itself, camera-facing (billboard) or stretched along an axis,
// drifting towards a target that the force sources push around. Their data blocks:
// TextureParticleDataBlock (hands out no particles) and SpriteParticleDataBlock (a pool of
// sprites in blocks of 512).
//
// Lifetimes: textures are held from loadResources (preload, "reload") until the data block
// goes; sprites live in their data block's pool. Main thread only. A texture name that does not
// load fails the load with "Missing particle texture: %s".

#include "dgl/texture/textureObject.h"
#include "game/particles/newParticle.h"
#include "game/particles/particlePool.h"

#include <cstdint>

class TextureParticleDataBlock : public NewParticleDataBlock {
   typedef NewParticleDataBlock Parent;

public:
   static constexpr int kTextures = 4;

   TextureParticleDataBlock();
   DECLARE_CONOBJECT(TextureParticleDataBlock);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool loadResources(char errorBuffer[256]) override;

   GfxHandle getTextureHandle(std::uint32_t index) const
   {
      return index < std::uint32_t(kTextures) ? mTextures[index].getHandle() : 0;
   }
   std::uint32_t getTextureCount() const { return mTextureCount; }

   StringTableEntry textureName[kTextures] = {};
   bool animateTexture = false;
   std::int32_t animationRate = 25;
   bool randomTexture = false;
   bool inverseAlpha = false;

private:
   TextureRef mTextures[kTextures];
   std::uint32_t mTextureCount = 0;
};

class TextureParticle : public NewParticle {
   typedef NewParticle Parent;

public:
   void spawn(const MatrixF& emitterTransform, const Point3F& inheritedVelocity, NewParticleDataBlock* block,
              SimSet* group) override;
   void beginBatch(std::uint32_t remaining) override;
   void endBatch() override;
   std::uint32_t getBatchKey() const override;
   void updateByType(float seconds) override;

   std::uint32_t getTextureIndex() const { return mTextureIndex; }

protected:
   GfxHandle currentTexture() const { return mTextureData ? mTextureData->getTextureHandle(mTextureIndex) : 0; }

   std::uint32_t mTextureIndex = 0;
   TextureParticleDataBlock* mTextureData = nullptr;
};

class SpriteParticleDataBlock;

class SpriteParticle : public TextureParticle {
   typedef TextureParticle Parent;

public:
   void spawn(const MatrixF& emitterTransform, const Point3F& inheritedVelocity, NewParticleDataBlock* block,
              SimSet* group) override;
   void advance(std::uint32_t ms) override;
   void render(const SceneState* state, const MatrixF& camera) override;

   const Point3F& getDrawnPosition() const { return mDrawnPosition; }
   const ColorF& getCurrentColor() const { return mCurrentColor; }
   float getDisplacement() const { return mDisplacement; }

private:
   void renderBillboard(const Point3F& centre, const MatrixF& facing, float w, float h, const ColorI& c) const;
   void renderAxial(const Point3F& centre, Point3F axis, const Point3F& cameraPosition, float w, float h,
                    const ColorI& c) const;

   SpriteParticleDataBlock* mSpriteData = nullptr;
   Point3F mDrawnPosition{0, 0, 0};
   Point3F mTargetPosition{0, 0, 0};
   float mDisplacement = 0.0f;
   ColorF mCurrentColor{0, 0, 0, 0};
};

class SpriteParticleDataBlock : public TextureParticleDataBlock {
   typedef TextureParticleDataBlock Parent;

public:
   SpriteParticleDataBlock();
   ~SpriteParticleDataBlock() override;
   DECLARE_CONOBJECT(SpriteParticleDataBlock);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   NewParticle* allocateParticle(NewParticleEmitter* emitter) override;
   void releaseParticle(NewParticle* particle) override;

   const ParticlePool<SpriteParticle>& getPool() const { return mPool; }

   bool billboard = false;
   bool allowDisplacement = false;
   float displacementVariance = 1.0f;
   float driftSpeed = 1.0f;
   bool useDriftColor = false;
   float maxSpeed = 1.0f;
   ColorF driftColor{1, 1, 1, 1};

private:
   ParticlePool<SpriteParticle> mPool{this};
};
