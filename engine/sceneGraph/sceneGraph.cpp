/*
 * Keeps one side's scene members, shadow casters and current decal manager, and turns the members
 * into a drawn frame. An object is listed before its onSceneAdd runs and unlisted if that refuses;
 * removal clears the lists before onSceneRemove. renderScene reads the camera and frustum from the
 * device, so both must be set before the call. Visible members and then shadow casters prepare
 * against a SceneState that lives for that one call, and drawing starts only after both passes.
 */
#include "sceneGraph/sceneGraph.h"

#include "dgl/device/frustumPlanes.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "sceneGraph/decalManager.h"
#include "sceneGraph/sceneZoneManager.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

SceneGraph* gClientSceneGraph = nullptr;
SceneGraph* gServerSceneGraph = nullptr;

namespace {

// The level-of-detail bookkeeping around the tree's building; the shapes need none yet.
struct DetailManager {
   static void beginPrepRender() {}
   static void endPrepRender() {}
};

// Touching boxes count as overlapping.
bool boxesTouch(const Box3F& a, const Box3F& b)
{
   return a.minExtents.x <= b.maxExtents.x && b.minExtents.x <= a.maxExtents.x && a.minExtents.y <= b.maxExtents.y &&
          b.minExtents.y <= a.maxExtents.y && a.minExtents.z <= b.maxExtents.z && b.minExtents.z <= a.maxExtents.z;
}

} // namespace

SceneGraph::SceneGraph(bool isClient) : mIsClient(isClient)
{
   // Zone 0 must exist before any object is zoned, because collectZones falls back to it when no
   // manager claims the object.
   mZoneLists.push_back(nullptr); // the outdoor zone
   addZoneRefBlock();
   if (mIsClient)
      setClientLightManager(&mLightManager);
}

SceneGraph::~SceneGraph()
{
   // The shared pointer is cleared only while it still names this graph's own light manager, so a
   // manager set by someone else stays in place.
   if (mIsClient && &clientLightManager() == &mLightManager)
      setClientLightManager(nullptr);
   // Objects still here forget the graph, so they never call into a dead one.
   const std::vector<SceneObject*> members = mMembers;
   // The loop walks a copy because each removal erases from mMembers, which would invalidate the
   // iteration.
   for (SceneObject* object : members)
      removeObjectFromScene(object);
}

//------------------------------------------------------------------------------ membership

bool SceneGraph::addObjectToScene(SceneObject* object)
{
   if (!object || object->isInScene())
      return false;
   DecalManager* decals = nullptr;
   // The type bit alone is not enough: an object that carries it but is not a DecalManager casts
   // to null and joins as an ordinary member.
   if (object->getType() & kDecalManagerTypeBit)
      decals = dynamic_cast<DecalManager*>(object);
   const bool casts = (object->getCollisionCategory() & kShadowCategoryBit) != 0;
   if (decals)
      mCurrentDecalManager = decals;
   if (casts)
      mShadowList.push_back(object);
   mMembers.push_back(object);
   const bool added = object->onSceneAdd(this);
   if (!added) {
      // Only objects in the scene are listed.
      if (decals && mCurrentDecalManager == decals)
         mCurrentDecalManager = nullptr;
      if (casts)
         mShadowList.pop_back();
      mMembers.pop_back();
      // onSceneAdd may have zoned the object before it failed; references left behind would keep
      // it in the zone lists.
      zoneRemove(object);
   }
   return added;
}

bool SceneGraph::removeObjectFromScene(SceneObject* object)
{
   if (!object || object->getSceneGraph() != this)
      return false;
   if (mCurrentDecalManager && static_cast<SceneObject*>(mCurrentDecalManager) == object)
      mCurrentDecalManager = nullptr;
   if (const auto it = std::find(mShadowList.begin(), mShadowList.end(), object); it != mShadowList.end())
      mShadowList.erase(it);
   std::erase(mMembers, object);
   const bool removed = object->onSceneRemove();
   zoneRemove(object); // an override that kept its zones must not leave them behind
   return removed;
}

//------------------------------------------------------------------------------ rendering

void SceneGraph::renderScene(std::uint32_t objectMask)
{
   MatrixF view;
   gfxGetMatrix(kGfxView, &view);
   MatrixF cameraToWorld = view;
   cameraToWorld.inverse();
   mCameraPosition = cameraToWorld.getPosition();

   SceneStateDesc desc;
   desc.zoneCount = getZoneCount();
   GSurface::getFrustum(&desc.left, &desc.right, &desc.bottom, &desc.top, &desc.nearDistance, nullptr);
   desc.ortho = GSurface::isOrtho();
   // The far plane is the graph's visible distance (5000 by default). It counts when a state sets
   // up its projection; culling uses the device matrices that the SceneState constructor reads.
   desc.farDistance = mVisibleDistance;
   desc.viewport = GSurface::getViewport();
   desc.cameraPosition = mCameraPosition;
   desc.cameraForward = cameraToWorld.getColumn(1);
   desc.viewMatrix = view;
   desc.fogDistance = mFogDistance;
   desc.visibleDistance = mVisibleDistance;
   desc.fogColor = mFogColor;
   desc.fogVolumes = mFogVolumes;
   desc.fogVolumeCount = mFogVolumeCount;
   auto root = std::make_unique<SceneState>(nullptr, desc);

   // One zone and no portals in use: the tree is the root, whatever zone holds the camera.
   [[maybe_unused]] const ZoneHit start = findZone(mCameraPosition);
   DetailManager::beginPrepRender();
   buildSceneTree(*root, objectMask);
   DetailManager::endPrepRender();

   // Must come before the draw: the root state dies at the end of this call, so an image queued
   // after drawing would never appear.
   renderShadowCasters(*root);
   renderSceneTree(*root);
}

void SceneGraph::buildSceneTree(SceneState& state, std::uint32_t objectMask)
{
   // By index: an object may join or leave while it prepares.
   for (std::size_t i = 0; i < mMembers.size(); ++i) {
      SceneObject* object = mMembers[i];
      // One shared bit between type and mask is enough; an object of type 0 is never asked.
      if ((object->getType() & objectMask) && state.isObjectVisible(object->getWorldBox()))
         object->prepRenderImage(state, state.getStateKey());
   }
}

void SceneGraph::renderShadowCasters(SceneState& state)
{
   std::array<LightRecord*, kMaxShadowLights> lights{};
   const std::uint32_t count = mLightManager.getShadowCasters(lights.data(), kMaxShadowLights);
   if (count == 0 || mShadowList.empty())
      return;

   MatrixF projection;
   MatrixF view;
   gfxGetMatrix(kGfxProjection, &projection);
   gfxGetMatrix(kGfxView, &view);
   FrustumPlanes frustum;
   frustum.extract(projection * view);

   for (std::uint32_t l = 0; l < count; ++l) {
      LightRecord* light = lights[l];
      // A negative radius becomes 0. NaN passes through std::max, since its comparison with 0 is
      // false, and is then caught by the finite test together with infinity.
      const float radius = std::max(light->radius, 0.0f);
      if (!std::isfinite(radius))
         continue;
      const Point3F reach(radius, radius, radius);
      // The light's reach as a box: radius 5 at (10, 0, 0) spans x from 5 to 15 and y and z from
      // -5 to 5.
      const Box3F reachBox(light->position - reach, light->position + reach);
      const float box[6] = {reachBox.minExtents.x, reachBox.minExtents.y, reachBox.minExtents.z,
                            reachBox.maxExtents.x, reachBox.maxExtents.y, reachBox.maxExtents.z};
      if (frustum.testBox(box) == FrustumPlanes::Outside)
         continue;
      // Casters are tested against the light's reach only, not the view or the object mask, since
      // one outside the view can still throw a shadow into it. A caster near two lights is asked
      // once for each.
      for (std::size_t i = 0; i < mShadowList.size(); ++i) {
         SceneObject* object = mShadowList[i];
         if (boxesTouch(object->getWorldBox(), reachBox))
            object->prepSpecialRenderImage(state, light);
      }
   }
}

void SceneGraph::renderSceneTree(SceneState& state)
{
   for (const std::unique_ptr<SceneState>& sub : state.getSubStates())
      renderSceneTree(*sub);

   SceneZoneManager* owner = state.getPortalOwner();
   // A state without a portal, or without a parent to look out from, draws with the projection as
   // it stands.
   if (!owner || !state.getParent()) {
      state.drawImages();
      return;
   }
   SceneState& parent = *state.getParent();
   // The push and the pop at the end bracket setupPortal and closePortal, so the portal's
   // projection does not leak into the states drawn next.
   gfxPushMatrix(kGfxProjection);
   owner->setupPortal(state.getPortalIndex(), state, parent);
   const bool flip = state.isCullFlipped();
   // The cull mode in force is kept and put back after the draw, so the flip covers this state's
   // images alone; its sub-states were drawn earlier.
   const std::int32_t previousCull = flip ? gfxSetCullMode(1) : 0;
   state.drawImages();
   if (flip)
      gfxSetCullMode(previousCull);
   owner->closePortal(state.getPortalIndex(), state, parent);
   gfxPopMatrix(kGfxProjection);
}
