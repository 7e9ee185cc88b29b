/*
 * Stores the fields in a fixed array of singly linked chains. A name is hashed to a chain, then
 * matched there by pointer, so callers must pass interned names. Only setValue adds or unlinks
 * single entries; assignFrom goes through it, which keeps mCount equal to the number of linked
 * entries.
 */
#include "console/simFieldDictionary.h"

#include <cctype>

DynamicFieldDictionary::DynamicFieldDictionary() = default;

DynamicFieldDictionary::~DynamicFieldDictionary()
{
   for (Entry*& head : mBuckets) {
      while (head) {
         Entry* next = head->next;
         delete head;
         head = next;
      }
   }
}

// A hash of the text (not of the interned address) so that the order is the same every run.
std::uint32_t DynamicFieldDictionary::bucketOf(StringTableEntry name)
{
   // Folding case puts each spelling in one bucket: "ab" and "AB" both give 97 * 31 + 98 = 3105,
   // and 3105 % 19 = 8.
   std::uint32_t h = 0;
   for (const char* c = name; *c; ++c)
      h = h * 31 + std::uint32_t(std::tolower(static_cast<unsigned char>(*c)));
   return h % kBuckets;
}

void DynamicFieldDictionary::setValue(StringTableEntry name, const char* value)
{
   if (!name)
      return;
   // walk points at the link, not the entry, so unlinking works the same at the head and further
   // down the chain.
   Entry** walk = &mBuckets[bucketOf(name)];
   for (; *walk; walk = &(*walk)->next)
      if ((*walk)->slotName == name)
         break;
   if (!value || !*value) {
      if (*walk) {
         Entry* gone = *walk;
         *walk = gone->next;
         delete gone;
         --mCount;
         ++mChangeCount;
      }
      return;
   }
   if (*walk) {
      (*walk)->value = value;
      return;
   }
   Entry*& head = mBuckets[bucketOf(name)];
   head = new Entry{name, value, head};
   ++mCount;
   ++mChangeCount;
}

const DynamicFieldDictionary::Entry* DynamicFieldDictionary::find(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   for (const Entry* walk = mBuckets[bucketOf(name)]; walk; walk = walk->next)
      if (walk->slotName == name)
         return walk;
   return nullptr;
}

const char* DynamicFieldDictionary::getValue(StringTableEntry name) const
{
   const Entry* e = find(name);
   return e ? e->value.c_str() : nullptr;
}

std::vector<const DynamicFieldDictionary::Entry*> DynamicFieldDictionary::entries() const
{
   std::vector<const Entry*> out;
   out.reserve(mCount);
   for (const Entry* head : mBuckets)
      for (const Entry* walk = head; walk; walk = walk->next)
         out.push_back(walk);
   return out;
}

void DynamicFieldDictionary::assignFrom(const DynamicFieldDictionary& other)
{
   if (&other == this)
      return;
   // setValue counts each added field, so the total is put back: from 7, three new fields reach 10
   // and end as 8.
   const std::uint32_t before = mChangeCount;
   for (const Entry* e : other.entries())
      setValue(e->slotName, e->value.c_str());
   mChangeCount = before + 1;
}
