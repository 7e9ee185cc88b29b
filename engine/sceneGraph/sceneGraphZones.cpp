// Zone bookkeeping of the scene graph: zone managers, each zone's list of objects, each
// object's zones, the pooled zone references, and network scoping.
#include "console/console.h"
#include "net/netConnection.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneZoneManager.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance from point to the nearest point of box (0 inside).
float distanceToBox(const Box3F& box, const Point3F& point)
{
   // Gap along one axis: for a box from 0 to 10, a point at 12 gives 2, one at -3 gives 3 and one
   // at 4 gives 0.
   const auto axis = [](float p, float lo, float hi) { return p < lo ? lo - p : (p > hi ? p - hi : 0.0f); };
   const Point3F d(axis(point.x, box.minExtents.x, box.maxExtents.x), axis(point.y, box.minExtents.y, box.maxExtents.y),
                   axis(point.z, box.minExtents.z, box.maxExtents.z));
   return d.len();
}

} // namespace

void SceneGraph::addZoneRefBlock()
{
   auto block = std::make_unique<ZoneRef[]>(kZoneRefBlockSize);
   // Counting down while pushing at the head leaves block[0] first, so references are handed out
   // in index order. The test comes before the decrement, which lets the unsigned counter stop
   // after 0.
   for (std::uint32_t i = kZoneRefBlockSize; i-- > 0;) {
      block[i].nextInObject = mFreeZoneRefs;
      mFreeZoneRefs = &block[i];
   }
   mZoneRefBlocks.push_back(std::move(block));
}

SceneGraph::ZoneRef* SceneGraph::allocZoneRef()
{
   if (!mFreeZoneRefs)
      addZoneRefBlock();
   ZoneRef* ref = mFreeZoneRefs;
   // The link has to be read before the record is reset, or the rest of the free list would be
   // lost.
   mFreeZoneRefs = ref->nextInObject;
   *ref = ZoneRef{};
   return ref;
}

void SceneGraph::freeZoneRef(ZoneRef* ref)
{
   *ref = ZoneRef{};
   ref->nextInObject = mFreeZoneRefs;
   mFreeZoneRefs = ref;
}

void SceneGraph::unlinkFromZone(ZoneRef* ref)
{
   // A reference with no predecessor is the head of its zone's list, so the head itself moves on.
   // This needs the zone and neighbour fields intact, hence unlinking before freeZoneRef clears
   // them.
   if (ref->prevInZone)
      ref->prevInZone->nextInZone = ref->nextInZone;
   else
      mZoneLists[ref->zone] = ref->nextInZone;
   if (ref->nextInZone)
      ref->nextInZone->prevInZone = ref->prevInZone;
}

void SceneGraph::collectZones(const SceneObject& object, std::vector<std::uint32_t>& zones) const
{
   zones.clear();
   // The scratch list is shared by all calls on this graph, so a manager's findObjectZones must
   // not lead back into collectZones.
   std::vector<std::uint32_t>& local = mZoneScratch;
   for (const ZoneManagerRecord& r : mZoneManagers) {
      local.clear();
      r.manager->findObjectZones(object, local);
      for (const std::uint32_t z : local)
         if (z < r.zoneCount && std::find(zones.begin(), zones.end(), r.firstZone + z) == zones.end())
            zones.push_back(r.firstZone + z);
   }
   if (zones.empty())
      zones.push_back(0);
}

void SceneGraph::zoneInsert(SceneObject* object)
{
   if (!object)
      return;
   // Old references go first; otherwise the new chain would replace the old one in mObjectZones
   // and leave stale entries in the zone lists.
   zoneRemove(object);
   std::vector<std::uint32_t> zones;
   collectZones(*object, zones);
   if (zones.size() > kMaxObjectZones) {
      Con::printWarning("Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible");
      // The zones kept are the first 128 in the order the managers were registered.
      zones.resize(kMaxObjectZones);
   }
   ZoneRef* chain = nullptr;
   // Walking backwards while prepending keeps the collected order: zones 3 and 5 are linked as 5,
   // then 3, and read back as 3, 5.
   for (auto it = zones.rbegin(); it != zones.rend(); ++it) {
      ZoneRef* ref = allocZoneRef();
      ref->object = object;
      ref->zone = *it;
      ref->nextInObject = chain;
      chain = ref;
      ref->nextInZone = mZoneLists[*it];
      if (ref->nextInZone)
         ref->nextInZone->prevInZone = ref;
      mZoneLists[*it] = ref;
   }
   mObjectZones[object] = chain;
}

void SceneGraph::zoneRemove(SceneObject* object)
{
   const auto it = mObjectZones.find(object);
   if (it == mObjectZones.end())
      return;
   for (ZoneRef* ref = it->second; ref;) {
      // freeZoneRef reuses nextInObject for the free list, so the successor is taken first.
      ZoneRef* next = ref->nextInObject;
      unlinkFromZone(ref);
      freeZoneRef(ref);
      ref = next;
   }
   mObjectZones.erase(it);
}

void SceneGraph::rezoneObject(SceneObject* object)
{
   // An object without zones is left alone, so a member whose onSceneAdd has not zoned it yet is
   // not zoned early.
   if (object && mObjectZones.contains(object))
      zoneInsert(object);
}

std::uint32_t SceneGraph::registerZones(SceneZoneManager* manager, std::uint32_t zoneCount)
{
   const std::uint32_t first = getZoneCount();
   if (!manager)
      return first;
   mZoneManagers.push_back({manager, first, zoneCount});
   // With only the outdoor zone present, a manager of 3 zones gets 1 to 3 and the table grows to 4
   // empty-headed or existing lists.
   mZoneLists.resize(first + zoneCount, nullptr);
   for (SceneObject* object : mMembers)
      rezoneObject(object);
   return first;
}

void SceneGraph::unregisterZones(SceneZoneManager* manager)
{
   auto it = std::find_if(mZoneManagers.begin(), mZoneManagers.end(),
                          [manager](const ZoneManagerRecord& r) { return r.manager == manager; });
   if (it == mZoneManagers.end())
      return;
   // Every object loses its references, the zone numbers close up, then all zone again.
   for (SceneObject* object : mMembers)
      zoneRemove(object);
   // Copied out because erasing the record below invalidates what the iterator refers to. The
   // references had to go before the table shrinks, as unlinking indexes it by their old zone
   // numbers.
   const std::uint32_t first = it->firstZone;
   const std::uint32_t count = it->zoneCount;
   mZoneLists.erase(mZoneLists.begin() + first, mZoneLists.begin() + first + count);
   it = mZoneManagers.erase(it);
   // If managers start at zones 1 (2 zones) and 3 (4 zones), dropping the first moves the second
   // down to 1.
   for (auto later = it; later != mZoneManagers.end(); ++later)
      later->firstZone -= count;
   // rezoneObject would do nothing here, since no member has zones at this point.
   for (SceneObject* object : mMembers)
      zoneInsert(object);
}

SceneGraph::ZoneHit SceneGraph::findZone(const Point3F& point) const
{
   for (const ZoneManagerRecord& r : mZoneManagers) {
      std::uint32_t local = 0;
      // A claim with a local zone out of range is passed over, and the next manager is asked.
      if (r.manager->findZone(point, local) && local < r.zoneCount)
         return {r.manager, r.firstZone + local};
   }
   return {};
}

std::vector<std::uint32_t> SceneGraph::getObjectZones(const SceneObject* object) const
{
   std::vector<std::uint32_t> zones;
   if (const auto it = mObjectZones.find(object); it != mObjectZones.end())
      for (const ZoneRef* ref = it->second; ref; ref = ref->nextInObject)
         zones.push_back(ref->zone);
   return zones;
}

std::vector<SceneObject*> SceneGraph::getZoneObjects(std::uint32_t zone) const
{
   std::vector<SceneObject*> objects;
   if (zone < mZoneLists.size())
      for (const ZoneRef* ref = mZoneLists[zone]; ref; ref = ref->nextInZone)
         objects.push_back(ref->object);
   return objects;
}

void SceneGraph::scopeScene(const Point3F& point, float distance, NetConnection* connection)
{
   const ZoneHit root = findZone(point);
   if (root.manager) {
      const auto it = std::find_if(mZoneManagers.begin(), mZoneManagers.end(),
                                   [&root](const ZoneManagerRecord& r) { return r.manager == root.manager; });
      // The search cannot miss, because findZone took the manager from this same list.
      if (it->zoneCount != 1) {
         Con::printError("Error, must have one and only one zone to be a traversal root.  %s has %d",
                         root.manager->getZoneManagerName(), std::int32_t(it->zoneCount));
         return;
      }
   }
   if (!connection)
      return;
   // Distance is measured to the nearest point of the box, so a large object counts once its near
   // side is in range; global bounds skip the test.
   for (SceneObject* object : mMembers)
      if (object->isGhostable() && (object->isGlobalBounds() || distanceToBox(object->getWorldBox(), point) <= distance))
         connection->objectInScope(object);
}
