/*
 * Carries out the interpreter's requests on the console: finds and calls functions, reads and
 * writes globals and fields, and builds objects. Values cross as numbers where they can and as
 * texts otherwise, so many operations try a quick path and fall back on a general one. Namespaces,
 * classes and globals, once found, are remembered by interned name. A new object goes from
 * createObject, which lists it as pending, to registerObject or destroyObject, which take it off
 * the list before they act on it.
 */
#include "console/bind/consoleHost.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/script/codeBlock.h"
#include "console/sim/simBase.h"
#include "console/taggedStrings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace Script {

namespace {

// The text of a value as a terminated string: texts are stored terminated, numbers are
// formatted into buf (32 bytes).
const char* cText(const Value& v, char* buf)
{
   if (v.isNumber()) {
      formatNumber(v.toNumber(), buf);
      return buf;
   }
   StrRep* r = v.rep();
   // A value without a rep is the empty text; the literal spares callers a null check.
   return r ? r->data : "";
}

Value textValue(const char* text)
{
   return text && *text ? Value(std::string_view(text)) : Value();
}

// What the "%g" text of a float native's answer reads back as; texts where "%g" prints what
// script numbers print otherwise ("1.23457e+06", "-0", "-nan").
Value floatAnswer(double v)
{
   // "%g" keeps six digits: 999999 prints in full, while 1000000 prints as "1e+06" and 1234567 as
   // "1.23457e+06". That is why whole numbers from 1e6 up must be handed back as text.
   if (!std::isfinite(v) || (v == 0 && std::signbit(v)) || (isPrintedWhole(v) && std::fabs(v) >= 1e6)) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v);
      return Value(std::string_view(buf));
   }
   return printedNumber(v);
}

SimObject* simObject(ObjectRef obj)
{
   return static_cast<SimObject*>(obj.ptr);
}

// An index text handed over as a view: copied so that it is terminated.
struct IndexText {
   explicit IndexText(std::string_view index) : text(index) {}
   // An empty index becomes null, which the field calls take as no index. The pointer is good only
   // while this IndexText lives, so callers keep it in a local.
   const char* get() const { return text.empty() ? nullptr : text.c_str(); }
   std::string text;
};

} // namespace

ConsoleHost::~ConsoleHost()
{
   // What is left here never registered, so it is deleted directly and not through deleteObject.
   for (SimObject* obj : mPending)
      delete obj;
}

std::uint64_t ConsoleHost::generation() const
{
   return Namespace::generation();
}

const std::uint32_t* ConsoleHost::generationCounter() const
{
   return Namespace::generationCounter();
}

Namespace* ConsoleHost::namespaceNamed(Name name)
{
   if (!name)
      return Namespace::global();
   // Namespaces live for the program, so a found one may be remembered.
   if (auto it = mNamespaces.find(name); it != mNamespaces.end())
      return it->second;
   Namespace* ns = Namespace::findExisting(name);
   // Only a hit is remembered: a namespace missing now may be made later, and a stored null would
   // hide it.
   if (ns)
      mNamespaces.emplace(name, ns);
   return ns;
}

Callee ConsoleHost::toCallee(const void* entryPtr)
{
   const auto* e = static_cast<const Namespace::Entry*>(entryPtr);
   Callee c;
   if (!e)
      return c;
   // A script entry without code gives an empty Callee, just as a missing function does. Entries
   // of the other types go out as the entry pointer itself, which callNative later takes back.
   if (e->mType == Namespace::Entry::ScriptFunction) {
      if (e->mCode)
         c.script = e->mCode->functionAt(e->mFunctionOffset);
   }
   else
      c.native = e;
   return c;
}

Callee ConsoleHost::findFunction(Name nameSpace, Name name)
{
   Namespace* ns = namespaceNamed(nameSpace);
   return ns ? toCallee(ns->lookup(name)) : Callee{};
}

NamespaceRef ConsoleHost::objectNamespace(ObjectRef obj)
{
   return obj ? simObject(obj)->getNamespace() : nullptr;
}

Callee ConsoleHost::findMethod(NamespaceRef ns, Name name)
{
   if (!ns)
      return {};
   return toCallee(const_cast<Namespace*>(static_cast<const Namespace*>(ns))->lookup(name));
}

Namespace* ConsoleHost::entryHolder(Name nameSpace, Name package)
{
   Namespace* base = nameSpace ? Namespace::findExisting(nameSpace) : Namespace::global();
   if (!base)
      return nullptr;
   // A package that is not active has traded nothing, so its entries are still in its own
   // namespace.
   if (package && !Namespace::isPackageActive(package))
      return Namespace::findExisting(nameSpace, package);
   // Active layers of this namespace, in activation order: each layer holds the entries that
   // were on top before its package came, the base holds the newest package's.
   std::vector<Namespace*> layers;
   // Runs parallel to layers: packages[i] owns layers[i]. Active packages that have no layer for
   // this namespace are in neither list, so they do not shift the positions.
   std::vector<Name> packages;
   for (Name p : Namespace::activePackages())
      if (Namespace* layer = Namespace::findExisting(nameSpace, p)) {
         layers.push_back(layer);
         packages.push_back(p);
      }
   // Entries outside packages moved into the oldest layer when its package came.
   if (!package)
      return layers.empty() ? base : layers.front();
   // With A and then B active, A's layer holds the plain entries, B's layer holds A's and the base
   // holds B's. So A (i = 0) answers layers[1], and B (i = 1) has no next layer and answers base.
   for (std::size_t i = 0; i < packages.size(); ++i)
      if (packages[i] == package)
         return i + 1 < layers.size() ? layers[i + 1] : base;
   // Reached when the package is active but has no layer for this namespace.
   return base;
}

Callee ConsoleHost::findParent(const ScriptFunctionDef& current)
{
   // The search starts one step above the namespace that holds the running function's entries, so
   // it does not begin with that function itself. The holder is worked out afresh on each call,
   // because it changes as packages come and go.
   Namespace* holder = entryHolder(current.nameSpace, current.package);
   if (!holder || !holder->getParent())
      return {};
   return toCallee(holder->getParent()->lookup(current.name));
}

Value ConsoleHost::callNative(const void* native, ObjectRef self, const Value& name, int argCount, const Value* args)
{
   const auto* e = static_cast<const Namespace::Entry*>(native);
   // The native's argv: the name, then the arguments.
   const int argc = argCount + 1;
   // The quick path for natives that can take plain integers. The limit and argCountFits both
   // count the name, so two script arguments make argc 3.
   if (e->mIntArgsCallback && e->mType == Namespace::Entry::IntFunction && argc <= ConsoleRegistration::kMaxIntArgs &&
       e->argCountFits(argc)) {
      // Whole numbers read back from their texts as themselves: no text needed.
      std::int64_t numbers[ConsoleRegistration::kMaxIntArgs + 1];
      // Slot 0 is the place of the function's name, which has no number here; the arguments start
      // at 1.
      numbers[0] = 0;
      int i = 0;
      // Stops at the first argument that is a text or not a whole number. With (3, "x") it ends at
      // i = 1, short of argCount, and the entire call is made again with texts; the native has not
      // run yet.
      while (i < argCount && args[i].isNumber() && isPrintedWhole(args[i].number())) {
         numbers[i + 1] = std::int64_t(args[i].number());
         ++i;
      }
      // With no arguments the loop ends at once and 0 == 0 still takes this path. The answer is
      // cut to 32 bits, the width of a script integer native.
      if (i == argCount)
         return Value(double(std::int32_t(e->mIntArgsCallback(simObject(self), argc, numbers))));
   }
   return callNativeWithTexts(e, self, name, argCount, args);
}

Value ConsoleHost::callNativeWithTexts(const void* native, ObjectRef self, const Value& name, int argCount,
                                       const Value* args)
{
   const auto* e = static_cast<const Namespace::Entry*>(native);
   const int argc = argCount + 1;
   constexpr int kSmall = 16;
   char smallBufs[kSmall][32];
   const char* smallArgs[kSmall];
   std::vector<std::array<char, 32>> bigBufs;
   std::vector<const char*> bigArgs;
   const char** texts = smallArgs;
   // Sixteen texts, the name and 15 arguments, fit on the stack. Beyond that both vectors get
   // their full size before a pointer into them is taken, since a later resize would leave the
   // texts dangling.
   if (argc > kSmall) {
      bigBufs.resize(std::size_t(argc));
      bigArgs.resize(std::size_t(argc));
      texts = bigArgs.data();
   }
   SimObject* obj = simObject(self);
   // A method's object argument is mostly its own id, whose text the object keeps; it is
   // copied, since the call may delete the object.
   const double selfId = obj ? double(obj->getId()) : 0;
   for (int i = 0; i < argc; ++i) {
      char* buf = argc > kSmall ? bigBufs[std::size_t(i)].data() : smallBufs[i];
      const Value& arg = i == 0 ? name : args[i - 1];
      // Without an object no argument is its id, whatever number it holds.
      if (obj && arg.isNumber() && arg.number() == selfId) {
         std::strcpy(buf, obj->getIdString());
         texts[i] = buf;
      }
      else
         texts[i] = cText(arg, buf);
   }
   // Number natives answer numbers: no text on the way back. A float reads back as its
   // printed text would.
   if (e->argCountFits(argc)) {
      // The callback is called directly only for these three types and a fitting count; a wrong
      // count or another type goes through execute below.
      switch (e->mType) {
      case Namespace::Entry::IntFunction:
         return Value(double(e->mIntCallback(obj, argc, texts)));
      case Namespace::Entry::FloatFunction:
         return floatAnswer(double(e->mFloatCallback(obj, argc, texts)));
      case Namespace::Entry::BoolFunction:
         return Value(e->mBoolCallback(obj, argc, texts) ? 1.0 : 0.0);
      default:
         break;
      }
   }
   return textValue(e->execute(argc, texts, obj));
}

void ConsoleHost::defineFunction(ScriptFunctionPtr fn)
{
   // While a package that layers this namespace is active, its entries sit in another
   // namespace; take the packages off, define, and put them back in the same order.
   const std::vector<StringTableEntry> active = Namespace::activePackages();
   bool layered = false;
   // Layers matter if the function's own package is active or if an active package has a layer for
   // its namespace. Otherwise its entries are in their usual place and the packages can stay on.
   for (StringTableEntry p : active)
      if (p == fn->package || Namespace::findExisting(fn->nameSpace, p))
         layered = true;
   // Taking off the oldest package takes off those activated after it too, so one call is enough.
   // The list was copied above because this empties the console's own, and the loop at the end
   // needs it.
   if (layered)
      Namespace::deactivatePackage(active.front());
   Namespace* target = Namespace::find(fn->nameSpace, fn->package);
   // What is remembered is the namespace without its package, since that is where calls by name
   // look; target may be a package's layer.
   if (fn->nameSpace)
      mNamespaces.emplace(fn->nameSpace, Namespace::find(fn->nameSpace));
   target->addScriptFunction(fn->name, fn->block, fn->entry, fn->package);
   if (layered)
      for (StringTableEntry p : active)
         Namespace::activatePackage(p);
}

bool ConsoleHost::activatePackage(Name package)
{
   // An unknown package or one already active is refused, so a package cannot be stacked twice.
   if (!Namespace::isPackage(package) || Namespace::isPackageActive(package))
      return false;
   Namespace::activatePackage(package);
   return true;
}

bool ConsoleHost::deactivatePackage(Name package)
{
   if (!Namespace::isPackageActive(package))
      return false;
   // Packages activated after this one go off with it.
   Namespace::deactivatePackage(package);
   return true;
}

VariableDictionary::Entry* ConsoleHost::globalEntry(Name name, bool create)
{
   VariableDictionary& vars = Con::globalVariables();
   // The map holds raw entry pointers, which may dangle once a variable has been deleted. The
   // dictionary's generation tells of that, and the whole map is then dropped before it is
   // searched.
   if (mGlobalsGeneration != vars.generation()) {
      mGlobals.clear();
      mGlobalsGeneration = vars.generation();
   }
   if (auto it = mGlobals.find(name); it != mGlobals.end())
      return it->second;
   const StringTableEntry key = Con::globalVariableName(name);
   VariableDictionary::Entry* e = create ? vars.add(key) : vars.lookup(key);
   // A miss is not stored, so a variable created later by another route is still found.
   if (e)
      mGlobals.emplace(name, e);
   return e;
}

Value ConsoleHost::getGlobal(Name name)
{
   VariableDictionary::Entry* e = globalEntry(name, false);
   return e ? e->getValue() : Value();
}

bool ConsoleHost::hasGlobal(Name name)
{
   return globalEntry(name, false) != nullptr;
}

void ConsoleHost::setGlobal(Name name, const Value& value)
{
   globalEntry(name, true)->setValue(value);
}

Name ConsoleHost::existingGlobal(std::string_view name)
{
   // The dictionary's names carry the "$".
   const std::string dollarName = "$" + std::string(name);
   // Uses find and not insert: a name that was never interned cannot be a variable's key, and mere
   // questions should not fill the string table. For "foo" the key is "$foo", but the answer is
   // the interned "foo".
   const StringTableEntry key = StringTable::find(std::string_view(dollarName));
   return key && Con::globalVariables().lookup(key) ? intern(name) : nullptr;
}

Value* ConsoleHost::globalStorage(Name name, bool create)
{
   VariableDictionary::Entry* e = globalEntry(name, create);
   // Null can also mean that the entry offers no plain storage, so it does not prove the variable
   // absent; hasGlobal tells that.
   return e ? e->plainValue() : nullptr;
}

Value* ConsoleHost::globalElementStorage(Name base, std::uint32_t index, bool create)
{
   // Runs over one array repeat the same base, so the key is built and checked only when the base
   // changes. The pair holds interned names and no entries, so unlike mGlobals it needs no
   // generation check.
   if (base != mElementBase) {
      const StringTableEntry key = Con::globalVariableName(base);
      // A refused base returns before the pair is touched, so the array remembered before stays
      // valid.
      if (!VariableDictionary::isElementBase(key))
         return nullptr;
      mElementBase = base;
      mElementKey = key;
   }
   return Con::globalVariables().elementValue(mElementKey, index, create);
}

const std::uint32_t* ConsoleHost::globalsGeneration() const
{
   return Con::globalVariables().generationCounter();
}

ObjectRef ConsoleHost::findObject(const Value& key)
{
   if (key.isNumber()) {
      const double d = key.toNumber();
      // The range is tested before the cast, since converting a double outside the range of the
      // integer is undefined. The negated form also turns NaN away. 3.5 passes the range but casts
      // to 3, which differs from 3.5, so it finds nothing.
      if (!(d >= 1 && d <= 4294967295.0) || d != double(std::uint32_t(d)))
         return {};
      return ObjectRef{Sim::findObjectById(SimObjectId(d))};
   }
   char buf[32];
   const char* text = cText(key, buf);
   if (!*text)
      return {};
   return ObjectRef{Sim::findObjectByPath(text)};
}

const std::uint64_t* ConsoleHost::objectGeneration() const
{
   return Sim::lookupGenerationCounter();
}

std::uint32_t ConsoleHost::objectId(ObjectRef obj)
{
   // 0 stands for no object; findObject accepts no id below 1.
   return obj ? simObject(obj)->getId() : 0;
}

namespace {

// The general field paths, kept out of line so that the common cases below need no stack frame.
[[gnu::noinline]] Value readFieldValue(SimObject* o, Name field, std::string_view index)
{
   if (index.empty()) {
      // Dynamic fields without an index are the common case: no text copies on the way.
      if (const DynamicFieldDictionary::Entry* e = o->findDynamicField(field))
         return e->value();
   }
   const IndexText idx(index);
   // Values from this route come back as text, even where the field holds a number.
   return textValue(o->readField(field, idx.get()));
}

[[gnu::noinline]] void writeFieldValue(SimObject* o, Name field, std::string_view index, const Value& value)
{
   const IndexText idx(index);
   if (value.isNumber()) {
      o->writeFieldNumber(field, idx.get(), value.toNumber());
      return;
   }
   // Numbers have left above, so cText points into value itself or at the empty literal, and buf
   // is not written.
   char buf[32];
   o->writeField(field, idx.get(), cText(value, buf));
}

} // namespace

Value ConsoleHost::getField(ObjectRef obj, Name field, std::string_view index)
{
   SimObject* o = simObject(obj);
   // A quick look without an index; a miss here does not mean the field is absent, so the general
   // read follows. The object must exist, as nothing here tests for null.
   if (index.empty()) {
      if (const DynamicFieldDictionary::Slot* s = o->recentDynamicField(field))
         return s->value();
   }
   return readFieldValue(o, field, index);
}

void ConsoleHost::setField(ObjectRef obj, Name field, std::string_view index, const Value& value)
{
   if (value.isNumber() && index.empty())
      simObject(obj)->writeFieldNumber(field, nullptr, value.toNumber());
   else
      writeFieldValue(simObject(obj), field, index, value);
}

namespace {

[[gnu::noinline]] Value readElementValue(SimObject* o, Name field, const Value& index)
{
   std::uint32_t k;
   // k is set only when the index is a whole number within the limit. Index 2 is tried as element
   // 2; 2.5 is not, and goes on as index text.
   if (wholeElementIndex(index, DynamicFieldDictionary::kMaxElementIndex, k))
      if (const DynamicFieldDictionary::Slot* s = o->findDynamicElement(field, k))
         return s->value();
   char buf[32];
   return readFieldValue(o, field, index.view(buf));
}

[[gnu::noinline]] void writeElementValue(SimObject* o, Name field, const Value& index, const Value& value)
{
   std::uint32_t k;
   char buf[32];
   // The order of the conditions matters: k has a value only after wholeElementIndex has agreed,
   // and a refused element write falls through to the general one.
   if (wholeElementIndex(index, DynamicFieldDictionary::kMaxElementIndex, k) &&
       (value.isNumber() ? o->writeDynamicElement(field, k, value.toNumber())
                         : o->writeDynamicElement(field, k, cText(value, buf))))
      return;
   // buf may be used again here, as the attempt above is over and writeFieldValue has a buffer of
   // its own.
   writeFieldValue(o, field, index.view(buf), value);
}

} // namespace

Value ConsoleHost::getFieldElement(ObjectRef obj, Name field, const Value& index)
{
   SimObject* o = simObject(obj);
   std::uint32_t k;
   // As in getField, a miss only sends the read on to the fuller search in readElementValue.
   if (wholeElementIndex(index, DynamicFieldDictionary::kMaxElementIndex, k))
      if (const DynamicFieldDictionary::Slot* s = o->knownDynamicElement(field, k))
         return s->value();
   return readElementValue(o, field, index);
}

void ConsoleHost::setFieldElement(ObjectRef obj, Name field, const Value& index, const Value& value)
{
   SimObject* o = simObject(obj);
   std::uint32_t k;
   // The last condition does the write itself, so it must come after the tests of value and index;
   // when it answers false, the write is still to be done below.
   if (value.isNumber() && wholeElementIndex(index, DynamicFieldDictionary::kMaxElementIndex, k) &&
       o->writeKnownElement(field, k, value.number()))
      return;
   writeElementValue(o, field, index, value);
}

namespace {

[[gnu::noinline]] Value readPlainFieldValue(SimObject* o, Name field, std::uint32_t& hint)
{
   // Asks for the slot again, because the caller comes here both when there was none and when the
   // slot holds something other than a number.
   if (const DynamicFieldDictionary::Slot* s = o->dynamicFieldAt(field, hint))
      return s->value();
   return readFieldValue(o, field, std::string_view());
}

} // namespace

Value ConsoleHost::getPlainField(ObjectRef obj, Name field, std::uint32_t& hint)
{
   // A number needs no stack frame; the rest goes out of line.
   SimObject* o = simObject(obj);
   if (const DynamicFieldDictionary::Slot* s = o->dynamicFieldAt(field, hint); s && s->hasNumber())
      return Value(s->number);
   return readPlainFieldValue(o, field, hint);
}

void ConsoleHost::setPlainField(ObjectRef obj, Name field, const Value& value, std::uint32_t& hint)
{
   // Only number writes use hint; other values take the general path and leave it as it was.
   if (value.isNumber())
      simObject(obj)->writeFieldNumberAt(field, value.toNumber(), hint);
   else
      writeFieldValue(simObject(obj), field, std::string_view(), value);
}

AbstractClassRep* ConsoleHost::classNamed(Name name)
{
   if (auto it = mClasses.find(name); it != mClasses.end())
      return it->second;
   AbstractClassRep* rep = AbstractClassRep::findClassRep(name);
   // As with namespaces, a miss is not stored, so a class registered later is still found.
   if (rep)
      mClasses.emplace(name, rep);
   return rep;
}

bool ConsoleHost::takePending(SimObject* obj)
{
   // Searches from the back, where the innermost and newest object sits.
   const auto it = std::find(mPending.rbegin(), mPending.rend(), obj);
   if (it == mPending.rend())
      return false;
   // A reverse iterator's base lies one past its element. For the last of three, it.base() is the
   // end and std::next(it).base() is position 2, the element to erase.
   mPending.erase(std::next(it).base());
   return true;
}

ObjectRef ConsoleHost::createObject(const ObjectDesc& d)
{
   const std::string name(d.name);
   if (!Sim::isInitialized()) {
      Con::printTypedError(Con::Script, "%s: Unable to create %s %s: the simulation is not running.", d.fileLine(),
                           d.className, name.c_str());
      return {};
   }
   AbstractClassRep* rep = classNamed(d.className);
   // A data block declared again under its name is redefined in place.
   if (d.isDatablock && !name.empty()) {
      if (SimObject* existing = Sim::findObjectByName(StringTable::find(name.c_str()))) {
         // The class must be the very same one; a derived class is refused too.
         if (existing->getClassRep() != rep || !dynamic_cast<SimDataBlock*>(existing)) {
            Con::printTypedError(Con::Script, "%s: Cannot re-declare data block %s with a different class.",
                                 d.fileLine(), name.c_str());
            return {};
         }
         // The existing block is not put on the pending list, which is how registerObject knows it
         // again. Neither the copy source nor the arguments are applied to it.
         return ObjectRef{existing};
      }
   }
   ConsoleObject* made = rep ? rep->create() : nullptr;
   if (!made) {
      Con::printTypedError(Con::Script, "%s: Unable to instantiate non-conobject class %s.", d.fileLine(), d.className);
      return {};
   }
   // A class the registry places under SimObject makes SimObjects: no cast by type info.
   static AbstractClassRep* const sSimObjectRep = SimObject::getStaticClassRep();
   // The static cast holds only if the object reports the very class that was asked for and that
   // class lies under SimObject; in other cases the cast is checked at run time.
   SimObject* obj = made->getClassRep() == rep && rep->isClass(sSimObjectRep) ? static_cast<SimObject*>(made)
                                                                               : dynamic_cast<SimObject*>(made);
   if (!obj) {
      delete made;
      Con::printTypedError(Con::Script, "%s: Unable to instantiate non-SimObject class %s.", d.fileLine(), d.className);
      return {};
   }
   // Until the object is on the pending list nobody else owns it, so each failure from here on
   // deletes it before returning.
   if (d.isDatablock && !dynamic_cast<SimDataBlock*>(obj)) {
      delete obj;
      Con::printTypedError(Con::Script, "%s: %s is not a data block class.", d.fileLine(), d.className);
      return {};
   }
   // A missing source prints an error but does not stop the creation. Copying happens before the
   // object is handed back, so fields set on it afterwards override the copied ones.
   if (!d.copySource.empty()) {
      const std::string source(d.copySource);
      if (SimObject* from = Sim::findObjectByPath(source.c_str()))
         obj->copyFieldsFrom(from);
      else
         Con::printTypedError(Con::Script, "%s: Unable to find copy object %s.", d.fileLine(), source.c_str());
   }
   std::vector<std::string> texts;
   std::vector<const char*> args;
   texts.reserve(std::size_t(d.argc));
   for (int i = 0; i < d.argc; ++i)
      texts.push_back(d.argv[i].toString());
   // The pointers are gathered once the texts are complete: had the vector grown in between, short
   // strings would have moved and their c_str() with them.
   for (const std::string& t : texts)
      args.push_back(t.c_str());
   if (!obj->processArguments(d.argc, args.data())) {
      delete obj;
      Con::printTypedError(Con::Script, "%s: Unable to set parameters for %s %s.", d.fileLine(), d.className,
                           name.c_str());
      return {};
   }
   obj->assignName(name.c_str());
   // From here the host owns the object until registerObject or destroyObject takes it back out.
   mPending.push_back(obj);
   return ObjectRef{obj};
}

bool ConsoleHost::registerObject(ObjectRef ref, ObjectRef parent, bool isDatablock)
{
   SimObject* obj = simObject(ref);
   if (!takePending(obj))
      return obj != nullptr; // a redefined data block: already registered
   const char* shownName = obj->getName() ? obj->getName() : "(unnamed)";
   SimDataBlock* block = isDatablock ? dynamic_cast<SimDataBlock*>(obj) : nullptr;
   // The data block id is assigned before registration. On failure the object is still
   // unregistered, so a plain delete is right.
   if (block && !block->assignDataBlockId()) {
      delete obj;
      return false;
   }
   if (!obj->registerObject()) {
      Con::printTypedError(Con::Script, "Register object failed for object %s of class %s.", shownName,
                           obj->getClassName());
      // Once registration has been tried, the object goes through deleteObject instead of a plain
      // delete.
      obj->deleteObject();
      return false;
   }
   if (block) {
      char reason[256] = "";
      // Preloading follows registration, so a block that fails here has to be removed again.
      // reason starts empty so that the error line can print it even if preload leaves it alone.
      if (!block->preload(true, reason)) {
         Con::printTypedError(Con::Script, "Preload failed for %s: %s.", shownName, reason);
         block->deleteObject();
         return false;
      }
      block->onPreloaded();
   }
   if (parent) {
      // A parent that is a set takes the object and ends the matter, without a default group. A
      // parent of another kind is passed over and the object is placed as if it had none.
      if (SimSet* set = dynamic_cast<SimSet*>(simObject(parent))) {
         set->addObject(obj);
         return true;
      }
   }
   // The object may have joined a group while it registered; it then stays there.
   if (!obj->getGroup())
      if (SimGroup* group = obj->getDefaultParentGroup())
         group->addObject(obj);
   return true;
}

void ConsoleHost::destroyObject(ObjectRef ref)
{
   SimObject* obj = simObject(ref);
   // Only a pending object is deleted. A redefined data block is not on the list, so it outlives
   // an abandoned block.
   if (takePending(obj))
      delete obj;
}

Value ConsoleHost::tagString(std::string_view text)
{
   return Value(std::string_view(TaggedStrings::makeValue(text)));
}

void ConsoleHost::printMessage(const char* text)
{
   // The text goes in as an argument and not as the format, so that a "%" in a script's message
   // prints as it is; the warning and error calls below do the same.
   Con::printMessage("%s", text);
}

void ConsoleHost::printWarning(const char* text)
{
   Con::printTypedWarning(Con::Script, "%s", text);
}

void ConsoleHost::printError(const char* text)
{
   Con::printTypedError(Con::Script, "%s", text);
}

bool ConsoleHost::warnUndefinedVariables()
{
   // Read afresh on each call, so a script can switch the warnings while it runs.
   return Con::getBoolVariable("$Con::warnUndefinedVariables");
}

} // namespace Script
