#pragma once
// ScriptVM: runs code blocks. Reaches everything outside itself through a ScriptHost. One VM
// serves the whole program; native functions may call back into it (nesting is bounded).
// Main-thread only.
//
// Failure behaviour: script errors (unknown function, method or object, stack exhaustion)
// print a line naming file and line through the host and the script goes on with an empty
// value. An exhausted instruction budget, a too deep recursion or an interrupt ends the
// current run (every nested frame) with an error line.

#include "console/script/codeBlock.h"
#include "console/script/dynamicLocals.h"
#include "console/script/scriptHost.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Script {

// The elements of one global array found so far: index to the storage of the global named
// base + index. Cleared when the host's variables change generation.
struct GlobalArray {
   static constexpr std::size_t kMaxDense = std::size_t(1) << 20;
   std::vector<Value*> dense; // null: not found yet
};

class ScriptVM {
public:
   static constexpr std::size_t kStackValues = 1u << 18;
   static constexpr std::size_t kMaxFrames = 1000;
   static constexpr int kMaxNesting = 200;

   explicit ScriptVM(ScriptHost& host);
   ~ScriptVM();

   ScriptHost& host() { return mHost; }

   // Runs a block's top level (sets $Con::File and $Con::Root while it runs). Answers what the
   // top level returned ("" without a return).
   Value execute(CodeBlock& block, bool noCalls = false);
   // Runs a script function with argv as its parameters.
   Value callScript(const ScriptFunctionDef& fn, int argc, const Value* argv, ObjectRef self = {});
   // Looks a function up (nameSpace null: global) and calls it; "" (and an error) when unknown.
   Value callFunction(Name nameSpace, Name name, int argc, const Value* argv);
   // Calls a method through the object's namespace chain; argv are the arguments after %this.
   Value callMethod(ObjectRef obj, Name name, int argc, const Value* argv);

   // Active script frames (the trace indent is 3 blanks per frame).
   std::size_t frameCount() const { return mFrames.size(); }
   void setTrace(bool on) { mTrace = on; }
   bool isTracing() const { return mTrace; }
   // Instructions a run may take before it is ended; 0 for no limit. Counted at jumps back and calls.
   void setInstructionBudget(std::uint64_t budget);
   bool budgetExhausted() const { return mBudgetHit; }
   // Asks the script running now, in any interpreter, to end at its next jump back or call
   // (every nested run with it), so a script that never ends can be stopped. Does nothing
   // while no script runs. Safe in a signal handler and from any thread.
   static void requestInterrupt() noexcept;
   // Locals of the innermost frame by name (without "%"); "" when there is no frame.
   Value getLocalVariable(std::string_view name);
   void setLocalVariable(std::string_view name, const Value& v);
   // True while a script function runs at any depth (a file's or a text's top level is no function).
   bool inFunction() const;
   // Sets a local of the innermost running function, past any top level run above it; false
   // (nothing set) when no function runs.
   bool setFunctionLocal(std::string_view name, const Value& v);
   // The object whose method is running; null outside methods.
   ObjectRef currentObject() const;
   // File name of the innermost running code that came from a file; null when none.
   const char* currentFileName() const;
   // Values on the interpreter's stack (0 between runs).
   std::size_t stackDepth() const { return std::size_t(mSp - mStack.get()); }

private:
   struct Frame {
      const ScriptFunctionDef* fn; // null for a top level
      CodeBlock* block;
      const std::uint32_t* code;
      std::uint32_t ip;
      Value* base;
      std::uint16_t numSlots;
      const Name* slotNames;
      ObjectRef self;
      std::unique_ptr<DynamicLocals> dyn;
      std::uint32_t buildBase;
      bool holdsBlock; // false when the frame below runs the same block and keeps it alive
   };
   struct Building {
      ObjectRef obj;
      bool registered;
      bool datablock;
      bool member;
   };

   // An object lookup remembered while the host's object generation stays the same.
   struct ObjectSlot {
      std::uint64_t generation = 0;
      Value key;
      ObjectRef obj;
   };
   static constexpr std::size_t kObjectSlots = 64;
   // The last id looked up, apart from the hashed slots: ids the host finds by a hash of their
   // own, so the slots would only add a second one.
   struct LastId {
      std::uint64_t generation = ~std::uint64_t(0); // no counter value yet
      double id = 0;
      ObjectRef obj;
   };

   Value run(std::size_t stopDepth);
   // The host's findObject, answered from the remembered lookups when it can be.
   [[gnu::always_inline]] ObjectRef findObject(const Value& key)
   {
      // The last id, or the very same shared text as the last text, skips the hashing: a loop
      // that calls a named set and then the ids it hands out finds both here.
      if (key.isNumber()) {
         if (mLastId.generation == *mObjectGeneration && mLastId.id == key.number())
            return mLastId.obj;
      } else {
         const ObjectSlot& last = mObjectSlots[mLastTextSlot];
         if (last.generation == *mObjectGeneration && key.rep() && last.key.rep() == key.rep())
            return last.obj;
      }
      return findObjectSlow(key);
   }
   ObjectRef findObjectSlow(const Value& key);
   std::uint64_t functionGeneration() const
   {
      return mFunctionGeneration ? *mFunctionGeneration : mHost.generation();
   }
   // A global's storage through the block's cache; null when it must go through the host's
   // getGlobal and setGlobal.
   Value* globalStorage(const Frame& f, std::uint32_t nameIndex, bool create)
   {
      CodeBlock::GlobalCache& c = f.block->globalCache(nameIndex);
      if (c.storage && c.storageGeneration == *mGlobalsGeneration) [[likely]]
         return c.storage;
      return globalStorageSlow(f, nameIndex, create);
   }
   [[gnu::noinline]] Value* globalStorageSlow(const Frame& f, std::uint32_t nameIndex, bool create);
   // An element of a global array ($a[index]) as a value, and a store into one.
   Value* cachedElement(const Frame& f, std::uint32_t nameIndex, const Value& index)
   {
      const CodeBlock::GlobalCache& c = f.block->globalCache(nameIndex);
      if (!index.isNumber() || !c.array || c.arrayGeneration != *mGlobalsGeneration)
         return nullptr;
      const double d = index.number();
      if (!(d >= 0 && d < double(c.array->dense.size())))
         return nullptr;
      const std::size_t k = std::size_t(d);
      return double(k) == d ? c.array->dense[k] : nullptr;
   }
   [[gnu::noinline]] Value* elementStorage(const Frame& f, std::uint32_t nameIndex, const Value& index, bool create,
                                           Name& fullName);
   bool pushFrame(const ScriptFunctionDef* fn, CodeBlock& block, const CodeBlock::Region* region, Value* base,
                  int argc, ObjectRef self);
   // Answers the stack top after the result pushed in the frame's place.
   Value* popFrame(Value&& result, Value* sp);
   // Destroys the unregistered objects of object blocks left midway, down to keep.
   [[gnu::cold, gnu::noinline]] void abandonObjects(std::size_t keep);
   void abortRun(std::size_t stopDepth);
   [[gnu::cold, gnu::noinline]] bool budgetSpent(const Frame& f, std::uint32_t ip);
   void error(const Frame& f, std::uint32_t ip, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
   // The local of that name in the frame (a slot, one made by name or an array element),
   // made when new; existingLocal answers null instead.
   Value* dynamicLocal(Frame& f, std::string_view name);
   Value* existingLocal(Frame& f, std::string_view name);
   // The storage of a local array's element (%base[index]), made when it is new.
   [[gnu::always_inline]] Value* localElement(Frame& f, std::uint32_t nameIndex, const Value& index)
   {
      if (f.dyn && index.isNumber()) [[likely]] {
         const double d = index.number();
         const DynamicLocals& locals = *f.dyn;
         for (std::uint32_t i = 0; i < locals.quickCount; ++i) {
            if (locals.quickName[i] != nameIndex)
               continue;
            const LocalArray& arr = *locals.quick[i];
            if (d >= 0 && d < double(arr.dense.size())) {
               const std::size_t k = std::size_t(d);
               if (double(k) == d && arr.dense[k])
                  return arr.dense[k];
            }
            break;
         }
      }
      return localElementSlow(f, nameIndex, index);
   }
   [[gnu::noinline]] Value* localElementSlow(Frame& f, std::uint32_t nameIndex, const Value& index);
   // The element of a two-index local array (%a[i, j]); null when its name would be too long.
   [[gnu::noinline]] Value* localPairElement(Frame& f, std::uint32_t nameIndex, const Value& i, const Value& j);
   // The frame's table of that array, made on first use.
   LocalArray& localArray(Frame& f, std::uint32_t nameIndex);
   void traceEnter(const ScriptFunctionDef& fn, int argc, const Value* argv);
   void traceLeave(const ScriptFunctionDef& fn, const Value& result);

   ScriptHost& mHost;
   std::unique_ptr<Value[]> mStack;
   Value* mStackEnd;
   Value* mSp;
   std::vector<Frame> mFrames;
   std::vector<Building> mBuilding;
   std::unique_ptr<ObjectSlot[]> mObjectSlots;
   std::size_t mLastTextSlot = 0;
   int mNesting = 0;
   bool mTrace = false;
   bool mNoCalls = false;
   std::uint64_t mBudget = 0;
   std::int64_t mBudgetLeft;
   bool mBudgetHit = false;
   bool mInterrupted = false; // the outermost run was interrupted: nested runs end too
   Name mConFile, mConRoot;
   // The class text of the last object block and its interned name: the same constant text
   // (held here, so its storage cannot be reused) needs no new lookup.
   Value mLastClassText;
   Name mLastClassName = nullptr;
   LastId mLastId;
   // The host's counter; &mNoObjectGeneration when it has none, and lookups are not reused.
   const std::uint64_t* mObjectGeneration;
   const std::uint64_t mNoObjectGeneration = 0;
   const std::uint32_t* mGlobalsGeneration; // the host's counter (a never-changing one when it has none)
   const std::uint32_t* mFunctionGeneration; // the host's, or null: ask generation()
   std::uint32_t mNoGlobalsGeneration = 0;
   std::unordered_map<Name, GlobalArray> mArrays;
   std::uint32_t mArraysGeneration = 0;
};

} // namespace Script
