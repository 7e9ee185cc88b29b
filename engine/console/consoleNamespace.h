#pragma once
// Namespaces hold the script functions and native commands that scripts call. Every name
// is interned (StringTable), so entries are looked up by pointer. A namespace has a parent
// (class linkage, counted by links) and may have package layers: namespaces of the same
// name that an active package placed below it. Lookups walk the parents; their results are
// cached per namespace and dropped whenever anything changes, which bumps generation(), so
// callers may cache an Entry* together with the generation they read it at.
//
// Namespaces live until the program ends (objects and classes point at them); entries are
// cleared by Con::shutdown. Main thread only.

#include "console/consoleRegistration.h"
#include "console/stringTable.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CodeBlock;
class SimObject;

class Namespace {
public:
   struct Entry {
      enum Type : std::int8_t {
         ScriptFunction = 0,
         StringFunction,
         IntFunction,
         FloatFunction,
         VoidFunction,
         BoolFunction,
      };

      Namespace* mNamespace = nullptr; // the namespace whose entry list holds this entry
      StringTableEntry mFunctionName = nullptr;
      StringTableEntry mPackage = nullptr; // package a script function was defined in, or null
      Type mType = VoidFunction;
      int mMinArgs = 0; // 0: no bound
      int mMaxArgs = 0; // 0: no bound
      const char* mUsage = "";
      CodeBlock* mCode = nullptr;        // script functions
      std::uint32_t mFunctionOffset = 0; // script functions: start of the body in mCode
      union {
         StringCallback mStringCallback;
         IntCallback mIntCallback;
         FloatCallback mFloatCallback;
         VoidCallback mVoidCallback;
         BoolCallback mBoolCallback;
      };

      // The same Int native over whole-number arguments; null when it has none.
      IntArgsCallback mIntArgsCallback = nullptr;
      Entry() : mStringCallback(nullptr) {}

      // Runs the entry: a native one after the argument-count check (a count outside the
      // bounds prints two warnings and gives ""), a script one through the interpreter
      // (Con::InterpreterHooks; "" while none is installed). Never null.
      const char* execute(int argc, const char** argv, SimObject* thisObj) const;
      // True when argc lies within the bounds.
      bool argCountFits(int argc) const { return !((mMinArgs && argc < mMinArgs) || (mMaxArgs && argc > mMaxArgs)); }
   };

   // Notes shown by "dump": a command group's start or an alternative usage.
   struct Note {
      enum Kind : std::uint8_t { Group, Overload } kind;
      StringTableEntry name;
      const char* usage;
   };

   // The global namespace (name null).
   static Namespace* global();
   // The namespace of that name and package, created when missing. Null name: global.
   static Namespace* find(StringTableEntry name, StringTableEntry package = nullptr);
   // As find, but null when it does not exist.
   static Namespace* findExisting(StringTableEntry name, StringTableEntry package = nullptr);

   StringTableEntry getName() const { return mName; }
   // The name for messages: "" for the global namespace.
   const char* getDisplayName() const { return mName ? mName : ""; }
   StringTableEntry getPackage() const { return mPackage; }
   Namespace* getParent() const { return mParent; }
   int getLinkCount() const { return mLinkCount; }

   // The entry of that name here or in a parent; null when none.
   Entry* lookup(StringTableEntry name);
   // The entry of that name in this namespace only; null when none.
   Entry* lookupLocal(StringTableEntry name) const;

   // Adds or replaces a native command.
   void addCommand(StringTableEntry name, StringCallback cb, const char* usage, int minArgs, int maxArgs);
   void addCommand(StringTableEntry name, IntCallback cb, const char* usage, int minArgs, int maxArgs);
   void addCommand(StringTableEntry name, FloatCallback cb, const char* usage, int minArgs, int maxArgs);
   void addCommand(StringTableEntry name, VoidCallback cb, const char* usage, int minArgs, int maxArgs);
   void addCommand(StringTableEntry name, BoolCallback cb, const char* usage, int minArgs, int maxArgs);
   // Adds or replaces a script function (the code block's references go through
   // Con::InterpreterHooks::retainCode / releaseCode).
   void addScriptFunction(StringTableEntry name, CodeBlock* code, std::uint32_t offset,
                          StringTableEntry package = nullptr, const char* usage = "");
   void markGroup(StringTableEntry name, const char* usage);
   void addOverload(StringTableEntry name, const char* usage);
   const std::vector<Note>& getNotes() const { return mNotes; }

   // Removes every entry and note of this namespace.
   void clearEntries();

   // Makes parent the parent of this namespace (below its package layers); false with an
   // error line when it already has a different parent or the link would form a loop.
   bool classLinkTo(Namespace* parent);
   // Drops one link to parent; false with an error line when parent is not the parent.
   bool unlinkClass(Namespace* parent);

   // Entries visible from here (this namespace and its parents), one per name (the nearest
   // wins), sorted by name without regard to case.
   void getEntryList(std::vector<Entry*>& out);
   // True when this namespace or one of its parents is other.
   bool isChildOf(const Namespace* other) const;

   // Package layers: activation places every namespace of the package in front of the
   // namespace of the same name; deactivation removes it again (and every package
   // activated after it). Both do nothing for a package that is already (in)active.
   static void activatePackage(StringTableEntry name);
   static void deactivatePackage(StringTableEntry name);
   static bool isPackage(StringTableEntry name);
   static bool isPackageActive(StringTableEntry name);
   static const std::vector<StringTableEntry>& activePackages();

   // Bumped by every change that can alter a lookup's result.
   static std::uint32_t generation() { return sGeneration; }
   static const std::uint32_t* generationCounter() { return &sGeneration; }
   // Every namespace, in creation order.
   static const std::vector<Namespace*>& all();
   // Clears the entries of every namespace (Con::shutdown).
   static void clearAllEntries();

private:
   Namespace(StringTableEntry name, StringTableEntry package) : mName(name), mPackage(package) {}
   Entry* createEntry(StringTableEntry name);
   static void changed() { ++sGeneration; }
   static void activateOne(StringTableEntry package);
   static void deactivateOne(StringTableEntry package);
   // Trades the entries (and notes) of a base namespace and its package layer.
   static void swapEntries(Namespace* base, Namespace* layer);

   StringTableEntry mName;
   StringTableEntry mPackage;
   Namespace* mParent = nullptr;
   int mLinkCount = 0;
   std::unordered_map<StringTableEntry, std::unique_ptr<Entry>> mEntries;
   std::vector<Note> mNotes;
   mutable std::unordered_map<StringTableEntry, Entry*> mLookupCache;
   mutable std::uint32_t mCacheGeneration = ~0u;

   static inline std::uint32_t sGeneration = 0;
};
