#pragma once
// A dictionary of script variables keyed by interned name (names ignore case, because the
// string table does). Globals keep their "$"; the interpreter may use the same class for a
// frame's locals. A variable holds a script value (a number or a shared text, the text of a
// number made only when asked) or is bound to a native value through a console type. Entry
// pointers stay valid until the entry is removed; every removal and every binding bumps
// generation(), so callers may cache an Entry* (or its plain value) with the generation they
// read it at.
//
// Main thread only, except bound variables given a guard lock: their reads and writes take
// that lock (the console's print flags, which other threads read while printing).

#include "console/script/scriptValue.h"
#include "console/stringTable.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class VariableDictionary {
public:
   class Entry {
   public:
      Entry(StringTableEntry name, Script::Value* slot) : mName(name), mValue(slot) {}

      StringTableEntry getName() const { return mName; }
      // Console type id of a bound variable; 0 for plain text.
      std::int32_t getType() const { return mType; }
      bool isBound() const { return mType != 0; }

      // The text; valid until the next change of the variable (bound: the console's return space).
      const char* getStringValue() const;
      std::int32_t getIntValue() const;
      float getFloatValue() const;
      void setStringValue(const char* value);
      void setIntValue(std::int32_t value);
      void setFloatValue(float value);
      // The value as scripts see it (a bound variable's text as a text value).
      Script::Value getValue() const;
      // Stores a script value; a number that is not whole is kept as the number its printed
      // text reads back as, so it reads back exactly as if it had been stored as text.
      void setValue(const Script::Value& value);
      // The stored value of a plain variable for reading and writing in place (stores through
      // it go through Script::storePrinted); null for a bound variable.
      Script::Value* plainValue() { return mType ? nullptr : mValue; }

   private:
      friend class VariableDictionary;
      // Makes the entry a new, empty plain variable of that name.
      void reset(StringTableEntry name);
      StringTableEntry mName;
      std::int32_t mType = 0;
      void* mData = nullptr;
      std::recursive_mutex* mGuard = nullptr;
      // The value lives apart, next to the values of the entries made before and after it.
      Script::Value* mValue;
      // A number's text, made when asked for; apart, so that entries stay small.
      mutable std::unique_ptr<char[]> mNumberText;
   };

   // The entry of that name, or null.
   Entry* lookup(StringTableEntry name) const;
   // The entry of that name, created empty when missing.
   Entry* add(StringTableEntry name);
   // Removes a variable; true when it existed.
   bool remove(StringTableEntry name);
   // Removes every variable whose name matches the wildcard pattern; gives the count.
   std::size_t removeMatching(const char* pattern);
   // Binds a native value (replacing a plain variable of that name); false for an unknown
   // type or a null address.
   bool bind(StringTableEntry name, std::int32_t typeId, void* address, std::recursive_mutex* guard = nullptr);
   // Variables whose names match the wildcard pattern ("*", "?", ignoring case), sorted by name.
   void enumerate(const char* pattern, std::vector<Entry*>& out) const;
   void clear();
   std::size_t size() const { return mEntries.size(); }
   std::uint32_t generation() const { return mGeneration; }
   // The counter itself, for callers that check it on every use; lives as long as the dictionary.
   const std::uint32_t* generationCounter() const { return &mGeneration; }

private:
   // The entry of a removed name back to the pool.
   void recycle(Entry* e);
   std::unordered_map<StringTableEntry, Entry*> mEntries;
   // Entries and their values live next to each other in the order they were made and never
   // move: an array's elements, mostly made in index order, are read in memory order, 16 bytes
   // each. Removed entries (with their value slots) wait in mFree to be used again.
   std::deque<Entry> mPool;
   std::deque<Script::Value> mValues;
   std::vector<Entry*> mFree;
   std::uint32_t mGeneration = 0;
};

namespace Con {
// The global variables ("$name").
VariableDictionary& globalVariables();
// The interned global name for a native name: "$" put in front when missing.
StringTableEntry globalVariableName(const char* name);
} // namespace Con
