#pragma once
// DebrisData and Debris: a client-side piece thrown out of an object (a shell casing, a small
// shape). It spins, falls under gravity, stops where a physics ray finds something in its way,
// counts its bounces and goes when its lifetime runs out. The data block checks and repairs
// its values when it is added ("DebrisData(%s)::onAdd: ... invalid").
//
// Lifetimes: a piece is made, given its data block and a transform, registered on the client
// (it refuses registration without a connection to the server), then placed with launch
// ("init" from script). It joins the client connection's group, ticks on the ghost process
// list and deletes itself at the first tick after its lifetime. Its shape instance is owned;
// its two emitters are handed over with deleteWhenEmpty when it goes. Main thread only.

#include "console/sim/dataBlockTypes.h"
#include "dgl/texture/textureObject.h"
#include "game/world/gameBase.h"
#include "game/particles/particleEmitter.h"

#include <cstdint>
#include <memory>

class TSShape;
class TSShapeInstance;

class DebrisData : public GameBaseData {
   typedef GameBaseData Parent;

public:
   static constexpr int kEmitters = 2;

   DebrisData();
   ~DebrisData() override;
   DECLARE_CONOBJECT(DebrisData);
   static void initPersistFields();

   bool onAdd() override;
   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   TSShape* getShape() const { return mShape; }
   const TextureRef& getTexture() const { return mTexture; }
   SimObjectId getReceivedEmitterId(int slot) const { return mEmitterIds[slot]; }

   StringTableEntry texture = nullptr;
   StringTableEntry shapeFile = nullptr;
   bool render2D = false;
   NewParticleEmitterDataBlock* emitters[kEmitters] = {};
   float elasticity = 0.3f;
   float friction = 0.2f;
   std::int32_t numBounces = 0;
   std::int32_t bounceVariance = 0;
   float minSpinSpeed = 0.0f;
   float maxSpinSpeed = 0.0f;
   float gravModifier = 1.0f;
   float terminalVelocity = 0.0f;
   float velocity = 0.0f;
   float velocityVariance = 0.0f;
   float lifetime = 3.0f;
   float lifetimeVariance = 0.0f;
   bool useRadiusMass = false;
   float baseRadius = 1.0f;
   bool explodeOnMaxBounce = false;
   bool staticOnMaxBounce = false;
   bool snapOnMaxBounce = false;
   bool fade = true;
   bool ignoreWater = true;

private:
   // Prints the warnings and repairs out-of-range values.
   void validate();
   void releaseShape();

   TSShape* mShape = nullptr; // retained
   TextureRef mTexture;
   SimObjectId mEmitterIds[kEmitters] = {};
};

DeclareConsoleType(TypeDebrisDataPtr)

class Debris : public GameBase {
   typedef GameBase Parent;

public:
   static constexpr std::uint32_t kDebrisTypeBit = 0x400000;
   static constexpr std::uint32_t kDebrisCategoryBit = 0x800;
   static constexpr std::uint32_t kRayMask = 0x7cff;
   static constexpr float kGravity = 9.81f;

   Debris();
   ~Debris() override;
   DECLARE_CONOBJECT(Debris);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void advanceTime(float seconds) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;
   Point3F getLinearVelocity() const override { return mVelocity; }
   void setLinearVelocity(const Point3F& velocity) override { mVelocity = velocity; }

   // Moves the piece to position (rotation kept) and sets its velocity.
   void launch(const Point3F& position, const Point3F& velocity);
   // A piece of data placed at transform, registered and launched from there with velocity
   // (a shell casing); null when registration refuses it.
   static Debris* throwPiece(DebrisData* data, const MatrixF& transform, const Point3F& velocity);

   DebrisData* getDebrisData() const { return mDebrisData; }
   std::int32_t getBouncesLeft() const { return mBouncesLeft; }
   float getLifetime() const { return mLifetime; }
   float getElapsed() const { return mElapsed; }
   float getRadius() const { return mRadius; }
   bool isStatic() const { return mStatic; }
   Point3F getSpin() const { return Point3F(mSpinX, mSpinY, mSpinZ); }
   float getElasticity() const { return mElasticity; }
   float getFriction() const { return mFriction; }
   const Point3F& getLastPosition() const { return mLastPosition; }
   const MatrixF& getInitialTransform() const { return mInitialTransform; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   NewParticleEmitter* getEmitter(int slot) const { return mEmitters[slot]; }
   std::int32_t getChosenDetail() const { return mDetail; }

private:
   void hit(const Point3F& where);
   void render2DMarker() const;

   DebrisData* mDebrisData = nullptr;
   std::int32_t mBouncesLeft = 0;
   Point3F mVelocity{0, 0, 4};
   float mLifetime = 0.0f;
   float mElapsed = 0.0f;
   Point3F mLastPosition{0, 0, 0};
   float mSpinX = 0.0f, mSpinY = 0.0f, mSpinZ = 0.0f;
   float mElasticity = 0.0f;
   float mFriction = 0.0f;
   float mRadius = 0.2f;
   bool mStatic = false;
   MatrixF mInitialTransform;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   SimObjectPtr<NewParticleEmitter> mEmitters[DebrisData::kEmitters];
   std::int32_t mDetail = -1;
   SceneRenderQueue* mLastQueue = nullptr;
};
