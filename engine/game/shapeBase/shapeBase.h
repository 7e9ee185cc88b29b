#pragma once
// ShapeBase: the game object with a 3-D shape and the role-playing base of every character,
// camera and combat item. It carries the shape instance (through ShapeBaseInstance), four
// script animation threads, fading, shape and skin names, the controlling object, the state
// props mounted on it, the eye and camera transforms with the camera field of view, and the
// role-playing values: hit points, experience, levels, one timed buff, two protections and
// the pending damage of the hit in progress, with the damage and block rules.
//
// The server object owns the values; every change sets CharacterValuesMask and reaches the
// ghost through packUpdate. Script callbacks are methods of the data block, the object's id
// first. The combat and role-playing rules are reached through CombatRules.
//
// Lifetimes: the Sim layer's; the shape instance lives until the next data block or the
// object's end. Main thread only: script calls, the 32 ms tick and the client's frame step.

#include "console/sim/simBase.h"
#include "game/world/gameBase.h"
#include "game/shapeBase/shapeBaseDrawing.h"
#include "game/shapeBase/shapeBaseImage.h"
#include "game/shapeBase/shapeBaseInstance.h"
#include "game/stateProp/statePropMountOwner.h"
#include "net/netStringTable.h"

#include <array>
#include <cstdint>
#include <memory>

class ShapeBaseData;
class InitiativeTimerBank;
struct LightRecord;
class SceneRenderQueue;
struct SceneRenderImage;
class NewParticleEmitter;
class NewParticleEmitterDataBlock;
struct LevelStatRecord;

class ShapeBase : public GameBase, public StatePropMountOwner {
   typedef GameBase Parent;

public:
   static constexpr std::uint32_t kShapeBaseTypeBit = 0x800;
   static constexpr int kMaxScriptThreads = 4;
   static constexpr int kMaxMountedImages = 4;
   static constexpr int kMaxTriggerKeys = 6;
   static constexpr std::int32_t kMaxSequenceIndex = 62;
   static constexpr float kTickSeconds = 0.032f;
   static constexpr std::int32_t kTickMs = 32;

   // Ghost mask bits of the class; 9, 10, 14 and 18 upward are left to subclasses.
   static constexpr std::uint32_t ShapeNameMask = 1u << 7;
   static constexpr std::uint32_t CharacterValuesMask = 1u << 8;
   static constexpr std::uint32_t FadeMask = 1u << 11;
   static constexpr std::uint32_t SkinNameMask = 1u << 12;
   static constexpr std::uint32_t RenderSkeletonMask = 1u << 13;
   static constexpr std::uint32_t ScriptThreadMask = 1u << 15;
   static constexpr std::uint32_t MountedImageMask = 1u << 16;
   static constexpr std::uint32_t StationaryNodeMask = 1u << 17;
   static constexpr std::uint32_t kShapeBaseMasks = 0x3fd80;

   enum ThreadState : std::uint32_t { Play = 0, Stop = 1, Pause = 2 };
   struct ScriptThread {
      ShapeBaseInstance::Thread thread = ShapeBaseInstance::kNoThread;
      std::uint32_t state = Stop;
      std::int32_t sequence = -1;
      bool atEnd = false;
      bool forward = true;
   };
   enum BuffType : std::int32_t { DamageBuff = 0, DefenseBuff = 1, InitiativeBuff = 2 };
   // Game-state bonus stats.
   enum Stat : std::int32_t { HitPointsStat = 1, CombatStat = 2, ToughnessStat = 3 };
   // What the last level-stat application raised.
   enum StatIncrease : std::uint32_t {
      HitPointsIncreased = 0x01,
      CombatIncreased = 0x02,
      MagicIncreased = 0x04,
      ToughnessIncreased = 0x08,
      SpeedIncreased = 0x10,
      MoreAttacksAvailable = 0x20,
   };

   ShapeBase();
   ~ShapeBase() override;
   DECLARE_CONOBJECT(ShapeBase);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void advanceTime(float dt) override;
   void onWatchedObjectDeleted(SimObject* object) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   float getUpdatePriority(CameraScopeQuery* query, std::uint32_t updateMask, std::int32_t updateSkips) override;

   ShapeBaseData* getShapeBaseData() const { return mShapeData; }
   ShapeBaseInstance* getShapeInstance() const { return mShapeInstance.get(); }

   // --- hooks for subclasses -------------------------------------------------------------
   // Called by the block reductions on a living target; empty here.
   virtual void onBlockOpponent() {}
   // The level-stat hook: false here, subclasses apply their records.
   virtual bool applyLevelStats() { return false; }
   // Whether an object is a StatePropInstance.
   static bool isStateProp(const SimObject* object);
   // Mounts a state prop on a mount node 0..31 at the front of the list of mounted props;
   // false (nothing mounted) for anything else.
   virtual bool mountStateProp(SimObject* prop, std::int32_t node);
   // Nothing when the prop is not mounted on this shape.
   void unmountStateProp(SimObject* prop);
   // The most recently mounted prop on node; null when none.
   SimObject* findMountedStateProp(std::int32_t node) const;
   StatePropInstance* getMountedPropList() const { return mMountedPropList; }
   // StatePropMountOwner.
   SimObject* getMountOwnerObject() override { return this; }
   void getPropMountTransform(std::int32_t node, MatrixF* out) const override { computeMountTransform(node, out); }
   Point3F getPropMountOwnerScale() const override { return getScale(); }
   Point3F getPropMountOwnerRenderPosition() const override { return getRenderPosition(); }
   std::uint32_t getPropMountOwnerCategory() const override { return getCollisionCategory(); }
   void removeMountedProp(StatePropInstance* prop) override;

   // --- script threads -------------------------------------------------------------------
   // True when the slot already plays it; false for a sequence above 62.
   bool setThreadSequence(std::uint32_t slot, std::int32_t sequence, bool reset);
   void updateThread(ScriptThread& thread);
   void advanceThreads(float dt);
   const ScriptThread& getScriptThread(std::uint32_t slot) const { return mScriptThreads[slot]; }
   // One bit per thread slot whose state the ghosts have still to get.
   std::uint32_t getThreadDirtyBits() const { return mThreadDirtyBits; }
   // The script methods' rules; false for a bad slot or nothing to change.
   bool playThread(std::uint32_t slot);
   bool setThreadDir(std::uint32_t slot, bool forward);
   bool stopThread(std::uint32_t slot) { return changeThreadState(slot, Stop); }
   bool pauseThread(std::uint32_t slot) { return changeThreadState(slot, Pause); }

   // --- fading, names, skeleton ----------------------------------------------------------
   void startFade(float seconds, float delaySeconds, bool fadeOut);
   float getFadeVal() const { return mFadeVal; }
   bool isFading() const { return mFading; }
   // A value whose first byte is 1 names a tagged string by number; other text is tagged.
   void setShapeName(const char* name);
   void setSkinName(const char* name);
   const char* getShapeName() const { return mShapeNameHandle.getString(); }
   const char* getSkinName() const { return mSkinNameHandle.getString(); }
   void toggleRenderSkeleton();
   // The last client frame's length (seconds).
   float getLastFrameTime() const { return mLastFrameTime; }
   bool getRenderSkeleton() const { return mRenderSkeleton; }

   // --- eye, camera, field of view -------------------------------------------------------
   virtual void getCameraParameters(float* min, float* max, Point3F* offset, MatrixF* rotation) const;
   // position 0..1 along the camera distance; 0 is the render eye transform.
   virtual void getCameraTransform(float* position, MatrixF* out);
   virtual void computeEyeTransform(MatrixF* out) const;
   // As the control object: puts in scope what the server's scene holds within the visible
   // distance of the eye.
   void onCameraScopeQuery(NetConnection* conn, CameraScopeQuery* query) override;
   void computeRenderEyeTransform(MatrixF* out) const;
   // The transform of a mount point slot; the identity without one.
   MatrixF getSlotTransform(std::int32_t slot) const;
   virtual void setControllingObject(ShapeBase* object);
   ShapeBase* getControllingObject() const;
   virtual float getCurrentFov() const { return mCameraFov; }
   virtual float getDefaultFov() const;
   virtual void setCameraFovClamped(float fov);
   virtual bool isCameraFovInRange(float fov) const;
   // The connection's view queries.
   bool getCameraTransform(float dt, MatrixF* transform) override;
   Point3F getVelocity() const override { return getLinearVelocity(); }
   float getCameraFov() const override { return getCurrentFov(); }
   bool isValidCameraFov(float fov) const override { return isCameraFovInRange(fov); }
   void setCameraFov(float fov) override { setCameraFovClamped(fov); }

   // --- mounted images (shapeBaseImage*.cpp) -----------------------------------------------
   static constexpr int kMaxImageEmitters = 8;
   static constexpr float kBulletHitRange = 200.0f;
   static constexpr std::uint32_t kBulletHitMask = 0x300;
   static constexpr std::uint32_t kGlassCategoryBit = 0x80;
   struct OwnerEmitter {
      SimObjectPtr<NewParticleEmitter> emitter;
      std::uint32_t age = 0;
      Point3F position;
      Point3F normal;
   };
   virtual void setImage(std::uint32_t slot, ShapeBaseImageData* image, NetStringHandle& skin, bool loaded,
                         bool ammo, bool triggerDown, bool target);
   // Ejects the slot's shell casing.
   virtual void fireImage(std::uint32_t slot);
   virtual void setImageIfChanged(ShapeBaseImageData* image, std::uint32_t slot, bool loaded, NetStringHandle& skin);
   // True when the slot held an image.
   virtual bool clearImage(std::uint32_t slot);
   virtual void computeMuzzleVector(std::uint32_t slot, Point3F* vector);
   // The transform of a mount point 0..31; the object transform when the point is missing.
   virtual void computeMountTransform(std::int32_t mountPoint, MatrixF* out) const;
   virtual void getImageTransform(std::uint32_t slot, MatrixF* out) const;
   virtual void getImageTransformByName(std::uint32_t slot, const char* nodeName, MatrixF* out) const;
   virtual void getImageTransformByNode(std::uint32_t slot, std::int32_t node, MatrixF* out) const;
   virtual void getMuzzleTransform(std::uint32_t slot, MatrixF* out) const;
   void getRetractionTransform(std::uint32_t slot, MatrixF* out) const;
   void getMuzzlePoint(std::uint32_t slot, Point3F* point);
   // Called when a state with a recoil kind is entered; nothing here.
   virtual void onImageRecoil(std::uint32_t, std::int32_t) {}
   void setImageState(std::uint32_t slot, std::int32_t state, bool force = false);
   void updateImageState(std::uint32_t slot, float dt);
   void setImageTriggerState(std::uint32_t slot, bool down);
   bool getImageTriggerState(std::uint32_t slot) const;
   void setImageAmmoState(std::uint32_t slot, bool ammo);
   bool getImageAmmoState(std::uint32_t slot) const;
   void setImageLoadedState(std::uint32_t slot, bool loaded);
   bool getImageLoadedState(std::uint32_t slot) const;
   void setImageWetState(std::uint32_t slot, bool wet);
   void setImageTargetState(std::uint32_t slot, bool target);
   // Refused for mount points outside 0..31 and nodes the shape lacks.
   bool setMountNodeStationary(std::int32_t mountPoint, bool stationary);
   bool setStationaryNode(std::int32_t node, bool stationary);
   // Casts the shot's ray from the slot's "MountFX" node and leaves its decal (clients).
   void placeBulletHit(std::uint32_t slot);
   // Starts an emitter of the data block in one of the eight owner slots (a hit on glass).
   void startOwnerEmitter(NewParticleEmitterDataBlock* data, const Point3F& position, const Point3F& normal);
   // The image's light strength now, 0 without a light.
   float getImageLightIntensity(std::uint32_t slot, std::uint32_t nowMs) const;
   void stepImages(float dt);
   // Adds each lit image's point light to the client's light manager (the scene's light pass).
   void registerLights(std::int32_t lightingScope) override;
   // Empties the slots and hands the owner's emitters over to be deleted when empty.
   void releaseImages();

   ShapeBaseImageData* getMountedImage(std::uint32_t slot) const;
   ShapeBaseImageData* getPendingImage(std::uint32_t slot) const;
   const MountedImage* getImageSlot(std::uint32_t slot) const
   {
      return slot < std::uint32_t(kMaxMountedImages) ? &mMountedImageList[slot] : nullptr;
   }
   bool isImageFiring(std::uint32_t slot) const;
   bool isImageMounted(const ShapeBaseImageData* image) const;
   std::int32_t getMountSlot(const ShapeBaseImageData* image) const;
   const char* getImageStateName(std::uint32_t slot) const;
   std::uint32_t getImageDirtyBits() const { return mImageDirtyBits; }
   bool isInLightSet() const { return mInLightSet; }
   const OwnerEmitter& getOwnerEmitter(int index) const { return mOwnerEmitters[std::size_t(index)]; }
   std::uint32_t mLightStartMs = 0;

   // --- drawing (shapeBaseRender.cpp) -----------------------------------------------------
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;
   virtual void renderImage(const SceneRenderImage& image);
   virtual void renderShape(const SceneRenderImage& image);
   void renderPlanarShadow(const LightRecord& light, const Point3F& viewer);
   // The state billboard quad of a slot facing the camera at viewer; false without one.
   bool computeStateBillboard(std::uint32_t slot, const Point3F& viewer, ShapeBaseDrawing::Billboard* out) const;
   void renderStateBillboard(std::uint32_t slot, const Point3F& viewer);
   // The global switch of the translucent passes ("toggleTranslucents").
   static bool sRenderTranslucents;

   // "onImpact" on the data block (server only).
   void notifyImpact(const Point3F& vector);
   void notifyImpactWith(SceneObject* other, const Point3F& vector);

   // --- role-playing values --------------------------------------------------------------
   // The only writer of hitPoints: clamps to 0..maximum, raises the callbacks with notify.
   void changeHitPoints(std::int32_t newValue, bool notify);
   std::int32_t getHitPoints() const { return mHitPoints; }
   std::int32_t getMaxHitPoints() const;
   float getHitPointFraction() const;
   std::int32_t getGameStateBonus(std::int32_t stat) const;
   std::int32_t getCombatRatingWithBonus() const;
   std::int32_t getToughnessWithBonus() const;
   bool addXP(std::int32_t amount);
   void setXP(std::int32_t xp);
   void setLevel(std::int32_t level);
   void setAlmostMaxLevel();
   // The record for this object's type, experience and the difficulty; the default record
   // (with an error line) when none fits; false when not even that exists.
   bool selectLevelStats(LevelStatRecord& out) const;
   bool findTopLevelStats(LevelStatRecord& out) const;
   std::int32_t getXPForLevel(std::int32_t level) const;
   std::int32_t countAvailableAttacks() const;
   const char* getBestAttackName() const;
   void addBuff(std::int32_t amount, float seconds, std::int32_t type);
   std::int32_t getActiveBuff(std::int32_t type) const;
   void clearBuffs();
   // The bank of "InitiativeTimerGroup" this object owns; null when none.
   InitiativeTimerBank* findInitiativeTimerBank() const;
   void setProtectionsFromMarker(SimObject* marker);
   void clearProtections();
   void setStatBonusObject(SimObject* calculator);
   SimObject* getStatBonusObject() const { return mStatBonusObject.resolve(); }

   // --- damage and blocking --------------------------------------------------------------
   void computePendingDamage(std::int32_t amount, bool targetIsPlayer, bool isHeal, float modifier, float weakness,
                             float resistance, std::uint32_t targetCount);
   void setPendingDamage(std::int32_t amount, float weakness, float resistance);
   void scalePendingDamage(float factor);
   void applyBlockReduction(bool counterattack);
   void applyPartialBlockReduction();
   void rollAIBlock(bool partial);
   bool rollCriticalHit();
   void applyPendingDamage();

   // Role-playing fields (server-authoritative; ghosts hold what arrived).
   std::int32_t mHitPoints = 1;
   std::int32_t mBaseHitPoints = 100;
   std::int32_t mHPMaxBonus = 0;
   std::int32_t mPendingDamage = 0;
   bool mCriticalHitTaken = false;
   bool mAlwaysTakeCriticalHit = false;
   float mArbitraryDamageMultiplier = 1.0f;
   bool mUseArbitraryDamageMultiplier = false;
   std::int32_t mXP = 0;
   std::int32_t mLevel = 0;
   std::int32_t mCombatRating = 1;
   std::int32_t mCombatRatingBonus = 0;
   std::int32_t mMagicRating = 1;
   std::int32_t mToughness = 1;
   std::int32_t mSpeed = 1;
   std::uint32_t mStatIncreaseFlags = 0;
   std::array<std::int32_t, 5> mStatIncreases{};
   bool mProtectedByScript = false;
   bool mMeleeAttackProtected = false;
   bool mRangedAttackProtected = false;
   std::int32_t mBuffType = DamageBuff;
   std::int32_t mBuffAmount = 0;
   std::int32_t mBuffTimeLeft = 0;

   // Raises a callback on the data block with the object's id first (server objects only).
   void callDataBlock(const char* callback, std::initializer_list<const char*> args = {});

   // A product truncated toward zero into the int range (NaN gives 0), so that no script
   // value overflows the conversion.
   static std::int32_t truncateToInt(double value);

   // Binds the "$korub::" switches and the block-damage bounds (once per console).
   static void bindRuleVariables();

private:
   bool changeThreadState(std::uint32_t slot, std::uint32_t state);
   void enterImageState(std::uint32_t slot, std::int32_t state);
   void startImageEmitter(MountedImage& image, const ShapeBaseImageData::StateData& state);
   void callImageScript(std::uint32_t slot, const ShapeBaseImageData* image, const char* method);
   void updateLightSet();
   void packImages(NetConnection* conn, std::uint32_t mask, BitStream* stream);
   bool unpackImages(NetConnection* conn, BitStream* stream);
   void stepFadeTick();
   void stepFadeFrame(float dt);
   void stepTriggers(const Move* move);
   void stepBuff();
   void setNameHandle(NetStringHandle& handle, const char* name);
   void applyBlockFraction(float fraction, bool roundUp);
   // The selected record's probability as a percentage threshold (0 without a record).
   std::int32_t recordThreshold(float LevelStatRecord::*probability) const;

   ShapeBaseData* mShapeData = nullptr;
   std::unique_ptr<ShapeBaseInstance> mShapeInstance;
   StatePropInstance* mMountedPropList = nullptr;
   bool mRenderSkeleton = false;
   std::uint32_t mThreadDirtyBits = 0;
   std::uint32_t mImageDirtyBits = 0;
   std::array<MountedImage, kMaxMountedImages> mMountedImageList;
   std::array<OwnerEmitter, kMaxImageEmitters> mOwnerEmitters;
   bool mInLightSet = false;
   // State entries in the running setImageState call (chains are bounded).
   std::int32_t mImageStateEntries = 0;
   std::int32_t mImageStateDepth = 0;
   std::array<ScriptThread, kMaxScriptThreads> mScriptThreads{};
   bool mFading = false;
   bool mFadeOut = true;
   float mFadeVal = 1.0f;
   float mFadeElapsedTime = 0.0f;
   float mFadeTime = 1.0f;
   float mFadeDelay = 0.0f;
   bool mControlledByClient = false;
   std::array<bool, kMaxTriggerKeys> mTriggerState{};
   SimObjectRef mControllingObject;
   SimObjectRef mStatBonusObject;
   NetStringHandle mShapeNameHandle;
   NetStringHandle mSkinNameHandle;
   float mCameraFov = 90.0f;
   float mLastFrameTime = 0.0f;
};
