#include "console/sim/simFieldDictionary.h"

#include "console/script/scriptValue.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>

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
std::uint32_t DynamicFieldDictionary::textBucketOf(StringTableEntry name)
{
   std::uint32_t h = 0;
   for (const char* c = name; *c; ++c)
      h = h * 31 + std::uint32_t(std::tolower(static_cast<unsigned char>(*c)));
   return h % kBuckets;
}

const std::string& DynamicFieldDictionary::Entry::makeText() const
{
   char buf[32];
   mText.assign(buf, std::size_t(Script::formatNumber(number, buf)));
   mTextStale = false;
   return mText;
}

Script::Value DynamicFieldDictionary::Entry::shareText() const
{
   if (mText.empty())
      return {};
   mShared = Script::StrRep::make(mText);
   return Script::Value::share(mShared);
}

void DynamicFieldDictionary::appendPosition(Entry* e)
{
   e->position = mCount;
   if (mCount < kNearPositions)
      mNearPositions[mCount] = e;
   else
      mFarPositions.push_back(e);
}

void DynamicFieldDictionary::removePosition(std::uint32_t p)
{
   for (std::uint32_t i = p; i + 1 < mCount; ++i) {
      Entry* next = positionAt(i + 1);
      next->position = i;
      (i < kNearPositions ? mNearPositions[i] : mFarPositions[i - kNearPositions]) = next;
   }
   if (mCount > kNearPositions)
      mFarPositions.pop_back();
   else
      mNearPositions[mCount - 1] = nullptr;
}

DynamicFieldDictionary::Entry* DynamicFieldDictionary::entryFor(StringTableEntry name)
{
   if (mLast && mLast->slotName == name)
      return mLast;
   Entry*& head = mBuckets[slotOf(name)];
   for (Entry* walk = head; walk; walk = walk->next)
      if (walk->slotName == name)
         return mLast = walk;
   Entry* e = new Entry;
   e->slotName = name;
   e->next = head;
   e->number = 0;
   e->hasNumber = false;
   e->textBucket = std::uint8_t(textBucketOf(name));
   e->order = mNextOrder++;
   appendPosition(e);
   head = e;
   ++mCount;
   ++mChangeCount;
   return mLast = e;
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
            if (gone == mLast)
               mLast = nullptr;
            removePosition(gone->position);
            delete gone;
            --mCount;
            ++mChangeCount;
            return;
         }
      }
      return;
   }
   Entry* e = entryFor(name);
   e->mUnshadowed |= unshadowed;
   e->mText = value;
   e->mTextStale = false;
   e->hasNumber = false;
   e->dropShared();
}

void DynamicFieldDictionary::setNumberSlow(StringTableEntry name, double number, bool unshadowed)
{
   if (!name)
      return;
   Entry* e = entryFor(name);
   e->mUnshadowed |= unshadowed;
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
   e->mText.assign(text);
   e->mTextStale = false;
   e->dropShared();
   e->number = back;
   e->hasNumber = false;
}

const DynamicFieldDictionary::Entry* DynamicFieldDictionary::findSlow(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   for (Entry* walk = mBuckets[slotOf(name)]; walk; walk = walk->next)
      if (walk->slotName == name)
         return mLast = walk;
   return nullptr;
}

const char* DynamicFieldDictionary::getValue(StringTableEntry name) const
{
   const Entry* e = find(name);
   return e ? e->text().c_str() : nullptr;
}

std::vector<const DynamicFieldDictionary::Entry*> DynamicFieldDictionary::entries() const
{
   std::vector<const Entry*> out;
   out.reserve(mCount);
   for (const Entry* head : mBuckets)
      for (const Entry* walk = head; walk; walk = walk->next)
         out.push_back(walk);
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
   for (const Entry* e : other.entries())
      if (e->hasNumber)
         setNumber(e->slotName, e->number);
      else
         setValue(e->slotName, e->text().c_str());
   mChangeCount = before + 1;
}
