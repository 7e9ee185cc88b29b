#pragma once
// NewParticleEmitterNodeData and NewParticleEmitterNode: the mission object that places a
// particle effect. The server node carries the settings and plays its sound; its ghost owns
// the emitter and feeds it every frame with emission time along the node's up axis.
//
// Lifetimes: the ghost's emitter is registered with the simulation and handed over with
// deleteWhenEmpty when replaced or when the ghost goes. The server node and its ghost in the
// same process know each other through self-clearing links. Main thread only. Failures: a
// ghost whose emitter data block id names none, or whose emitter does not register, is not
// added; a replacement emitter that does not register leaves the old one in place.

#include "audio/eventSystem.h"
#include "game/world/gameBase.h"
#include "game/particles/particleEmitter.h"

#include <cstdint>

class NewParticleEmitterNodeData : public GameBaseData {
   typedef GameBaseData Parent;

public:
   static constexpr float kMinTimeMultiple = 0.01f;
   static constexpr float kMaxTimeMultiple = 100.0f;

   DECLARE_CONOBJECT(NewParticleEmitterNodeData);
   static void initPersistFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char errorBuffer[256]) override;

   float timeMultiple = 1.0f;
   bool activeOnStartup = true;
};

class NewParticleEmitterNode : public GameBase {
   typedef GameBase Parent;

public:
   static constexpr std::uint32_t kNodeTypeBit = 1u << 2;
   static constexpr std::uint32_t ActiveMask = 0x80;

   NewParticleEmitterNode();
   ~NewParticleEmitterNode() override;
   DECLARE_CONOBJECT(NewParticleEmitterNode);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onGroupAdd() override;
   void applyHidden(bool hidden) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void processTick(const Move* move) override;
   void advanceTime(float seconds) override;

   // The script methods.
   void resetEmitter();
   // The client node takes an emitter of dataBlock; the server's field stays.
   void setEmitterDataBlock(NewParticleEmitterDataBlock* dataBlock);
   void setActive(bool on);
   void enableDebug(bool on);

   // This node when it is a ghost, else its ghost in this process (or none).
   NewParticleEmitterNode* getClientNode();
   NewParticleEmitter* getEmitter() const { return mEmitter; }
   NewParticleEmitterDataBlock* getEmitterDataBlock() const { return mEmitterDataBlock; }
   NewParticleEmitterNodeData* getNodeData() const { return mNodeData; }
   bool isActive() const { return mActive; }
   bool isDebugEnabled() const { return mDebug; }
   bool isSoundPlaying() const { return mSoundPlaying; }
   float getEmitVelocity() const { return mVelocity; }

   // Whole milliseconds of emission for a frame of seconds at timeMultiple (truncated).
   static std::uint32_t emissionMs(float seconds, float timeMultiple);

private:
   // Makes, binds and registers an emitter of dataBlock; null (with the warning) on failure.
   NewParticleEmitter* makeEmitter(NewParticleEmitterDataBlock* dataBlock);
   void replaceEmitter(NewParticleEmitterDataBlock* dataBlock);
   void stopSound();

   NewParticleEmitterDataBlock* mEmitterDataBlock = nullptr;
   float mVelocity = 1.0f;
   bool mActive = true;
   StringTableEntry mSoundEvent;

   NewParticleEmitterNodeData* mNodeData = nullptr;
   SimObjectId mEmitterDataBlockId = 0;
   SimObjectPtr<NewParticleEmitter> mEmitter;
   bool mDebug = false;
   Audio::EventHandle mSound{};
   bool mSoundPlaying = false;
   SimObjectPtr<NewParticleEmitterNode> mGhost; // a server node's ghost in this process
};
