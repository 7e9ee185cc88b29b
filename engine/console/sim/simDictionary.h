#pragma once
// The Sim layer's dictionaries: objects by id, and objects by interned name (one global,
// one per group). Each object carries its own links, so lookups allocate nothing. Of two
// objects with the same name the one added last is found first. Main thread only.

#include "console/stringTable.h"

#include <cstdint>
#include <vector>

class SimObject;

class SimIdDictionary {
public:
   SimIdDictionary();
   void insert(SimObject* object);
   void remove(SimObject* object);
   // The object of that id, or null.
   SimObject* find(std::uint32_t id) const;
   // The ids of every object in the dictionary, in the order of a 4,096-bucket table (by the
   // id's low twelve bits, the later made first), whatever the table's size now.
   std::vector<std::uint32_t> ids() const;

private:
   static constexpr std::uint32_t kBuckets = 4096; // at the start; doubles as objects come
   // A chain's first object and its id: most lookups end here without touching an object.
   struct Bucket {
      SimObject* head = nullptr;
      std::uint32_t headId = 0;
   };
   void grow();
   void setHead(Bucket& b, SimObject* object);
   std::vector<Bucket> mTable;
   std::uint32_t mMask = kBuckets - 1;
   std::uint32_t mCount = 0;
};

class SimNameDictionary {
public:
   // global: the manager's dictionary (its own object link) rather than a group's.
   explicit SimNameDictionary(bool global);
   ~SimNameDictionary();
   SimNameDictionary(const SimNameDictionary&) = delete;
   SimNameDictionary& operator=(const SimNameDictionary&) = delete;

   // Adds a named object (unnamed ones are ignored).
   void insert(SimObject* object);
   // Takes an object out; nothing when it is not in.
   void remove(SimObject* object);
   // The object of that interned name, or null.
   SimObject* find(StringTableEntry name) const;
   std::uint32_t count() const { return mCount; }

private:
   SimObject*& link(SimObject* object) const;
   std::uint32_t bucketOf(StringTableEntry name) const;
   void grow();

   std::vector<SimObject*> mTable;
   std::uint32_t mCount = 0;
   bool mGlobal;
};
