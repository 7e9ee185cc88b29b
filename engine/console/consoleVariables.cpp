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
         Script::formatNumber(mValue->number(), mNumberText.get());
         return mNumberText.get();
      }
      const Script::StrRep* r = mValue->rep();
      return r ? r->data : "";
   }
   ConsoleBaseType* type = ConsoleBaseType::getType(mType);
   if (!type)
      return "";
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

void VariableDictionary::Entry::reset(StringTableEntry name)
{
   mName = name;
   mType = 0;
   mData = nullptr;
   mGuard = nullptr;
   mValue->clear();
}

VariableDictionary::Entry* VariableDictionary::lookup(StringTableEntry name) const
{
   auto it = mEntries.find(name);
   return it == mEntries.end() ? nullptr : it->second;
}

VariableDictionary::Entry* VariableDictionary::add(StringTableEntry name)
{
   Entry*& slot = mEntries[name];
   if (!slot) {
      if (mFree.empty())
         slot = &mPool.emplace_back(name, &mValues.emplace_back());
      else {
         slot = mFree.back();
         mFree.pop_back();
         slot->reset(name);
      }
   }
   return slot;
}

void VariableDictionary::recycle(Entry* e)
{
   e->reset(nullptr);
   mFree.push_back(e);
}

bool VariableDictionary::remove(StringTableEntry name)
{
   auto it = mEntries.find(name);
   if (it == mEntries.end())
      return false;
   recycle(it->second);
   mEntries.erase(it);
   ++mGeneration;
   return true;
}

std::size_t VariableDictionary::removeMatching(const char* pattern)
{
   const std::size_t removed = std::erase_if(mEntries, [&](const auto& item) {
      if (!Con::matchPattern(pattern, item.first))
         return false;
      recycle(item.second);
      return true;
   });
   if (removed)
      ++mGeneration;
   return removed;
}

bool VariableDictionary::bind(StringTableEntry name, std::int32_t typeId, void* address, std::recursive_mutex* guard)
{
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
   for (const auto& [name, e] : mEntries)
      if (Con::matchPattern(pattern, name))
         out.push_back(e);
   std::sort(out.begin(), out.end(),
             [](const Entry* a, const Entry* b) { return strcasecmp(a->getName(), b->getName()) < 0; });
}

void VariableDictionary::clear()
{
   mEntries.clear();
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

StringTableEntry globalVariableName(const char* name)
{
   if (!name)
      name = "";
   if (*name == '$')
      return StringTable::insert(name);
   char buf[256];
   const std::size_t len = std::strlen(name);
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
         pattern = starPattern;
         text = ++starText;
      }
      else {
         return false;
      }
   }
   while (*pattern == '*')
      ++pattern;
   return !*pattern;
}

} // namespace Con
