/*
 * Keeps the tables that turn a function name into something to run. A namespace holds its own
 * entries and a parent pointer; lookup climbs the parents, so a child's entry hides one of the
 * same name above it, and Entry::execute runs the script code or native callback and gives text.
 * One registry holds the namespaces and the stack of active packages, whose layers are spliced
 * into the parent chains and taken out in reverse order. Changes to entries or links call
 * changed(), because lookup caches its answers against sGeneration.
 */
#include "console/consoleNamespace.h"

#include "console/console.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

namespace {

struct NameAndPackage {
   StringTableEntry name;
   StringTableEntry package;
   bool operator==(const NameAndPackage&) const = default;
};

// Hashes the two pointers, not their text, so a namespace is found only by the same name pointers
// it was made with.
struct NameAndPackageHash {
   std::size_t operator()(const NameAndPackage& k) const
   {
      const std::hash<const void*> h;
      return h(k.name) * 31 + h(k.package);
   }
};

struct NamespaceRegistry {
   std::vector<Namespace*> all; // creation order
   std::unordered_map<NameAndPackage, Namespace*, NameAndPackageHash> byName;
   std::vector<StringTableEntry> activePackages;
};

NamespaceRegistry& registry()
{
   static NamespaceRegistry* sRegistry = new NamespaceRegistry; // namespaces outlive static teardown
   return *sRegistry;
}

// Gives back the hold addScriptFunction took on the code block. The pointer is nulled, so a second
// call releases nothing.
void releaseCode(Namespace::Entry& e)
{
   if (e.mType == Namespace::Entry::ScriptFunction && e.mCode)
      if (auto release = Con::interpreterHooks().releaseCode)
         release(e.mCode);
   e.mCode = nullptr;
}

} // namespace

// Script entries skip the argument count check, which guards native callbacks only. Null results
// become "", so the caller gets a real text.
const char* Namespace::Entry::execute(int argc, const char** argv, SimObject* thisObj) const
{
   if (mType == ScriptFunction) {
      auto run = Con::interpreterHooks().runScriptFunction;
      if (!run || !mCode)
         return "";
      const char* result = run(mNamespace, mCode, mFunctionOffset, argc, argv, thisObj);
      return result ? result : "";
   }
   if (!argCountFits(argc)) {
      Con::printTypedWarning(Con::Script, "%s::%s - wrong number of arguments.", mNamespace->getDisplayName(),
                             mFunctionName);
      Con::printTypedWarning(Con::Script, "usage: %s", mUsage ? mUsage : "");
      return "";
   }
   switch (mType) {
   case StringFunction: {
      const char* r = mStringCallback(thisObj, argc, argv);
      return r ? r : "";
   }
   case IntFunction: {
      char* buf = Con::getReturnBuffer(32);
      std::snprintf(buf, 32, "%d", int(mIntCallback(thisObj, argc, argv)));
      return buf;
   }
   case FloatFunction: {
      char* buf = Con::getReturnBuffer(32);
      // %g keeps six significant digits: 1234567 becomes "1.23457e+06".
      std::snprintf(buf, 32, "%g", double(mFloatCallback(thisObj, argc, argv)));
      return buf;
   }
   case BoolFunction: {
      char* buf = Con::getReturnBuffer(4);
      std::snprintf(buf, 4, "%d", mBoolCallback(thisObj, argc, argv) ? 1 : 0);
      return buf;
   }
   case VoidFunction:
      mVoidCallback(thisObj, argc, argv);
      return "";
   case ScriptFunction:
      break;
   }
   return "";
}

Namespace* Namespace::global()
{
   static Namespace* sGlobal = find(nullptr, nullptr);
   return sGlobal;
}

Namespace* Namespace::findExisting(StringTableEntry name, StringTableEntry package)
{
   const auto& byName = registry().byName;
   const auto it = byName.find({name, package});
   return it == byName.end() ? nullptr : it->second;
}

Namespace* Namespace::find(StringTableEntry name, StringTableEntry package)
{
   if (Namespace* ns = findExisting(name, package))
      return ns;
   auto* ns = new Namespace(name, package);
   registry().all.push_back(ns);
   registry().byName.emplace(NameAndPackage{name, package}, ns);
   changed();
   return ns;
}

Namespace::Entry* Namespace::lookupLocal(StringTableEntry name) const
{
   auto it = mEntries.find(name);
   return it == mEntries.end() ? nullptr : it->second.get();
}

// Misses are cached too, as null. Without changed() after a new entry or link, a name once looked
// up in vain would stay missing.
Namespace::Entry* Namespace::lookup(StringTableEntry name)
{
   // The cache is emptied at the first lookup after sGeneration moved, so a change need not visit
   // the child namespaces.
   if (mCacheGeneration != sGeneration) {
      mLookupCache.clear();
      mCacheGeneration = sGeneration;
   }
   if (auto it = mLookupCache.find(name); it != mLookupCache.end())
      return it->second;
   Entry* found = nullptr;
   for (const Namespace* ns = this; ns && !found; ns = ns->mParent)
      found = ns->lookupLocal(name);
   mLookupCache.emplace(name, found);
   return found;
}

// Redefining a name reuses the Entry object, so pointers to it stay valid, but resets its fields:
// no argument limits or package of the former definition remain. The caller then fills in the new
// one.
Namespace::Entry* Namespace::createEntry(StringTableEntry name)
{
   changed();
   auto& slot = mEntries[name];
   if (slot) {
      releaseCode(*slot);
      *slot = Entry();
   }
   else {
      slot = std::make_unique<Entry>();
   }
   slot->mNamespace = this;
   slot->mFunctionName = name;
   return slot.get();
}

#define MW_NAMESPACE_ADD_COMMAND(CallbackType, member, typeValue)                                                      \
   void Namespace::addCommand(StringTableEntry name, CallbackType cb, const char* usage, int minArgs, int maxArgs)     \
   {                                                                                                                   \
      Entry* e = createEntry(name);                                                                                    \
      e->mType = typeValue;                                                                                            \
      e->member = cb;                                                                                                  \
      e->mUsage = usage ? usage : "";                                                                                  \
      e->mMinArgs = minArgs;                                                                                           \
      e->mMaxArgs = maxArgs;                                                                                           \
   }

MW_NAMESPACE_ADD_COMMAND(StringCallback, mStringCallback, Entry::StringFunction)
MW_NAMESPACE_ADD_COMMAND(IntCallback, mIntCallback, Entry::IntFunction)
MW_NAMESPACE_ADD_COMMAND(FloatCallback, mFloatCallback, Entry::FloatFunction)
MW_NAMESPACE_ADD_COMMAND(VoidCallback, mVoidCallback, Entry::VoidFunction)
MW_NAMESPACE_ADD_COMMAND(BoolCallback, mBoolCallback, Entry::BoolFunction)

void Namespace::addScriptFunction(StringTableEntry name, CodeBlock* code, std::uint32_t offset,
                                  StringTableEntry package, const char* usage)
{
   Entry* e = createEntry(name);
   e->mType = Entry::ScriptFunction;
   e->mCode = code;
   e->mFunctionOffset = offset;
   e->mPackage = package;
   e->mUsage = usage ? usage : "";
   // The hold lasts until the entry is redefined or cleared. An entry with null code executes to
   // "".
   if (code)
      if (auto retain = Con::interpreterHooks().retainCode)
         retain(code);
}

void Namespace::markGroup(StringTableEntry name, const char* usage)
{
   mNotes.push_back({Note::Group, name, usage ? usage : ""});
}

void Namespace::addOverload(StringTableEntry name, const char* usage)
{
   mNotes.push_back({Note::Overload, name, usage ? usage : ""});
}

// Code blocks are released first, while the entries that point at them still exist. Entry pointers
// handed out earlier are invalid afterwards.
void Namespace::clearEntries()
{
   for (auto& [name, e] : mEntries)
      releaseCode(*e);
   mEntries.clear();
   mNotes.clear();
   changed();
}

// A namespace counts as its own child, which lets classLinkTo refuse to link one under itself.
bool Namespace::isChildOf(const Namespace* other) const
{
   for (const Namespace* ns = this; ns; ns = ns->mParent)
      if (ns == other)
         return true;
   return false;
}

// Links are counted: linking to the same parent again only raises mLinkCount. Another parent is
// refused while one is set, as is a link that would make lookup climb forever.
bool Namespace::classLinkTo(Namespace* parent)
{
   // Active package layers share this namespace's name and sit between it and its class parent.
   // For the chain Foo, Foo's layer, Base, walk ends at the layer, whose parent is the class link.
   Namespace* walk = this;
   while (walk->mParent && walk->mParent->mName == mName)
      walk = walk->mParent;
   if (walk->mParent && walk->mParent != parent) {
      Con::printError("Error: cannot change namespace parent linkage for %s from %s to %s.", walk->getDisplayName(),
                      walk->mParent->getDisplayName(), parent ? parent->getDisplayName() : "");
      return false;
   }
   if (parent && parent->isChildOf(this)) {
      Con::printError("Error: cannot link namespace %s under %s: the link would form a loop.", getDisplayName(),
                      parent->getDisplayName());
      return false;
   }
   ++mLinkCount;
   walk->mParent = parent;
   changed();
   return true;
}

// With mLinkCount at 2, the first call only lowers it to 1 and the second cuts the parent off. A
// parent other than the linked one, or a count of 0, is refused.
bool Namespace::unlinkClass(Namespace* parent)
{
   Namespace* walk = this;
   while (walk->mParent && walk->mParent->mName == mName)
      walk = walk->mParent;
   if (walk->mParent != parent || mLinkCount <= 0) {
      Con::printError("Error, cannot unlink namespace parent linkage for %s for %s.", walk->getDisplayName(),
                      walk->mParent ? walk->mParent->getDisplayName() : "");
      return false;
   }
   if (mLinkCount == 1)
      walk->mParent = nullptr;
   --mLinkCount;
   changed();
   return true;
}

void Namespace::getEntryList(std::vector<Entry*>& out)
{
   out.clear();
   // The walk goes from child to parent and the first entry of a name wins, as in lookup.
   std::unordered_map<StringTableEntry, bool> seen;
   for (Namespace* ns = this; ns; ns = ns->mParent)
      for (auto& [name, e] : ns->mEntries)
         if (seen.emplace(name, true).second)
            out.push_back(e.get());
   std::sort(out.begin(), out.end(), [](const Entry* a, const Entry* b) {
      const char* x = a->mFunctionName;
      const char* y = b->mFunctionName;
      for (;; ++x, ++y) {
         const int cx = std::tolower(static_cast<unsigned char>(*x));
         const int cy = std::tolower(static_cast<unsigned char>(*y));
         // Stops at the first difference or the common end. "ab" comes before "abc" because 0 is
         // less than 'c'; equal names give false, as std::sort requires.
         if (cx != cy || !cx)
            return cx < cy;
      }
   });
}

bool Namespace::isPackage(StringTableEntry name)
{
   if (!name)
      return false;
   for (const Namespace* ns : registry().all)
      if (ns->mPackage == name)
         return true;
   return false;
}

bool Namespace::isPackageActive(StringTableEntry name)
{
   const auto& active = registry().activePackages;
   return std::find(active.begin(), active.end(), name) != active.end();
}

const std::vector<StringTableEntry>& Namespace::activePackages()
{
   return registry().activePackages;
}

// Contents change places while the Namespace objects keep their addresses, so whoever points at
// base sees the new entries. mNamespace must then be set again, since execute hands it to the
// interpreter and names it in warnings.
void Namespace::swapEntries(Namespace* base, Namespace* layer)
{
   std::swap(base->mEntries, layer->mEntries);
   std::swap(base->mNotes, layer->mNotes);
   for (auto& [n, e] : base->mEntries)
      e->mNamespace = base;
   for (auto& [n, e] : layer->mEntries)
      e->mNamespace = layer;
}

// A package layer takes over the entries of the namespace objects point at, and keeps that
// namespace's old entries one step down, so "Parent::" calls from the package reach them.
void Namespace::activateOne(StringTableEntry package)
{
   for (Namespace* layer : registry().all) {
      if (layer->mPackage != package)
         continue;
      Namespace* base = find(layer->mName, nullptr);
      // With base under P, the chain becomes base, layer, P. After a second package, base holds
      // that package's entries, its layer the first package's, and the first layer the original
      // ones.
      layer->mParent = base->mParent;
      base->mParent = layer;
      swapEntries(base, layer);
   }
   registry().activePackages.push_back(package);
   changed();
}

// Call it for the newest active package only: pop_back drops whatever is last, and the swap
// restores the right entries only while the layer sits directly below base.
void Namespace::deactivateOne(StringTableEntry package)
{
   for (Namespace* layer : registry().all) {
      if (layer->mPackage != package)
         continue;
      Namespace* base = findExisting(layer->mName, nullptr);
      // A layer created after its package was activated was not spliced in, so there is nothing to
      // undo.
      if (!base || base->mParent != layer)
         continue;
      swapEntries(base, layer);
      base->mParent = layer->mParent;
      layer->mParent = nullptr;
   }
   registry().activePackages.pop_back();
   changed();
}

void Namespace::activatePackage(StringTableEntry name)
{
   if (!name || isPackageActive(name))
      return;
   if (!isPackage(name)) {
      Con::printWarning("activatePackage: no package named %s.", name);
      return;
   }
   activateOne(name);
}

// With A, B and C active, deactivating A takes off C, B and A; deactivating B leaves A. The later
// packages are not activated again.
void Namespace::deactivatePackage(StringTableEntry name)
{
   if (!name || !isPackageActive(name))
      return;
   // Layers stack in activation order: the later ones come off first.
   auto& active = registry().activePackages;
   while (!active.empty()) {
      const StringTableEntry top = active.back();
      deactivateOne(top);
      if (top == name)
         break;
   }
}

const std::vector<Namespace*>& Namespace::all()
{
   return registry().all;
}

// The Namespace objects, their links and the active package list stay, so namespace pointers
// remain valid.
void Namespace::clearAllEntries()
{
   for (Namespace* ns : registry().all)
      ns->clearEntries();
}
