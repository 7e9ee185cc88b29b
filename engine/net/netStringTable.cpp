/*
 * Interns texts under small ids and counts the references to each. A text is found through a hash
 * map and an id through a vector; both change together, so a live entry is in both, while a freed
 * id waits on the free list for reuse. Handles take and drop the references, and leave the table
 * alone once it has been destroyed.
 */
#include "net/netStringTable.h"

#include "console/console.h"

#include <cstdlib>
#include <cstring>

NetStringTable* gNetStringTable = nullptr;

void NetStringTable::create()
{
   if (!gNetStringTable)
      gNetStringTable = new NetStringTable;
}

void NetStringTable::destroy()
{
   delete gNetStringTable;
   gNetStringTable = nullptr;
}

std::uint32_t NetStringTable::addString(const char* text)
{
   if (!text)
      text = "";
   auto it = mByText.find(text);
   if (it != mByText.end()) {
      ++mById[it->second].refCount;
      return it->second;
   }
   std::uint32_t id = 0;
   // Freed ids are reused, last freed first, before the vector grows. Slot 0 exists from the
   // start, so the first text gets id 1, and growth ends at 65536 slots, whose last id is 65535.
   if (!mFree.empty()) {
      id = mFree.back();
      mFree.pop_back();
   }
   else if (mById.size() <= kMaxStrings) {
      id = std::uint32_t(mById.size());
      mById.emplace_back();
   }
   else {
      Con::printError("NetStringTable: table full, \"%s\" was not tagged.", text);
      return 0;
   }
   mById[id].text = text;
   mById[id].refCount = 1;
   mByText.emplace(mById[id].text, id);
   return id;
}

void NetStringTable::incStringRef(std::uint32_t id)
{
   if (id > 0 && id < mById.size() && mById[id].refCount > 0)
      ++mById[id].refCount;
}

void NetStringTable::removeString(std::uint32_t id)
{
   if (id == 0 || id >= mById.size() || mById[id].refCount == 0)
      return;
   if (--mById[id].refCount == 0) {
      // The map entry goes first, because it is found by the text that the next line clears.
      mByText.erase(mById[id].text);
      mById[id].text.clear();
      mFree.push_back(id);
   }
}

const char* NetStringTable::lookupString(std::uint32_t id) const
{
   if (id == 0 || id >= mById.size() || mById[id].refCount == 0)
      return nullptr;
   return mById[id].text.c_str();
}

std::uint32_t NetStringTable::findString(const char* text) const
{
   auto it = mByText.find(text ? text : "");
   return it == mByText.end() ? 0 : it->second;
}

std::string NetStringTable::makeTaggedText(std::uint32_t id)
{
   return std::string(1, kTagPrefix) + std::to_string(id);
}

std::uint32_t NetStringTable::tagFromText(const char* text)
{
   if (!text || text[0] != kTagPrefix)
      return 0;
   char* end = nullptr;
   const unsigned long v = std::strtoul(text + 1, &end, 10);
   // The end test rejects a prefix with no number behind it; the range test rejects ids the table
   // cannot hold. Byte 1 followed by "12" gives 12, followed by "70000" gives 0.
   return (end != text + 1 && v <= kMaxStrings) ? std::uint32_t(v) : 0;
}

NetStringHandle::NetStringHandle(const char* text)
{
   if (gNetStringTable && text && *text)
      mId = gNetStringTable->addString(text);
}

NetStringHandle NetStringHandle::fromId(std::uint32_t id)
{
   NetStringHandle h;
   if (gNetStringTable && gNetStringTable->lookupString(id)) {
      gNetStringTable->incStringRef(id);
      h.mId = id;
   }
   return h;
}

NetStringHandle::NetStringHandle(const NetStringHandle& other) : mId(other.mId)
{
   if (mId && gNetStringTable)
      gNetStringTable->incStringRef(mId);
}

NetStringHandle& NetStringHandle::operator=(const NetStringHandle& other)
{
   if (this != &other) {
      // The new reference is taken before the old one is dropped: with both handles on one id, its
      // count goes from 2 to 3 and back, and the entry stays.
      if (other.mId && gNetStringTable)
         gNetStringTable->incStringRef(other.mId);
      release();
      mId = other.mId;
   }
   return *this;
}

NetStringHandle::~NetStringHandle()
{
   release();
}

void NetStringHandle::release()
{
   if (mId && gNetStringTable)
      gNetStringTable->removeString(mId);
   mId = 0;
}

const char* NetStringHandle::getString() const
{
   const char* s = (mId && gNetStringTable) ? gNetStringTable->lookupString(mId) : nullptr;
   return s ? s : "";
}
