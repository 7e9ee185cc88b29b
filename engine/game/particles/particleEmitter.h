#pragma once
// NewParticleEmitterDataBlock: the script description of an emitter (lifetime, four particle
// slots with their emission windows, an optional fixed box). NewParticleEmitter: the client
// scene object that takes particles from the slots' data blocks, emits them when its user calls
// emitParticles, ages and moves them every frame (ITickable::advanceTime), keeps its box
// around them, draws them through the scene graph or a GUI control, and, once handed over with
// deleteWhenEmpty, deletes itself after its last particle has gone.
//
// Lifetimes: made by createEmitter (unregistered), bound, registered by its user; registered
// emitters join the client scene graph and container. Its particles belong to their data
// blocks' pools; onRemove and bindDataBlock hand them back. Main thread only. Failures: no
// data block at registration ("Particle EmitterData missing!") refuses the registration; a
// data block that hands out no particle adds none.

#include "console/sim/dataBlockTypes.h"
#include "console/sim/simBase.h"
#include "game/particles/newParticle.h"
#include "sim/tickable.h"
#include "sim/sceneObject.h"

#include <cstdint>
#include <vector>

class NewParticleEmitter;
class SceneState;

class NewParticleEmitterDataBlock : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   static constexpr int kSlots = 4;

   DECLARE_CONOBJECT(NewParticleEmitterDataBlock);
   static void initPersistFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // On the client: resolveParticles; the server needs nothing more.
   bool preload(bool server, char errorBuffer[256]) override;

   // A new, unregistered emitter of this data block's class.
   virtual NewParticleEmitter* createEmitter();
   // Looks the four slots' data blocks up by name; false with the last missing slot's message.
   bool resolveParticles(char errorBuffer[256]);
   bool hasTransparency() const;
   NewParticleDataBlock* getParticleDataBlock(int slot) const { return mParticles[slot]; }

   std::int32_t lifetime = 0;
   bool stackable = false;
   float start[kSlots] = {0, 0, 0, 0};
   float end[kSlots] = {1, 1, 1, 1};
   StringTableEntry name[kSlots] = {};
   float boxSizeOverride = 0.0f;

private:
   // Fills the slots; calls report(message) for each slot whose name finds no data block.
   template <class Report> void resolveSlots(Report&& report);
   SimObjectPtr<NewParticleDataBlock> mParticles[kSlots];
};

DeclareConsoleType(TypeNewParticleEmitterDataBlockPtr)

// One particle as the render pass sorts it.
struct ParticleRenderRecord {
   NewParticle* particle = nullptr;
   std::uint32_t age = 0;
   std::uint32_t batchKey = 0;
};

class NewParticleEmitter : public SceneObject, public ITickable {
   typedef SceneObject Parent;

public:
   static constexpr int kSlots = NewParticleEmitterDataBlock::kSlots;
   static constexpr std::uint32_t kMaxColors = 6;
   static constexpr std::uint32_t kEnvironmentObjectType = 2;
   // The most particles one emission of a slot makes (count plus variance).
   static constexpr std::int32_t kMaxParticlesPerGroup = 1000;

   NewParticleEmitter();
   ~NewParticleEmitter() override;
   DECLARE_CONOBJECT(NewParticleEmitter);

   bool onAdd() override;
   void onRemove() override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   // Stores the data block, then reset with release of all particles.
   virtual void bindDataBlock(NewParticleEmitterDataBlock* dataBlock);
   // Emits for one step of ms along the way from the previous position (useLastPosition) or
   // from the transform's position to the transform's position.
   virtual void emitParticles(bool useLastPosition, const MatrixF& transform, const Point3F& velocity,
                              std::uint32_t ms, SimSet* group);
   // Takes a particle from the data block, spawns and links it; the head of the list it went
   // into (its value is the new particle), or null when the data block handed out none.
   virtual NewParticle** addParticle(const MatrixF& transform, const Point3F& inheritedVelocity,
                                     NewParticleDataBlock* block, SimSet* group);
   virtual NewParticle** addLocalParticle(NewParticleDataBlock* block, SimSet* group);

   void reset(bool releaseParticles);
   void resetElapsedTime() { mElapsed = 0; }
   void setEmitting(bool on) { mEmitting = on; }
   bool isEmitting() const { return mEmitting; }
   NewParticleEmitterDataBlock* getDataBlock() const { return mDataBlock; }
   bool isFinished() const;
   bool isEndless() const;
   // Hands the emitter over: it deletes itself once empty (see the .cpp).
   void deleteWhenEmpty();
   bool addParticleColor(const ColorF& colour);
   std::uint32_t getColorCount() const { return mColorCount; }
   void setColorCount(std::uint32_t count) { mColorCount = count < kMaxColors ? count : kMaxColors; }
   const ColorF& getParticleColor(std::uint32_t i) const { return mParticleColors[i]; }
   ColorF getAverageColor() const;
   void setRenderedByGui(bool on) { mRenderedByGui = on; }
   bool isRenderedByGui() const { return mRenderedByGui; }
   // Draws the batched particles inside a GUI control's own drawing (identity camera).
   void renderForGui();
   // Unlinks every particle of block without handing it back (its pool is going away).
   void forgetParticlesOf(const NewParticleDataBlock* block);

   // Inspection.
   std::uint32_t getElapsed() const { return mElapsed; }
   std::uint32_t getNextEmitIn(int slot) const { return mNextEmitIn[slot]; }
   NewParticle* getBatchedParticles() const { return mBatched; }
   NewParticle* getPlainParticles() const { return mPlain; }
   NewParticle* getLocalParticles() const { return mLocal; }
   std::size_t getParticleCount() const;
   bool isRemovalRequested() const { return mRemovalRequested; }

   bool debugRender = false;

   // ITickable.
   void interpolateTick(float) override {}
   void processTick() override;
   void advanceTime(float seconds) override;
   void onDeferredRemove() override;

   // Whole milliseconds of a step in seconds (251 ms comes back as 251, 16.7 as 16).
   static std::uint32_t wholeMs(float seconds);

protected:
   void emitGroup(int slot, NewParticleDataBlock* block, const MatrixF& transform, const Point3F& at,
                  const Point3F& velocity, SimSet* group, std::uint32_t rest, bool advanceRest);
   NewParticle** pushParticle(NewParticle* p, NewParticleDataBlock* block, bool local);
   void slotStep(int slot, NewParticleDataBlock* block, const Point3F& from, const Point3F& to, const MatrixF& transform,
                 const Point3F& velocity, std::uint32_t ms, SimSet* group);
   void releaseAll();
   void updateBBox();
   void renderBatched(NewParticle* list, std::vector<ParticleRenderRecord>& records, const SceneState* state,
                      const MatrixF& camera);
   void renderDebug();

   bool mDeleteWhenEmpty = false;
   bool mRemovalRequested = false;
   std::uint32_t mElapsed = 0;
   std::uint32_t mNextEmitIn[kSlots] = {};
   std::uint32_t mSlotElapsed[kSlots] = {};
   SimObjectPtr<NewParticleEmitterDataBlock> mDataBlock;
   SimObjectId mDataBlockId = 0;
   NewParticle* mBatched = nullptr;
   NewParticle* mPlain = nullptr;
   NewParticle* mLocal = nullptr;
   Point3F mLastPosition{0, 0, 0};
   bool mHasLastPosition = false;
   bool mRenderedByGui = false;
   bool mEmitting = true;
   bool mHasEmitted = false;
   ColorF mParticleColors[kMaxColors];
   std::uint32_t mColorCount = 0;
   Point3F mDebugPosition{0, 0, 0};
   Point3F mDebugUpAxis{0, 0, 1};
   Point3F mDebugXAxis{1, 0, 0};
   float mDebugSpeed = 0.0f;
   SceneRenderQueue* mLastQueue = nullptr;
};
