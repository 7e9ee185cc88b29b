#pragma once
// ConsoleHost: the interpreter's window on the real console. Functions and methods are the
// console's namespaces (with their package layers and class links), globals its variable
// dictionary, objects the registered Sim objects (found by id, name or path), fields the
// class registry's persistent fields and the objects' dynamic fields, and `new` blocks go
// through create-by-name. Script errors print on the console's script category.
//
// Lifetimes: object refs are raw SimObject pointers, valid for the call that handed them out
// (the interpreter finds objects again at every access). Objects created by a block are
// owned here until they register; an abandoned block destroys them. Main thread only.
//
// Failures: unknown classes, failed registrations and bad copy sources print an error line
// naming the block's file and line and answer null/false; nothing throws.

#include "console/consoleVariables.h"
#include "console/script/scriptHost.h"

#include <unordered_map>
#include <vector>

class AbstractClassRep;
class Namespace;
class SimObject;

namespace Script {

class ConsoleHost final : public ScriptHost {
public:
   ConsoleHost() = default;
   ~ConsoleHost() override;

   std::uint64_t generation() const override;
   const std::uint32_t* generationCounter() const override;
   Callee findFunction(Name nameSpace, Name name) override;
   NamespaceRef objectNamespace(ObjectRef obj) override;
   Callee findMethod(NamespaceRef ns, Name name) override;
   Callee findParent(const ScriptFunctionDef& current) override;
   Value callNative(const void* native, ObjectRef self, const Value& name, int argc, const Value* args) override;
   void defineFunction(ScriptFunctionPtr fn) override;
   bool activatePackage(Name package) override;
   bool deactivatePackage(Name package) override;

   Value getGlobal(Name name) override;
   bool hasGlobal(Name name) override;
   void setGlobal(Name name, const Value& value) override;
   Name existingGlobal(std::string_view name) override;
   Value* globalStorage(Name name, bool create) override;
   Value* globalElementStorage(Name base, std::uint32_t index, bool create) override;
   const std::uint32_t* globalsGeneration() const override;

   ObjectRef findObject(const Value& key) override;
   const std::uint64_t* objectGeneration() const override;
   std::uint32_t objectId(ObjectRef obj) override;
   Value getField(ObjectRef obj, Name field, std::string_view index) override;
   void setField(ObjectRef obj, Name field, std::string_view index, const Value& value) override;
   Value getFieldElement(ObjectRef obj, Name field, const Value& index) override;
   void setFieldElement(ObjectRef obj, Name field, const Value& index, const Value& value) override;
   Value getPlainField(ObjectRef obj, Name field, std::uint32_t& hint) override;
   void setPlainField(ObjectRef obj, Name field, const Value& value, std::uint32_t& hint) override;
   ObjectRef createObject(const ObjectDesc& desc) override;
   bool registerObject(ObjectRef obj, ObjectRef parent, bool isDatablock) override;
   void destroyObject(ObjectRef obj) override;

   Value tagString(std::string_view text) override;

   void printMessage(const char* text) override;
   void printWarning(const char* text) override;
   void printError(const char* text) override;
   bool warnUndefinedVariables() override;

   // The namespace that holds the entries of (name, package) right now: package layers trade
   // entries with the namespace objects point at while the package is active.
   static Namespace* entryHolder(Name nameSpace, Name package);

private:
   // callNative's text path: every argument as its text.
   [[gnu::noinline]] static Value callNativeWithTexts(const void* native, ObjectRef self, const Value& name,
                                                      int argCount, const Value* args);
   static Callee toCallee(const void* entry);
   VariableDictionary::Entry* globalEntry(Name name, bool create);
   Namespace* namespaceNamed(Name name);
   AbstractClassRep* classNamed(Name name);
   // Takes obj out of the pending list; false when it was not in.
   bool takePending(SimObject* obj);

   // Global names without "$" to their dictionary entries; dropped when a variable goes.
   std::unordered_map<Name, VariableDictionary::Entry*> mGlobals;
   std::uint32_t mGlobalsGeneration = ~0u;
   // The array last reached by index: its base without and with "$".
   Name mElementBase = nullptr;
   StringTableEntry mElementKey = nullptr;
   std::unordered_map<Name, Namespace*> mNamespaces;
   // Classes by interned name; a class, once registered, stays for the program.
   std::unordered_map<Name, AbstractClassRep*> mClasses;
   std::vector<SimObject*> mPending; // created by a block, not registered yet (innermost last)
};

} // namespace Script
