/*
 * Two hash tables chain objects through links held in the objects themselves, one by id and one by
 * the address of the interned name. New objects go to the head of their chain, and growing relinks
 * chains from the tail, so newer objects stay in front. The bucket is worked out again on removal,
 * so an object's id or name must not change while it is in a table.
 */
#include "console/sim/simDictionary.h"

#include "console/sim/simBase.h"
#include "console/sim/simInternal.h"

#include <algorithm>

namespace {
// Marks an object that is in no name dictionary.
SimObject* const kUnlinked = reinterpret_cast<SimObject*>(-1);
} // namespace

SimIdDictionary::SimIdDictionary() : mTable(kBuckets) {}

void SimIdDictionary::setHead(Bucket& b, SimObject* object)
{
   b.head = object;
   // The copied id must match the head at all times, so heads are changed through here.
   b.headId = object ? object->getId() : 0;
}

void SimIdDictionary::insert(SimObject* object)
{
   Sim::detail::noteLookupChange();
   // Growing comes before the bucket is picked, since a new mask can send the same id elsewhere.
   if (mCount >= mTable.size())
      grow();
   Bucket& b = mTable[object->getId() & mMask];
   object->nextIdObject = b.head;
   setHead(b, object);
   ++mCount;
}

void SimIdDictionary::grow()
{
   std::vector<Bucket> table(mTable.size() * 2);
   // Sizes are powers of two, so size minus one selects the low bits: 8192 buckets give the mask
   // 8191.
   const std::uint32_t mask = std::uint32_t(table.size() - 1);
   // Chains keep their order: each is walked from its tail, linking at the heads.
   std::vector<SimObject*> chain;
   for (const Bucket& from : mTable) {
      chain.clear();
      for (SimObject* walk = from.head; walk; walk = walk->nextIdObject)
         chain.push_back(walk);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
         Bucket& to = table[(*it)->getId() & mask];
         (*it)->nextIdObject = to.head;
         setHead(to, *it);
      }
   }
   mTable = std::move(table);
   mMask = mask;
}

void SimIdDictionary::remove(SimObject* object)
{
   Sim::detail::noteLookupChange();
   Bucket& b = mTable[object->getId() & mMask];
   if (b.head == object) {
      setHead(b, object->nextIdObject);
      object->nextIdObject = nullptr;
      --mCount;
      return;
   }
   for (SimObject* walk = b.head; walk; walk = walk->nextIdObject) {
      if (walk->nextIdObject == object) {
         walk->nextIdObject = object->nextIdObject;
         object->nextIdObject = nullptr;
         --mCount;
         return;
      }
   }
}

SimObject* SimIdDictionary::find(std::uint32_t id) const
{
   const Bucket& b = mTable[id & mMask];
   // An empty bucket has headId 0, so a search for id 0 needs the test of head as well.
   if (b.headId == id && b.head)
      return b.head;
   for (SimObject* walk = b.head; walk; walk = walk->nextIdObject)
      if (walk->getId() == id)
         return walk;
   return nullptr;
}

std::vector<std::uint32_t> SimIdDictionary::ids() const
{
   std::vector<std::uint32_t> out;
   out.reserve(mCount);
   for (const Bucket& b : mTable)
      for (SimObject* walk = b.head; walk; walk = walk->nextIdObject)
         out.push_back(walk->getId());
   if (mTable.size() == kBuckets)
      return out;
   // A larger table splits each first-size bucket by higher bits; a chain holds one id once
   // and, ids being handed out rising, the later made have the larger ids.
   std::stable_sort(out.begin(), out.end(), [](std::uint32_t a, std::uint32_t b) {
      // Ids 5 and 4101 share the low twelve bits 5 but sit in different buckets of an 8192 table.
      // Here they compare as the same first-size bucket, and 4101 comes out before 5.
      const std::uint32_t ba = a & (kBuckets - 1), bb = b & (kBuckets - 1);
      return ba != bb ? ba < bb : a > b;
   });
   return out;
}

SimNameDictionary::SimNameDictionary(bool global) : mTable(29, nullptr), mGlobal(global) {}

SimNameDictionary::~SimNameDictionary()
{
   for (SimObject* head : mTable) {
      while (head) {
         SimObject* next = link(head);
         // Objects can outlive the dictionary. The mark lets them be inserted into another one,
         // and next is read first because this overwrites it.
         link(head) = kUnlinked;
         head = next;
      }
   }
}

SimObject*& SimNameDictionary::link(SimObject* object) const
{
   // Separate links let an object be in the global dictionary and in one group's at the same time,
   // but not in two groups' at once.
   return mGlobal ? object->nextManagerNameObject : object->nextNameObject;
}

std::uint32_t SimNameDictionary::bucketOf(StringTableEntry name) const
{
   return std::uint32_t((reinterpret_cast<std::uintptr_t>(name) >> 2) % mTable.size());
}

void SimNameDictionary::grow()
{
   // After the swap old holds the chains and mTable is the larger empty table, 59 buckets after
   // 29. bucketOf divides by the size of mTable, so the swap has to precede the relinking.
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
   // A null link means last in its chain, so membership is told by kUnlinked instead. A second
   // insert is ignored.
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
   // walk points at the link that leads to the object, so a chain's head needs no case of its own.
   for (SimObject** walk = &mTable[bucketOf(object->getName())]; *walk; walk = &link(*walk)) {
      if (*walk == object) {
         *walk = link(object);
         // Set after the previous link has taken over the old value, or the rest of the chain
         // would be lost.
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
