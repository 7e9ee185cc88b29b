#pragma once
// DynamicLocals: the locals of one interpreter frame that have no slot, found by name (ASCII
// letters in either case name the same local, as interned names do), and the elements of the
// frame's local arrays found so far by index (the interpreter finds those by name too). Names
// are kept in the frame, not interned, so no local's name stays in the program-wide name
// table. Nothing here moves or goes away while the frame lives: pointers to values stay valid.

#include "console/script/scriptValue.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Script {

// Values made one after another in few large blocks that never move: an array's elements,
// mostly made in index order, then sit next to each other in memory wherever the heap has room.
class ValuePool {
public:
   Value& make()
   {
      if (mUsed == mBlockSize) [[unlikely]]
         grow();
      return mBlocks.back()[mUsed++];
   }

private:
   void grow();
   std::vector<std::unique_ptr<Value[]>> mBlocks;
   std::size_t mBlockSize = 0, mUsed = 0;
};

// The elements of one local array found so far: index to the storage of the local named
// base + index (a slot, a local made by name, another array's element or one of its own).
struct LocalArray {
   static constexpr std::uint32_t kMaxDense = 1u << 20; // 7 digits at most
   std::uint32_t nameIndex = 0; // the base name in the frame's block
   // Some slot's name or another array's base name could be one of this array's element names,
   // so a new element has to be looked for by name first.
   bool mayMeet = false;
   std::vector<Value*> dense;   // null: not found yet
   ValuePool owned;             // the elements made by index
   // Elements of two whole indices (i << 32 | j) found so far.
   std::unordered_map<std::uint64_t, Value*> pairs;
};

// The index below LocalArray::kMaxDense whose printed digits are text (no leading zero but
// "0"); false for any other text.
bool printedElementIndex(std::string_view text, std::uint32_t& out);
// The element of arr's pairs that the text after its base name names ("12_3"), or null.
Value* pairElementNamed(LocalArray& arr, std::string_view indices);

// Case-blind comparison and hash of local names, folding ASCII letters only.
std::size_t hashLocalName(std::string_view name);
// True when the terminated text is name, letters in either case.
bool sameLocalName(const char* text, std::string_view name);
// True when name is base (letters in either case) followed by one digit or more.
bool extendsByDigits(std::string_view name, std::string_view base);

class DynamicLocals {
public:
   DynamicLocals() = default;
   DynamicLocals(const DynamicLocals&) = delete;
   DynamicLocals& operator=(const DynamicLocals&) = delete;
   ~DynamicLocals(); // out of line: frames pop without the containers' code inline

   // The local made by that name; null when there is none.
   Value* find(std::string_view name);
   // Makes an empty local of a name that has none.
   Value& add(std::string_view name);
   // How many locals made by name end in a digit, the only ones an array element could be.
   std::uint32_t digitNamed() const { return mDigitNamed; }

   std::deque<LocalArray> arrays; // a deque: elements pointed at never move
   // The first arrays, for the interpreter's quick path: their base names and places.
   static constexpr std::uint32_t kQuick = 4;
   std::uint32_t quickCount = 0;
   // Some array has an element of two indices: a new element of one index may then have
   // that element's name.
   bool hasPairs = false;
   std::uint32_t quickName[kQuick];
   LocalArray* quick[kQuick];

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
   std::uint32_t mDigitNamed = 0;
   std::vector<Place> mTable; // a power of two long
};

} // namespace Script
