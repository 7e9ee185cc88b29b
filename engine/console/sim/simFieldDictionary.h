#pragma once
// Dynamic fields: the (name, text) pairs that scripts add to an object beyond its class's
// persistent fields. Names are interned (so they ignore case); values are owned copies. A
// value written as a number keeps that number, and its text is made when first asked for.
// Iteration runs in an order fixed by the names' texts and the order they were added, which
// is stable for a given history. Main thread only.

#include "console/script/scriptValue.h"
#include "console/stringTable.h"

#include <cstdint>
#include <string>
#include <vector>

class DynamicFieldDictionary {
public:
   struct Entry {
      StringTableEntry slotName;
      Entry* next;
      double number;           // the value's number while hasNumber
      bool hasNumber;          // the text is exactly the text form of number
      std::uint8_t textBucket; // place in the iteration order (a hash of the name's text)
      std::uint32_t order;     // when the entry was added; newer entries come first in a bucket
      std::uint32_t position;  // place among the entries in the order they were added
      // The value's text.
      const std::string& text() const { return mTextStale ? makeText() : mText; }
      // The value as scripts hold it: the number, or a text shared with every later read until
      // the value changes.
      Script::Value value() const
      {
         if (hasNumber)
            return Script::Value(number);
         return mShared ? Script::Value::share(mShared) : shareText();
      }

      // True once the owner has said that none of its persistent fields hides this name, so
      // reads and writes of the name need not ask its class (false: not known).
      bool unshadowed() const { return mUnshadowed; }

      Entry() = default;
      ~Entry() { dropShared(); }
      Entry(const Entry&) = delete;
      Entry& operator=(const Entry&) = delete;

   private:
      friend class DynamicFieldDictionary;
      const std::string& makeText() const;
      Script::Value shareText() const;
      void dropShared()
      {
         if (mShared) {
            Script::StrRep::release(mShared);
            mShared = nullptr;
         }
      }
      // A number whose text reads back as itself: the text waits until asked for.
      void setNumberText(double n)
      {
         dropShared();
         storeNumber(n);
      }
      // setNumberText for an entry that holds a number already (so no shared text).
      void storeNumber(double n)
      {
         number = n + 0.0; // -0 prints as "0"
         hasNumber = true;
         mTextStale = true;
      }
      // What a script's read or store of a number touches comes first, next to the public
      // members: mostly one cache line per field.
      // mText for scripts, made on their first read; always null while hasNumber.
      mutable Script::StrRep* mShared = nullptr;
      mutable bool mTextStale = false; // mText is still to be made from number
      bool mUnshadowed = false;
      mutable std::string mText;
   };
   static constexpr std::uint32_t kBuckets = 19;

   DynamicFieldDictionary();
   ~DynamicFieldDictionary();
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
   // into the entry looked at last, which holds a number already and is marked unshadowed.
   // False (and nothing changed) in any other case.
   bool setRecentNumber(StringTableEntry name, double number)
   {
      if (!mLast || mLast->slotName != name || !mLast->hasNumber || !mLast->mUnshadowed)
         return false;
      if (!Script::isPrintedWhole(number) && !Script::printedAsNumber(number, number))
         return false;
      mLast->storeNumber(number);
      return true;
   }
   // find through a position hint kept by a caller per use site: objects given their fields in
   // the same order (objects of one class, mostly) hold each name at the same position, so a
   // hint from one object finds the name in the next without a search. The hint is updated
   // on a miss.
   const Entry* findAt(StringTableEntry name, std::uint32_t& hint) const
   {
      if (hint < mByPosition.size() && mByPosition[hint]->slotName == name)
         return mByPosition[hint];
      const Entry* e = find(name);
      if (e)
         hint = e->position;
      return e;
   }
   // setRecentNumber for the entry findAt reaches.
   bool setNumberAt(StringTableEntry name, double number, std::uint32_t& hint)
   {
      Entry* e = const_cast<Entry*>(findAt(name, hint));
      if (!e || !e->hasNumber || !e->mUnshadowed)
         return false;
      if (!Script::isPrintedWhole(number) && !Script::printedAsNumber(number, number))
         return false;
      e->storeNumber(number);
      return true;
   }
   // The field's text, or null when absent.
   const char* getValue(StringTableEntry name) const;
   // The entry of that name, or null.
   const Entry* find(StringTableEntry name) const
   {
      const Entry* e = recent(name);
      return e ? e : findSlow(name);
   }
   // The entry of that name when it is the one looked at last, else null (no search).
   const Entry* recent(StringTableEntry name) const { return mLast && mLast->slotName == name ? mLast : nullptr; }
   std::uint32_t count() const { return mCount; }
   // Entries added or removed so far (value changes are not counted).
   std::uint32_t getChangeCount() const { return mChangeCount; }
   void bumpChangeCount() { ++mChangeCount; }
   // Adds or replaces every field of other (fields only here stay); counts as one change.
   void assignFrom(const DynamicFieldDictionary& other);
   // Every entry, in iteration order.
   std::vector<const Entry*> entries() const;

private:
   static std::uint32_t textBucketOf(StringTableEntry name);
   const Entry* findSlow(StringTableEntry name) const;
   void setNumberSlow(StringTableEntry name, double number, bool unshadowed);
   // The entry of that name, made when missing.
   Entry* entryFor(StringTableEntry name);
   // Lookups hash the interned address; the text hash only orders iteration.
   static std::uint32_t slotOf(StringTableEntry name)
   {
      return std::uint32_t((reinterpret_cast<std::uintptr_t>(name) >> 3) % kBuckets);
   }
   Entry* mBuckets[kBuckets] = {};
   std::vector<Entry*> mByPosition; // the entries in the order they were added
   std::uint32_t mCount = 0;
   std::uint32_t mChangeCount = 0;
   std::uint32_t mNextOrder = 0;
   mutable Entry* mLast = nullptr; // the entry found last: scripts mostly touch one field at a time
};
