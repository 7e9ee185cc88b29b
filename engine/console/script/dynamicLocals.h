#pragma once
// DynamicLocals: the locals of one interpreter frame that have no slot, found by name (ASCII
// letters in either case name the same local, as interned names do), and the elements of the
// frame's local arrays found so far by index. Names are kept in the frame, not interned: an
// element made by a script's index stays out of the program-wide name table. Entries never
// move or go away while the frame lives, so pointers to their values stay valid.

#include "console/script/scriptValue.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Script {

// The elements of one local array found so far: index to the storage of the local named
// base + index (a slot, or a local made by name).
struct LocalArray {
   static constexpr std::size_t kMaxDense = std::size_t(1) << 20;
   static constexpr std::size_t kMinDense = 64;
   std::uint32_t nameIndex; // the base name in the frame's block
   std::vector<Value*> dense; // null: not found yet
};

// Case-blind comparison and hash of local names, folding ASCII letters only.
std::size_t hashLocalName(std::string_view name);
// True when the terminated text is name, letters in either case.
bool sameLocalName(const char* text, std::string_view name);

class DynamicLocals {
public:
   // The local named name, made (empty) when there is none.
   Value& get(std::string_view name);

   std::vector<LocalArray> arrays;

private:
   struct Entry {
      std::string name;
      Value value;
   };
   // A place of the table: the entry's index + 1 (0: free) and its name's hash, so that probes
   // and growing touch no entry but the one that matches.
   struct Place {
      std::uint32_t entry;
      std::uint32_t hash;
   };
   void grow();

   std::deque<Entry> mEntries;
   std::vector<Place> mTable; // a power of two long
};

} // namespace Script
