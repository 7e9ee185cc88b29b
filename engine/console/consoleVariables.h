#pragma once
// A dictionary of script variables keyed by interned name (names ignore case, because the
// string table does). Globals keep their "$"; the interpreter may use the same class for a
// frame's locals. A variable holds a script value (a number or a shared text, the text of a
// number made only when asked) or is bound to a native value through a console type. Entry
// pointers stay valid until the entry is removed; every removal and every binding bumps
// generation(), so callers may cache an Entry* (or its plain value) with the generation they
// read it at.
//
// A name that is a base ending in no digit followed by a whole number's digits ("$arr12") is
// an array element: such variables are kept by base and index, and their names are interned
// only when asked for, so that filling an array costs no string-table work.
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
#include <string_view>
#include <unordered_map>
#include <vector>

class VariableDictionary {
public:
   class Entry {
   public:
      Entry(StringTableEntry name, Script::Value* slot) : mName(name), mValue(slot) {}

      StringTableEntry getName() const { return mName ? mName : elementName(); }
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
      StringTableEntry elementName() const;
      mutable StringTableEntry mName;
      // An element's base and index, its name made from them when asked for.
      StringTableEntry mBase = nullptr;
      std::uint32_t mIndex = 0;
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
   // The element index of the array base (the variable named base followed by the index's
   // digits), created empty when missing and create is set; null otherwise. base must be an
   // element base (isElementBase).
   Entry* element(StringTableEntry base, std::uint32_t index, bool create);
   // The same element's stored value, made without an entry when missing and create is set;
   // null when missing (and create is false) or bound to a native value.
   Script::Value* elementValue(StringTableEntry base, std::uint32_t index, bool create);
   // Whether names made of this base and an index are kept as array elements: it is not empty
   // and ends in no digit.
   static bool isElementBase(std::string_view base);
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
   std::size_t size() const { return mEntries.size() + mElementCount; }
   std::uint32_t generation() const { return mGeneration; }
   // The counter itself, for callers that check it on every use; lives as long as the dictionary.
   const std::uint32_t* generationCounter() const { return &mGeneration; }

private:
   // The elements of one array. Their values sit in chunks by index (far indices in a map),
   // 16 bytes each; the entry of an element is made only when asked for by name or listing.
   struct Array {
      static constexpr std::uint32_t kChunk = 256;
      struct Chunk {
         Script::Value values[kChunk];
         std::uint64_t present[kChunk / 64] = {};
         std::uint64_t entered[kChunk / 64] = {}; // an entry was made
      };
      std::vector<std::unique_ptr<Chunk>> chunks;
      std::unordered_map<std::uint32_t, Script::Value> far; // nodes do not move
      mutable std::unordered_map<std::uint32_t, Entry*> entries;

      Array() = default;
      Array(const Array&) = delete;
      Array& operator=(const Array&) = delete;
      ~Array();
      // The value of a present element, or null.
      Script::Value* find(std::uint32_t index) const;
      // The value, made present when missing (made tells which).
      Script::Value* make(std::uint32_t index, bool& made);
      bool hasEntry(std::uint32_t index) const;
      // The entry of a present element, made when missing.
      Entry* entryOf(StringTableEntry base, std::uint32_t index, Script::Value* value) const;
      // Takes a present element out; false when it was not present.
      bool erase(std::uint32_t index);
      // Every present element's index and value, in index order of the chunks, then the far ones.
      template <typename F>
      void forEach(F&& fn) const;
   };
   // A new, empty entry from the pool.
   Entry* make(StringTableEntry name);
   // The entry of a removed name back to the pool.
   void recycle(Entry* e);
   Array* arrayOf(StringTableEntry base, bool create);
   const Array* findArray(std::string_view base) const;
   static bool elementMatches(const char* pattern, StringTableEntry base, std::uint32_t index);
   std::unordered_map<StringTableEntry, Entry*> mEntries;
   std::unordered_map<StringTableEntry, std::unique_ptr<Array>> mArrays;
   std::size_t mElementCount = 0;
   StringTableEntry mLastBase = nullptr;
   Array* mLastArray = nullptr;
   // The other variables' entries and their values live in the order they were made and never
   // move. Removed entries (with their value slots) wait in mFree to be used again.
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
