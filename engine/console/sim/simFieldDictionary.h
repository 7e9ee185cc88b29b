#pragma once
// Dynamic fields: the (name, text) pairs that scripts add to an object beyond its class's
// persistent fields. Names are interned (so they ignore case); values are owned copies. A
// value written as a number keeps that number, and its text is made when first asked for.
// Iteration runs in an order fixed by the names' texts and the order they were added, which
// is stable for a given history. Main thread only.

#include "console/script/scriptValue.h"
#include "console/stringTable.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <string>
#include <vector>

// Aligned so that what a script's number field access touches (the counts here and the first
// slots) sits on the first two cache lines.
class alignas(64) DynamicFieldDictionary {
   static constexpr std::uintptr_t kHasNumber = 1;  // the text is exactly the text form of number
   static constexpr std::uintptr_t kUnshadowed = 2; // see Entry::unshadowed
   static constexpr std::uintptr_t kTextMade = 4;   // the entry's text was made from number since it last changed
   static constexpr std::uintptr_t kFlags = 7;

public:
   class Entry;

   // A field's place in the order fields were added: its name, its number and the flags a
   // number read or store looks at sit here, 24 bytes a field, so that a script reading and
   // writing an object's numbers touches these and not the entries with their texts. A slot
   // pointer stays good until the next field is added or removed.
   struct Slot {
      StringTableEntry name;
      double number; // the value's number while hasNumber()

      bool hasNumber() const { return (mEntryAndFlags & kHasNumber) != 0; }
      bool unshadowed() const { return (mEntryAndFlags & kUnshadowed) != 0; }
      // A number that a script may read or replace without asking the class.
      bool isPlainNumber() const { return (mEntryAndFlags & (kHasNumber | kUnshadowed)) == (kHasNumber | kUnshadowed); }
      Entry* entry() const { return reinterpret_cast<Entry*>(mEntryAndFlags & ~kFlags); }
      Script::Value value() const;

   private:
      friend class DynamicFieldDictionary;
      friend class Entry;
      // A number whose text reads back as itself: the text waits until asked for.
      void storeNumber(double n)
      {
         number = n + 0.0; // -0 prints as "0"
         mEntryAndFlags = (mEntryAndFlags & ~kTextMade) | kHasNumber;
      }
      void set(std::uintptr_t flag, bool on) { mEntryAndFlags = on ? (mEntryAndFlags | flag) : (mEntryAndFlags & ~flag); }
      // The entry's address with the flags in its low bits (entries are 8-byte aligned).
      std::uintptr_t mEntryAndFlags;
   };

   // A field's name and text, and what orders iteration.
   class Entry {
   public:
      // The value's text.
      const std::string& text() const;
      // The value as scripts hold it: the number, or a text shared with every later read until
      // the value changes.
      Script::Value value() const { return slot().value(); }
      bool hasNumber() const { return slot().hasNumber(); }
      double number() const { return slot().number; }
      // True once the owner has said that none of its persistent fields hides this name, so
      // reads and writes of the name need not ask its class (false: not known).
      bool unshadowed() const { return slot().unshadowed(); }

      Entry() = default;
      ~Entry() { dropShared(); }
      Entry(const Entry&) = delete;
      Entry& operator=(const Entry&) = delete;

      StringTableEntry slotName = nullptr;
      std::uint32_t position = 0; // place among the entries in the order they were added

   private:
      friend class DynamicFieldDictionary;
      friend struct DynamicFieldDictionary::Slot;
      const Slot& slot() const { return mOwner->slotAt(position); }
      Slot& slot() { return mOwner->slotAt(position); }
      // The value for scripts when it is not a number.
      Script::Value textValue() const { return mShared ? Script::Value::share(mShared) : shareText(); }
      Script::Value shareText() const;
      void dropShared()
      {
         if (mShared) {
            Script::StrRep::release(mShared);
            mShared = nullptr;
         }
      }
      void setNumberText(double n)
      {
         dropShared();
         slot().storeNumber(n);
      }
      void setText(std::string_view text, double number)
      {
         mText.assign(text);
         dropShared();
         Slot& s = slot();
         s.number = number;
         s.set(kHasNumber, false);
      }

      DynamicFieldDictionary* mOwner = nullptr;
      Entry* next = nullptr;
      std::uint32_t order = 0; // when the entry was added; newer entries come first in a bucket
      std::uint8_t textBucket = 0; // place in the iteration order (a hash of the name's text)
      // The text while the slot holds no number; made from the number on the first read
      // otherwise (the slot says when it is current).
      mutable std::string mText;
      // mText for scripts, made on their first read; always null while the slot has a number.
      mutable Script::StrRep* mShared = nullptr;
   };
   static_assert(alignof(Entry) > kFlags);
   // Buckets of the order of iteration (lookups have a table of their own that grows).
   static constexpr std::uint32_t kBuckets = 19;
   // Whole indices up to this one can be remembered per field array.
   static constexpr std::uint32_t kMaxElementIndex = 1u << 20;

   DynamicFieldDictionary();
   ~DynamicFieldDictionary();
   // Aligned allocation takes the allocator's slow path, and dictionaries come and go with the
   // objects that hold fields: freed ones are kept, per thread, for the next.
   static void* operator new(std::size_t size, std::align_val_t align);
   static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;
   DynamicFieldDictionary(const DynamicFieldDictionary&) = delete;
   DynamicFieldDictionary& operator=(const DynamicFieldDictionary&) = delete;

   // Sets a field; an empty or null value removes it. unshadowed marks the entry (see
   // Entry::unshadowed); a mark once made stays.
   void setValue(StringTableEntry name, const char* value, bool unshadowed = false);
   // Sets a field to a number; its text is the number's text as script values print it.
   void setNumber(StringTableEntry name, double number, bool unshadowed = false)
   {
      if (!setRecentNumber(name, number))
         setNumberSlow(name, number, unshadowed);
   }
   // setNumber for the case scripts mostly hit: a number whose text reads back as a number
   // into the field looked at last, which holds a number already and is marked unshadowed.
   // False (and nothing changed) in any other case.
   bool setRecentNumber(StringTableEntry name, double number)
   {
      Slot* s = recentSlotToStore(name);
      return s && storePlainNumber(*s, number);
   }
   // The slot of that name through a position hint kept by a caller per use site: objects given
   // their fields in the same order (objects of one class, mostly) hold each name at the same
   // position, so a hint from one object finds the name in the next without a search. The hint
   // is updated on a miss.
   const Slot* slotAt(StringTableEntry name, std::uint32_t& hint) const
   {
      if (hint < mCount) {
         const Slot& at = slotAt(hint);
         if (at.name == name)
            return &at;
      }
      return findSlotSlow(name, hint);
   }
   // slotAt's entry.
   const Entry* findAt(StringTableEntry name, std::uint32_t& hint) const
   {
      const Slot* s = slotAt(name, hint);
      return s ? s->entry() : nullptr;
   }
   // setRecentNumber for the field slotAt reaches.
   bool setNumberAt(StringTableEntry name, double number, std::uint32_t& hint)
   {
      const Slot* s = slotAt(name, hint);
      return s && storePlainNumber(const_cast<Slot&>(*s), number);
   }
   // The field's text, or null when absent.
   const char* getValue(StringTableEntry name) const;
   // The entry of that name, or null.
   const Entry* find(StringTableEntry name) const
   {
      if (const Slot* s = recentSlot(name))
         return s->entry();
      return findSlow(name);
   }
   // The slot of that name when it is the one looked at last, else null (no search).
   const Slot* recentSlot(StringTableEntry name) const
   {
      return mLast < mCount && slotAt(mLast).name == name ? &slotAt(mLast) : nullptr;
   }
   std::uint32_t count() const { return mCount; }
   // Entries added or removed so far (value changes are not counted).
   std::uint32_t getChangeCount() const { return mChangeCount; }
   void bumpChangeCount() { ++mChangeCount; }
   // Adds or replaces every field of other (fields only here stay); counts as one change.
   void assignFrom(const DynamicFieldDictionary& other);
   // Every entry, in iteration order.
   std::vector<const Entry*> entries() const;

   // Field arrays: the slot of the field named base followed by a whole index as numbers
   // print, found without that name once it has been remembered. Null: not remembered (it may
   // still exist).
   const Slot* knownElement(StringTableEntry base, std::uint32_t index) const
   {
      const ElementArray* a = mLastArray && mLastArray->base == base ? mLastArray : findArray(base);
      if (!a)
         return nullptr;
      mLastArray = a;
      return index < a->places.size() && a->places[index] ? &slotAt(a->places[index] - 1) : nullptr;
   }
   // Stores a whole number into a remembered element that holds a number; false (nothing
   // changed) in any other case.
   bool storeKnownElement(StringTableEntry base, std::uint32_t index, double number)
   {
      const Slot* s = knownElement(base, index);
      if (!s || !s->hasNumber() || !Script::isPrintedWhole(number))
         return false;
      const_cast<Slot*>(s)->storeNumber(number);
      return true;
   }
   // Remembers e as that element; indices far beyond the ones remembered so far are not kept.
   // Removing any field forgets them all (positions move). The owner remembers elements only
   // of names that are not its persistent fields, so a remembered element is a dynamic field.
   void rememberElement(StringTableEntry base, std::uint32_t index, const Entry* e);
   // The entry of that name, made (empty, to be stored into at once) when missing.
   Entry* entryFor(StringTableEntry name);
   // What setNumber and setValue (with a value) store, into an entry at hand.
   void storeNumber(Entry& e, double number);
   void storeText(Entry& e, const char* value) { e.setText(value, e.slot().number); }

private:
   struct ElementArray {
      StringTableEntry base;
      std::vector<std::uint32_t> places; // by index: the slot's position + 1; 0: not remembered
   };
   const ElementArray* findArray(StringTableEntry base) const;
   void forgetElements();
   Slot* recentSlotToStore(StringTableEntry name)
   {
      return const_cast<Slot*>(static_cast<const DynamicFieldDictionary*>(this)->recentSlot(name));
   }
   static bool storePlainNumber(Slot& s, double number)
   {
      if (!s.isPlainNumber())
         return false;
      if (!Script::isPrintedWhole(number) && !Script::printedFractionAsNumber(number, number))
         return false;
      s.number = number + 0.0; // -0 prints as "0"
      s.mEntryAndFlags &= ~kTextMade;
      return true;
   }
   static std::uint32_t textBucketOf(StringTableEntry name);
   const Entry* findSlow(StringTableEntry name) const;
   const Slot* findSlotSlow(StringTableEntry name, std::uint32_t& hint) const;
   void setNumberSlow(StringTableEntry name, double number, bool unshadowed);
   // Lookups hash the interned address; the text hash only orders iteration.
   std::uint32_t slotOf(StringTableEntry name) const
   {
      const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(name) >> 3) * 0x9E3779B97F4A7C15ull;
      return std::uint32_t(h >> 40) & mBucketMask;
   }
   void growBuckets();
   // The slots in the order the fields were added: here while they fit, else all on the heap.
   static constexpr std::uint32_t kNearSlots = 4;
   const Slot& slotAt(std::uint32_t p) const { return mSlots[p]; }
   Slot& slotAt(std::uint32_t p) { return mSlots[p]; }
   void appendSlot(Entry* e, double number, std::uintptr_t flags);
   void removeSlot(std::uint32_t p);

   static constexpr std::uint32_t kNoSlot = ~0u;
   mutable std::uint32_t mLast = kNoSlot; // the slot found last: scripts mostly touch one field at a time
   std::uint32_t mCount = 0;
   Slot* mSlots = mNearSlots;
   Slot mNearSlots[kNearSlots] = {};
   std::uint32_t mChangeCount = 0;
   std::uint32_t mNextOrder = 0;
   std::uint32_t mCapacity = kNearSlots;
   std::unique_ptr<Slot[]> mHeapSlots;
   // Lookup chains: a power of two of them, here while few, grown to keep chains short.
   static constexpr std::uint32_t kNearBuckets = 16;
   Entry** mBuckets = mNearBuckets;
   std::uint32_t mBucketMask = kNearBuckets - 1;
   Entry* mNearBuckets[kNearBuckets] = {};
   std::unique_ptr<Entry*[]> mHeapBuckets;
   std::vector<std::unique_ptr<ElementArray>> mArrays;
   mutable const ElementArray* mLastArray = nullptr;
};

inline Script::Value DynamicFieldDictionary::Slot::value() const
{
   return hasNumber() ? Script::Value(number) : entry()->textValue();
}
