/*
 * Finds a frame's slotless locals by name and recognises names that spell array elements. Entries
 * sit in a deque, while a separate open-addressed table holds their numbers and hashes, so the
 * table can be rebuilt without moving a value. Hashing and comparison fold letters the same way;
 * changing one alone would make existing names unfindable.
 */
#include "console/script/dynamicLocals.h"

#include <algorithm>

namespace Script {

namespace {

inline char foldLetter(char c)
{
   return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool sameFolded(std::string_view a, std::string_view b)
{
   if (a.size() != b.size())
      return false;
   for (std::size_t i = 0; i < a.size(); ++i)
      if (foldLetter(a[i]) != foldLetter(b[i]))
         return false;
   return true;
}

} // namespace

std::size_t hashLocalName(std::string_view name)
{
   std::size_t h = 1469598103934665603ull;
   for (char c : name)
      h = (h ^ static_cast<unsigned char>(foldLetter(c))) * 1099511628211ull;
   return h;
}

// The terminator is checked at each step, so a text shorter than name is never read past its end.
bool sameLocalName(const char* text, std::string_view name)
{
   for (std::size_t i = 0; i < name.size(); ++i)
      if (text[i] == '\0' || foldLetter(text[i]) != foldLetter(name[i]))
         return false;
   return text[name.size()] == '\0';
}

void ValuePool::grow()
{
   // Blocks run 64, 128, 256 and so on up to 65536 values; full blocks stay where they are,
   // keeping earlier pointers good.
   mBlockSize = mBlocks.empty() ? 64 : std::min<std::size_t>(mBlockSize * 2, std::size_t(1) << 16);
   mBlocks.push_back(std::make_unique<Value[]>(mBlockSize));
   mUsed = 0;
}

bool extendsByDigits(std::string_view name, std::string_view base)
{
   if (name.size() <= base.size() || !sameFolded(name.substr(0, base.size()), base))
      return false;
   for (char c : name.substr(base.size()))
      if (c < '0' || c > '9')
         return false;
   return true;
}

bool printedElementIndex(std::string_view text, std::uint32_t& out)
{
   // A leading zero is refused because 7 prints as "7", never "007". Seven digits at most also
   // keep n from overflowing: "1048575" passes, "1048576" fails the limit below.
   if (text.empty() || text.size() > 7 || (text.size() > 1 && text[0] == '0'))
      return false;
   std::uint32_t n = 0;
   for (char c : text) {
      if (c < '0' || c > '9')
         return false;
      n = n * 10 + std::uint32_t(c - '0');
   }
   if (n >= LocalArray::kMaxDense)
      return false;
   out = n;
   return true;
}

Value* pairElementNamed(LocalArray& arr, std::string_view indices)
{
   // Two whole numbers as they print, joined by "_".
   const std::size_t join = indices.find('_');
   std::uint32_t i = 0, j = 0;
   if (join == std::string_view::npos || !printedElementIndex(indices.substr(0, join), i) ||
       !printedElementIndex(indices.substr(join + 1), j))
      return nullptr;
   // "12_3" looks up 12 << 32 | 3; widening i before the shift keeps its bits.
   const auto it = arr.pairs.find(std::uint64_t(i) << 32 | j);
   return it == arr.pairs.end() ? nullptr : it->second;
}

namespace {

std::uint32_t placeHash(std::string_view name)
{
   const std::size_t full = hashLocalName(name);
   return std::uint32_t((full ^ (full >> 32)) * 0x9E3779B1u);
}

} // namespace

DynamicLocals::~DynamicLocals() = default;

Value* DynamicLocals::find(std::string_view name)
{
   // With no entries the table may be empty too, and the mask would wrap around.
   if (mEntries.empty())
      return nullptr;
   const std::uint32_t hash = placeHash(name);
   const std::size_t mask = mTable.size() - 1;
   // Ends at a free place, which exists because add keeps the table at most half full.
   for (std::size_t at = hash & mask; mTable[at].entry; at = (at + 1) & mask) {
      if (mTable[at].hash != hash)
         continue;
      Entry& e = mEntries[mTable[at].entry - 1];
      if (sameFolded(e.name, name))
         return &e.value;
   }
   return nullptr;
}

// Doesn't look for duplicates, so call find first.
Value& DynamicLocals::add(std::string_view name)
{
   const std::uint32_t hash = placeHash(name);
   // The ninth local takes 16 places to 32. This must precede the mask, which depends on the
   // table's size.
   if ((mEntries.size() + 1) * 2 > mTable.size())
      grow();
   mEntries.push_back(Entry{std::string(name), Value()});
   if (!name.empty() && name.back() >= '0' && name.back() <= '9')
      ++mDigitNamed;
   const std::size_t mask = mTable.size() - 1;
   std::size_t at = hash & mask;
   while (mTable[at].entry)
      at = (at + 1) & mask;
   mTable[at] = Place{std::uint32_t(mEntries.size()), hash};
   return mEntries.back().value;
}

void DynamicLocals::grow()
{
   std::vector<Place> table(mTable.empty() ? 16 : mTable.size() * 2, Place{0, 0});
   const std::size_t mask = table.size() - 1;
   for (const Place& p : mTable) {
      if (!p.entry)
         continue;
      std::size_t at = p.hash & mask;
      while (table[at].entry)
         at = (at + 1) & mask;
      // Entry numbers and hashes carry over unchanged; only positions differ under the wider mask.
      table[at] = p;
   }
   mTable = std::move(table);
}

} // namespace Script
