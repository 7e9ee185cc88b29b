#pragma once
// Light: a placed dynamic light. The server object stores the settings and sends them; the
// client object keeps a LightRecord registered with the client light manager while it is in
// the scene and not hidden. StormLight flashes like lightning: the server schedules flashes
// at random intervals and sends each flash's brightness curve, the client plays it back.
// ParticleLight owns a particle emitter and lights the scene with its own colour modulated by
// noise plus a share of its particles' average colour.
//
// A ParticleLight made on the client (a state-prop effect) is client-local: not ghosted,
// driven by its maker through driveUpdate, restart and isFinished.
//
// Lifetimes: a light queued for removal deletes itself at the next tick advance, and its
// record leaves the manager on removal. Main thread only. Out-of-range values are clamped
// silently; a particle light whose emitter data block is unknown stays dark.

#include "console/sim/dataBlockFieldWatch.h"
#include "audio/eventSystem.h"
#include "dgl/shader/lightManager.h"
#include "game/particles/particleEmitter.h"
#include "sim/tickable.h"
#include "math/mRandom.h"
#include "sim/sceneObject.h"

#include <cstdint>

class Light : public SceneObject, public ITickable {
   typedef SceneObject Parent;

public:
   // Ghost update bits.
   static constexpr std::uint32_t HiddenMask = 0x4;
   static constexpr std::uint32_t LightMaskMask = 0x8;
   static constexpr std::uint32_t TransformMask = 0x10;
   static constexpr std::uint32_t ScaleMask = 0x20;
   static constexpr std::uint32_t TypeMask = 0x40;
   static constexpr std::uint32_t ColorMask = 0x80;
   static constexpr std::uint32_t SpotAngleMask = 0x100;
   static constexpr std::uint32_t ShadowMask = 0x200;
   static constexpr std::uint32_t SpotTextureMask = 0x400;
   static constexpr std::uint32_t RenderMask = 0x800;
   static constexpr std::uint32_t kLightTypeBit = 1u << 2;
   static constexpr std::uint32_t kLightCategoryBit = 0x80000;
   static constexpr float kMaxSpotAngle = 90.0f;

   Light();
   ~Light() override;
   DECLARE_CONOBJECT(Light);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void applyHidden(bool hidden) override;
   void setWorldTransform(const MatrixF& transform) override;
   void setObjectScale(const Point3F& scale) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   virtual void setLightType(std::int32_t type);
   virtual void setLightMask(std::int32_t mask);
   virtual void setColor(const ColorF& colour);
   virtual void setSpotAngle(float degrees);
   virtual void setShadowCaster(bool on);
   virtual void setSpotTexture(const char* name);
   virtual void setRenderEnabled(bool on);

   // ITickable: a plain light does nothing on its ticks.
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float) override {}
   void onDeferredRemove() override;

   // The side that keeps the record: a ghost, or a light made on the client.
   bool isClientSide() const { return isGhost() || mClientLocal; }
   // Before registration: a light that lives only on the client (never ghosted).
   void setClientLocal(bool on);
   bool isClientLocal() const { return mClientLocal; }
   const LightRecord& getRecord() const { return mRecord; }
   bool isRecordRegistered() const { return mRecordRegistered; }

   std::int32_t getLightType() const { return mType; }
   std::int32_t getLightMask() const { return mMask; }
   const ColorF& getColor() const { return mColor; }
   float getSpotAngle() const { return mSpotAngle; }
   bool isShadowCaster() const { return mShadowCaster; }
   StringTableEntry getSpotTexture() const { return mSpotTexture; }
   bool isRenderEnabled() const { return mRender; }

   // The global switch of every light's debug sphere; returns the new value.
   static bool toggleLightRender();
   static bool isLightRenderOn();
   // The lights' own generator.
   static MRandomLCG& random();

   // The "dumpMtx" lines.
   void dumpMatrix() const;

protected:
   template <class T> static void addLightFields();
   // Adds or drops the record with the client manager (no-op when already so).
   void registerRecord(bool on);
   // Extra state a subclass sends after the light's part.
   virtual void packExtra(std::uint32_t mask, BitStream* stream) {}
   virtual void unpackExtra(BitStream* stream) {}
   // Whether the record takes the light's colour (the effect lights drive it themselves).
   virtual bool recordTakesColor() const { return true; }
   void setServerMask(std::uint32_t bits);

   std::int32_t mType = LightRecord::Point;
   std::int32_t mMask = 0x7cff;
   ColorF mColor{1, 1, 1, 1};
   bool mShadowCaster = false;
   float mSpotAngle = 45.0f;
   StringTableEntry mSpotTexture;
   bool mRender = false;

   LightRecord mRecord;
   bool mRecordRegistered = false;
   bool mClientLocal = false;
   SceneRenderQueue* mLastQueue = nullptr;
};

class StormLight : public Light {
   typedef Light Parent;

public:
   static constexpr std::uint32_t FlashMask = 0x1000;
   static constexpr std::uint32_t kCurveSize = 16;

   StormLight();
   DECLARE_CONOBJECT(StormLight);
   static void initPersistFields();

   bool onAdd() override;
   // The type stays "Vector".
   void setLightType(std::int32_t) override;
   void setColor(const ColorF& colour) override;
   void advanceTime(float seconds) override;

   // Picks the next flash: delay, length and curve.
   void prepareFlash();
   // Starts playing a flash of length entries (0.1 s each) on the client.
   void playFlash(std::uint32_t length, const std::uint8_t* curve);

   float getDelay() const { return mDelay; }
   float getDuration() const { return mDuration; }
   float getElapsed() const { return mElapsed; }
   std::uint32_t getFlashLength() const { return mFlashLength; }
   const std::uint8_t* getCurve() const { return mCurve; }
   float interval = 10.0f;
   float intervalVariance = 5.0f;

protected:
   void packExtra(std::uint32_t mask, BitStream* stream) override;
   void unpackExtra(BitStream* stream) override;
   bool recordTakesColor() const override { return false; }

private:
   float mDelay = 0.0f;
   float mDuration = 0.0f;
   float mElapsed = 0.0f;
   std::uint32_t mFlashLength = 0;
   std::uint8_t mCurve[kCurveSize] = {};
};

class ParticleLight : public Light {
   typedef Light Parent;

public:
   static constexpr std::uint32_t EmitterMask = 0x1000;
   static constexpr std::uint32_t NoiseFreqMask = 0x2000;
   static constexpr std::uint32_t NoiseScaleMask = 0x4000;
   static constexpr std::uint32_t ColorScaleMask = 0x8000;
   static constexpr int kNoiseSamples = 16;

   ParticleLight();
   ~ParticleLight() override;
   DECLARE_CONOBJECT(ParticleLight);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   // The type stays "Point".
   void setLightType(std::int32_t) override;
   void setColor(const ColorF& colour) override;
   void advanceTime(float seconds) override;

   void setEmitterDataBlock(NewParticleEmitterDataBlock* dataBlock);
   // An emitter data block deleted while named leaves the light without one (dark).
   void onWatchedObjectDeleted(SimObject* object) override;
   void setNoiseFreq(float value);
   void setNoiseScale(float value);
   void setParticleColorScale(float value);

   // The state-prop effect's operations.
   void driveUpdate(bool interpolate, const MatrixF& transform, const Point3F& velocity, float seconds);
   void restart();
   bool isFinished();

   // The next noise value after seconds.
   float sampleNoise(float seconds);
   void reseedNoise(float first);
   // The record colour for a noise value.
   void applyColor(float noise);

   NewParticleEmitter* getEmitter() const { return mEmitter; }
   NewParticleEmitterDataBlock* getEmitterDataBlock() const { return mEmitterDataBlock; }
   float getNoiseFreq() const { return mNoiseFreq; }
   float getNoiseScale() const { return mNoiseScale; }
   float getParticleColorScale() const { return mParticleColorScale; }
   float getNoisePhase() const { return mNoisePhase; }
   const float* getNoiseSamples() const { return mNoise; }
   bool isSoundPlaying() const { return mSoundPlaying; }

protected:
   void packExtra(std::uint32_t mask, BitStream* stream) override;
   void unpackExtra(BitStream* stream) override;
   bool recordTakesColor() const override { return false; }

private:
   void stopSound();
   void dropEmitter();

   NewParticleEmitterDataBlock* mEmitterDataBlock = nullptr;
   float mNoiseFreq = 4.0f;
   float mNoiseScale = 0.25f;
   float mParticleColorScale = 1.0f;
   StringTableEntry mSoundEvent;

   SimObjectPtr<NewParticleEmitter> mEmitter;
   float mNoise[kNoiseSamples] = {};
   float mNoisePhase = 0.0f;
   Audio::EventHandle mSound{};
   bool mSoundPlaying = false;
   DataBlockFieldWatch mFieldWatch{this};
};
