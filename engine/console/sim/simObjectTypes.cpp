/*
 * Keeps the addresses of the living SimObjects and converts object-reference fields to and from
 * text. SimObject's constructor and destructor feed the address set through noteObjectBorn and
 * noteObjectGone. The three console types look up a path in the same way when set, but differ in
 * whether the slot is registered with its target and in what text is read back. Reads pass through
 * referenceText, which consults the set before touching the target.
 */
#include "console/sim/simObjectTypes.h"

#include "console/console.h"
#include "console/sim/simBase.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The addresses of every constructed, not yet destroyed object. Objects come and go by the
// hundred thousand, so this is an open-addressed table (linear probing, removal by shifting
// back) rather than a node per object.
class LiveObjectSet {
public:
   void insert(const SimObject* object)
   {
      // Keeps the table at most half full, so that every probe meets an empty slot and ends. With
      // 1024 slots the 513th member makes it grow, as 513 * 2 exceeds 1024.
      if ((mCount + 1) * 2 > mSlots.size())
         grow();
      std::size_t i = home(object);
      while (mSlots[i] && mSlots[i] != object)
         i = (i + 1) & mMask;
      if (!mSlots[i]) {
         mSlots[i] = object;
         ++mCount;
      }
   }

   void erase(const SimObject* object)
   {
      if (mSlots.empty())
         return;
      std::size_t i = home(object);
      while (mSlots[i] != object) {
         if (!mSlots[i])
            return;
         i = (i + 1) & mMask;
      }
      // Shift later members of the run back so that no probe stops early at the hole.
      std::size_t hole = i;
      for (std::size_t j = (i + 1) & mMask; mSlots[j]; j = (j + 1) & mMask) {
         const std::size_t want = home(mSlots[j]);
         // j may move into the hole when its home is not in (hole, j] (cyclically).
         const bool homeBetween = hole <= j ? (want > hole && want <= j) : (want > hole || want <= j);
         // If A and B both have home 5, they sit in slots 5 and 6. Erasing A leaves hole 5; B's
         // home is not after the hole, so B moves to 5 and the hole becomes 6.
         if (!homeBetween) {
            mSlots[hole] = mSlots[j];
            hole = j;
         }
      }
      mSlots[hole] = nullptr;
      --mCount;
   }

   bool contains(const SimObject* object) const
   {
      if (mSlots.empty() || !object)
         return false;
      for (std::size_t i = home(object); mSlots[i]; i = (i + 1) & mMask)
         if (mSlots[i] == object)
            return true;
      return false;
   }

private:
   std::size_t home(const SimObject* object) const
   {
      // Aligned addresses end in zero bits, and so do their products; the upper half is used
      // because it is better mixed.
      const std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(object)) * 0x9E3779B97F4A7C15ull;
      return std::size_t(h >> 32) & mMask;
   }

   void grow()
   {
      // The size stays a power of two, as mMask requires. The old members fill about a quarter of
      // the new table at most, so the inserts below cannot call grow again.
      std::vector<const SimObject*> old(mSlots.empty() ? 1024 : mSlots.size() * 2, nullptr);
      old.swap(mSlots);
      mMask = mSlots.size() - 1;
      mCount = 0;
      for (const SimObject* object : old)
         if (object)
            insert(object);
   }

   std::vector<const SimObject*> mSlots;
   std::size_t mMask = 0;
   std::size_t mCount = 0;
};

LiveObjectSet& liveObjects()
{
   static LiveObjectSet* sLive = new LiveObjectSet; // objects may die during static teardown
   return *sLive;
}

const char* referenceText(SimObject* object, bool nameOnly, std::size_t size)
{
   // Liveness is tested before any member is read, since an unregistered slot may still hold the
   // address of a destroyed object.
   if (!object || !Sim::isLiveObject(object))
      return "";
   if (object->getName())
      return Con::returnString(object->getDeclaredName());
   if (nameOnly)
      return "";
   char* buf = Con::getReturnBuffer(size);
   std::snprintf(buf, size, "%u", object->getId());
   return buf;
}
} // namespace

namespace Sim::detail {
void noteObjectBorn(const SimObject* object) { liveObjects().insert(object); }
void noteObjectGone(const SimObject* object) { liveObjects().erase(object); }
} // namespace Sim::detail

bool Sim::isLiveObject(const SimObject* object)
{
   return liveObjects().contains(object);
}

ConsoleType(TypeSimObjectPtr, SimObject*, "SimObjectPtr")
ConsoleSetType(TypeSimObjectPtr)
{
   if (argc != 1) {
      Con::printMessage("(TypeSimObjectPtr) Cannot set multiple args to a single S32.");
      return;
   }
   *static_cast<SimObject**>(dptr) = Sim::findObjectByPath(argv[0]);
}
ConsoleGetType(TypeSimObjectPtr)
{
   return referenceText(*static_cast<SimObject* const*>(dptr), false, 256);
}

ConsoleType(TypeSimObjectSmartPtr, SimObject*, "SimObjectPtr")
ConsoleSetType(TypeSimObjectSmartPtr)
{
   if (argc != 1) {
      Con::printMessage("(TypeSimObjectSmartPtr) Cannot set multiple args to a single S32.");
      return;
   }
   SimObject** slot = static_cast<SimObject**>(dptr);
   // The old target must forget the slot before it is reused; otherwise its deletion would null a
   // slot that by then refers to another object.
   if (*slot)
      (*slot)->unregisterPointer(slot);
   *slot = Sim::findObjectByPath(argv[0]);
   if (*slot)
      (*slot)->registerPointer(slot);
}
ConsoleGetType(TypeSimObjectSmartPtr)
{
   return referenceText(*static_cast<SimObject* const*>(dptr), false, 256);
}

ConsoleType(TypeSimObjectName, SimObject*, "SimObjectPtr")
ConsoleSetType(TypeSimObjectName)
{
   if (argc != 1) {
      Con::printMessage("(TypeSimObjectName) Cannot set multiple args to a single S32.");
      return;
   }
   *static_cast<SimObject**>(dptr) = Sim::findObjectByPath(argv[0]);
}
ConsoleGetType(TypeSimObjectName)
{
   return referenceText(*static_cast<SimObject* const*>(dptr), true, 128);
}
