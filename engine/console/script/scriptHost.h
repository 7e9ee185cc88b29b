#pragma once
// ScriptHost: everything the interpreter needs from the world outside it: namespaces and
// functions, global variables, objects and their fields, object creation, tagged strings and
// the print path. The console implements it over its namespaces and the Sim objects; tests
// implement it with plain maps. The interpreter calls it on the main thread only.
//
// Lifetimes: an ObjectRef stays valid for the duration of the call that handed it out, or
// while the objectGeneration() counter keeps the value it had when the ref was handed out (the
// interpreter re-resolves objects at every access unless the generation allows reuse). A Callee stays valid until generation()
// changes; the host must bump the generation whenever a lookup could answer differently
// (a function defined or removed, a package activated or deactivated, a namespace linked).
// Functions defined by scripts are handed over as shared ScriptFunctionDefs: the host keeps
// each as long as it is defined, and each holds a reference on its code block.
//
// Failures: lookups answer a null ref or an empty Callee; the interpreter prints the script
// error (with file and line) and goes on. Host errors (an unknown class, a failed register)
// are printed by the host.

#include "console/script/scriptNames.h"
#include "console/script/scriptValue.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class CodeBlock;

namespace Script {

// A function defined by script text.
struct ScriptFunctionDef {
   Name name = nullptr;      // interned function name
   Name nameSpace = nullptr; // interned namespace name; null for a global function
   Name package = nullptr;   // interned package name; null outside a package block
   CodeBlock* block = nullptr;
   std::uint32_t entry = 0; // first code word
   std::uint32_t end = 0;   // one past the last code word
   std::uint16_t numParams = 0;
   std::uint16_t numSlots = 0; // parameters first, then the other locals
   std::uint32_t maxStack = 0;
   const Name* slotNames = nullptr; // numSlots names, owned by the block
   std::uint32_t index = 0;         // index in the block's function table
   bool holdsBlock = true;          // false for the block's own copy (it must not keep itself alive)

   ~ScriptFunctionDef();
};
using ScriptFunctionPtr = std::shared_ptr<const ScriptFunctionDef>;

// Opaque host object; null means none.
struct ObjectRef {
   void* ptr = nullptr;
   explicit operator bool() const { return ptr != nullptr; }
};

// Opaque host namespace; null means none.
using NamespaceRef = const void*;

// What a function lookup found: a script function or a host-native one (or nothing).
struct Callee {
   const ScriptFunctionDef* script = nullptr;
   const void* native = nullptr;
   explicit operator bool() const { return script || native; }
};

// What `new` and `datablock` blocks ask for.
struct ObjectDesc {
   Name className = nullptr;
   std::string_view name;       // empty: unnamed
   std::string_view copySource; // empty: none
   bool isDatablock = false;
   int argc = 0; // extra creation arguments after the name
   const Value* argv = nullptr;
   const CodeBlock* block = nullptr; // where the block is, for the host's messages
   std::uint32_t ip = 0;
   // "file (line)" of the block ("" without one); valid until the next call.
   const char* fileLine() const;
};

// The index of a field or variable array element when the value is a whole number below
// limit (its text then is the number's digits, as elements are named); false otherwise.
inline bool wholeElementIndex(const Value& index, std::uint32_t limit, std::uint32_t& out)
{
   if (!index.isNumber())
      return false;
   const double d = index.number();
   if (!(d >= 0 && d < double(limit)) || double(std::uint32_t(d)) != d)
      return false;
   out = std::uint32_t(d);
   return true;
}

// Makes a table kept by element index (every index below limit) long enough to hold index when
// index is near the ones in use: below twice the table's length, or among the first 64. False,
// the table unchanged, for an index farther out: a far index does not make a table that long.
template <class T>
bool reachElementIndex(std::vector<T>& table, std::size_t index, std::size_t limit)
{
   if (index < table.size())
      return true;
   if (index >= std::max<std::size_t>(table.size() * 2, 64))
      return false;
   table.resize(std::min(std::max(index + 1, table.size() * 2), limit));
   return true;
}

class ScriptHost {
public:
   virtual ~ScriptHost() = default;

   // Bumped whenever a function lookup could answer differently.
   virtual std::uint64_t generation() const = 0;
   // The counter generation() answers, when it is a 32-bit one the interpreter may read itself
   // (it must outlive the interpreter); null: generation() is called.
   virtual const std::uint32_t* generationCounter() const { return nullptr; }

   // Functions. nameSpace null is the global namespace. Empty when not found.
   virtual Callee findFunction(Name nameSpace, Name name) = 0;
   // The namespace an object's methods are looked up in; null when it has none.
   virtual NamespaceRef objectNamespace(ObjectRef obj) = 0;
   // A method in a namespace or one of its parents (package layers first). Empty when none.
   virtual Callee findMethod(NamespaceRef ns, Name name) = 0;
   // The function that `Parent::name()` inside current reaches. Empty when none.
   virtual Callee findParent(const ScriptFunctionDef& current) = 0;
   // Runs a native function called by name with argc arguments (a method's first argument is
   // the object id); the name counts as the first argument of the native's own argv. The host
   // checks the argument counts (printing its usage lines) itself.
   virtual Value callNative(const void* native, ObjectRef self, const Value& name, int argc, const Value* args) = 0;
   // Takes over a function defined by script (replacing one of the same namespace, name and package).
   virtual void defineFunction(ScriptFunctionPtr fn) = 0;
   // Package activation over namespaces; false when the package is unknown or inactive.
   virtual bool activatePackage(Name package) = 0;
   virtual bool deactivatePackage(Name package) = 0;

   // Global variables by name without "$"; an empty text when undefined.
   virtual Value getGlobal(Name name) = 0;
   virtual bool hasGlobal(Name name) = 0;
   virtual void setGlobal(Name name, const Value& value) = 0;

   // The interned name (without "$") of a global that exists, found without interning names
   // of variables that do not; null when there is no such variable.
   virtual Name existingGlobal(std::string_view name)
   {
      const Name n = findName(name);
      return n && hasGlobal(n) ? n : nullptr;
   }
   // In-place storage of a global (name without "$") for the interpreter to read and write
   // directly; stores go through storePrinted. Null when the variable has to go through
   // getGlobal and setGlobal: it does not exist (and create is false) or is bound to a native
   // value. Valid while *globalsGeneration() keeps the value it had when it was handed out.
   virtual Value* globalStorage(Name name, bool create) { return nullptr; }
   // The same for the element index of the global array base ($base[index]), found without
   // making the element's name. Null sends the interpreter the way of the element's name.
   virtual Value* globalElementStorage(Name base, std::uint32_t index, bool create) { return nullptr; }
   // A counter bumped whenever storage handed out may go or stop being the variable's; it must
   // outlive the interpreter. Null: never reuse storage.
   virtual const std::uint32_t* globalsGeneration() const { return nullptr; }

   // Objects by id (a number or its text), by name or by path. Null when none. A whole number
   // finds the object of that id.
   virtual ObjectRef findObject(const Value& key) = 0;
   // A counter that changes whenever findObject could answer differently (an object made,
   // deleted, renamed or moved), so the interpreter may reuse an answer while it stays the
   // same; it must outlive the interpreter. Null: never reuse an answer.
   virtual const std::uint64_t* objectGeneration() const { return nullptr; }
   virtual std::uint32_t objectId(ObjectRef obj) = 0;
   // Fields; index is the array index text ("" for none). Missing fields read as "".
   virtual Value getField(ObjectRef obj, Name field, std::string_view index) = 0;
   virtual void setField(ObjectRef obj, Name field, std::string_view index, const Value& value) = 0;
   // getField and setField with the index as the script gave it: a host may find an element
   // by a whole-number index without joining names; what it reaches is the same field.
   virtual Value getFieldElement(ObjectRef obj, Name field, const Value& index)
   {
      char buf[32];
      return getField(obj, field, index.view(buf));
   }
   virtual void setFieldElement(ObjectRef obj, Name field, const Value& index, const Value& value)
   {
      char buf[32];
      setField(obj, field, index.view(buf), value);
   }
   // getField and setField without an index, given a hint the caller keeps per use site that
   // lets a host find the field again fast, also in the next object of the same make.
   virtual Value getPlainField(ObjectRef obj, Name field, std::uint32_t& hint)
   {
      return getField(obj, field, std::string_view());
   }
   virtual void setPlainField(ObjectRef obj, Name field, const Value& value, std::uint32_t& hint)
   {
      setField(obj, field, std::string_view(), value);
   }

   // Creates an unregistered object; null (after the host's error line) when it cannot.
   virtual ObjectRef createObject(const ObjectDesc& desc) = 0;
   // Registers a created object and adds it to parent (null: the default group). False when
   // registration failed; the host has then destroyed the object.
   virtual bool registerObject(ObjectRef obj, ObjectRef parent, bool isDatablock) = 0;
   // Destroys a created object that was never registered (a block abandoned midway).
   virtual void destroyObject(ObjectRef obj) = 0;

   // The value of a tagged string literal.
   virtual Value tagString(std::string_view text) = 0;

   // Print path; the texts are complete lines.
   virtual void printMessage(const char* text) = 0;
   virtual void printWarning(const char* text) = 0;
   virtual void printError(const char* text) = 0;

   // True while reading an undefined variable should warn.
   virtual bool warnUndefinedVariables() { return false; }
   // A breakpoint was reached; the default ignores it.
   virtual void onBreakpoint(const char* fileName, std::uint32_t line) {}
};

} // namespace Script
