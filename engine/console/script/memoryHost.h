#pragma once
// MemoryHost: a complete ScriptHost over plain maps: namespaces with parents and package
// layers, globals, objects with fields and members, native functions given as std::function.
// It serves the tests, fuzzers, benchmarks and tools until the console and the Sim objects
// provide the real host. Printed lines are kept in `lines` (and not echoed). Main-thread only.

#include "console/script/dynamicLocals.h"
#include "console/script/scriptHost.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Script {

class MemoryHost : public ScriptHost {
public:
   using NativeFn = std::function<Value(ObjectRef self, int argc, const Value* argv)>;

   struct Object {
      std::uint32_t id = 0;
      Name name = nullptr; // null: unnamed
      Name className = nullptr;
      bool registered = false;
      bool datablock = false;
      // By name with the index appended; the values sit next to each other in the order the
      // fields were made, and never move.
      std::unordered_map<Name, Value*> fields;
      ValuePool values;
      Value* field(Name n) const
      {
         const auto it = fields.find(n);
         return it == fields.end() ? nullptr : it->second;
      }
      Value& fieldToSet(Name n)
      {
         Value*& v = fields[n];
         if (!v)
            v = &values.make();
         return *v;
      }
      void removeField(Name n)
      {
         const auto it = fields.find(n);
         if (it == fields.end())
            return;
         *it->second = Value();
         fields.erase(it);
         forgetElements();
      }
      // Field array elements found by whole index: their values; forgotten whenever a field goes.
      std::unordered_map<Name, std::vector<Value*>> elements;
      Name lastElementField = nullptr;
      std::vector<Value*>* lastElements = nullptr;
      void forgetElements()
      {
         elements.clear();
         lastElementField = nullptr;
      }
      std::vector<std::uint32_t> members;
      std::uint32_t parent = 0;
      Name nameSpace = nullptr;
   };

   MemoryHost();
   ~MemoryHost() override;

   // Setup. min/max count the name (and for a method the object); max 0 means no bound.
   void addFunction(const char* nameSpace, const char* name, NativeFn fn, int minArgs = 0, int maxArgs = 0);
   // A class that `new` can create; parent namespaces follow the class chain.
   void addClass(const char* name, const char* parent = nullptr);
   void linkNamespace(const char* child, const char* parent);
   Object* object(std::uint32_t id);
   Object* objectByName(const char* name);

   std::vector<std::string> lines; // "E: ", "W: " or "" prefixed
   std::string output() const;

   // ScriptHost
   std::uint64_t generation() const override { return mGeneration; }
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
   Value* globalStorage(Name name, bool create) override;
   const std::uint32_t* globalsGeneration() const override { return &mGlobalsGeneration; }
   ObjectRef findObject(const Value& key) override;
   // Objects only ever join (at registration, which also bumps the generation).
   const std::uint64_t* objectGeneration() const override { return &mGeneration; }
   std::uint32_t objectId(ObjectRef obj) override;
   Value getField(ObjectRef obj, Name field, std::string_view index) override;
   void setField(ObjectRef obj, Name field, std::string_view index, const Value& value) override;
   Value getFieldElement(ObjectRef obj, Name field, const Value& index) override;
   void setFieldElement(ObjectRef obj, Name field, const Value& index, const Value& value) override;
   ObjectRef createObject(const ObjectDesc& desc) override;
   bool registerObject(ObjectRef obj, ObjectRef parent, bool isDatablock) override;
   void destroyObject(ObjectRef obj) override;
   Value tagString(std::string_view text) override;
   void printMessage(const char* text) override { lines.emplace_back(text); }
   void printWarning(const char* text) override { lines.push_back(std::string("W: ") + text); }
   void printError(const char* text) override { lines.push_back(std::string("E: ") + text); }

private:
   struct Native {
      NativeFn fn;
      Name name;
      int minArgs, maxArgs;
   };
   struct Layer {
      Name package; // null: the base layer
      ScriptFunctionPtr script;
      const Native* native = nullptr;
   };
   struct Namespace {
      Name name = nullptr;
      Namespace* parent = nullptr;
      std::unordered_map<Name, std::vector<Layer>> entries; // layers in definition order
   };

   Namespace* ns(Name name); // null name: the global namespace
   const Layer* activeLayer(const std::vector<Layer>& layers, std::size_t below = SIZE_MAX) const;
   bool isActive(Name package) const;
   Callee toCallee(const Layer* l) const;

   std::uint64_t mGeneration = 1;
   std::unordered_map<Name, std::unique_ptr<Namespace>> mNamespaces;
   Namespace mGlobalNs;
   std::vector<std::unique_ptr<Native>> mNatives;
   std::vector<Name> mActivePackages;
   std::unordered_map<Name, bool> mKnownPackages;
   // Values live next to each other in the order they were made (an array's elements, mostly
   // made in index order, are then read in memory order) and never move, so storage can be
   // handed out.
   Value* globalSlot(Name name);
   std::unordered_map<Name, Value*> mGlobals;
   std::deque<Value> mGlobalValues;
   std::uint32_t mGlobalsGeneration = 0;     // no global is ever removed
   std::unordered_map<Name, Name> mClassParents;
   std::map<std::uint32_t, std::unique_ptr<Object>> mObjects;
   std::vector<std::unique_ptr<Object>> mPending;
   std::unordered_map<Name, std::uint32_t> mNames;
   std::uint32_t mNextId = 4099, mNextDatablockId = 3;
   std::vector<std::string> mTags;
   // Field array elements found by whole index: indices below this one.
   static constexpr std::uint32_t kMaxElementIndex = 1u << 20;
   // The interned names of field array elements by whole index (the same for every object).
   Name elementName(Name field, std::uint32_t index);
   // The remembered place of an element's value, null when not remembered.
   static Value*& elementPlace(Object& o, Name field, std::uint32_t index);
   std::unordered_map<Name, std::vector<Name>> mElementNames;
   Name mLastElementField = nullptr;
   std::vector<Name>* mLastElementNames = nullptr;
};

} // namespace Script
