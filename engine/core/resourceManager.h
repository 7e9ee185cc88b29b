#pragma once
// ResourceMgr: turns archive entries into shared, reference-counted resources (bitmaps,
// fonts, shapes), each read once and kept in one dictionary keyed by path; remembers paths
// whose load failed so they are looked for once; drops on request what nobody holds.
// Resources come only from the mounted archives (ArchiveMgr). One shared instance; main
// thread only, no locks, counts not atomic.
//
// Ownership: load returns a pointer without adding a reference; a holder that keeps a
// resource beyond the current call retains it and releases it when done. Create hands the
// caller the one reference of a new, uncached object.
//
// Readers: a type's load function gets a new, empty object and a read stream and answers
// whether the object was read. A reader must never end the program or unwind past this
// layer on bad data: one wrapping a library whose error handler exits or longjmps out by
// default (libjpeg's error_exit, libpng's longjmp) installs its own handler that returns into
// the reader, which then answers false; the path is then remembered as missing.

#include "core/resourceDict.h"
#include "core/stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

using ResourceCreateFn = ResourceObj* (*)();
using ResourceLoadFn = bool (*)(ResourceObj* obj, Stream& stream);

struct ResourceType {
   std::string extension; // with the leading dot; compared without regard to case
   ResourceCreateFn create = nullptr;
   ResourceLoadFn load = nullptr;
};

// Marks a path whose load failed; carries the path and nothing else.
class MissingResourceObj : public ResourceObj {};

class ResourceMgr : public RefCountedObj {
public:
   static constexpr int kMaxTypes = 64;

   // The shared manager, made with the name "SharedResourceMgr" on first use.
   static ResourceMgr* getShared();
   // Releases the shared manager and forgets it.
   static void releaseShared();

   // A manager named "UnknownResourceMgr" when no name is given.
   explicit ResourceMgr(const char* name = nullptr);
   ~ResourceMgr() override;

   const std::string& getName() const { return mName; }

   // Appends a type; ignored for a null or empty extension, a null create function, or
   // when kMaxTypes types exist.
   void registerType(const char* extension, ResourceCreateFn create, ResourceLoadFn load);
   int getTypeCount() const { return mTypeCount; }
   const ResourceType& getType(int index) const { return mTypes[index]; }

   // The shared resource for the path, loaded on first use; null when missing or unreadable.
   ResourceObj* load(const char* path);
   // A new resource read from the archive entry, not cached; the caller owns its reference.
   // Null when there is no entry, no type for its extension (error line) or the read fails.
   ResourceObj* Create(const char* path);
   // The loaded resource for the path; null when absent or known missing. Loads nothing.
   ResourceObj* find(const char* path) const;
   // Inserts an object made elsewhere; the dictionary retains it (refused as insert refuses).
   void addResource(ResourceObj* res);
   // Removes and releases every entry only the dictionary holds; missing markers stay.
   void purge();
   // Releases every entry, missing markers too.
   void clearDictionary();
   std::uint32_t getResourceCount() const { return mDict->getCount(); }

   // The next dictionary entry whose path matches the pattern ("*", "?", no case); a clear
   // continue flag starts a new search (ending the one in progress). Null at the end.
   ResourceObj* findMatch(const char* pattern, bool continueSearch);
   // The same with a list of patterns separated by spaces or tabs.
   ResourceObj* findMatchMulti(const char* patterns, bool continueSearch);

   // ArchiveMgr::OpenStream on the shared archive manager; null for a null path.
   std::unique_ptr<Stream> openStream(const char* path);
   // Accepted for the connection code; has no effect.
   void setPreloadMode(bool) {}

   // The listings: every line goes to the console and, when fileName is given and can be
   // written, to that file as well.
   void printResources(const char* fileName);
   void printUnreferencedResources(const char* fileName);

private:
   const ResourceType* typeFor(const char* path) const;
   template <typename Match> ResourceObj* findNext(const char* pattern, bool continueSearch, Match match);
   void printListing(const char* fileName, bool unreferencedOnly);

   std::string mName;
   std::array<ResourceType, kMaxTypes> mTypes;
   int mTypeCount = 0;
   ResourceDict* mDict;
   ResourceDictIterator mWalker;
};
