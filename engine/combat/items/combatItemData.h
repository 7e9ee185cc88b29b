#pragma once
// CombatItemData: the data block of a thrown combat item: how it slides to a stop, what it
// collides with, whether and for how long it distracts enemies, how close lured characters
// stop, and the particle effect the item can show (with its offset in the item's frame).
//
// Network: the fields travel after the shape data block's; the emitter goes as its data
// block id, which the receiving copy resolves when it registers (an id that finds no emitter
// data block prints an error and leaves the effect unset). Main thread only.

#include "game/shapeBase/shapeBaseData.h"
#include "math/mPoint3.h"

#include <cstdint>

class NewParticleEmitterDataBlock;

class CombatItemData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(CombatItemData);
   static void initPersistFields();

   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // The id a received copy still has to resolve (0: none).
   SimObjectId getPendingEmitterId() const { return mEmitterId; }

   float stopTime = 0.5f; // seconds a sliding item takes to stop
   bool sticky = false;   // stops at the first ground contact and aims at the point itself
   bool distractItem = true;
   bool collideWithProps = false;  // adds the prop collide bits
   bool collideWithActors = true;  // stops on touching a character
   std::int32_t distractedAttackCount = 1;
   float closeDistance = 1.5f; // units from the item where the first lured character stops
   NewParticleEmitterDataBlock* particleEmitter = nullptr;
   Point3F particleOffset{0.0f, 0.0f, 0.0f}; // in the item's own frame

private:
   SimObjectId mEmitterId = 0;
};
