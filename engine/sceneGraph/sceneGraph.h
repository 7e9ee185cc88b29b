#pragma once
// SceneGraph: the zones of one side (client or server), the objects in them, the shadow list
// of objects that may cast shadows from lights, the decal manager last added, and on the
// client the render traversal: renderScene builds a SceneState from the current camera,
// has every visible object of the mask queue its render images, runs the shadow pass for up
// to 16 shadow-casting lights in view and draws the tree. The client graph owns the light
// manager that every renderer reaches (clientLightManager).
//
// Zones: zone 0 is the outdoor zone of the graph itself; zone managers register further
// zones. Each object lies in at most 128 zones; its zone references come from blocks of 4096
// on a free list, freed with the graph.
//
// Lifetimes: gClientSceneGraph and gServerSceneGraph live from game start-up to shutdown
// (SceneSystem). Objects must leave before the graph goes. Main thread only.

#include "dgl/shader/lightManager.h"
#include "math/mColor.h"
#include "math/mPoint3.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneGraphSeam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class DecalManager;
class NetConnection;
class SceneObject;
class SceneZoneManager;

class SceneGraph final : public SceneGraphSeam {
public:
   static constexpr std::uint32_t kShadowCategoryBit = 0x100000;
   static constexpr std::uint32_t kDecalManagerTypeBit = 0x200;
   static constexpr std::uint32_t kMaxObjectZones = 128;
   static constexpr std::uint32_t kMaxShadowLights = 16;
   static constexpr std::uint32_t kZoneRefBlockSize = 4096;

   explicit SceneGraph(bool isClient);
   ~SceneGraph() override;
   SceneGraph(const SceneGraph&) = delete;
   SceneGraph& operator=(const SceneGraph&) = delete;

   // --- membership (SceneGraphSeam) ---------------------------------------------------------
   // Remembers a decal manager, files shadow casters, then the object's scene-add.
   bool addObjectToScene(SceneObject* object) override;
   // False for an object in no scene (or in another); else forgets it and the scene-remove.
   bool removeObjectFromScene(SceneObject* object) override;
   void zoneInsert(SceneObject* object) override;
   void zoneRemove(SceneObject* object) override;
   void zoneObject(SceneObject* object) override { rezoneObject(object); }
   void rezoneObject(SceneObject* object);

   // --- zones ------------------------------------------------------------------------------
   // Gives manager zoneCount zones after those taken; its first zone.
   std::uint32_t registerZones(SceneZoneManager* manager, std::uint32_t zoneCount);
   // Drops the manager's zones; the objects in them keep their other zones.
   void unregisterZones(SceneZoneManager* manager);
   // The zone holding point: the first registered manager that claims it, else zone 0 with
   // no manager.
   struct ZoneHit {
      SceneZoneManager* manager = nullptr;
      std::uint32_t zone = 0;
   };
   ZoneHit findZone(const Point3F& point) const;
   std::uint32_t getZoneCount() const { return std::uint32_t(mZoneLists.size()); }
   // The zones object lies in (empty when it is in no zone).
   std::vector<std::uint32_t> getObjectZones(const SceneObject* object) const;
   // The objects of one zone, newest first.
   std::vector<SceneObject*> getZoneObjects(std::uint32_t zone) const;
   // Zone reference blocks allocated so far.
   std::uint32_t getZoneRefBlockCount() const { return std::uint32_t(mZoneRefBlocks.size()); }

   // Puts in scope on connection every ghostable object within distance of point.
   void scopeScene(const Point3F& point, float distance, NetConnection* connection);

   // --- rendering ----------------------------------------------------------------------------
   // The frame's traversal from the device's current view (see the header comment).
   void renderScene(std::uint32_t objectMask);
   // The shadow pass on the root state.
   void renderShadowCasters(SceneState& state);
   // Draws a state's sub-states, then its own images (through its portal when it has one).
   void renderSceneTree(SceneState& state);
   // Asks every member of the mask that the state sees to queue its images.
   void buildSceneTree(SceneState& state, std::uint32_t objectMask);

   // --- members --------------------------------------------------------------------------------
   bool isClient() const { return mIsClient; }
   float getFogDistance() const { return mFogDistance; }
   float getVisibleDistance() const { return mVisibleDistance; }
   const ColorF& getFogColor() const { return mFogColor; }
   std::uint32_t getFogVolumeCount() const { return mFogVolumeCount; }
   const Point3F& getCameraPosition() const { return mCameraPosition; }
   LightManager& getLightManager() { return mLightManager; }
   DecalManager* getCurrentDecalManager() const { return mCurrentDecalManager; }
   const std::vector<SceneObject*>& getShadowList() const { return mShadowList; }
   const std::vector<SceneObject*>& getMembers() const { return mMembers; }

private:
   struct ZoneRef {
      SceneObject* object = nullptr;
      std::uint32_t zone = 0;
      ZoneRef* nextInObject = nullptr; // the object's chain, or the free list
      ZoneRef* prevInZone = nullptr;
      ZoneRef* nextInZone = nullptr;
   };
   struct ZoneManagerRecord {
      SceneZoneManager* manager;
      std::uint32_t firstZone;
      std::uint32_t zoneCount;
   };

   // Chains a new block of references into the free list, in record order.
   void addZoneRefBlock();
   ZoneRef* allocZoneRef();
   void freeZoneRef(ZoneRef* ref);
   void unlinkFromZone(ZoneRef* ref);
   // The zones object lies in: 0 when no manager claims it, then the managers' zones.
   void collectZones(const SceneObject& object, std::vector<std::uint32_t>& zones) const;

   bool mIsClient;
   float mFogDistance = 250.0f;
   float mVisibleDistance = 5000.0f;
   ColorF mFogColor{128.0f, 128.0f, 128.0f, 1.0f};
   std::array<FogVolume, 3> mFogVolumes{};
   std::uint32_t mFogVolumeCount = 0;
   Point3F mCameraPosition{0, 0, 0};
   LightManager mLightManager;
   DecalManager* mCurrentDecalManager = nullptr;
   std::vector<SceneObject*> mShadowList;
   std::vector<SceneObject*> mMembers;

   std::vector<ZoneManagerRecord> mZoneManagers;
   std::vector<ZoneRef*> mZoneLists; // head of each zone's list
   std::unordered_map<const SceneObject*, ZoneRef*> mObjectZones;
   std::vector<std::unique_ptr<ZoneRef[]>> mZoneRefBlocks;
   ZoneRef* mFreeZoneRefs = nullptr;
   mutable std::vector<std::uint32_t> mZoneScratch;
};

// The two graphs (null outside game start-up and shutdown).
extern SceneGraph* gClientSceneGraph;
extern SceneGraph* gServerSceneGraph;
