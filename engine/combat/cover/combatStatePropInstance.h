#pragma once
// CombatStatePropInstance: a state prop that serves as destructible cover. It has hit points
// and steps through up to four damaged states (each "name threshold") as it loses them; at 0
// it takes the state "destroyed", leaves a decal on the ground below it, unprotects the marker
// it covered, tells script ("onCoverDestroyed", "testPropDestroyed") and may drop its
// collision. Attacks damage it through a pending amount. A selected prop shows a glowing ring
// on the ground and a forced outline.
//
// The server object owns the hit points and the selected flag (sent to the ghost with every
// update); the ghost draws. Lifetimes: the Sim layer's; the ring texture is the ghost's.
// Main thread only. Bad entries of the damaged states warn once and count as threshold 0.

#include "combat/attack/attackPropTarget.h"
#include "dgl/texture/textureObject.h"
#include "game/stateProp/statePropInstance.h"

#include <cstdint>
#include <string>

class CombatStatePropInstance : public StatePropInstance, public AttackPropTarget {
   typedef StatePropInstance Parent;

public:
   static constexpr int kDamagedStates = 4;
   static constexpr std::uint32_t SelectedMask = 1024;
   static constexpr std::uint32_t kStatePropCategoryBit = 0x2000;
   static constexpr std::uint32_t kCoverCategoryBit = 0x4000;
   static constexpr std::uint32_t kDecalRayMask = 0xFF;
   static constexpr float kRingLift = 0.06f;
   static constexpr float kRingHalfSize = 1.0f;
   static constexpr float kOutlineWidth = 3.0f;
   static constexpr const char* kRingTexturePath = "korub/data/ui/hud/feetringglow.png";

   CombatStatePropInstance();
   DECLARE_CONOBJECT(CombatStatePropInstance);
   static void initPersistFields();

   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   // AttackPropTarget.
   Point3F getAttackPosition() const override { return getWorldPosition(); }
   // Below 0 stores 0.
   void setPendingDamage(std::int32_t amount) override;
   void applyPendingDamage() override;

   void markAsSelected(bool selected);
   void selectNextDamagedState();
   void resetState();
   void setDestroyed();
   std::int32_t getCurrentHitPoints() const { return mCurrentHitPoints; }
   std::int32_t getPendingDamage() const { return mPendingDamage; }
   bool isSelected() const { return mSelected; }
   std::int32_t getThresholdCount() const { return mThresholdCount; }
   const TextureRef& getRingTexture() const { return mRingTexture; }

   // The four corners of the ring, 0.06 above the prop, with their texture coordinates.
   struct RingVertex {
      Point3F position;
      float u, v;
   };
   void getRingQuad(RingVertex (&out)[4]) const;

private:
   // Reads the damaged states once, up to the first empty entry.
   void parseThresholds();
   // Sets the state that the hit points call for (see the .cpp).
   void testState();
   void runDestroyedSteps();
   void placeDestructionDecal();
   static std::string stateNameOf(const char* entry);

   StringTableEntry mCoveredMarkerName = nullptr;
   StringTableEntry mDestructionDecalName = nullptr;
   std::int32_t mHitPoints = 1;
   StringTableEntry mIntermediateStates[kDamagedStates] = {};
   bool mRemoveCollisionOnDestroyed = false;

   std::int32_t mCurrentHitPoints = 1;
   std::int32_t mPendingDamage = 0;
   std::int32_t mThresholds[kDamagedStates] = {};
   std::int32_t mThresholdCount = 0;
   bool mSelected = false;
   TextureRef mRingTexture;
   const SceneRenderQueue* mRingQueue = nullptr; // the traversal that queued the ring, for its projection
};
