/*
 * Answers requests for resources by path, from a dictionary first and from the mounted archives
 * second. load consults the dictionary, and on a miss Create opens the archive entry, picks a type
 * by extension, makes an empty object and lets the type's reader fill it. A failed load leaves a
 * marker in the same dictionary, which load and find turn back into null. The pattern searches
 * share one walker, so only one search can be in progress per manager. The console functions at
 * the end work on the shared manager.
 */
#include "core/resourceManager.h"

#include "core/archiveMgr.h"
#include "core/resourcePath.h"
#include "core/safeFileWriter.h"
#include "core/wildcardMatch.h"
#include "platformSDL/scriptFileGate.h"
#include "services/consoleRegistration.h"
#include "services/print.h"

#include <cstring>

namespace {
ResourceMgr* gSharedResourceMgr = nullptr;
}

ResourceMgr* ResourceMgr::getShared()
{
   if (!gSharedResourceMgr)
      gSharedResourceMgr = new ResourceMgr("SharedResourceMgr");
   return gSharedResourceMgr;
}

void ResourceMgr::releaseShared()
{
   RefCountedObj::release(gSharedResourceMgr);
   // Cleared so that the next getShared builds a fresh manager instead of returning the released
   // one. That new manager starts with no types and an empty dictionary.
   gSharedResourceMgr = nullptr;
}

ResourceMgr::ResourceMgr(const char* name) : mName(name ? name : "UnknownResourceMgr"), mDict(new ResourceDict) {}

ResourceMgr::~ResourceMgr()
{
   // Must come before the release of mDict: it detaches the search walker from the dictionary and
   // gives back the creation references that the missing markers still hold.
   clearDictionary();
   RefCountedObj::release(mDict);
}

// A repeated extension takes another slot but has no effect, because typeFor stops at the first
// match. A null load is accepted here, and Create then fails for that type.
void ResourceMgr::registerType(const char* extension, ResourceCreateFn create, ResourceLoadFn load)
{
   if (!extension || !*extension || !create || mTypeCount >= kMaxTypes)
      return;
   mTypes[mTypeCount++] = ResourceType{extension, create, load};
}

const ResourceType* ResourceMgr::typeFor(const char* path) const
{
   // The last dot decides, so "a/b.old.PNG" gives ".PNG" and matches ".png". With "maps.v2/readme"
   // the text is ".v2/readme", which equals no plain extension.
   const char* dot = std::strrchr(path, '.');
   if (!dot)
      return nullptr;
   for (int i = 0; i < mTypeCount; ++i)
      if (equalsNoCase(mTypes[i].extension, dot))
         return &mTypes[i];
   return nullptr;
}

ResourceObj* ResourceMgr::Create(const char* path)
{
   if (!path)
      return nullptr;
   // Opened before the type is looked up, so a path without an archive entry fails without the
   // error line below, which is kept for entries that exist but have an unknown extension.
   std::unique_ptr<Stream> stream = openStream(path);
   if (!stream)
      return nullptr;
   const ResourceType* type = typeFor(path);
   if (!type) {
      Print::error("ResourceMgr::Create: Request for unrecognized resource type '%s'", path);
      return nullptr;
   }
   ResourceObj* obj = type->create();
   if (!obj)
      return nullptr;
   // The path is set before the reader runs, so the reader can already see it on the object.
   obj->setPath(path);
   if (!type->load || !type->load(obj, *stream)) {
      RefCountedObj::release(obj);
      return nullptr;
   }
   return obj;
}

ResourceObj* ResourceMgr::load(const char* path)
{
   if (!path)
      return nullptr;
   // A marker found here answers null without touching the archives again. A path that failed once
   // therefore stays missing until its marker leaves the dictionary, for example through
   // clearDictionary.
   if (ResourceObj* found = mDict->find(path))
      return dynamic_cast<MissingResourceObj*>(found) ? nullptr : found;
   if (ResourceObj* obj = Create(path)) {
      mDict->insert(obj);
      RefCountedObj::release(obj); // the dictionary is now its only holder
      return obj;
   }
   // The marker keeps its creation reference too, so purge never drops it.
   auto* marker = new MissingResourceObj;
   marker->setPath(path);
   mDict->insert(marker);
   return nullptr;
}

ResourceObj* ResourceMgr::find(const char* path) const
{
   ResourceObj* found = mDict->find(path);
   // When there is no entry, found is null, the cast gives null too, and the null itself is
   // returned.
   return dynamic_cast<MissingResourceObj*>(found) ? nullptr : found;
}

void ResourceMgr::addResource(ResourceObj* res)
{
   mDict->insert(res);
}

void ResourceMgr::purge()
{
   mDict->purge();
}

void ResourceMgr::clearDictionary()
{
   // Ends any search in progress, so the walker keeps no hold on an entry while the dictionary is
   // emptied.
   mWalker.reset(nullptr);
   // Markers hold their creation reference besides the dictionary's; give it back first.
   ResourceDictIterator walk;
   walk.reset(mDict);
   // During this walk a marker made by load counts 3: creation, dictionary and walk. The release
   // brings it to 2, and the end of the walk and clear() take the rest. A marker already at 2 has
   // no creation reference left and is passed over.
   while (ResourceObj* r = walk.next())
      if (dynamic_cast<MissingResourceObj*>(r) && r->getRefCount() > 2)
         RefCountedObj::release(r);
   walk.reset(nullptr);
   mDict->clear();
}

template <typename Match> ResourceObj* ResourceMgr::findNext(const char* pattern, bool continueSearch, Match match)
{
   // The restart comes before the null check, so a null pattern with a clear flag still ends the
   // old search. findMatch and findMatchMulti advance the same walker, so continuing with either
   // one resumes where the other stopped.
   if (!continueSearch)
      mWalker.reset(mDict);
   if (!pattern)
      return nullptr;
   while (ResourceObj* r = mWalker.next()) {
      std::string text = r->getPath();
      // Only the first 255 characters are compared; a pattern such as "*.png" does not see the
      // ending of a longer path.
      if (text.size() > 255)
         text.resize(255);
      if (match(pattern, text))
         return r;
   }
   return nullptr;
}

ResourceObj* ResourceMgr::findMatch(const char* pattern, bool continueSearch)
{
   return findNext(pattern, continueSearch, wildcardMatch);
}

ResourceObj* ResourceMgr::findMatchMulti(const char* patterns, bool continueSearch)
{
   return findNext(patterns, continueSearch, wildcardMatchMulti);
}

std::unique_ptr<Stream> ResourceMgr::openStream(const char* path)
{
   return path ? ArchiveMgr::getShared()->OpenStream(path) : nullptr;
}

void ResourceMgr::printListing(const char* fileName, bool unreferencedOnly)
{
   std::string text;
   const bool toFile = fileName && *fileName;
   auto line = [&](const char* fmt, auto... args) {
      char buf[1200];
      // The size leaves room for a path of kMaxResourcePath (1023) characters plus the wording;
      // snprintf cuts anything longer.
      std::snprintf(buf, sizeof buf, fmt, args...);
      // Passed as an argument rather than as the format, so a "%" in a path is printed as it is.
      Print::message("%s", buf);
      if (toFile)
         text.append(buf).append(1, '\n');
   };
   line("%s", unreferencedOnly ? "Unreferenced Resources:" : "Resources:");
   const std::uint32_t count = mDict->getCount();
   std::uint32_t unreferenced = 0;
   // The walk holds one reference on the entry it shows: a count of 2 means only the
   // dictionary holds it.
   ResourceDictIterator walk;
   walk.reset(mDict);
   while (ResourceObj* r = walk.next()) {
      // One is subtracted for the walk when printing: a count of 3 is listed as 2 references,
      // while a count of 2 is unheld and listed as 1. A marker from load counts 3 here, so it is
      // not among the unreferenced.
      const bool unheld = r->getRefCount() == 2;
      unreferenced += unheld ? 1 : 0;
      if (!unreferencedOnly)
         line("%d reference(s) to %s/%s", r->getRefCount() - 1, r->getFolder().c_str(), r->getFileName().c_str());
      else if (unheld)
         line("1 reference to %s/%s", r->getFolder().c_str(), r->getFileName().c_str());
   }
   line("%d resources, %d unreferenced", int(count), int(unreferenced));
   // Written whole, so a failed write leaves no half listing; the writer reports failures.
   if (toFile)
      SafeFileWriter::writeWhole(fileName, text.data(), text.size());
}

void ResourceMgr::printResources(const char* fileName)
{
   printListing(fileName, false);
}

void ResourceMgr::printUnreferencedResources(const char* fileName)
{
   printListing(fileName, true);
}

namespace {
// The listing's file when script may write it; null (console only) otherwise.
const char* listingFile(const char* function, int argc, const char** argv)
{
   return argc > 1 && Platform::allowScriptFileChange(function, argv[1]) ? argv[1] : nullptr;
}
} // namespace

ConsoleFunction(PrintResources, void, 1, 2, "([fileName]) Lists every resource in the dictionary.")
{
   ResourceMgr::getShared()->printResources(listingFile("PrintResources", argc, argv));
}

ConsoleFunction(PrintUnreferencedResources, void, 1, 2,
                "([fileName]) Lists the resources that only the dictionary holds.")
{
   ResourceMgr::getShared()->printUnreferencedResources(listingFile("PrintUnreferencedResources", argc, argv));
}

// Goes through find, so a path remembered as missing answers false and asking never starts a load.
ConsoleFunction(isFileLoaded, bool, 2, 2, "(path) True when the resource is loaded.")
{
   return ResourceMgr::getShared()->find(argv[1]) != nullptr;
}

ConsoleFunction(setModPaths, void, 2, 2, "(paths) Accepted for older scripts; does nothing.") {}
