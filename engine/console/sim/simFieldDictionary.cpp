/*
 * Keeps an object's dynamic fields in two parts: an Entry with the text, found through hash chains
 * on the interned name, and a Slot with the name, number and flags in an array in the order of
 * adding. The entry's position and the address packed into the slot tie them together, so moving
 * slots means updating positions. Lookups try the slot used last before searching a chain. Numbers
 * are stored without their text, which is made on the first read.
 */
#include "console/sim/simFieldDictionary.h"

#include "console/script/scriptHost.h"
#include "console/script/scriptValue.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>

namespace {

// Freed dictionaries of this thread, linked through their first word.
class KeptDictionaries {
public:
   static constexpr std::size_t kMost = 4096;
   KeptDictionaries() = default;
   KeptDictionaries(const KeptDictionaries&) = delete;
   KeptDictionaries& operator=(const KeptDictionaries&) = delete;
   ~KeptDictionaries()
   {
      // The blocks came from the aligned operator new, so they go back with the same alignment.
      while (void* p = take())
         ::operator delete(p, std::align_val_t(alignof(DynamicFieldDictionary)));
   }
   void* take()
   {
      void* p = mHead;
      if (p) {
         mHead = *static_cast<void**>(p);
         --mCount;
      }
      return p;
   }
   bool keep(void* p)
   {
      // On false the block still belongs to the caller, which has to free it.
      if (mCount >= kMost)
         return false;
      *static_cast<void**>(p) = mHead;
      mHead = p;
      ++mCount;
      return true;
   }

private:
   void* mHead = nullptr;
   std::size_t mCount = 0;
};

// One list per thread needs no lock; a block joins the list of the thread that frees it.
thread_local KeptDictionaries tKept;

} // namespace

void* DynamicFieldDictionary::operator new(std::size_t size, std::align_val_t align)
{
   // Kept blocks all have this one size and alignment, so other requests go to the allocator.
   if (size == sizeof(DynamicFieldDictionary) && align == std::align_val_t(alignof(DynamicFieldDictionary)))
      if (void* p = tKept.take())
         return p;
   return ::operator new(size, align);
}

void DynamicFieldDictionary::operator delete(void* p, std::size_t size, std::align_val_t align) noexcept
{
   if (!p)
      return;
   if (size == sizeof(DynamicFieldDictionary) && align == std::align_val_t(alignof(DynamicFieldDictionary)) &&
       tKept.keep(p))
      return;
   ::operator delete(p, align);
}

DynamicFieldDictionary::DynamicFieldDictionary() = default;

DynamicFieldDictionary::~DynamicFieldDictionary()
{
   // Entries are owned through the chains alone, as slots hold only their addresses. The grown
   // arrays free themselves.
   for (std::uint32_t b = 0; b <= mBucketMask; ++b) {
      Entry*& head = mBuckets[b];
      while (head) {
         Entry* next = head->next;
         delete head;
         head = next;
      }
   }
}

// A hash of the text (not of the interned address) so that the order is the same every run.
std::uint32_t DynamicFieldDictionary::textBucketOf(StringTableEntry name)
{
   std::uint32_t h = 0;
   // Case is folded because interned names ignore it: "ab" and "AB" both give 97 * 31 + 98 = 3105,
   // which is bucket 8 of 19.
   for (const char* c = name; *c; ++c)
      h = h * 31 + std::uint32_t(std::tolower(static_cast<unsigned char>(*c)));
   return h % kBuckets;
}

const std::string& DynamicFieldDictionary::Entry::text() const
{
   const Slot& s = slot();
   // The text is made once per stored number: kTextMade is set below and cleared by the next
   // number store.
   if (s.hasNumber() && !(s.mEntryAndFlags & kTextMade)) {
      char buf[32];
      mText.assign(buf, std::size_t(Script::formatNumber(s.number, buf)));
      const_cast<DynamicFieldDictionary*>(mOwner)->slotAt(position).set(kTextMade, true);
   }
   return mText;
}

Script::Value DynamicFieldDictionary::Entry::shareText() const
{
   // An empty text yields an empty value and leaves mShared null. textValue calls this only while
   // mShared is null, so no earlier shared text is overwritten.
   if (mText.empty())
      return {};
   mShared = Script::StrRep::make(mText);
   return Script::Value::share(mShared);
}

void DynamicFieldDictionary::appendSlot(Entry* e, double number, std::uintptr_t flags)
{
   e->position = mCount;
   if (mCount == mCapacity) {
      const std::uint32_t grown = mCapacity * 2;
      auto more = std::make_unique<Slot[]>(grown);
      // The copy comes before the move below, which frees the heap array that mSlots may still
      // point into.
      std::copy(mSlots, mSlots + mCount, more.get());
      mHeapSlots = std::move(more);
      mSlots = mHeapSlots.get();
      mCapacity = grown;
   }
   Slot& s = slotAt(mCount);
   s.name = e->slotName;
   s.number = number;
   // Entries are aligned to more than 7 bytes, which leaves the low three bits of the address free
   // for flags.
   s.mEntryAndFlags = reinterpret_cast<std::uintptr_t>(e) | flags;
   ++mCount;
}

void DynamicFieldDictionary::removeSlot(std::uint32_t p)
{
   // Closes the gap without changing the order: with four fields, removing position 1 moves 2 and
   // 3 down to 1 and 2, and their entries are told so.
   for (std::uint32_t i = p; i + 1 < mCount; ++i) {
      slotAt(i) = slotAt(i + 1);
      slotAt(i).entry()->position = i;
   }
   --mCount;
   slotAt(mCount) = Slot{};
   // The remembered position may now hold another field or lie past the end.
   mLast = kNoSlot;
}

DynamicFieldDictionary::Entry* DynamicFieldDictionary::entryFor(StringTableEntry name)
{
   if (const Slot* s = recentSlot(name))
      return s->entry();
   Entry*& head = mBuckets[slotOf(name)];
   for (Entry* walk = head; walk; walk = walk->next) {
      if (walk->slotName == name) {
         mLast = walk->position;
         return walk;
      }
   }
   // The new field starts as an empty text that is not a number, and the caller stores its value
   // at once.
   Entry* e = new Entry;
   e->slotName = name;
   e->mOwner = this;
   e->next = head;
   e->textBucket = std::uint8_t(textBucketOf(name));
   e->order = mNextOrder++;
   appendSlot(e, 0, 0);
   head = e;
   ++mChangeCount;
   mLast = e->position;
   // At more than two fields per chain on average the table grows fourfold; with 16 chains the
   // 33rd field brings 64.
   if (mCount > 2 * (mBucketMask + 1))
      growBuckets();
   return e;
}

void DynamicFieldDictionary::growBuckets()
{
   const std::uint32_t count = (mBucketMask + 1) * 4;
   auto grown = std::make_unique<Entry*[]>(count);
   Entry** old = mBuckets;
   const std::uint32_t oldCount = mBucketMask + 1;
   // slotOf uses the mask, so the new table and mask are in place before any entry is rehashed.
   // Chains may come out reversed, which is harmless as names are unique here and entries() sorts.
   mBuckets = grown.get();
   mBucketMask = count - 1;
   for (std::uint32_t b = 0; b < oldCount; ++b) {
      for (Entry* walk = old[b]; walk;) {
         Entry* next = walk->next;
         Entry*& head = mBuckets[slotOf(walk->slotName)];
         walk->next = head;
         head = walk;
         walk = next;
      }
   }
   // Replacing the owner frees an earlier heap table, so it waits until the old chains have been
   // walked.
   mHeapBuckets = std::move(grown);
}

const DynamicFieldDictionary::ElementArray* DynamicFieldDictionary::findArray(StringTableEntry base) const
{
   for (const auto& a : mArrays)
      if (a->base == base)
         return a.get();
   return nullptr;
}

void DynamicFieldDictionary::rememberElement(StringTableEntry base, std::uint32_t index, const Entry* e)
{
   if (!base || !e || index >= kMaxElementIndex)
      return;
   ElementArray* a = const_cast<ElementArray*>(findArray(base));
   if (!a) {
      // Each array has its own allocation, so mLastArray stays good when mArrays grows.
      a = mArrays.emplace_back(std::make_unique<ElementArray>(ElementArray{base, {}})).get();
      mLastArray = a;
   }
   // The table grows as the elements in use fill it, not to an index far beyond them.
   if (Script::reachElementIndex(a->places, index, kMaxElementIndex))
      a->places[index] = e->position + 1;
}

void DynamicFieldDictionary::forgetElements()
{
   // Only the places are cleared; the arrays stay, and so does what mLastArray points to.
   for (const auto& a : mArrays)
      std::fill(a->places.begin(), a->places.end(), 0u);
}

void DynamicFieldDictionary::setValue(StringTableEntry name, const char* value, bool unshadowed)
{
   if (!name)
      return;
   if (!value || !*value) {
      for (Entry** walk = &mBuckets[slotOf(name)]; *walk; walk = &(*walk)->next) {
         if ((*walk)->slotName == name) {
            Entry* gone = *walk;
            *walk = gone->next;
            // Later fields are about to move down, so remembered positions would name the wrong
            // slots.
            if (!mArrays.empty())
               forgetElements();
            // Runs before the delete, as it needs the entry's position.
            removeSlot(gone->position);
            delete gone;
            ++mChangeCount;
            return;
         }
      }
      return;
   }
   Entry* e = entryFor(name);
   if (unshadowed)
      e->slot().set(kUnshadowed, true);
   // The old number stays in the slot but no longer counts, since setText clears kHasNumber.
   e->setText(value, e->slot().number);
}

void DynamicFieldDictionary::setNumberSlow(StringTableEntry name, double number, bool unshadowed)
{
   if (!name)
      return;
   Entry* e = entryFor(name);
   if (unshadowed)
      e->slot().set(kUnshadowed, true);
   storeNumber(*e, number);
}

void DynamicFieldDictionary::storeNumber(Entry& entry, double number)
{
   Entry* e = &entry;
   if (Script::isPrintedWhole(number)) {
      e->setNumberText(number);
      return;
   }
   // Keep the number the text reads back as; when the text is exactly that number's form it
   // can be made again on demand, so only other texts ("1e+06" for 999999.5) are stored.
   const Script::Value printed = Script::printedNumber(number);
   if (printed.isNumber()) {
      e->setNumberText(printed.number());
      return;
   }
   char buf[32];
   const std::string_view text = printed.view(buf);
   const double back = Script::parseNumber(text);
   // setText leaves the field marked as text, so value() hands scripts this text and not the
   // number.
   e->setText(text, back);
}

const DynamicFieldDictionary::Entry* DynamicFieldDictionary::findSlow(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   for (Entry* walk = mBuckets[slotOf(name)]; walk; walk = walk->next) {
      if (walk->slotName == name) {
         mLast = walk->position;
         return walk;
      }
   }
   return nullptr;
}

const DynamicFieldDictionary::Slot* DynamicFieldDictionary::findSlotSlow(StringTableEntry name, std::uint32_t& hint) const
{
   const Entry* e = findSlow(name);
   if (!e)
      return nullptr;
   // The next object with its fields in the same order is then found without a search. A failed
   // search leaves the hint alone.
   hint = e->position;
   return &slotAt(e->position);
}

const char* DynamicFieldDictionary::getValue(StringTableEntry name) const
{
   const Entry* e = find(name);
   // The pointer is into the entry's own string, so it is good only until the field changes or is
   // removed.
   return e ? e->text().c_str() : nullptr;
}

std::vector<const DynamicFieldDictionary::Entry*> DynamicFieldDictionary::entries() const
{
   std::vector<const Entry*> out;
   out.reserve(mCount);
   for (std::uint32_t b = 0; b <= mBucketMask; ++b)
      for (const Entry* walk = mBuckets[b]; walk; walk = walk->next)
         out.push_back(walk);
   // Sorts by text hash, then newest first, so neither the addresses of names nor the size of the
   // lookup table affects the order.
   std::sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
      return a->textBucket != b->textBucket ? a->textBucket < b->textBucket : a->order > b->order;
   });
   return out;
}

void DynamicFieldDictionary::assignFrom(const DynamicFieldDictionary& other)
{
   if (&other == this)
      return;
   const std::uint32_t before = mChangeCount;
   // The unshadowed marks of other are not passed on, since they speak for its owner's class.
   for (const Entry* e : other.entries())
      if (e->hasNumber())
         setNumber(e->slotName, e->number());
      else
         setValue(e->slotName, e->text().c_str());
   // Overwrites the count kept per added field: from 7, three new fields reach 10 and this makes
   // it 8. It moves by one even when no field was new.
   mChangeCount = before + 1;
}
