#pragma once
// NetStringTable: the process-wide table of tagged strings. A tagged string is a text with a
// small number (1..65535) that connections send in its place once the peer knows it; script
// sees it as the byte 1 followed by the number ("\x01" "12"). Entries are reference counted
// through NetStringHandle and freed when the last handle goes.
//
// Lifetimes: create at start-up, destroy at shutdown; handles that outlive the table become
// empty. Threads: main thread only. Failures: a full table gives id 0 (an empty handle)
// with a console error; unknown ids look up as null.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class NetStringTable {
public:
   static constexpr std::uint32_t kMaxStrings = 65535;
   static constexpr std::uint32_t kIdBitSize = 16;
   static constexpr char kTagPrefix = '\x01';

   // The shared table; create makes it (repeatable), destroy frees it.
   static void create();
   static void destroy();

   // The id of text (added with one reference, or one more reference when present); 0 when
   // the table is full.
   std::uint32_t addString(const char* text);
   void incStringRef(std::uint32_t id);
   // Drops one reference; the entry goes with its last one.
   void removeString(std::uint32_t id);
   // The text of an id, or null.
   const char* lookupString(std::uint32_t id) const;
   // The id of text, or 0.
   std::uint32_t findString(const char* text) const;
   std::uint32_t getCount() const { return std::uint32_t(mById.size() - mFree.size() - 1); }

   // "\x01<id>" for scripts.
   static std::string makeTaggedText(std::uint32_t id);
   // The id of a tagged text, 0 when text is not one.
   static std::uint32_t tagFromText(const char* text);

private:
   struct Entry {
      std::string text;
      std::uint32_t refCount = 0;
   };
   std::vector<Entry> mById{Entry{}}; // index 0 unused
   std::vector<std::uint32_t> mFree;
   std::unordered_map<std::string, std::uint32_t> mByText;
};

extern NetStringTable* gNetStringTable;

// A counted reference to a tagged string; empty (id 0) by default.
class NetStringHandle {
public:
   NetStringHandle() = default;
   // Tags text (an empty text gives an empty handle).
   explicit NetStringHandle(const char* text);
   // Takes a reference to an existing id (0 or unknown: empty).
   static NetStringHandle fromId(std::uint32_t id);
   NetStringHandle(const NetStringHandle& other);
   NetStringHandle& operator=(const NetStringHandle& other);
   ~NetStringHandle();

   bool isNull() const { return mId == 0; }
   std::uint32_t getIndex() const { return mId; }
   // The text; "" for an empty handle.
   const char* getString() const;
   bool operator==(const NetStringHandle& o) const { return mId == o.mId; }

private:
   void release();
   std::uint32_t mId = 0;
};
