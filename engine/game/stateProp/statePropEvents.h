#pragma once
// The eight kinds of state-prop event. Sound, camera shakes, particles, particle lights,
// billboard textures and motion trails act only on the ghost; attacks and script calls only
// on the server object; an operation called on the other side does nothing.
//
// Events are shared data blocks: what one starts for an instance lives in that instance's
// slot, except the particle group of a particle event, the trail index of a motion-trail
// event and the loaded textures, which every instance of the prop shares.
//
// Lifetimes: the Sim's; emitters are handed over to delete themselves once empty, lights are
// queued for removal. Main thread only. Failures: a particle event without an emitter data
// block fails its preload; a texture that does not load is reported at every fire and the
// quad or trail goes without one.

#include "dgl/texture/textureObject.h"
#include "console/sim/simWatchList.h"
#include "game/stateProp/stateProp.h"
#include "math/mColor.h"
#include "math/mPoint2.h"

#include <cstdint>

class NewParticleEmitterDataBlock;
class SceneState;
class SimGroup;

class StatePropAudioEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   StatePropAudioEvent() : StatePropEvent(Audio) {}
   DECLARE_CONOBJECT(StatePropAudioEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;

   StringTableEntry soundEventName = nullptr;
};

class StatePropParticleEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   StatePropParticleEvent() : StatePropEvent(Particle) {}
   ~StatePropParticleEvent() override;
   DECLARE_CONOBJECT(StatePropParticleEvent);
   static void initPersistFields();
   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   // The emitter data block deleted while the event names it leaves the event without one.
   void onWatchedObjectDeleted(SimObject* object) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   void detach(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void attach(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void update(StatePropEventSlot& slot, StatePropEventHost& host, float seconds) override;

   // The world transform of the emitter (or light) for an orientation, and its velocity.
   void computeEmitterTransform(const MatrixF& orientation, const StatePropEventHost& host, MatrixF* transform,
                                Point3F* velocity) const;
   // Deletes the particle group with its members and registers a new empty one.
   void renewParticleGroup();
   SimGroup* getParticleGroup() const { return mParticleGroup; }

   NewParticleEmitterDataBlock* emitter = nullptr;
   StringTableEntry nodeName = nullptr;
   Point3F offset{0, 0, 0};
   bool noOrientation = false;
   bool cleanUpStatePropParticlesOnStateChange = false;
   bool useDirection = false;
   Point3F direction{0, 0, 0};

protected:
   explicit StatePropParticleEvent(Kind kind) : StatePropEvent(kind) {}
   void deleteParticleGroup();

private:
   bool mEmitterPending = false;
   SimObjectId mEmitterId = 0;
   SimObjectPtr<SimGroup> mParticleGroup;
   SimWatchList mWatchedEmitter{this};
};

class StatePropParticleLightEvent : public StatePropParticleEvent {
   typedef StatePropParticleEvent Parent;

public:
   StatePropParticleLightEvent() : StatePropParticleEvent(ParticleLightKind) {}
   DECLARE_CONOBJECT(StatePropParticleLightEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void detach(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void attach(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void update(StatePropEventSlot& slot, StatePropEventHost& host, float seconds) override;

   std::int32_t type = 0;
   std::int32_t mask = 31999;
   float noiseFreq = 8.0f;
   float noiseScale = 0.25f;
   float lightScale = 20.0f; // carried and sent; nothing reads it
};

class StatePropCameraShakeEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   StatePropCameraShakeEvent() : StatePropEvent(CameraShakeKind) {}
   DECLARE_CONOBJECT(StatePropCameraShakeEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;

   float duration = 1.0f;
   float frequency = 10.0f;
   float amplitude = 5.0f;
   float falloff = 10.0f;
};

class StatePropAttackEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   // Aims found at point when it is an attack and answers the attack's id, else 0.
   using AttackAimer = SimObjectId (*)(SimObject* found, const Point3F& point);

   StatePropAttackEvent() : StatePropEvent(AttackKind) {}
   DECLARE_CONOBJECT(StatePropAttackEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;

   // Until the combat rules provide attacks the aimer finds none; null puts that back.
   static void setAttackAimer(AttackAimer aimer);

   StringTableEntry attackObjectName = nullptr;
};

class StatePropScriptEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   StatePropScriptEvent();
   DECLARE_CONOBJECT(StatePropScriptEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;

   StringTableEntry funcName;
   StringTableEntry userData;
};

class StatePropBillboardQuadEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   static constexpr float kFadeNear = 3.0f;
   static constexpr float kFadeFar = 6.0f;

   // The quad as drawn: world corners, their texture coordinates and the one vertex colour.
   struct Quad {
      Point3F corners[4];
      Point2F texCoords[4];
      ColorI colour;
   };

   StatePropBillboardQuadEvent();
   DECLARE_CONOBJECT(StatePropBillboardQuadEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;

   void loadTexture();
   // The quad for a camera at camera looking along viewDirection, with the draw matrix.
   Quad buildQuad(const Point3F& camera, const Point3F& viewDirection, const StatePropEventHost& host,
                  const MatrixF& drawMatrix) const;
   // Draws the quad additively in the current frame.
   void render(const SceneState& state, const StatePropEventHost& host, const MatrixF& drawMatrix) const;
   const TextureRef& getTexture() const { return mTexture; }

   StringTableEntry nodeName;
   StringTableEntry textureName;
   bool clampZ = false;
   bool clampAll = false;
   ColorI color{0, 0, 0, 255};
   bool overrideColor = false;
   float scaleX = 1.0f;
   float scaleY = 1.0f;
   float offset = 0.0f;
   Point3F offsetFromNode{0, 0, 0};
   float zRotation = 0.0f;
   bool disableDepthTest = false;
   bool disableColorFalloff = false;

private:
   TextureRef mTexture;
};

class StatePropMotionTrailEvent : public StatePropEvent {
   typedef StatePropEvent Parent;

public:
   StatePropMotionTrailEvent();
   DECLARE_CONOBJECT(StatePropMotionTrailEvent);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   void detach(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void fire(StatePropEventSlot& slot, StatePropEventHost& host) override;
   void update(StatePropEventSlot& slot, StatePropEventHost& host, float seconds) override;

   void loadTexture();
   const TextureRef& getTexture() const { return mTexture; }
   std::int32_t getTrailIndex() const { return mTrailIndex; }

   StringTableEntry nodeName0;
   StringTableEntry nodeName1;
   StringTableEntry textureName;
   ColorI color{255, 255, 255, 255};
   float lifetime = 1.0f;

private:
   TextureRef mTexture;
   std::int32_t mTrailIndex = -1;
};
