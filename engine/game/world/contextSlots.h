#pragma once
// ContextSlots: the four click-to-interact options a game object (or a state prop) offers,
// each a ContextDatablock reference; an empty slot is null and may sit before a filled one.
// The failing operations print their console line and leave the slots as they were.
//
// The global list of context holders: the records of the server objects whose contexts the
// game view may offer. Holders join it when registered or shown and leave it while hidden or
// once removed; both calls are idempotent. The list holds no ownership: a holder leaves it
// before it dies (ContextSlots' destructor makes sure).
//
// Lifetimes: a member of its owner. The slots are plain pointers (the persistent field
// "Contexts" writes them), watched through the owner: the owner's onWatchedObjectDeleted
// hands each deletion to forget, which empties the slots naming it (one warning), and the
// owner calls sync after the field has been written. Main thread only.

#include "console/sim/simBase.h"
#include "console/sim/simWatchList.h"

#include <array>
#include <cstdint>
#include <vector>

class ContextDatablock;

class ContextSlots {
public:
   static constexpr std::uint32_t kMaxContexts = 4;

   explicit ContextSlots(SimObject* owner) : mOwner(owner) {}
   ~ContextSlots();
   ContextSlots(const ContextSlots&) = delete;
   ContextSlots& operator=(const ContextSlots&) = delete;

   // Fills the first empty slot; false ("Too many contexts added!") when all four are full.
   bool add(ContextDatablock* context);
   // add with the object of that id taken as a context (null when it is none).
   bool addById(SimObjectId id);
   // The slot gets the object of that id as a context (null when none); false ("No such
   // context!") for an index above 3, negative ones included.
   bool set(std::uint32_t index, SimObjectId id);
   // Empties the first slot holding that id; false ("Do not have object!") when none does.
   bool remove(SimObjectId id);
   // Empties every slot.
   void clear();
   std::uint32_t count() const;
   // The slot's context; null when empty or (with "No such context!") above 3.
   ContextDatablock* get(std::uint32_t index) const;
   // The slot's context id; -1 for an empty slot or (with "No such context!") above 3.
   std::int32_t getContextId(std::uint32_t index) const;

   // Watches what the slots name now (after the field "Contexts" or slotStorage was written).
   void sync();
   // Empties the slots naming object, which is being deleted.
   void forget(SimObject* object);

   SimObject* getOwner() const { return mOwner; }
   // The storage of the slots, for the persistent field "Contexts".
   ContextDatablock** slotStorage() { return mSlots.data(); }
   // Where the slots lie inside the record.
   static std::size_t slotsOffset();

private:
   static ContextDatablock* contextOf(SimObjectId id);

   std::array<ContextDatablock*, kMaxContexts> mSlots{};
   SimObject* mOwner;
   SimWatchList mWatched{mOwner};
};

// The global list of context holders.
void registerContextSlots(ContextSlots* slots);
void unregisterContextSlots(ContextSlots* slots);
bool isContextSlotsRegistered(const ContextSlots* slots);
// The holders in joining order; valid until the next register or unregister.
const std::vector<ContextSlots*>& getRegisteredContextSlots();
