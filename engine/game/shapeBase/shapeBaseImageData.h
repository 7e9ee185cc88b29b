#pragma once
// ShapeBaseImageData: the data block of a mounted image, a second shape (a weapon, a held
// prop) mounted on a node of its owner and run by a small state machine of 31 states. The
// script arrays are turned into ImageState records once, when the data block is added;
// preload resolves the shape, its nodes, sequences, emitters and billboard textures.
//
// Failures: a missing or unloadable shape, or a client shape whose checksum differs from the
// server's, fails the preload; a state name that matches no state resolves to state 0 with an
// error line. Lifetimes: the Sim layer's; the shape is held until the data block goes.
// Main thread only.

#include "dgl/texture/textureObject.h"
#include "game/world/gameBase.h"
#include "math/mColor.h"

#include <cstdint>

class TSShape;
class NewParticleEmitterDataBlock;

class ShapeBaseImageData : public GameBaseData {
   typedef GameBaseData Parent;

public:
   static constexpr int kMaxStates = 31;
   static constexpr std::uint32_t kStateIndexBits = 5;

   enum LightType : std::int32_t {
      NoLight = 0,
      ConstantLight = 1,
      PulsingLight = 2,
      WeaponFireLight = 3,
      WeaponFireConstantLight = 4,
   };
   enum LoadedKind : std::int32_t { IgnoreLoaded = 0, Loaded = 1, Empty = 2 };
   enum SpinKind : std::int32_t { IgnoreSpin = 0, NoSpin = 1, SpinUp = 2, SpinDown = 3, FullSpin = 4 };
   enum RecoilKind : std::int32_t { NoRecoil = 0, LightRecoil = 1, MediumRecoil = 2, HeavyRecoil = 3 };

   struct StateData {
      StringTableEntry name = nullptr;
      std::int32_t index = 0;
      // Transition targets, -1 for none.
      struct Transitions {
         std::int32_t loaded[2] = {-1, -1}; // not loaded, loaded
         std::int32_t ammo[2] = {-1, -1};   // no ammo, ammo
         std::int32_t target[2] = {-1, -1}; // no target, target
         std::int32_t trigger[2] = {-1, -1}; // up, down
         std::int32_t wet[2] = {-1, -1};    // not wet, wet
         std::int32_t timeout = -1;
      } transition;
      bool ignoreLoadedForReady = false;
      bool fire = false;
      bool ejectShell = false;
      bool allowImageChange = true;
      bool scaleAnimation = true;
      bool direction = true;
      bool waitForTimeout = true;
      float timeoutValue = 0.0f;
      float energyDrain = 0.0f;
      std::int32_t loaded = IgnoreLoaded;
      std::int32_t spin = IgnoreSpin;
      std::int32_t recoil = NoRecoil;
      std::int32_t sequence = -1;
      std::int32_t sequenceVis = -1;
      bool flashSequence = false;
      StringTableEntry script = nullptr;
      NewParticleEmitterDataBlock* emitter = nullptr;
      std::uint32_t emitterId = 0; // as received, resolved at preload
      float emitterTime = 0.0f;
      std::int32_t emitterNode = -1;
      Point3F emitterDirection{0, 0, 0};
      StringTableEntry billboardTexture = nullptr;
      bool billboardLoaded = false;
      float billboardScale = 1.0f;
      ColorI billboardColor{255, 255, 255, 255};
      float billboardColorFade = 0.0f;
      std::int32_t billboardNode = -1;
      bool billboardClampAll = false;
      float billboardZRot = 0.0f;
      bool billboardClampZ = false;
      float billboardOffsetToCamera = 0.0f;
   };

   ShapeBaseImageData();
   ~ShapeBaseImageData() override;
   ShapeBaseImageData(const ShapeBaseImageData&) = delete;
   ShapeBaseImageData& operator=(const ShapeBaseImageData&) = delete;
   DECLARE_CONOBJECT(ShapeBaseImageData);
   static void initPersistFields();

   bool onAdd() override;
   bool preload(bool server, char errorBuffer[256]) override;
   void onPreloaded() override;
   // A state's emitter deleted while in use leaves that state without one.
   void onWatchedObjectDeleted(SimObject* object) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // Case-insensitive; -1 for an empty name; 0 with an error line for an unknown one.
   std::int32_t lookupState(const char* name) const;
   // Fills the state records from the script arrays (done once by onAdd).
   void buildStates();

   const TSShape* getShape() const { return mShape; }
   // The GL name of a state's billboard texture; 0 without one.
   std::uint32_t getBillboardTexture(std::int32_t stateIndex) const;
   // The light's strength 0..1 t milliseconds after it started.
   float lightIntensity(std::int32_t elapsedMs) const;

   // Persistent fields.
   bool emap = false;
   StringTableEntry shapeFile = nullptr;
   bool cloakable = true;
   std::int32_t mountPoint = 0;
   MatrixF mountOffset;
   MatrixF eyeOffset;
   bool correctMuzzleVector = true;
   bool firstPerson = true;
   float mass = 0.0f;
   bool usesEnergy = false;
   float minEnergy = 2.0f;
   bool accuFire = false;
   std::int32_t lightType = NoLight;
   ColorF lightColor{1, 1, 1, 1};
   std::int32_t lightTime = 1000;
   float lightRadius = 10.0f;
   SimDataBlock* casing = nullptr;
   Point3F shellExitDir;
   float shellExitVariance = 20.0f;
   float shellVelocity = 1.0f;
   StringTableEntry bulletHitDecalName = nullptr;
   StringTableEntry bulletGlassHitDecalName = nullptr;
   StringTableEntry glassEmitter = nullptr;
   bool computeCRC = false;

   // Script arrays, one entry per state.
   StringTableEntry stateName[kMaxStates];
   StringTableEntry stateTransitionLoaded[kMaxStates];
   StringTableEntry stateTransitionNotLoaded[kMaxStates];
   StringTableEntry stateTransitionAmmo[kMaxStates];
   StringTableEntry stateTransitionNoAmmo[kMaxStates];
   StringTableEntry stateTransitionTarget[kMaxStates];
   StringTableEntry stateTransitionNoTarget[kMaxStates];
   StringTableEntry stateTransitionWet[kMaxStates];
   StringTableEntry stateTransitionNotWet[kMaxStates];
   StringTableEntry stateTransitionTriggerUp[kMaxStates];
   StringTableEntry stateTransitionTriggerDown[kMaxStates];
   StringTableEntry stateTransitionTimeout[kMaxStates];
   float stateTimeoutValue[kMaxStates];
   bool stateWaitForTimeout[kMaxStates];
   bool stateFire[kMaxStates];
   bool stateEjectShell[kMaxStates];
   float stateEnergyDrain[kMaxStates];
   bool stateAllowImageChange[kMaxStates];
   bool stateDirection[kMaxStates];
   std::int32_t stateLoaded[kMaxStates];
   std::int32_t stateSpin[kMaxStates];
   std::int32_t stateRecoil[kMaxStates];
   StringTableEntry stateSequence[kMaxStates];
   bool stateSequenceRandomFlash[kMaxStates];
   StringTableEntry stateScript[kMaxStates];
   NewParticleEmitterDataBlock* stateEmitter[kMaxStates];
   float stateEmitterTime[kMaxStates];
   StringTableEntry stateEmitterNode[kMaxStates];
   Point3F stateEmitterDirection[kMaxStates];
   bool stateIgnoreLoadedForReady[kMaxStates];
   StringTableEntry stateBillboardTexture[kMaxStates];
   float stateBillboardScale[kMaxStates];
   ColorI stateBillboardColor[kMaxStates];
   float stateBillboardColorFade[kMaxStates];
   StringTableEntry stateBillboardNodeName[kMaxStates];
   bool stateBillboardClampAll[kMaxStates];
   float stateBillboardZRot[kMaxStates];
   bool stateBillboardClampZ[kMaxStates];
   float stateBillboardOffsetToCamera[kMaxStates];

   // Built by onAdd and preload.
   StateData state[kMaxStates];
   std::int32_t fireState = -1;
   std::int32_t ejectNode = -1;
   std::int32_t muzzleNode = -1;
   std::int32_t retractNode = -1;
   std::int32_t ambientSequence = -1;
   std::int32_t spinSequence = -1;
   bool hasFlash = false;
   bool hasSequences = false;
   bool useEyeOffset = false;
   MatrixF mountTransform;
   std::uint32_t shapeChecksum = 0;
   // The id the wire named for the casing (0 none), resolved at preload.
   std::uint32_t casingId = 0;

private:
   void releaseShape();
   void watchStateEmitters();
   TSShape* mShape = nullptr;
   TextureRef mBillboardTextures[kMaxStates];
   bool mStatesBuilt = false;
   SimWatchList mStateEmitters{this};
};

DeclareConsoleType(TypeShapeBaseImageDataPtr)
