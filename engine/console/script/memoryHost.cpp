/*
 * Runs scripts against in-memory tables of functions, globals and objects. A function lookup walks
 * a chain of namespaces, and within each one picks the layer of the most recently activated
 * package that defines the name, or else the base layer. Objects start in mPending when created
 * and get an id, a namespace chain and a place in mObjects only when registered. Changes to
 * functions, links, active packages and registered objects raise mGeneration, which callers can
 * watch to drop remembered lookups. Names are interned, so they are compared and hashed as Name
 * values rather than as text.
 */
#include "console/script/memoryHost.h"

#include <algorithm>
#include <cstdio>

namespace Script {

MemoryHost::MemoryHost()
{
   addClass("SimObject");
   addClass("ScriptObject", "SimObject");
   addClass("SimSet", "SimObject");
   addClass("SimGroup", "SimSet");
   addClass("SimDataBlock", "SimObject");
   // argv[0] holds the name the function was called by, so the printed arguments start at 1.
   addFunction(nullptr, "echo", [this](ObjectRef, int argc, const Value* argv) {
      std::string s;
      for (int i = 1; i < argc; ++i)
         s += argv[i].toString();
      lines.push_back(s);
      return Value();
   });
   // The bounds of 2 and 2 make callNative turn down a call without an argument, so argv[1] can be
   // read unchecked.
   addFunction(nullptr, "activatePackage", [this](ObjectRef, int, const Value* argv) {
      activatePackage(intern(argv[1].toString()));
      return Value();
   }, 2, 2);
   addFunction(nullptr, "deactivatePackage", [this](ObjectRef, int, const Value* argv) {
      deactivatePackage(intern(argv[1].toString()));
      return Value();
   }, 2, 2);
   addFunction(nullptr, "isObject", [this](ObjectRef, int, const Value* argv) {
      return Value(findObject(argv[1]) ? 1.0 : 0.0);
   }, 2, 2);
   addFunction("SimObject", "getId", [this](ObjectRef self, int, const Value*) {
      return Value(double(objectId(self)));
   }, 2, 2);
   addFunction("SimObject", "getName", [](ObjectRef self, int, const Value*) {
      const Object* o = static_cast<const Object*>(self.ptr);
      return o->name ? Value(std::string_view(o->name)) : Value();
   }, 2, 2);
   addFunction("SimObject", "getClassName", [](ObjectRef self, int, const Value*) {
      return Value(std::string_view(static_cast<const Object*>(self.ptr)->className));
   }, 2, 2);
   addFunction("SimSet", "getCount", [](ObjectRef self, int, const Value*) {
      return Value(double(static_cast<const Object*>(self.ptr)->members.size()));
   }, 2, 2);
   // For a method argv[1] is the object, which puts the index in argv[2] and makes the required
   // count 3.
   addFunction("SimSet", "getObject", [](ObjectRef self, int, const Value* argv) {
      const Object* o = static_cast<const Object*>(self.ptr);
      const double i = argv[2].toNumber();
      // The range is checked on the double, before the conversion to an unsigned index, because a
      // negative number has no valid conversion. A fraction is cut off: 2.7 picks member 2.
      if (i < 0 || i >= double(o->members.size()))
         return Value(-1.0);
      return Value(double(o->members[std::size_t(i)]));
   }, 3, 3);
}

MemoryHost::~MemoryHost()
{
   // Definitions release their code blocks.
   mNamespaces.clear();
   mGlobalNs.entries.clear();
}

std::string MemoryHost::output() const
{
   std::string s;
   for (const std::string& l : lines)
      s += l + "\n";
   return s;
}

// Finds a namespace or makes it on first use, so asking for an unknown name leaves an empty one
// behind. A new one takes its parent from the class table, which may create the whole class chain
// by recursion.
MemoryHost::Namespace* MemoryHost::ns(Name name)
{
   if (!name)
      return &mGlobalNs;
   // The reference survives the inserts made by the recursive call below, since an unordered_map
   // keeps its elements in place when it rehashes.
   auto& slot = mNamespaces[name];
   if (!slot) {
      slot = std::make_unique<Namespace>();
      slot->name = name;
      auto it = mClassParents.find(name);
      if (it != mClassParents.end() && it->second)
         slot->parent = ns(it->second);
   }
   return slot.get();
}

void MemoryHost::addFunction(const char* nameSpace, const char* name, NativeFn fn, int minArgs, int maxArgs)
{
   auto n = std::make_unique<Native>(Native{std::move(fn), intern(name), minArgs, maxArgs});
   Namespace* s = ns(nameSpace ? intern(nameSpace) : nullptr);
   auto& layers = s->entries[intern(name)];
   // A name has at most one base layer, so an earlier one, native or script, is dropped first.
   // Layers that belong to packages stay and still override the new function while active.
   layers.erase(std::remove_if(layers.begin(), layers.end(), [](const Layer& l) { return !l.package; }), layers.end());
   layers.insert(layers.begin(), Layer{nullptr, nullptr, n.get()});
   // The layer holds a plain pointer, so mNatives owns the object and keeps it even after a later
   // call replaces the layer. Only the unique_ptr moves, not the Native it points to.
   mNatives.push_back(std::move(n));
   ++mGeneration;
}

void MemoryHost::addClass(const char* name, const char* parent)
{
   const Name n = intern(name);
   mClassParents[n] = parent ? intern(parent) : nullptr;
   // ns() sets the parent only when it creates the namespace, so this line is what connects one
   // that existed before its class was added.
   if (parent)
      ns(n)->parent = ns(intern(parent));
   ++mGeneration;
}

void MemoryHost::linkNamespace(const char* child, const char* parent)
{
   Namespace* c = ns(intern(child));
   Namespace* p = ns(intern(parent));
   // The first parent wins and later links are ignored. Linking a namespace to itself would make
   // the walk in findMethod endless.
   if (c != p && !c->parent)
      c->parent = p;
   ++mGeneration;
}

MemoryHost::Object* MemoryHost::object(std::uint32_t id)
{
   auto it = mObjects.find(id);
   return it == mObjects.end() ? nullptr : it->second.get();
}

// Sees registered objects only. When several share a name, the one registered last is found, as
// registerObject overwrites the entry in mNames.
MemoryHost::Object* MemoryHost::objectByName(const char* name)
{
   const Name n = findName(name);
   auto it = n ? mNames.find(n) : mNames.end();
   return it == mNames.end() ? nullptr : object(it->second);
}

bool MemoryHost::isActive(Name package) const
{
   return std::find(mActivePackages.begin(), mActivePackages.end(), package) != mActivePackages.end();
}

// The topmost layer whose package is active (the base layer always is), below index `below`.
const MemoryHost::Layer* MemoryHost::activeLayer(const std::vector<Layer>& layers, std::size_t below) const
{
   // Ranks follow activation order, not position in `layers`: the base layer is 1, the first
   // active package 2, the next 3. `below` is an exclusive limit on that rank. With A then B
   // active, the default limit picks B's layer, and a limit of 2 leaves only the base.
   const Layer* best = nullptr;
   std::size_t bestRank = 0;
   for (std::size_t i = 0; i < layers.size(); ++i) {
      const Layer& l = layers[i];
      std::size_t rank;
      if (!l.package)
         rank = 1;
      else {
         auto it = std::find(mActivePackages.begin(), mActivePackages.end(), l.package);
         if (it == mActivePackages.end())
            continue;
         rank = 2 + std::size_t(it - mActivePackages.begin());
      }
      if (rank < below && rank > bestRank) {
         best = &l;
         bestRank = rank;
      }
   }
   return best;
}

Callee MemoryHost::toCallee(const Layer* l) const
{
   Callee c;
   if (l) {
      // The callee borrows the definition from the layer. Redefining the function replaces that
      // pointer, which is one reason defineFunction raises the generation.
      c.script = l->script.get();
      c.native = l->native;
   }
   return c;
}

// A given namespace is searched along with its parents, without falling back to the global
// functions.
Callee MemoryHost::findFunction(Name nameSpace, Name name)
{
   Namespace* s = nameSpace ? ns(nameSpace) : &mGlobalNs;
   return findMethod(s, name);
}

NamespaceRef MemoryHost::objectNamespace(ObjectRef obj)
{
   const Object* o = static_cast<const Object*>(obj.ptr);
   // Before registration an object has no namespace of its own yet, so its class serves.
   return o->nameSpace ? ns(o->nameSpace) : ns(o->className);
}

Callee MemoryHost::findMethod(NamespaceRef nsRef, Name name)
{
   for (const Namespace* s = static_cast<const Namespace*>(nsRef); s; s = s->parent) {
      auto it = s->entries.find(name);
      // A name whose layers all belong to inactive packages counts as not found here, and the
      // search goes on in the parent namespace.
      if (it != s->entries.end())
         if (const Layer* l = activeLayer(it->second))
            return toCallee(l);
   }
   return {};
}

Callee MemoryHost::findParent(const ScriptFunctionDef& cur)
{
   Namespace* s = ns(cur.nameSpace);
   auto it = s->entries.find(cur.name);
   if (it != s->entries.end()) {
      std::size_t rank = 1;
      if (cur.package) {
         auto p = std::find(mActivePackages.begin(), mActivePackages.end(), cur.package);
         // The running definition's own rank becomes the limit, so only layers beneath it qualify:
         // from the second active package (rank 3) the first package or the base can be reached.
         // An inactive package gets 1, which excludes every layer and sends the search to the
         // parent namespace, as does a definition outside any package.
         rank = p == mActivePackages.end() ? 1 : 2 + std::size_t(p - mActivePackages.begin());
      }
      if (cur.package)
         if (const Layer* l = activeLayer(it->second, rank))
            return toCallee(l);
   }
   return s->parent ? findMethod(s->parent, cur.name) : Callee{};
}

Value MemoryHost::callNative(const void* native, ObjectRef self, const Value& name, int argc, const Value* args)
{
   const Native* n = static_cast<const Native*>(native);
   // argc leaves out the function name while the bounds include it. A getObject call passes the
   // object and the index, so argc is 2 and total is 3. A bound of 0 is not checked.
   const int total = argc + 1;
   if ((n->minArgs && total < n->minArgs) || (n->maxArgs && total > n->maxArgs)) {
      lines.push_back(std::string("W: ") + n->name + " - wrong number of arguments.");
      return Value();
   }
   std::vector<Value> argv(static_cast<std::size_t>(total));
   argv[0] = name;
   for (int i = 0; i < argc; ++i)
      argv[std::size_t(i) + 1] = args[i];
   return n->fn(self, total, argv.data());
}

// Defining a function again in the same package, or again outside any, replaces that layer where
// it stands; a native base function is overridden this way too. Otherwise a new layer is added,
// which takes effect only if it has no package or its package is active.
void MemoryHost::defineFunction(ScriptFunctionPtr fn)
{
   Namespace* s = ns(fn->nameSpace);
   auto& layers = s->entries[fn->name];
   for (Layer& l : layers)
      if (l.package == fn->package) {
         l.script = std::move(fn);
         l.native = nullptr;
         ++mGeneration;
         return;
      }
   if (fn->package)
      mKnownPackages[fn->package] = true;
   // Braced initializers are evaluated left to right, so the package is read from fn before fn is
   // moved away.
   layers.push_back(Layer{fn->package, std::move(fn), nullptr});
   ++mGeneration;
}

bool MemoryHost::activatePackage(Name package)
{
   // A package is known once some function has been defined in it. Activating an active one
   // changes nothing, so it keeps its place in the order.
   if (!mKnownPackages.count(package) || isActive(package))
      return false;
   mActivePackages.push_back(package);
   ++mGeneration;
   return true;
}

bool MemoryHost::deactivatePackage(Name package)
{
   auto it = std::find(mActivePackages.begin(), mActivePackages.end(), package);
   if (it == mActivePackages.end())
      return false;
   // Packages activated after it go too.
   mActivePackages.erase(it, mActivePackages.end());
   ++mGeneration;
   return true;
}

Value MemoryHost::getGlobal(Name name)
{
   auto it = mGlobals.find(name);
   return it == mGlobals.end() ? Value() : *it->second;
}

// A slot made by globalStorage with create set counts as existing even before anything is assigned
// to it.
bool MemoryHost::hasGlobal(Name name) { return mGlobals.count(name) != 0; }

Value* MemoryHost::globalSlot(Name name)
{
   // A new name first maps to null and then gets a value at the back of the deque. Growing a deque
   // at its end moves no element, so pointers handed out earlier stay usable.
   Value*& slot = mGlobals[name];
   if (!slot)
      slot = &mGlobalValues.emplace_back();
   return slot;
}

void MemoryHost::setGlobal(Name name, const Value& value) { storePrinted(*globalSlot(name), value); }

Value* MemoryHost::globalStorage(Name name, bool create)
{
   if (create)
      return globalSlot(name);
   auto it = mGlobals.find(name);
   return it == mGlobals.end() ? nullptr : it->second;
}

ObjectRef MemoryHost::findObject(const Value& key)
{
   if (key.isNumber()) {
      const double d = key.toNumber();
      // The limits keep the conversion to a 32-bit id in range. A fraction is cut off, so 4099.7
      // finds object 4099.
      if (d < 1 || d > 4294967295.0)
         return {};
      Object* o = object(std::uint32_t(d));
      return ObjectRef{o};
   }
   char buf[32];
   std::string_view t = key.view(buf);
   if (t.empty())
      return {};
   if (t[0] == '/')
      t = t.substr(1);
   // Up to ten digits are taken as an id, and ten digits always fit an unsigned long long. The
   // 32-bit limit is tested afterwards: "4294967296" finds nothing instead of wrapping to 0.
   if (t.size() < 11 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const unsigned long long id = std::stoull(std::string(t));
      return ObjectRef{id <= 0xffffffffull ? object(std::uint32_t(id)) : nullptr};
   }
   // A path "a/b" names member b of a.
   const std::size_t slash = t.find('/');
   // Without a slash the count is npos and the whole text is the name.
   const Name n = findName(t.substr(0, slash));
   auto it = n ? mNames.find(n) : mNames.end();
   if (it == mNames.end())
      return {};
   Object* o = object(it->second);
   while (o && slash != std::string_view::npos) {
      t = t.substr(slash + 1);
      const std::size_t next = t.find('/');
      const Name part = findName(t.substr(0, next));
      Object* found = nullptr;
      for (std::uint32_t m : o->members)
         if (Object* c = object(m); c && c->name == part)
            found = c;
      o = found;
      if (next == std::string_view::npos)
         break;
   }
   return ObjectRef{o};
}

// Gives 0 for no object and also for one not yet registered, as ids are handed out only at
// registration.
std::uint32_t MemoryHost::objectId(ObjectRef obj) { return obj ? static_cast<Object*>(obj.ptr)->id : 0; }

Value MemoryHost::getField(ObjectRef obj, Name field, std::string_view index)
{
   Object* o = static_cast<Object*>(obj.ptr);
   // The index is simply appended to the name: field "pos" with index "0" is stored as "pos0", the
   // same field a script reaches by writing pos0 directly.
   const Name key = index.empty() ? field : intern(std::string(field) + std::string(index));
   const Value* v = o->field(key);
   return v ? *v : Value();
}

void MemoryHost::setField(ObjectRef obj, Name field, std::string_view index, const Value& value)
{
   Object* o = static_cast<Object*>(obj.ptr);
   const Name key = index.empty() ? field : intern(std::string(field) + std::string(index));
   // Storing an empty text removes the field, so a field that was cleared and one never set look
   // alike. Removal also forgets the remembered element places, which might point at the removed
   // value.
   if (value.isEmptyText())
      o->removeField(key);
   else
      o->fieldToSet(key) = value;
}

Name MemoryHost::elementName(Name field, std::uint32_t index)
{
   // Repeated access to one array skips the map lookup. The remembered pointer stays good because
   // rehashing does not move the map's elements, and none is erased here.
   if (field != mLastElementField) {
      mLastElementNames = &mElementNames[field];
      mLastElementField = field;
   }
   std::vector<Name>& names = *mLastElementNames;
   if (index < names.size() && names[index])
      return names[index];
   const Name n = intern(std::string(field) + std::to_string(index));
   // A name that is refused a place in the table is still returned, and is just built again next
   // time.
   if (reachElementIndex(names, index, kMaxElementIndex))
      names[index] = n;
   return n;
}

Value MemoryHost::getFieldElement(ObjectRef obj, Name field, const Value& index)
{
   std::uint32_t k;
   if (!wholeElementIndex(index, kMaxElementIndex, k)) {
      char buf[32];
      return getField(obj, field, index.view(buf));
   }
   Object* o = static_cast<Object*>(obj.ptr);
   // This refers to the cache slot itself, so assigning to it below remembers the value for later
   // reads. The lookup in between leaves the object's cache alone, which keeps the reference good.
   Value*& place = elementPlace(*o, field, k);
   if (place)
      return *place;
   Value* v = o->field(elementName(field, k));
   // A missing element is not remembered, so each read of it looks again and will find it once it
   // is set.
   if (!v)
      return Value();
   place = v;
   return *v;
}

void MemoryHost::setFieldElement(ObjectRef obj, Name field, const Value& index, const Value& value)
{
   std::uint32_t k;
   if (!wholeElementIndex(index, kMaxElementIndex, k)) {
      char buf[32];
      setField(obj, field, index.view(buf), value);
      return;
   }
   Object* o = static_cast<Object*>(obj.ptr);
   // An empty value must not take this short way: it would leave the field in the table, where
   // removeField has to take it out.
   if (Value* place = elementPlace(*o, field, k); place && !value.isEmptyText()) {
      *place = value;
      return;
   }
   const Name key = elementName(field, k);
   if (value.isEmptyText())
      o->removeField(key);
   else {
      Value& v = o->fieldToSet(key);
      v = value;
      elementPlace(*o, field, k) = &v;
   }
}

Value*& MemoryHost::elementPlace(Object& o, Name field, std::uint32_t index)
{
   // Stands in for indices that get no slot. It is shared by all objects and reset before each
   // use, so a pointer written through it earlier is never taken for another element's value.
   static Value* unkept;
   if (field != o.lastElementField) {
      o.lastElements = &o.elements[field];
      o.lastElementField = field;
   }
   std::vector<Value*>& places = *o.lastElements;
   if (!reachElementIndex(places, index, kMaxElementIndex)) {
      unkept = nullptr;
      return unkept;
   }
   // The reference points into a vector that may grow, so it must not be held across another call
   // for the same field with a higher index.
   return places[index];
}

ObjectRef MemoryHost::createObject(const ObjectDesc& d)
{
   // Being present as a key is what counts, because a class without a parent is stored with a null
   // one.
   if (!mClassParents.count(d.className)) {
      lines.push_back(std::string("E: ") + d.fileLine() + ": Unable to instantiate non-conobject class " +
                      d.className + ".");
      return {};
   }
   auto o = std::make_unique<Object>();
   o->className = d.className;
   o->datablock = d.isDatablock;
   if (!d.name.empty())
      o->name = intern(d.name);
   if (!d.copySource.empty()) {
      const ObjectRef src = findObject(Value(d.copySource));
      // A missing copy source is only reported, and the object is still created, without the
      // copied fields.
      if (!src)
         lines.push_back(std::string("E: ") + d.fileLine() + ": Unable to find copy object " + std::string(d.copySource));
      else
         for (const auto& [n, v] : static_cast<Object*>(src.ptr)->fields)
            o->fieldToSet(n) = *v;
   }
   Object* raw = o.get();
   // mPending owns the object until registerObject takes it over or destroyObject drops it. The
   // raw pointer stays valid through both vector growth and that handover, since only the
   // unique_ptr moves.
   mPending.push_back(std::move(o));
   return ObjectRef{raw};
}

bool MemoryHost::registerObject(ObjectRef obj, ObjectRef parent, bool isDatablock)
{
   Object* o = static_cast<Object*>(obj.ptr);
   auto it = std::find_if(mPending.begin(), mPending.end(), [o](const auto& p) { return p.get() == o; });
   // An object that is not pending is refused, so a second registration cannot give it a new id.
   if (it == mPending.end())
      return false;
   std::unique_ptr<Object> owned = std::move(*it);
   mPending.erase(it);
   o->id = isDatablock ? mNextDatablockId++ : mNextId++;
   o->registered = true;
   // Namespace chain: name -> class field -> superClass field -> class.
   Name chainTop = o->className;
   // Each step links the new name above the last one. A ScriptObject named "obj" with superClass
   // "Base" and class "Derived" gives obj -> Derived -> Base -> ScriptObject, if none of these had
   // another parent before. The fields are read only now, so setting them later changes no links.
   for (const char* f : {"superClass", "class"}) {
      if (const Value* v = o->field(intern(f))) {
         const Name n = intern(v->toString());
         if (n != chainTop) {
            linkNamespace(n, chainTop);
            chainTop = n;
         }
      }
   }
   if (o->name) {
      if (o->name != chainTop)
         linkNamespace(o->name, chainTop);
      chainTop = o->name;
      mNames[o->name] = o->id;
   }
   o->nameSpace = chainTop;
   if (parent) {
      Object* p = static_cast<Object*>(parent.ptr);
      // Members are kept as ids, not pointers, and are resolved through object() when used.
      p->members.push_back(o->id);
      o->parent = p->id;
   }
   mObjects[o->id] = std::move(owned);
   ++mGeneration;
   return true;
}

void MemoryHost::destroyObject(ObjectRef obj)
{
   // Only a pending object can match; a registered one stays where it is.
   std::erase_if(mPending, [&](const auto& p) { return p.get() == obj.ptr; });
}

Value MemoryHost::tagString(std::string_view text)
{
   auto it = std::find(mTags.begin(), mTags.end(), text);
   // The position is taken before emplace_back, which can invalidate the iterator. For a new text
   // it equals the old size, which is the index the text is about to get.
   std::size_t id = std::size_t(it - mTags.begin());
   if (it == mTags.end())
      mTags.emplace_back(text);
   char buf[32];
   // The tag is the byte 1 followed by the position counted from one, so the first text gives that
   // byte and "1". The same text yields the same tag each time.
   const int n = std::snprintf(buf, sizeof buf, "\x01%zu", id + 1);
   return Value(std::string_view(buf, std::size_t(n)));
}

} // namespace Script
