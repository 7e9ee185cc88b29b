/*
 * Holds context pointers in fixed slots and keeps a watch list in step with them. The editing
 * calls end by bringing the watches up to date; forget works the other way, emptying slots when a
 * watched object goes. A separate list shared by the whole process collects pointers to these
 * records, and a record takes itself off it on destruction.
 */
#include "game/world/contextSlots.h"

#include "console/console.h"
#include "game/world/contextDatablock.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace {

std::vector<ContextSlots*>& holders()
{
   // Built on the first call, so it exists whichever caller comes first, even during static
   // initialisation.
   static std::vector<ContextSlots*> list;
   return list;
}

} // namespace

std::size_t ContextSlots::slotsOffset()
{
   // offsetof is only guaranteed for standard-layout types; a virtual method added here, for
   // example, would stop the build.
   static_assert(std::is_standard_layout_v<ContextSlots>);
   return offsetof(ContextSlots, mSlots);
}

ContextSlots::~ContextSlots()
{
   unregisterContextSlots(this);
}

ContextDatablock* ContextSlots::contextOf(SimObjectId id)
{
   // An object of another class gives null, so an id cannot put a wrongly typed pointer into a
   // slot.
   return dynamic_cast<ContextDatablock*>(Sim::findObjectById(id));
}

void ContextSlots::sync()
{
   mWatched.assign(std::vector<SimObject*>(mSlots.begin(), mSlots.end()));
}

void ContextSlots::forget(SimObject* object)
{
   // The owner passes on deletions of objects that no slot names; those end here.
   if (!mWatched.isWatching(object))
      return;
   mWatched.forget(object);
   bool any = false;
   // The loop runs to the end because one context may fill several slots.
   for (ContextDatablock*& slot : mSlots)
      if (slot == object) {
         slot = nullptr;
         any = true;
      }
   if (any)
      Con::printWarning("%s: its context %s was deleted while in use; its slot is empty now.",
                        mOwner ? mOwner->getIdString() : "", object->getIdString());
}

bool ContextSlots::add(ContextDatablock* context)
{
   for (ContextDatablock*& slot : mSlots)
      if (!slot) {
         slot = context;
         sync();
         return true;
      }
   Con::printError("Too many contexts added!");
   return false;
}

bool ContextSlots::addById(SimObjectId id)
{
   return add(contextOf(id));
}

bool ContextSlots::set(std::uint32_t index, SimObjectId id)
{
   if (index >= kMaxContexts) {
      Con::printError("No such context!");
      return false;
   }
   mSlots[index] = contextOf(id);
   sync();
   return true;
}

bool ContextSlots::remove(SimObjectId id)
{
   for (ContextDatablock*& slot : mSlots)
      if (slot && slot->getId() == id) {
         slot = nullptr;
         sync();
         return true;
      }
   Con::printWarning("Do not have object!");
   return false;
}

void ContextSlots::clear()
{
   mSlots.fill(nullptr);
   mWatched.clear();
}

std::uint32_t ContextSlots::count() const
{
   return std::uint32_t(std::count_if(mSlots.begin(), mSlots.end(), [](const ContextDatablock* c) { return c; }));
}

ContextDatablock* ContextSlots::get(std::uint32_t index) const
{
   if (index >= kMaxContexts) {
      Con::printError("No such context!");
      return nullptr;
   }
   return mSlots[index];
}

std::int32_t ContextSlots::getContextId(std::uint32_t index) const
{
   if (index >= kMaxContexts) {
      Con::printError("No such context!");
      return -1;
   }
   // GameBase::packUpdate sends this -1 for an empty slot.
   return mSlots[index] ? std::int32_t(mSlots[index]->getId()) : -1;
}

void registerContextSlots(ContextSlots* slots)
{
   if (slots && !isContextSlotsRegistered(slots))
      holders().push_back(slots);
}

void unregisterContextSlots(ContextSlots* slots)
{
   // Does nothing for a record that is not listed, and keeps the order of the rest.
   std::erase(holders(), slots);
}

bool isContextSlotsRegistered(const ContextSlots* slots)
{
   const auto& list = holders();
   return std::find(list.begin(), list.end(), slots) != list.end();
}

const std::vector<ContextSlots*>& getRegisteredContextSlots()
{
   return holders();
}
