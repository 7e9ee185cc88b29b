#pragma once
// Dynamic fields: the (name, text) pairs that scripts add to an object beyond its class's
// persistent fields. Names are interned (so they ignore case); values are owned copies.
// Iteration runs in bucket order, which is stable for a given set of names. Main thread only.

#include "console/stringTable.h"

#include <cstdint>
#include <string>
#include <vector>

class DynamicFieldDictionary {
public:
   struct Entry {
      StringTableEntry slotName;
      std::string value;
      Entry* next;
   };
   static constexpr std::uint32_t kBuckets = 19;

   DynamicFieldDictionary();
   ~DynamicFieldDictionary();
   DynamicFieldDictionary(const DynamicFieldDictionary&) = delete;
   DynamicFieldDictionary& operator=(const DynamicFieldDictionary&) = delete;

   // Sets a field; an empty or null value removes it.
   void setValue(StringTableEntry name, const char* value);
   // The field's text, or null when absent.
   const char* getValue(StringTableEntry name) const;
   // The entry of that name, or null.
   const Entry* find(StringTableEntry name) const;
   std::uint32_t count() const { return mCount; }
   // Entries added or removed so far (value changes are not counted).
   std::uint32_t getChangeCount() const { return mChangeCount; }
   void bumpChangeCount() { ++mChangeCount; }
   // Adds or replaces every field of other (fields only here stay); counts as one change.
   void assignFrom(const DynamicFieldDictionary& other);
   // Every entry, in bucket order.
   std::vector<const Entry*> entries() const;

private:
   static std::uint32_t bucketOf(StringTableEntry name);
   Entry* mBuckets[kBuckets] = {};
   std::uint32_t mCount = 0;
   std::uint32_t mChangeCount = 0;
};
