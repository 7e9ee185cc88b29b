#include "console/stringTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

inline char foldChar(char c)
{
   return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Texts are copied into large blocks that never move, so the interned pointers stay valid.
// One open-addressed table holds every spelling under its case-folded hash; the first
// spelling of a folded text is the one case-blind lookups answer.
class InternTable {
public:
   // hash is Con::hashNoCase(text).
   StringTableEntry insert(std::string_view text, std::size_t hash, bool caseSensitive)
   {
      std::lock_guard lock(mLock);
      bool foldSeen = false;
      std::size_t at = probe(text, hash, caseSensitive, foldSeen);
      if (mSlots[at].text)
         return mSlots[at].text;
      if ((mCount + 1) * 2 > mSlots.size()) {
         grow();
         at = probe(text, hash, caseSensitive, foldSeen);
      }
      const char* entry = store(text);
      const std::uint32_t len = std::uint32_t(std::min<std::size_t>(text.size(), kLongText));
      mSlots[at] = {entry, std::uint32_t(hash), len << 1 | (foldSeen ? 0u : 1u)};
      ++mCount;
      return entry;
   }

   StringTableEntry find(std::string_view text, std::size_t hash, bool caseSensitive) const
   {
      std::lock_guard lock(mLock);
      bool foldSeen = false;
      return mSlots[probe(text, hash, caseSensitive, foldSeen)].text;
   }

   std::size_t size() const
   {
      std::lock_guard lock(mLock);
      return mCount;
   }

private:
   // 16 bytes a text: the table is as large as the names a script makes.
   struct Slot {
      const char* text = nullptr; // null: free
      std::uint32_t hash = 0;     // low bits of the folded hash
      std::uint32_t lenAndFirst = 0; // length (kLongText: at least that) << 1 | first spelling of its folded text
   };
   static constexpr std::uint32_t kLongText = 0x7FFFFFFF;

   std::size_t home(std::uint32_t hash) const { return std::size_t((hash * 0x9E3779B97F4A7C15ull) >> 24) & (mSlots.size() - 1); }

   static bool sameLength(const Slot& s, std::string_view text)
   {
      const std::uint32_t len = s.lenAndFirst >> 1;
      return len == std::min<std::size_t>(text.size(), kLongText) && (len < kLongText || std::strlen(s.text) == text.size());
   }

   // The slot holding the text (exactly, or its first spelling when case-blind), else the free
   // slot where it would go; foldSeen tells whether any spelling of it is there.
   std::size_t probe(std::string_view text, std::size_t fullHash, bool caseSensitive, bool& foldSeen) const
   {
      const std::uint32_t hash = std::uint32_t(fullHash);
      const std::size_t mask = mSlots.size() - 1;
      for (std::size_t i = home(hash);; i = (i + 1) & mask) {
         const Slot& s = mSlots[i];
         if (!s.text)
            return i;
         if (s.hash != hash || !sameLength(s, text))
            continue;
         if (caseSensitive) {
            if (text.empty() || std::memcmp(s.text, text.data(), text.size()) == 0)
               return i;
            foldSeen = foldSeen || Con::equalsNoCase({s.text, text.size()}, text);
         } else if ((s.lenAndFirst & 1) && Con::equalsNoCase({s.text, text.size()}, text)) {
            foldSeen = true;
            return i;
         }
      }
   }

   void grow()
   {
      std::vector<Slot> old(mSlots.size() * 2);
      old.swap(mSlots);
      const std::size_t mask = mSlots.size() - 1;
      for (const Slot& s : old) {
         if (!s.text)
            continue;
         std::size_t i = home(s.hash);
         while (mSlots[i].text)
            i = (i + 1) & mask;
         mSlots[i] = s;
      }
   }

   static constexpr std::size_t kBlockSize = 16384;

   const char* store(std::string_view text)
   {
      const std::size_t need = text.size() + 1;
      if (need > kBlockSize) {
         mLarge.push_back(std::make_unique<char[]>(need));
         char* p = mLarge.back().get();
         std::memcpy(p, text.data(), text.size());
         p[text.size()] = '\0';
         return p;
      }
      if (mBlocks.empty() || mUsed + need > kBlockSize) {
         mBlocks.push_back(std::make_unique<char[]>(kBlockSize));
         mUsed = 0;
      }
      char* p = mBlocks.back().get() + mUsed;
      if (!text.empty())
         std::memcpy(p, text.data(), text.size());
      p[text.size()] = '\0';
      mUsed += need;
      return p;
   }

   mutable std::mutex mLock;
   std::vector<Slot> mSlots = std::vector<Slot>(1024);
   std::size_t mCount = 0;
   std::vector<std::unique_ptr<char[]>> mBlocks;
   std::vector<std::unique_ptr<char[]>> mLarge;
   std::size_t mUsed = 0;
};

// Texts interned lately, per thread: a hit skips the lock and the table. Interned pointers
// never change, so an entry once seen stays right.
struct Recent {
   std::size_t hash;
   StringTableEntry entry;
   std::size_t len;
};
constexpr std::size_t kRecent = 256;
thread_local Recent tRecent[kRecent];

Recent& recentSlot(std::size_t hash)
{
   return tRecent[(hash ^ (hash >> 29)) & (kRecent - 1)];
}

StringTableEntry recentFolded(std::string_view text, std::size_t hash)
{
   const Recent& r = recentSlot(hash);
   // Callers mostly repeat the text as interned, so an exact match is tried first.
   if (r.entry && r.hash == hash && r.len == text.size() &&
       (r.len == 0 || std::memcmp(r.entry, text.data(), r.len) == 0 || Con::equalsNoCase({r.entry, r.len}, text)))
      return r.entry;
   return nullptr;
}

void rememberFolded(std::string_view text, std::size_t hash, StringTableEntry entry)
{
   recentSlot(hash) = {hash, entry, text.size()};
}

// Texts interned lately by address, per thread: callers mostly pass the same literal or the
// interned pointer again. A hit still compares the text, since the memory may hold another
// text by now; a text equal to an interned spelling always interns to it.
struct ByAddress {
   const char* text;
   StringTableEntry entry;
};
constexpr std::size_t kByAddress = 64;
thread_local ByAddress tByAddress[kByAddress];

ByAddress& addressSlot(const char* text)
{
   return tByAddress[(reinterpret_cast<std::uintptr_t>(text) >> 3) & (kByAddress - 1)];
}

InternTable& table()
{
   static InternTable* sTable = new InternTable; // never destroyed: pointers outlive static teardown
   return *sTable;
}

} // namespace

namespace Con {

bool equalsNoCase(std::string_view a, std::string_view b)
{
   if (a.size() != b.size())
      return false;
   for (std::size_t i = 0; i < a.size(); ++i)
      if (foldChar(a[i]) != foldChar(b[i]))
         return false;
   return true;
}

std::size_t hashNoCase(std::string_view text)
{
   std::size_t h = 1469598103934665603ull;
   for (char c : text) {
      h ^= static_cast<unsigned char>(foldChar(c));
      h *= 1099511628211ull;
   }
   return h;
}

} // namespace Con

StringTableEntry StringTable::insert(std::string_view text, bool caseSensitive)
{
   const std::size_t hash = Con::hashNoCase(text);
   if (caseSensitive)
      return table().insert(text, hash, true);
   if (StringTableEntry e = recentFolded(text, hash))
      return e;
   const StringTableEntry e = table().insert(text, hash, false);
   rememberFolded(text, hash, e);
   return e;
}

StringTableEntry StringTable::insert(const char* text, bool caseSensitive)
{
   if (!text)
      return insert(std::string_view(), caseSensitive);
   if (caseSensitive)
      return insert(std::string_view(text), true);
   ByAddress& slot = addressSlot(text);
   if (slot.text == text && (slot.entry == text || std::strcmp(text, slot.entry) == 0))
      return slot.entry;
   const StringTableEntry e = insert(std::string_view(text), false);
   slot = {text, e};
   return e;
}

StringTableEntry StringTable::find(std::string_view text, bool caseSensitive)
{
   const std::size_t hash = Con::hashNoCase(text);
   if (caseSensitive)
      return table().find(text, hash, true);
   if (StringTableEntry e = recentFolded(text, hash))
      return e;
   const StringTableEntry e = table().find(text, hash, false);
   if (e)
      rememberFolded(text, hash, e);
   return e;
}

StringTableEntry StringTable::find(const char* text, bool caseSensitive)
{
   return find(text ? std::string_view(text) : std::string_view(), caseSensitive);
}

StringTableEntry StringTable::empty()
{
   static const StringTableEntry sEmpty = insert(std::string_view());
   return sEmpty;
}

std::size_t StringTable::size()
{
   return table().size();
}
