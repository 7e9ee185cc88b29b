#pragma once
// PrecipitationData and Precipitation: rain or snow in a box that follows the camera. The
// server object carries the settings and the amount (a percentage that scripts set at once or
// fade over time as a storm); its ghost owns the drops, moves them every tick, stops each at
// the surface a physics ray finds along its path and shows a short splash there.
//
// PrecipitationView is where the ghost finds its camera: the view object's eye transform,
// field of view and linear velocity. The default reads the client connection's camera or
// control object; tests install their own.
//
// Lifetimes: the Sim's; drops and splashes live on the ghost from its onAdd to its onRemove.
// Main thread only. Failures: without a connection or a view object the ghost does not move
// its drops; a missing splash texture shows no splashes; box sizes of 0 or less leave the
// drops where they are and draw nothing.

#include "console/sim/dataBlockTypes.h"
#include "dgl/texture/textureObject.h"
#include "game/world/gameBase.h"

#include <cstdint>
#include <vector>

class PrecipitationView {
public:
   virtual ~PrecipitationView() = default;
   // False when there is nothing to look through.
   virtual bool getView(MatrixF& eye, float& fovDegrees, Point3F& velocity) const = 0;

   // The installed view (the connection's by default); null restores the default.
   static const PrecipitationView& current();
   static void install(const PrecipitationView* view);
};

class PrecipitationData : public GameBaseData {
   typedef GameBaseData Parent;

public:
   PrecipitationData();
   DECLARE_CONOBJECT(PrecipitationData);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   StringTableEntry dropTexture = nullptr;
   StringTableEntry splashTexture = nullptr;
   float dropSize = 0.5f;
   float splashSize = 0.5f;
   std::int32_t splashMS = 250;
   bool useTrueBillboards = true;
};

DeclareConsoleType(TypePrecipitationDataPtr)

class Precipitation : public GameBase {
   typedef GameBase Parent;

public:
   static constexpr std::uint32_t kPrecipitationTypeBit = 0x40000;
   static constexpr std::uint32_t DataMask = 0x80;
   static constexpr std::uint32_t PercentageMask = 0x100;
   static constexpr std::uint32_t StormMask = 0x200;
   static constexpr std::uint32_t kRayMask = 0xff;
   static constexpr std::int32_t kMaxDrops = 100000;
   static constexpr float kMinMass = 0.0001f;
   static constexpr float kNoHitZ = -1000.0f;
   static constexpr std::int32_t kRenderSortKind = 5;

   struct Drop {
      float fallSpeed = 0.0f;
      Point3F position{0, 0, 0};
      Point3F renderPosition{0, 0, 0};
      float phase = 0.0f;
      float mass = 1.0f;
      std::uint32_t cell = 0;
      bool toRender = false;
      bool valid = false;
      Point3F hitPosition{0, 0, kNoHitZ};
      std::uint32_t hitType = 0;
      std::uint32_t splashStart = 0;
      std::uint32_t splashFrame = 0;
      bool splashing = false;
   };

   Precipitation();
   ~Precipitation() override;
   DECLARE_CONOBJECT(Precipitation);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onInspectApplied() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   void processTick(const Move* move) override;
   void interpolateTick(float delta) override;
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey) override;
   void renderObject(const SceneRenderImage& image) override;

   // The script methods.
   void setPercentage(float percentage);
   void modifyStorm(float percentage, std::uint32_t ms);

   // trunc(numDrops x percentage x density), within 0 and kMaxDrops.
   std::int32_t computeDropCount();
   // Keeps the first drops up to the count, deletes the rest, appends new ones.
   void rebuildDrops();
   // Re-stops a drop against the world along its path.
   void stopDrop(Drop& drop) const;
   // One tick of the drops with an eye transform and field of view.
   void tickDrops(const MatrixF& eye, float fovDegrees);

   float getPercentage() const { return mPercentage; }
   bool isStormInProgress() const { return mStormInProgress; }
   const std::vector<Drop>& getDrops() const { return mDrops; }
   std::vector<Drop>& getDrops() { return mDrops; }
   const std::vector<std::uint32_t>& getSplashes() const { return mSplashes; }
   const Box3F& getDropBox() const { return mDropBox; }
   PrecipitationData* getPrecipitationData() const { return mPrecipitationData; }
   bool hasSplashTexture() const { return mSplashTexture.getHandle() != 0; }

   float minSpeed = 1.5f;
   float maxSpeed = 2.0f;
   float minMass = 0.75f;
   float maxMass = 0.85f;
   float maxTurbulence = 0.1f;
   float turbulenceSpeed = 0.2f;
   bool rotateWithCamVel = true;
   bool useTurbulence = false;
   std::int32_t numDrops = 5000;
   float boxWidth = 200.0f;
   float boxHeight = 100.0f;
   bool doCollision = true;

private:
   void makeDrop(Drop& drop, bool placeHeight) const;
   Point3F dropVelocity(const Drop& drop) const;
   void startSplash(std::uint32_t index, std::uint32_t now);
   void updateSplashes(std::uint32_t now);
   void updateStorm(std::uint32_t now);
   void loadTextures();
   bool hasDrawableBox() const { return boxWidth > 0.0f && boxHeight > 0.0f; }
   void renderDrops(const Point3F& camera, const MatrixF& cameraAxes, const Point3F& viewVelocity) const;
   void renderSplashes(const MatrixF& cameraAxes) const;

   PrecipitationData* mPrecipitationData = nullptr;
   float mPercentage = 1.0f;
   // The storm: on the client the fade running; on the server what the next update sends.
   bool mStormInProgress = false;
   bool mStormPending = false;
   std::uint32_t mStormStart = 0;
   std::uint32_t mStormDuration = 0;
   float mStormStartPercentage = 1.0f;
   float mStormEndPercentage = 1.0f;
   bool mCountWasCut = false;

   TextureRef mDropTexture;
   TextureRef mSplashTexture;
   std::vector<Drop> mDrops;
   std::vector<std::uint32_t> mSplashes; // drop indices, oldest first
   Box3F mDropBox;
   SceneRenderQueue* mLastQueue = nullptr;
};
