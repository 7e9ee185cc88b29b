#include "console/sim/simDictionary.h"

#include "console/sim/simBase.h"
#include "console/sim/simInternal.h"

namespace {
// Marks an object that is in no name dictionary.
SimObject* const kUnlinked = reinterpret_cast<SimObject*>(-1);
} // namespace

SimIdDictionary::SimIdDictionary() : mTable(kBuckets, nullptr) {}

void SimIdDictionary::insert(SimObject* object)
{
   Sim::detail::noteLookupChange();
   SimObject*& head = mTable[object->getId() & (kBuckets - 1)];
   object->nextIdObject = head;
   head = object;
}

void SimIdDictionary::remove(SimObject* object)
{
   Sim::detail::noteLookupChange();
   for (SimObject** walk = &mTable[object->getId() & (kBuckets - 1)]; *walk; walk = &(*walk)->nextIdObject) {
      if (*walk == object) {
         *walk = object->nextIdObject;
         object->nextIdObject = nullptr;
         return;
      }
   }
}

SimObject* SimIdDictionary::find(std::uint32_t id) const
{
   for (SimObject* walk = mTable[id & (kBuckets - 1)]; walk; walk = walk->nextIdObject)
      if (walk->getId() == id)
         return walk;
   return nullptr;
}

std::vector<std::uint32_t> SimIdDictionary::ids() const
{
   std::vector<std::uint32_t> out;
   for (SimObject* head : mTable)
      for (SimObject* walk = head; walk; walk = walk->nextIdObject)
         out.push_back(walk->getId());
   return out;
}

SimNameDictionary::SimNameDictionary(bool global) : mTable(29, nullptr), mGlobal(global) {}

SimNameDictionary::~SimNameDictionary()
{
   for (SimObject* head : mTable) {
      while (head) {
         SimObject* next = link(head);
         link(head) = kUnlinked;
         head = next;
      }
   }
}

SimObject*& SimNameDictionary::link(SimObject* object) const
{
   return mGlobal ? object->nextManagerNameObject : object->nextNameObject;
}

std::uint32_t SimNameDictionary::bucketOf(StringTableEntry name) const
{
   return std::uint32_t((reinterpret_cast<std::uintptr_t>(name) >> 2) % mTable.size());
}

void SimNameDictionary::grow()
{
   std::vector<SimObject*> old(mTable.size() * 2 + 1, nullptr);
   old.swap(mTable);
   // Walk each old bucket from its tail so that relative order within a name is kept.
   for (SimObject* head : old) {
      std::vector<SimObject*> chain;
      for (SimObject* walk = head; walk; walk = link(walk))
         chain.push_back(walk);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
         SimObject*& bucket = mTable[bucketOf((*it)->getName())];
         link(*it) = bucket;
         bucket = *it;
      }
   }
}

void SimNameDictionary::insert(SimObject* object)
{
   if (!object->getName() || link(object) != kUnlinked)
      return;
   Sim::detail::noteLookupChange();
   if (mCount >= mTable.size())
      grow();
   SimObject*& bucket = mTable[bucketOf(object->getName())];
   link(object) = bucket;
   bucket = object;
   ++mCount;
}

void SimNameDictionary::remove(SimObject* object)
{
   if (!object->getName() || link(object) == kUnlinked)
      return;
   Sim::detail::noteLookupChange();
   for (SimObject** walk = &mTable[bucketOf(object->getName())]; *walk; walk = &link(*walk)) {
      if (*walk == object) {
         *walk = link(object);
         link(object) = kUnlinked;
         --mCount;
         return;
      }
   }
}

SimObject* SimNameDictionary::find(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   for (SimObject* walk = mTable[bucketOf(name)]; walk; walk = link(walk))
      if (walk->getName() == name)
         return walk;
   return nullptr;
}
