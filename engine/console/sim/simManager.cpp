// The Sim manager: dictionaries, the root group with its named sets and groups, object
// lookup by text, and the simulation event queue.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/sim/simInternal.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

namespace {

// Holds the simulation's global state: the id and name dictionaries, the root group with its named
// containers, and a queue of timed events aimed at objects. init builds the dictionaries first,
// then the root, then the containers placed under it; shutdown deletes the objects while the
// dictionaries still exist and drops those afterwards. Text lookups go through a dictionary or
// start at the root, and may continue down a path of children. Posted events wait until
// advanceToTime reaches their due time and runs them on the calling thread. The queue has its own
// mutex; the manager's state has no lock.
struct Manager {
   std::unique_ptr<SimIdDictionary> ids;
   std::unique_ptr<SimNameDictionary> names;
   SimObjectId nextObjectId = DynamicObjectIdFirst;
   SimObjectPtr<SimGroup> root; // a script may delete it too
   bool running = false;
};
Manager gManager;

// The queue lives outside the manager so that other threads can post before init and after
// shutdown without touching freed state.
// Due time first, then posting order (sequence numbers only grow).
struct EventOrder {
   // An event's time and sequence number must not change while it is queued, or the set could no
   // longer find it. Two events due at 500 with sequences 7 and 9 run in that order.
   bool operator()(const SimEvent* a, const SimEvent* b) const
   {
      return a->time != b->time ? a->time < b->time : a->sequenceCount < b->sequenceCount;
   }
};

struct EventQueue {
   // Recursive, because advanceToTime holds it while events run, and those may post, cancel or
   // query events on the same thread.
   std::recursive_mutex mutex;
   std::set<SimEvent*, EventOrder> events;
   // Finds events by the number postEvent returned. It holds the same pointers as the ordered set,
   // so both must be changed together.
   std::unordered_map<std::uint32_t, SimEvent*> bySequence;
   SimTime currentTime = 0;
   SimTime targetTime = 0;
   std::uint32_t nextSequence = 1;
};
EventQueue gQueue;

// References, not owners: the root group owns them, and a script may delete any of them.
SimObjectPtr<SimSet> gActiveActionMapSet;
SimObjectPtr<SimSet> gGhostAlwaysSet;
SimObjectPtr<SimSet> gLightSet;
SimObjectPtr<SimSet> gWayPointSet;
SimObjectPtr<SimSet> gfxReplicatorSet;
SimObjectPtr<SimSet> gfxFoliageSet;
SimObjectPtr<SimGroup> gActionMapGroup;
SimObjectPtr<SimGroup> gClientGroup;
SimObjectPtr<SimGroup> gGuiGroup;
SimObjectPtr<SimGroup> gScriptClassGroup;
SimObjectPtr<SimGroup> gGuiDataGroup;
SimObjectPtr<SimGroup> gTCPGroup;
SimObjectPtr<SimGroup> gClientConnectionGroup;
SimObjectPtr<SimGroup> gChunkFileGroup;
SimObjectPtr<SimDataBlockGroup> gDataBlockGroup;
SimObjectPtr<SimSet> gsgMissionLightingFilterSet;

// Needs gManager.root to be set already, since the new set is placed under it. The name is
// registered before the set is added.
template <class T>
T* makeSet(SimObjectPtr<T>& slot, const char* name)
{
   T* set = new T;
   set->registerObjectWithName(name);
   gManager.root->addObject(set);
   slot = set;
   return set;
}

// Like makeSet, but the group refuses duplicate and nameless members. Both rules are set before
// the group is registered or receives anything.
template <class T>
T* makeGroup(SimObjectPtr<T>& slot, const char* name)
{
   T* group = new T;
   group->setAllowDuplicates(false);
   group->setAllowAnonymous(false);
   group->registerObjectWithName(name);
   gManager.root->addObject(group);
   slot = group;
   return group;
}

// A container added to init needs its slot listed here as well. The arrays are grouped by pointer
// type, which is why the data block group is reset on its own.
void clearNamedSets()
{
   for (SimObjectPtr<SimSet>* set : {&gActiveActionMapSet, &gGhostAlwaysSet, &gLightSet, &gWayPointSet,
                                     &gfxReplicatorSet, &gfxFoliageSet, &gsgMissionLightingFilterSet})
      *set = nullptr;
   for (SimObjectPtr<SimGroup>* group : {&gActionMapGroup, &gClientGroup, &gGuiGroup, &gScriptClassGroup,
                                         &gGuiDataGroup, &gTCPGroup, &gClientConnectionGroup, &gChunkFileGroup})
      *group = nullptr;
   gDataBlockGroup = nullptr;
}

} // namespace

// The queue's per-object count of pending events.
struct SimEventQueueAccess {
   // The counter is atomic so that cancelPendingEvents can test it before taking the mutex.
   static std::atomic<std::uint32_t>& pending(SimObject* object) { return object->mPendingEvents; }
};

namespace Sim::detail {
SimIdDictionary* idDictionary() { return gManager.ids.get(); }
SimNameDictionary* nameDictionary() { return gManager.names.get(); }
// Hands out the current value and then moves on, so consecutive calls give consecutive ids.
SimObjectId takeNextObjectId() { return gManager.nextObjectId++; }
std::uint64_t gLookupGeneration = 1;
void noteLookupChange() { ++gLookupGeneration; }
} // namespace Sim::detail

namespace Sim {

void init()
{
   // A second init without a shutdown between changes nothing.
   if (gManager.running)
      return;
   {
      std::lock_guard lock(gQueue.mutex);
      gQueue.currentTime = gQueue.targetTime = 0;
      gQueue.nextSequence = 1;
   }
   gManager.ids = std::make_unique<SimIdDictionary>();
   gManager.names = std::make_unique<SimNameDictionary>(true);
   gManager.running = true;
   detail::noteLookupChange();

   SimGroup* root = new SimGroup;
   root->setAllowDuplicates(false);
   root->setAllowAnonymous(false);
   // The root gets its fixed id before registration, so it is registered under that id.
   root->setId(RootGroupId);
   root->registerObjectWithName("RootGroup");
   gManager.root = root;
   // Set again after the root is registered, so numbering for the objects that follow starts at
   // DynamicObjectIdFirst.
   gManager.nextObjectId = DynamicObjectIdFirst;

   makeSet(gActiveActionMapSet, "ActiveActionMapSet");
   makeSet(gGhostAlwaysSet, "GhostAlwaysSet");
   makeSet(gLightSet, "LightSet");
   makeSet(gWayPointSet, "WayPointSet");
   makeSet(gfxReplicatorSet, "fxReplicatorSet");
   makeSet(gfxFoliageSet, "fxFoliageSet");
   makeGroup(gActionMapGroup, "ActionMapGroup");
   makeGroup(gClientGroup, "ClientGroup");
   makeGroup(gGuiGroup, "GuiGroup");
   makeGroup(gScriptClassGroup, "ScriptClassGroup");
   makeGroup(gGuiDataGroup, "GuiDataGroup");
   makeGroup(gTCPGroup, "TCPGroup");
   makeGroup(gClientConnectionGroup, "ClientConnectionGroup");
   makeGroup(gChunkFileGroup, "ChunkFileGroup");
   makeGroup(gDataBlockGroup, "DataBlockGroup");
   makeSet(gsgMissionLightingFilterSet, "sgMissionLightingFilterSet");
   // Undoes the makeGroup setting for this one group, which therefore accepts members without a
   // name.
   gGuiGroup->setAllowAnonymous(true);
}

void shutdown()
{
   if (!gManager.running)
      return;
   // The root may already be gone, as a script can delete it; the id loop below still reaches
   // objects that remain registered.
   if (gManager.root)
      gManager.root->deleteObject();
   gManager.root = nullptr;
   clearNamedSets();
   // Registered objects outside the root group go too: none may keep a registration in the
   // dictionaries dropped below. Ids are looked up again, since one deletion may take others.
   for (SimObjectId id : gManager.ids->ids())
      if (SimObject* object = gManager.ids->find(id))
         object->deleteObject();
   gManager.running = false;
   detail::noteLookupChange();
   gManager.names.reset();
   gManager.ids.reset();
   std::vector<SimEvent*> gone;
   {
      std::lock_guard lock(gQueue.mutex);
      gone.assign(gQueue.events.begin(), gQueue.events.end());
      gQueue.events.clear();
      gQueue.bySequence.clear();
   }
   // The events are deleted after the lock is released, so their destructors do not run under the
   // lock taken above.
   for (SimEvent* event : gone)
      delete event;
   SimDataBlock::resetDataBlockIds();
}

bool isInitialized() { return gManager.running; }


SimGroup* getRootGroup() { return gManager.root; }
// These getters give null after shutdown, since clearNamedSets has reset the slots. Callers have
// to check.
SimDataBlockGroup* getDataBlockGroup() { return gDataBlockGroup; }
SimSet* getActiveActionMapSet() { return gActiveActionMapSet; }
SimSet* getGhostAlwaysSet() { return gGhostAlwaysSet; }
SimSet* getLightSet() { return gLightSet; }
SimSet* getWayPointSet() { return gWayPointSet; }
SimSet* getfxReplicatorSet() { return gfxReplicatorSet; }
SimSet* getfxFoliageSet() { return gfxFoliageSet; }
SimGroup* getActionMapGroup() { return gActionMapGroup; }
SimGroup* getClientGroup() { return gClientGroup; }
SimGroup* getGuiGroup() { return gGuiGroup; }
SimGroup* getScriptClassGroup() { return gScriptClassGroup; }
SimGroup* getGuiDataGroup() { return gGuiDataGroup; }
SimGroup* getTCPGroup() { return gTCPGroup; }
SimGroup* getClientConnectionGroup() { return gClientConnectionGroup; }
SimGroup* getChunkFileGroup() { return gChunkFileGroup; }
SimSet* getsgMissionLightingFilterSet() { return gsgMissionLightingFilterSet; }

// Only peeks: unlike takeNextObjectId, it does not use the id up.
SimObjectId getNextObjectId() { return gManager.nextObjectId; }

SimObject* findObjectById(SimObjectId id)
{
   // With no dictionary, as before init or after shutdown, a lookup finds nothing instead of
   // failing.
   return gManager.ids ? gManager.ids->find(id) : nullptr;
}

SimObject* findObjectByName(StringTableEntry name)
{
   return gManager.names ? gManager.names->find(name) : nullptr;
}

// Accepts three forms: "/a/b" starts at the root, "1234/a" at the object with that id, and
// "Name/a" at the object of that name. What follows the first slash goes to findChildByPath.
SimObject* findObjectByPath(const char* text)
{
   if (!text || !*text || !gManager.running)
      return nullptr;
   if (*text == '/')
      return gManager.root ? gManager.root->findChildByPath(text + 1) : nullptr;
   // The cast keeps a character above 127 from reaching isdigit as a negative value, for which it
   // is undefined.
   if (std::isdigit(static_cast<unsigned char>(*text))) {
      // Digits up to the first non-digit; a run that overflows 32 bits names nothing.
      std::uint64_t id = 0;
      const char* c = text;
      for (; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
         id = id * 10 + std::uint64_t(*c - '0');
         // Tested after every digit, so the 64-bit id cannot overflow: 4294967295 passes and
         // 4294967296 is refused.
         if (id > 0xFFFFFFFFull)
            return nullptr;
      }
      SimObject* object = findObjectById(SimObjectId(id));
      const char* slash = std::strchr(text, '/');
      if (!object || !slash)
         return object;
      return object->findChildByPath(slash + 1);
   }
   const char* slash = std::strchr(text, '/');
   // Uses find, so looking up an unknown name adds nothing to the string table.
   StringTableEntry name = slash ? StringTable::find(std::string_view(text, std::size_t(slash - text)))
                                 : StringTable::find(text);
   SimObject* object = findObjectByName(name);
   if (!object || !slash)
      return object;
   return object->findChildByPath(slash + 1);
}

// --- event queue ----------------------------------------------------------------------------

std::uint32_t postEvent(SimObject* object, std::unique_ptr<SimEvent> owned, SimTime time)
{
   // A 0 means nothing was posted, as numbering starts at 1. An event passed with a null object is
   // destroyed with its unique_ptr.
   if (!owned || !object)
      return 0;
   std::lock_guard lock(gQueue.mutex);
   // The queue owns its events from here until they run or are cancelled.
   SimEvent* event = owned.release();
   // The time is absolute, not a delay. It and the sequence number must be filled in before the
   // insert, because the set sorts by them.
   event->time = time;
   event->startTime = gQueue.currentTime;
   event->destObject = object;
   event->sequenceCount = gQueue.nextSequence++;
   // Events are mostly posted later than every queued one (the newest sequence last): the
   // end is then the place, found without a search.
   gQueue.events.insert(gQueue.events.end(), event);
   gQueue.bySequence.emplace(event->sequenceCount, event);
   SimEventQueueAccess::pending(object) += 1;
   return event->sequenceCount;
}

namespace {
// Takes a queued event out of the queue (caller holds the mutex).
void unlinkEvent(SimEvent* event)
{
   gQueue.events.erase(event);
   gQueue.bySequence.erase(event->sequenceCount);
   if (event->destObject)
      SimEventQueueAccess::pending(event->destObject) -= 1;
}

const SimEvent* findEvent(std::uint32_t sequence)
{
   auto it = gQueue.bySequence.find(sequence);
   return it == gQueue.bySequence.end() ? nullptr : it->second;
}
} // namespace

void cancelEvent(std::uint32_t sequence)
{
   SimEvent* gone = nullptr;
   {
      std::lock_guard lock(gQueue.mutex);
      // Finding and unlinking happen under one lock, so only one caller can get the event to
      // delete. An event that is already running has left the queue and is not found.
      gone = const_cast<SimEvent*>(findEvent(sequence));
      if (gone)
         unlinkEvent(gone);
   }
   delete gone;
}

void cancelPendingEvents(SimObject* object)
{
   // Objects without events leave here without the mutex. The count is read again under the lock,
   // as it may have changed while waiting.
   if (!object || SimEventQueueAccess::pending(object).load(std::memory_order_acquire) == 0)
      return;
   std::vector<SimEvent*> gone;
   {
      std::lock_guard lock(gQueue.mutex);
      if (SimEventQueueAccess::pending(object) == 0)
         return;
      // Collected first and unlinked in a second loop, because erasing from the set during the
      // walk would invalidate the iterator in use.
      for (SimEvent* event : gQueue.events)
         if (event->destObject == object)
            gone.push_back(event);
      for (SimEvent* event : gone)
         unlinkEvent(event);
   }
   for (SimEvent* event : gone)
      delete event;
}

bool isEventPending(std::uint32_t sequence)
{
   std::lock_guard lock(gQueue.mutex);
   return findEvent(sequence) != nullptr;
}

// For an event posted at 100 and due at 250, at time 180 this gives 70, getScheduleDuration 150
// and getTimeSinceStart 80. An unknown number gives 0 in all three.
std::uint32_t getEventTimeLeft(std::uint32_t sequence)
{
   std::lock_guard lock(gQueue.mutex);
   const SimEvent* e = findEvent(sequence);
   return e ? e->time - gQueue.currentTime : 0;
}

std::uint32_t getScheduleDuration(std::uint32_t sequence)
{
   std::lock_guard lock(gQueue.mutex);
   const SimEvent* e = findEvent(sequence);
   return e ? e->time - e->startTime : 0;
}

std::uint32_t getTimeSinceStart(std::uint32_t sequence)
{
   std::lock_guard lock(gQueue.mutex);
   const SimEvent* e = findEvent(sequence);
   return e ? gQueue.currentTime - e->startTime : 0;
}

SimTime getCurrentTime()
{
   std::lock_guard lock(gQueue.mutex);
   return gQueue.currentTime;
}

SimTime getTargetTime()
{
   std::lock_guard lock(gQueue.mutex);
   return gQueue.targetTime;
}

// From time 100 to 140 with events due at 120 and 150, the first runs with the clock at 120, the
// second stays queued, and the clock ends at 140. Other threads that use the queue wait until the
// whole advance is done.
void advanceToTime(SimTime targetTime)
{
   std::lock_guard lock(gQueue.mutex);
   gQueue.targetTime = targetTime;
   // The first event is fetched afresh each round, so one posted by a running event and due by
   // targetTime still runs in this call.
   while (!gQueue.events.empty() && (*gQueue.events.begin())->time <= targetTime) {
      SimEvent* event = *gQueue.events.begin();
      // Unlinked before it runs, so an event that cancels its own number or all events of its
      // object cannot have itself deleted while process is still executing.
      unlinkEvent(event);
      gQueue.currentTime = event->time;
      SimObject* object = event->destObject;
      if (object && !object->isDeleted())
         event->process(object);
      delete event;
   }
   gQueue.currentTime = targetTime;
}

void advanceTime(SimTime delta)
{
   // Held across reading the clock and advancing, so no other thread can move the time in between;
   // advanceToTime locks the same mutex again.
   std::lock_guard lock(gQueue.mutex);
   advanceToTime(gQueue.currentTime + delta);
}

} // namespace Sim
