/*
 * Stores script variables by interned name and moves values between script form and bound native
 * memory. Ordinary names go through a hash map to pooled entries; names that split into a base and
 * an index go to a per-base array, whose values sit in chunks or, for far indices, in a map. An
 * array makes an entry only when one is asked for, so its entered bits must agree with its entries
 * map. Removal, binding and clearing can make held entry or value pointers stale, so they bump the
 * generation. The global dictionary and the wildcard matcher used for listing and removal come
 * last.
 */
#include "console/consoleVariables.h"

#include "console/console.h"
#include "console/consoleTypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Locks an optional mutex for one scope; a null pointer means the variable has no guard and
// nothing is locked.
class GuardLock {
public:
   explicit GuardLock(std::recursive_mutex* m) : mMutex(m)
   {
      if (mMutex)
         mMutex->lock();
   }
   ~GuardLock()
   {
      if (mMutex)
         mMutex->unlock();
   }
   GuardLock(const GuardLock&) = delete;
   GuardLock& operator=(const GuardLock&) = delete;

private:
   std::recursive_mutex* mMutex;
};

} // namespace

const char* VariableDictionary::Entry::getStringValue() const
{
   if (!mType) {
      if (mValue->isNumber()) {
         if (!mNumberText)
            mNumberText = std::make_unique<char[]>(32);
         // The number is printed again on each call into one buffer the entry keeps, so a later
         // call overwrites the text given before.
         Script::formatNumber(mValue->number(), mNumberText.get());
         return mNumberText.get();
      }
      const Script::StrRep* r = mValue->rep();
      return r ? r->data : "";
   }
   ConsoleBaseType* type = ConsoleBaseType::getType(mType);
   if (!type)
      return "";
   // The lock covers only the conversion. It is released on return, and the caller then reads the
   // text without holding it.
   GuardLock lock(mGuard);
   return type->getData(mData, nullptr, 0);
}

std::int32_t VariableDictionary::Entry::getIntValue() const
{
   return std::int32_t(std::atoi(getStringValue()));
}

float VariableDictionary::Entry::getFloatValue() const
{
   return float(std::atof(getStringValue()));
}

void VariableDictionary::Entry::setStringValue(const char* value)
{
   // Null counts as the empty text, and an empty text makes a plain variable an empty Value
   // instead of a text of length zero.
   if (!value)
      value = "";
   if (!mType) {
      *mValue = *value ? Script::Value(std::string_view(value)) : Script::Value();
      return;
   }
   ConsoleBaseType* type = ConsoleBaseType::getType(mType);
   if (!type)
      return;
   GuardLock lock(mGuard);
   type->setData(mData, 1, &value, nullptr, 0);
}

void VariableDictionary::Entry::setIntValue(std::int32_t value)
{
   char buf[16];
   std::snprintf(buf, sizeof buf, "%d", int(value));
   setStringValue(buf);
}

void VariableDictionary::Entry::setFloatValue(float value)
{
   // %g keeps six significant digits, so 1234567 is passed on as "1.23457e+06".
   char buf[32];
   std::snprintf(buf, sizeof buf, "%g", double(value));
   setStringValue(buf);
}

Script::Value VariableDictionary::Entry::getValue() const
{
   if (!mType)
      return *mValue;
   const char* text = getStringValue();
   return *text ? Script::Value(std::string_view(text)) : Script::Value();
}

void VariableDictionary::Entry::setValue(const Script::Value& value)
{
   if (!mType) {
      Script::storePrinted(*mValue, value);
      return;
   }
   char buf[32];
   const char* text = "";
   if (value.isNumber()) {
      Script::formatNumber(value.number(), buf);
      text = buf;
   } else if (const Script::StrRep* r = value.rep())
      text = r->data;
   setStringValue(text);
}

// Runs when a pooled entry is returned and again when it is reused. The slot is emptied, not
// replaced, because an entry keeps its slot for life; mBase and mIndex need no reset, since
// element entries are never pooled.
void VariableDictionary::Entry::reset(StringTableEntry name)
{
   mName = name;
   mType = 0;
   mData = nullptr;
   mGuard = nullptr;
   mValue->clear();
}

namespace {

constexpr std::size_t kMaxDigits = 10; // an index fits 32 bits

// Writes base followed by the index's digits; gives the length.
std::size_t writeElementName(StringTableEntry base, std::uint32_t index, char* buf, std::size_t size)
{
   // snprintf gives the length it wanted, which may exceed the buffer. The result is capped at
   // size - 1, so callers must treat that length as possibly cut off.
   const int n = std::snprintf(buf, size, "%s%u", base, unsigned(index));
   return n < 0 ? 0 : std::min(std::size_t(n), size - 1);
}

// A name of an element: base (ending in no digit) and the canonical digits of an index.
bool splitElementName(std::string_view name, std::string_view& base, std::uint32_t& index)
{
   std::size_t at = name.size();
   while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9')
      --at;
   const std::size_t digits = name.size() - at;
   // Only canonical digits split, so that an element has one spelling: "$arr12" gives "$arr" and
   // 12, while "$arr012" stays an ordinary name.
   if (digits == 0 || at == 0 || digits > kMaxDigits || (digits > 1 && name[at] == '0'))
      return false;
   std::uint64_t v = 0;
   for (std::size_t i = at; i < name.size(); ++i)
      v = v * 10 + std::uint64_t(name[i] - '0');
   // Ten digits can still exceed 32 bits: "$arr4294967295" is an element, "$arr4294967296" an
   // ordinary variable.
   if (v > UINT32_MAX)
      return false;
   base = name.substr(0, at);
   index = std::uint32_t(v);
   return true;
}

} // namespace

StringTableEntry VariableDictionary::Entry::elementName() const
{
   if (!mBase)
      return mName;
   char buf[512];
   const std::size_t len = writeElementName(mBase, mIndex, buf, sizeof buf);
   // A length of 511 may mean a cut-off name, so the name is then built again as a string of any
   // size.
   mName = len + 1 < sizeof buf ? StringTable::insert(std::string_view(buf, len))
                                : StringTable::insert(std::string(mBase) + std::to_string(mIndex));
   return mName;
}

// Must agree with splitElementName. A base ending in a digit would be ambiguous: "$a1" with 2 and
// "$a" with 12 make the same name.
bool VariableDictionary::isElementBase(std::string_view base)
{
   return !base.empty() && !(base.back() >= '0' && base.back() <= '9');
}

// Element entries are made with new in entryOf and owned by this map, unlike the pooled entries of
// ordinary variables.
VariableDictionary::Array::~Array()
{
   for (const auto& [index, e] : entries)
      delete e;
}

Script::Value* VariableDictionary::Array::find(std::uint32_t index) const
{
   const std::uint32_t c = index / kChunk, i = index % kChunk;
   if (c < chunks.size()) {
      Chunk* chunk = chunks[c].get();
      if (chunk && (chunk->present[i / 64] >> (i % 64) & 1))
         return &chunk->values[i];
      // A miss in the chunk does not end the search: an element put in the map before the chunks
      // grew over its index stays in the map.
      if (far.empty())
         return nullptr;
   }
   auto it = far.find(index);
   return it == far.end() ? nullptr : const_cast<Script::Value*>(&it->second);
}

Script::Value* VariableDictionary::Array::make(std::uint32_t index, bool& made)
{
   made = false;
   if (Script::Value* v = find(index))
      return v;
   made = true;
   // Chunks while indices come near the ones made so far; far ones (and any made far before
   // the chunks reached them) go to the map.
   constexpr std::size_t kMostChunks = (std::size_t(1) << 26) / kChunk;
   const std::uint32_t c = index / kChunk, i = index % kChunk;
   // Keeps one large index from allocating a long table. An empty array accepts chunks 0 to 4, so
   // index 1279 gets a table of 5 chunks, while index 1280 goes to the map. Resizing moves only
   // the pointers to chunks, so value pointers stay valid.
   if (c >= chunks.size() && c < kMostChunks && c <= chunks.size() * 2 + 4)
      chunks.resize(std::min(kMostChunks, std::max(std::size_t(c) + 1, chunks.size() * 2)));
   if (c < chunks.size()) {
      std::unique_ptr<Chunk>& chunk = chunks[c];
      if (!chunk)
         chunk = std::make_unique<Chunk>();
      chunk->present[i / 64] |= std::uint64_t(1) << (i % 64);
      return &chunk->values[i];
   }
   return &far[index];
}

// For a chunk element the entered bit answers without a hash lookup; elements in the map need the
// search in entries.
bool VariableDictionary::Array::hasEntry(std::uint32_t index) const
{
   const std::uint32_t c = index / kChunk, i = index % kChunk;
   if (c < chunks.size() && chunks[c] && (chunks[c]->present[i / 64] >> (i % 64) & 1))
      return chunks[c]->entered[i / 64] >> (i % 64) & 1;
   return !entries.empty() && entries.count(index);
}

VariableDictionary::Entry* VariableDictionary::Array::entryOf(StringTableEntry base, std::uint32_t index,
                                                              Script::Value* value) const
{
   Entry*& e = entries[index];
   if (!e) {
      e = new Entry(nullptr, value);
      e->mBase = base;
      e->mIndex = index;
      const std::uint32_t c = index / kChunk, i = index % kChunk;
      // The address tells whether the value lives in this chunk. An element still in the map must
      // not set the bit, even if a chunk now covers its index.
      if (c < chunks.size() && chunks[c] && &chunks[c]->values[i] == value)
         chunks[c]->entered[i / 64] |= std::uint64_t(1) << (i % 64);
   }
   return e;
}

bool VariableDictionary::Array::erase(std::uint32_t index)
{
   Script::Value* v = find(index);
   if (!v)
      return false;
   // The entry goes together with the value it points to. Pointers held to either are dead
   // afterwards, so the dictionary bumps its generation after erasing.
   if (auto it = entries.find(index); it != entries.end()) {
      delete it->second;
      entries.erase(it);
   }
   const std::uint32_t c = index / kChunk, i = index % kChunk;
   if (c < chunks.size() && chunks[c] && &chunks[c]->values[i] == v) {
      v->clear();
      chunks[c]->present[i / 64] &= ~(std::uint64_t(1) << (i % 64));
      chunks[c]->entered[i / 64] &= ~(std::uint64_t(1) << (i % 64));
   } else
      far.erase(index);
   return true;
}

template <typename F>
void VariableDictionary::Array::forEach(F&& fn) const
{
   for (std::size_t c = 0; c < chunks.size(); ++c) {
      const Chunk* chunk = chunks[c].get();
      if (!chunk)
         continue;
      // Each round visits the lowest set bit and then clears it: a word of binary 1010 gives
      // positions 1 and 3.
      for (std::uint32_t w = 0; w < kChunk / 64; ++w)
         for (std::uint64_t bits = chunk->present[w]; bits; bits &= bits - 1) {
            const std::uint32_t i = w * 64 + std::uint32_t(__builtin_ctzll(bits));
            fn(std::uint32_t(c * kChunk + i), const_cast<Script::Value*>(&chunk->values[i]));
         }
   }
   for (const auto& [index, value] : far)
      fn(index, const_cast<Script::Value*>(&value));
}

// Remembers the last array, so that a run of accesses to one base skips the hash lookup. Arrays
// are dropped only by clear, which also resets this memory. A failed lookup is not remembered, so
// a base created later is found.
VariableDictionary::Array* VariableDictionary::arrayOf(StringTableEntry base, bool create)
{
   if (base == mLastBase)
      return mLastArray;
   auto it = mArrays.find(base);
   if (it == mArrays.end()) {
      if (!create)
         return nullptr;
      it = mArrays.emplace(base, std::make_unique<Array>()).first;
   }
   mLastBase = base;
   mLastArray = it->second.get();
   return mLastArray;
}

const VariableDictionary::Array* VariableDictionary::findArray(std::string_view base) const
{
   const StringTableEntry key = StringTable::find(base);
   if (!key)
      return nullptr;
   auto it = mArrays.find(key);
   return it == mArrays.end() ? nullptr : it->second.get();
}

VariableDictionary::Entry* VariableDictionary::make(StringTableEntry name)
{
   // A deque does not move its elements on emplace_back, which keeps entry and value pointers
   // valid as the pool grows.
   if (mFree.empty())
      return &mPool.emplace_back(name, &mValues.emplace_back());
   Entry* e = mFree.back();
   mFree.pop_back();
   e->reset(name);
   return e;
}

Script::Value* VariableDictionary::elementValue(StringTableEntry base, std::uint32_t index, bool create)
{
   Array* arr = arrayOf(base, create);
   if (!arr)
      return nullptr;
   bool made = false;
   Script::Value* v = create ? arr->make(index, made) : arr->find(index);
   mElementCount += made;
   // A value just made has no entry, because erase deletes the entry with the value. Where an
   // entry exists it must be asked, since the element may be bound.
   if (!v || made || !arr->hasEntry(index))
      return v;
   return arr->entries[index]->plainValue(); // null when bound
}

VariableDictionary::Entry* VariableDictionary::element(StringTableEntry base, std::uint32_t index, bool create)
{
   Array* arr = arrayOf(base, create);
   if (!arr)
      return nullptr;
   bool made = false;
   Script::Value* v = create ? arr->make(index, made) : arr->find(index);
   mElementCount += made;
   return v ? arr->entryOf(base, index, v) : nullptr;
}

VariableDictionary::Entry* VariableDictionary::lookup(StringTableEntry name) const
{
   std::string_view base;
   std::uint32_t index = 0;
   if (name && splitElementName(name, base, index)) {
      const Array* arr = findArray(base);
      Script::Value* v = arr ? arr->find(index) : nullptr;
      // May make an entry although the method is const, but never the element itself: a missing
      // one gives null.
      return v ? arr->entryOf(StringTable::find(base), index, v) : nullptr;
   }
   auto it = mEntries.find(name);
   return it == mEntries.end() ? nullptr : it->second;
}

VariableDictionary::Entry* VariableDictionary::add(StringTableEntry name)
{
   std::string_view base;
   std::uint32_t index = 0;
   if (name && splitElementName(name, base, index)) {
      Entry* e = element(StringTable::insert(base), index, true);
      if (!e->mName)
         e->mName = name;
      return e;
   }
   Entry*& slot = mEntries[name];
   if (!slot)
      slot = make(name);
   return slot;
}

// Emptying the value at once drops its content while the entry waits for reuse. A pointer kept to
// it would later show another variable, hence the generation bump in the callers.
void VariableDictionary::recycle(Entry* e)
{
   e->reset(nullptr);
   mFree.push_back(e);
}

bool VariableDictionary::remove(StringTableEntry name)
{
   std::string_view base;
   std::uint32_t index = 0;
   if (name && splitElementName(name, base, index)) {
      const StringTableEntry key = StringTable::find(base);
      Array* arr = key ? arrayOf(key, false) : nullptr;
      if (!arr || !arr->erase(index))
         return false;
      --mElementCount;
      ++mGeneration;
      return true;
   }
   auto it = mEntries.find(name);
   if (it == mEntries.end())
      return false;
   recycle(it->second);
   mEntries.erase(it);
   ++mGeneration;
   return true;
}

bool VariableDictionary::elementMatches(const char* pattern, StringTableEntry base, std::uint32_t index)
{
   char buf[512];
   const std::size_t len = writeElementName(base, index, buf, sizeof buf);
   if (len + 1 < sizeof buf)
      return Con::matchPattern(pattern, buf);
   return Con::matchPattern(pattern, (std::string(base) + std::to_string(index)).c_str());
}

std::size_t VariableDictionary::removeMatching(const char* pattern)
{
   if (!pattern)
      return 0;
   std::size_t removed = std::erase_if(mEntries, [&](const auto& item) {
      if (!Con::matchPattern(pattern, item.first))
         return false;
      recycle(item.second);
      return true;
   });
   // Matches are gathered first and erased afterwards, because erasing from the map inside forEach
   // would break its iteration.
   std::vector<std::uint32_t> gone;
   for (auto& [key, arr] : mArrays) {
      gone.clear();
      const StringTableEntry base = key;
      arr->forEach([&](std::uint32_t index, Script::Value*) {
         if (elementMatches(pattern, base, index))
            gone.push_back(index);
      });
      for (std::uint32_t index : gone)
         arr->erase(index);
      mElementCount -= gone.size();
      removed += gone.size();
   }
   if (removed)
      ++mGeneration;
   return removed;
}

bool VariableDictionary::bind(StringTableEntry name, std::int32_t typeId, void* address, std::recursive_mutex* guard)
{
   // Checked before add, so that a failed bind creates no variable. On success the old plain value
   // is dropped, not written to the native one.
   if (!address || !ConsoleBaseType::getType(typeId))
      return false;
   Entry* e = add(name);
   e->mType = typeId;
   e->mData = address;
   e->mGuard = guard;
   e->mValue->clear();
   ++mGeneration; // a plain value handed out before is no longer the variable's
   return true;
}

void VariableDictionary::enumerate(const char* pattern, std::vector<Entry*>& out) const
{
   out.clear();
   if (!pattern)
      return;
   for (const auto& [name, e] : mEntries)
      if (Con::matchPattern(pattern, name))
         out.push_back(e);
   for (const auto& [base, arr] : mArrays)
      arr->forEach([&, b = base, a = arr.get()](std::uint32_t index, Script::Value* v) {
         if (elementMatches(pattern, b, index))
            out.push_back(a->entryOf(b, index, v));
      });
   // Names compare as texts, so "$a10" comes before "$a2".
   std::sort(out.begin(), out.end(),
             [](const Entry* a, const Entry* b) { return strcasecmp(a->getName(), b->getName()) < 0; });
}

void VariableDictionary::clear()
{
   mEntries.clear();
   mArrays.clear();
   mElementCount = 0;
   // The remembered array died with mArrays, so it must be forgotten here; otherwise arrayOf would
   // give a dangling pointer.
   mLastBase = nullptr;
   mLastArray = nullptr;
   mFree.clear();
   mPool.clear();
   mValues.clear();
   ++mGeneration;
}

namespace Con {

VariableDictionary& globalVariables()
{
   static VariableDictionary* sGlobals = new VariableDictionary; // bound natives may outlive statics
   return *sGlobals;
}

// "foo" and "$foo" give the same name; null and the empty text give "$".
StringTableEntry globalVariableName(const char* name)
{
   if (!name)
      name = "";
   if (*name == '$')
      return StringTable::insert(name);
   char buf[256];
   const std::size_t len = std::strlen(name);
   // The two extra bytes hold the "$" and the terminator, so names of up to 254 characters need no
   // allocation.
   if (len + 2 <= sizeof buf) {
      buf[0] = '$';
      std::memcpy(buf + 1, name, len + 1);
      return StringTable::insert(std::string_view(buf, len + 1));
   }
   return StringTable::insert(std::string("$") + name);
}

bool matchPattern(const char* pattern, const char* text)
{
   if (!pattern || !text)
      return false;
   // Iterative match with one backtrack point for the last "*": linear in practice.
   const char* starPattern = nullptr;
   const char* starText = nullptr;
   while (*text) {
      const int p = std::tolower(static_cast<unsigned char>(*pattern));
      const int t = std::tolower(static_cast<unsigned char>(*text));
      if (*pattern == '*') {
         starPattern = ++pattern;
         starText = text;
      }
      else if (*pattern == '?' || (*pattern && p == t)) {
         ++pattern;
         ++text;
      }
      else if (starPattern) {
         // After a mismatch the last star takes one more character and matching resumes behind it.
         // For "*ab" against "aab" the star first takes nothing, fails at the second "a", then
         // takes one "a" and succeeds.
         pattern = starPattern;
         text = ++starText;
      }
      else {
         return false;
      }
   }
   // Once the text is used up only stars may remain, as they can match nothing: "ab*" matches
   // "ab", "ab?" does not.
   while (*pattern == '*')
      ++pattern;
   return !*pattern;
}

} // namespace Con
