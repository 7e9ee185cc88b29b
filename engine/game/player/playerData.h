#pragma once
// PlayerData: the data block of every character. It carries the engine's movement values, the
// 57 animation actions a character can play (their sequences, directions and ground speeds
// found at preload), and the game's own values: collision-box proportions, combat sounds in
// three level variants, blood, gore and damage looks, hit and particle-attack effects, motion
// trails, billboards, constant particle emitters, a particle force and speech-bubble places.
// CrapPlayerData is the same data block under a class name of its own (the created hero), so
// scripts can give it methods that come before PlayerData's.
//
// Failures: preload clamps out-of-range delays and pickup radii with a console line; a
// received data-block id of the wrong class is dropped with an error line and a billboard
// texture that does not load prints one; none of these stops the data block loading.
// Lifetimes: the Sim layer's. Main thread only.

#include "dgl/texture/textureObject.h"
#include "game/particles/particleForce.h"
#include "game/shapeBase/shapeBaseData.h"
#include "math/mColor.h"
#include "math/mPoint3.h"

#include <array>
#include <cstdint>

class DecalData;
class NewParticleEmitterDataBlock;

// One animation action: the sequence the shape plays for it and how it moves the character.
struct PlayerAction {
   const char* name = nullptr;
   std::int32_t sequence = -1; // -1: the shape lacks it
   Point3F direction{0, 0, 0};
   float speed = 0.0f;
   bool velocityScale = true;
   bool death = false;
};

class PlayerData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   static constexpr int kActionCount = 57;
   static constexpr int kWeaponNames = 13;
   static constexpr int kBloodColors = 6;
   static constexpr int kBloodDecals = 4;
   static constexpr int kFaceParts = 8;
   static constexpr int kParticleAttacks = 5;
   static constexpr int kMotionTrails = 4;
   static constexpr int kColorAdjustments = 8;
   static constexpr int kBillboards = 4;
   static constexpr int kConstantParticles = 4;
   static constexpr int kSpineNodes = 6;
   static constexpr int kRecoilSequences = 3;
   static constexpr int kSoundLevels = 3;
   static constexpr int kCombatSoundSlots = 25;
   static constexpr int kHitSoundSlots = 4;
   static constexpr std::int32_t kMaxDelay = 127;

   PlayerData();
   ~PlayerData() override;
   DECLARE_CONOBJECT(PlayerData);
   static void initPersistFields();

   bool preload(bool server, char errorBuffer[256]) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // A random entry among the leading blood colours with alpha above 0; entry 0 when none.
   ColorF pickBloodColor() const;
   std::int32_t countBloodColors() const;
   // The entry (clamped to the table).
   ColorF getBloodColor(std::int32_t index) const;
   // A random entry among the leading set blood decals; null when none.
   DecalData* pickBloodDecal() const;

   // The action table's names in index order.
   static const char* getActionName(std::int32_t index);
   // Sound of a slot at level 1..3; null for a bad slot or level.
   StringTableEntry getCombatSound(std::int32_t slot, std::int32_t level) const;
   StringTableEntry getInterruptibleSound(std::int32_t slot, std::int32_t level) const;
   StringTableEntry getCombatHitSound(std::int32_t slot, std::int32_t level) const;
   StringTableEntry getCombatBlockSound(std::int32_t slot, std::int32_t level) const;

   // --- movement -------------------------------------------------------------------------
   bool renderFirstPerson = true;
   float pickupRadius = 0.0f;
   float minLookAngle = -1.4f;
   float maxLookAngle = 1.4f;
   float maxFreelookAngle = 3.0f;
   float maxTimeScale = 1.5f;
   float maxStepHeight = 1.0f;
   float runForce = 360.0f;
   float runEnergyDrain = 0.0f;
   float minRunEnergy = 0.0f;
   float maxForwardSpeed = 5.0f;
   float maxForwardAcceleration = 50.0f;
   float runSurfaceAngle = 80.0f;
   float minImpactSpeed = 25.0f;
   std::int32_t recoverDelay = 30;
   float recoverRunForceScale = 1.0f;
   float jumpForce = 75.0f;
   float jumpEnergyDrain = 0.0f;
   float minJumpEnergy = 0.0f;
   float minJumpSpeed = 500.0f;
   float maxJumpSpeed = 1000.0f;
   float jumpSurfaceAngle = 78.0f;
   std::int32_t jumpDelay = 30;
   std::int32_t locomotionPriority = 0;
   bool groundCollisionOnly = false;
   bool noPhysics = false;
   Point3F boundingBox{0, 0, 0};
   float boxHeadPercentage = 0.85f;
   float boxTorsoPercentage = 0.55f;
   std::int32_t boxHeadLeftPercentage = 0;
   std::int32_t boxHeadRightPercentage = 1;
   std::int32_t boxHeadBackPercentage = 0;
   std::int32_t boxHeadFrontPercentage = 1;
   float horizMaxSpeed = 80.0f;
   float horizResistSpeed = 38.0f;
   float horizResistFactor = 1.0f;
   float upMaxSpeed = 80.0f;
   float upResistSpeed = 38.0f;
   float upResistFactor = 1.0f;
   DecalData* decalData = nullptr;
   float decalOffset = 0.0f;
   NewParticleEmitterDataBlock* dustEmitter = nullptr;
   float groundImpactMinSpeed = 10.0f;
   Point3F groundImpactShakeFreq{10, 10, 10};
   Point3F groundImpactShakeAmp{20, 20, 20};
   float groundImpactShakeDuration = 1.0f;
   float groundImpactShakeFalloff = 10.0f;
   Point3F bubbleOffset{0, 0, 2.5f};
   Point3F somethingToSayOffset{0, 0, 2.5f};
   float somethingToSayScale = 1.0f;

   // --- blood, effects and looks -----------------------------------------------------------
   StringTableEntry gameStateFieldName = nullptr;
   StringTableEntry weaponName[kWeaponNames] = {};
   StringTableEntry bloodName = nullptr;
   StringTableEntry defaultHitJoint = nullptr;
   ColorF bloodColor[kBloodColors];
   DecalData* bloodDecalData[kBloodDecals] = {};
   StringTableEntry bloodGeyserName = nullptr;
   StringTableEntry bloodSpraybackName = nullptr;
   StringTableEntry bloodDropletName = nullptr;
   StringTableEntry bloodPoolDecal = nullptr;
   StringTableEntry bloodPoolNode = nullptr;
   StringTableEntry hairPivot = nullptr;
   float pivotAngle = 0.0f;
   StringTableEntry leftFacePart[kFaceParts] = {};
   StringTableEntry rightFacePart[kFaceParts] = {};
   StringTableEntry meleeHitEffect = nullptr;
   StringTableEntry meleeDINGEffect = nullptr;
   StringTableEntry genericHitNode = nullptr;
   // Entry 0 is the field without a number, entries 1..4 the fields numbered 2..5.
   StringTableEntry genericParticleAttackEffect[kParticleAttacks] = {};
   StringTableEntry genericParticleAttackNode[kParticleAttacks] = {};
   Point3F genericParticleAttackNodeOffset[kParticleAttacks];
   Point3F genericParticleAttackDirection[kParticleAttacks];
   bool genericParticleAttackUseNodeOrientation[kParticleAttacks];
   bool genericParticleAttackOrientToTarget[kParticleAttacks] = {};
   bool genericParticleAttackUseBloodColor[kParticleAttacks] = {};
   StringTableEntry motionNode0[kMotionTrails] = {};
   StringTableEntry motionNode1[kMotionTrails] = {};
   StringTableEntry motionTextureName[kMotionTrails] = {};
   float motionLifetime[kMotionTrails] = {};
   ColorI motionColor[kMotionTrails];
   StringTableEntry weaponMotionNode0[kMotionTrails] = {};
   StringTableEntry weaponMotionNode1[kMotionTrails] = {};
   StringTableEntry weaponMotionTextureName[kMotionTrails] = {};
   float weaponMotionLifetime[kMotionTrails] = {};
   ColorI weaponMotionColor[kMotionTrails];
   std::int32_t weaponMotionMountNumber[kMotionTrails];
   StringTableEntry colorAdjustments[kColorAdjustments] = {};
   // NPC_CRAP_Damage
   StringTableEntry damageCrapItems = nullptr;
   StringTableEntry unhurtItemTypes = nullptr;
   StringTableEntry bloodyItemTypes = nullptr;
   StringTableEntry boneItemTypes = nullptr;
   StringTableEntry stumpItemTypes = nullptr;
   StringTableEntry genericItemTypes[4] = {};
   StringTableEntry attackSound = nullptr;
   float healthMeterScale = 1.0f;
   float minInitiativePercentAdded = 0.0f;
   float maxInitiativePercentAdded = 0.75f;
   std::int32_t initiativeTime = 0;
   bool unstunnable = false;
   Point3F stunEffectOffset{0, 0, 1};
   float followAngle = 0.0f;
   bool isPedestrian = false;
   bool lowPriorityContext = false;
   // billboards
   StringTableEntry billboardNodeName[kBillboards] = {};
   Point3F billboardNodeOffset[kBillboards];
   StringTableEntry billboardTextureName[kBillboards] = {};
   float billboardOffsetToCamera[kBillboards] = {};
   bool billboardClampZ[kBillboards] = {};
   bool billboardClampAll[kBillboards] = {};
   ColorI billboardColor[kBillboards];
   bool billboardOverrideColor[kBillboards] = {};
   float billboardScaleX[kBillboards];
   float billboardScaleZ[kBillboards];
   float billboardZRotation[kBillboards] = {};
   // constantParticles
   StringTableEntry constantParticleDataName[kConstantParticles] = {};
   StringTableEntry constantParticleNodeName[kConstantParticles] = {};
   Point3F constantParticleNodeOffset[kConstantParticles];
   Point3F constantParticleDirection[kConstantParticles];
   bool constantParticleUseOrientation[kConstantParticles] = {};
   // particle force
   ParticleForce particleForce;
   // Sounds: index slot * 3 + level - 1.
   StringTableEntry combatSound[kCombatSoundSlots * kSoundLevels] = {};
   StringTableEntry interruptibleSound[kCombatSoundSlots * kSoundLevels] = {};
   StringTableEntry combatHitSound[kHitSoundSlots * kSoundLevels] = {};
   StringTableEntry combatBlockSound[kHitSoundSlots * kSoundLevels] = {};

   // The FMOD footstep event used when no other footstep sound applies.
   const char* footstepEvent = "korub_ep2/permanent/Global/footfall_flesh";

   // --- derived at preload ---------------------------------------------------------------
   float runSurfaceCos = 0.0f;
   float jumpSurfaceCos = 0.0f;
   std::array<PlayerAction, kActionCount> actionList{};
   std::int32_t actionCount = 0;
   std::int32_t spineNodes[kSpineNodes];
   std::int32_t recoilSequences[kRecoilSequences];
   std::int32_t pickupMargin = 0;
   TextureRef billboardTextures[kBillboards];

private:
   void buildActions();
   void resolveReceivedIds();
   // Ids read by unpackData (0: none) until preload resolves them on the client.
   std::uint32_t mDecalDataId = 0;
   std::uint32_t mDustEmitterId = 0;
   std::uint32_t mBloodDecalIds[kBloodDecals] = {};
};

class CrapPlayerData : public PlayerData {
   typedef PlayerData Parent;

public:
   DECLARE_CONOBJECT(CrapPlayerData);
   // Its fields are registered by PlayerData::initPersistFields, which it inherits.
};
