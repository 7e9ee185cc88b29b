#pragma once
// NewParticle: one live particle of the game's particle system (motion, age, size, spin and
// colour keys, the drawing protocol its kind implements), and NewParticleDataBlock: the
// script description of a particle kind (ejection, lifetime, forces and five keys over the
// normalised age). The base data block hands out no particles; each kind's data block owns a
// pool of its particle class (particlePool.h). The global wind that particles and
// precipitation read lives here too.
//
// Lifetimes: a particle belongs to its data block's pool for its whole life; an emitter only
// links it into one of its lists. Ages and lifetimes are 16-bit milliseconds that stop at
// 65535 instead of wrapping. Main thread only; nothing here fails or allocates per particle.

#include "console/sim/simBase.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <cstdint>

class NewParticleDataBlock;
class NewParticleEmitter;
class SceneState;
class SimSet;

class NewParticle {
public:
   static constexpr std::uint32_t kMaxMs = 0xFFFF;

   NewParticle() = default;
   NewParticle(const NewParticle&) = delete;
   NewParticle& operator=(const NewParticle&) = delete;
   virtual ~NewParticle() = default;

   // Places and initialises the particle; group (or none) is for kinds that make objects.
   virtual void spawn(const MatrixF& emitterTransform, const Point3F& inheritedVelocity, NewParticleDataBlock* block,
                      SimSet* group);
   // Moves the particle by ms, then updateByType.
   virtual void advance(std::uint32_t ms);
   // The batch protocol of the emitter's render pass: particles with equal keys are drawn
   // between one beginBatch (count of records still to draw) and one endBatch.
   virtual void beginBatch(std::uint32_t remaining) {}
   virtual void endBatch() {}
   // state is null when a GUI control draws; camera's rotation is the camera's orientation.
   virtual void render(const SceneState* state, const MatrixF& camera) {}
   virtual std::uint32_t getBatchKey() const { return 0; }
   virtual void setColor(const ColorF& colour) { colorOverride = colour; }
   virtual void updateByType(float seconds);

   // Normalised age, 0 for a particle that never expires.
   float getNormalizedAge() const { return lifetime == 0 ? 0.0f : float(age) / float(lifetime); }
   // Sizes at the current age with the random factor and the emitter's scale on that axis.
   float getSizeX() const;
   float getSizeY() const;
   float getSizeZ() const;
   Point3F getVelocityTarget() const;
   float getSpinRate() const;
   ColorF getColor() const;
   float getTangentCoeff() const;
   Point3F getPosition() const { return transform.getPosition(); }
   // age += ms, stopping at 65535.
   void addAge(std::uint32_t ms);
   // True when the age has reached a lifetime that is not 0.
   bool isExpired() const { return lifetime != 0 && age >= lifetime; }

   Point3F velocity{0, 0, 0};
   Point3F baseVelocity{0, 0, 0};
   float rotation = 0.0f;
   MatrixF transform;
   ColorF colorOverride{0, 0, 0, 0};
   std::uint16_t lifetime = 0;
   std::uint16_t age = 0;
   float sizeFactor = 0.0f;
   float spinOffset = 0.0f;
   NewParticleDataBlock* dataBlock = nullptr;
   NewParticle* next = nullptr;
   NewParticle* nextFree = nullptr;
   NewParticleEmitter* emitter = nullptr;

private:
   Point3F emitterScale() const;
};

class NewParticleDataBlock : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   static constexpr int kKeys = 5;
   static constexpr std::size_t kErrorSize = 256;

   NewParticleDataBlock();
   DECLARE_CONOBJECT(NewParticleDataBlock);
   static void initPersistFields();

   void onStaticModified(const char* fieldName) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // The kind's loadResources, on the server as on the client.
   bool preload(bool server, char errorBuffer[256]) override;

   // None from the base; the kinds take one from their pool with its links cleared and its
   // emitter set.
   virtual NewParticle* allocateParticle(NewParticleEmitter* emitter) { return nullptr; }
   virtual void releaseParticle(NewParticle* particle) {}
   // True when the kind's textures, shapes or props are ready; else a message in errorBuffer.
   virtual bool loadResources(char errorBuffer[256]) { return true; }

   // A track of values over time at normalised age t (see the key rule in the .cpp).
   float lookupKey(const float (&keys)[kKeys], float t) const;
   // Holds particlesPerPeriod and its variance to the emitter's group capacity (one warning a
   // data block).
   void clampGroupCounts();
   ColorF lookupColor(float t) const;
   // Size tracks times their base size (lockScaleToX makes y and z use the x track).
   float sizeXAt(float t) const { return lookupKey(sizeX, t) * baseSizeX; }
   float sizeYAt(float t) const { return lockScaleToX ? sizeXAt(t) : lookupKey(sizeY, t) * baseSizeY; }
   float sizeZAt(float t) const { return lockScaleToX ? sizeXAt(t) : lookupKey(sizeZ, t) * baseSizeZ; }

   std::int32_t lifetime = 1000;
   std::int32_t lifetimeVariance = 0;
   float ejectionVelocity = 0.0f;
   float ejectionVelocityVariance = 0.0f;
   std::int32_t period = 100;
   std::int32_t periodVariance = 0;
   std::int32_t particlesPerPeriod = 1;
   std::int32_t particlesPerPeriodVariance = 0;
   bool groupCountsWarned = false;
   float phi = 90.0f;
   float phiVariance = 0.0f;
   float theta = 0.0f;
   float thetaVariance = 180.0f;
   float rho = 1.0f;
   float rhoVariance = 0.0f;
   Point3F rotationAxis{1, 0, 0};
   Point3F tangentAxis{0, 0, 1};
   float gravity = 0.0f;
   float drag = 0.0f;
   float wind = 0.0f;
   float time[kKeys] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
   float sizeX[kKeys] = {1, 1, 1, 1, 1};
   float sizeY[kKeys] = {1, 1, 1, 1, 1};
   float sizeZ[kKeys] = {1, 1, 1, 1, 1};
   float velocity[kKeys] = {1, 1, 1, 1, 1};
   float spinRate[kKeys] = {0, 0, 0, 0, 0};
   ColorF color[kKeys] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
   float tangentCoeff[kKeys] = {0, 0, 0, 0, 0};
   float sizeVariance = 0.0f;
   float spinRateVariance = 0.0f;
   float baseSizeX = 1.0f;
   float baseSizeY = 1.0f;
   float baseSizeZ = 1.0f;
   float inheritedVelocityFactor = 0.0f;
   bool allowLighting = false;
   bool randomInitialSpin = false;
   bool orientOnVelocity = false;
   bool emitOnCreation = false;
   bool lockScaleToX = false;
   bool isLocalSpace = false;
   bool hasTransparency = false;
   // Not script fields: the texture kinds draw through the emitter's batched list.
   bool batchedRendering = false;
   bool reservedFlag = false;
};

// The one wind velocity of the program, zero at start ("setWindVelocity" sets it).
const Point3F& getWindVelocity();
void setWindVelocity(const Point3F& wind);
