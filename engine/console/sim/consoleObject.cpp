/*
 * Keeps the registry of native classes, builds their field lists and answers lookups by class
 * name, field name or network id. Each record's constructor pushes it onto the list at sFirst, and
 * initialize later walks that list to link, number and fill the records. While a class's fields
 * are collected, gBuilding points at its list and the ConsoleObject add functions append to it
 * through appendField. Lookup by class name needs only the record list, whereas fields, parents
 * and network ids are there only after initialize.
 */
#include "console/sim/consoleObject.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/sim/simBase.h"
#include "platformSDL/platformAssert.h"

#include <algorithm>
#include <strings.h>
#include <cstdio>
#include <string>

// Constant initialisation sets this before any record's constructor runs, whichever source file
// holds that record.
AbstractClassRep* AbstractClassRep::sFirst = nullptr;
bool AbstractClassRep::sInitialized = false;
std::uint32_t AbstractClassRep::sNetClassCount[NetClassGroupsCount][NetClassTypesCount] = {};
std::uint32_t AbstractClassRep::sNetClassBits[NetClassGroupsCount][NetClassTypesCount] = {};
std::vector<AbstractClassRep*> AbstractClassRep::sNetClassTable[NetClassGroupsCount][NetClassTypesCount];

namespace {
// The field list being built by the initPersistFields that runs now; null outside.
AbstractClassRep::FieldList* gBuilding = nullptr;
// Interned name of the group that addGroup opened and endGroup has not yet closed. New fields are
// stamped with it.
StringTableEntry gOpenGroup = nullptr;
} // namespace

FieldSlot FieldSlotDetail::element(FieldSlot whole, std::uint32_t index)
{
   AssertFatal(index < whole.elementCount, "FieldOfElement: index past the end of the array");
   FieldSlot one = whole;
   // Element 2 of a float array at offset 40 gets offset 40 + 2 * 4 = 48.
   one.offset += std::size_t(index) * whole.elementSize;
   one.elementCount = 1;
   return one;
}

// --- validators -----------------------------------------------------------------------------

void FRangeValidator::validateType(SimObject* object, const char* fieldName, void* storage) const
{
   float& v = *static_cast<float*>(storage);
   // A NaN fails both comparisons, so it goes on to be corrected instead of returning here.
   if (v >= mMin && v <= mMax)
      return;
   const float held = v < mMin ? mMin : (v > mMax ? mMax : mMin); // NaN goes to the minimum
   Con::printWarning("%s::%s - %g is outside %g..%g; using %g.", object ? object->getClassName() : "", fieldName,
                     double(v), double(mMin), double(mMax), double(held));
   v = held;
}

void IRangeValidator::validateType(SimObject* object, const char* fieldName, void* storage) const
{
   std::int32_t& v = *static_cast<std::int32_t*>(storage);
   if (v >= mMin && v <= mMax)
      return;
   const std::int32_t held = v < mMin ? mMin : mMax;
   Con::printWarning("%s::%s - %d is outside %d..%d; using %d.", object ? object->getClassName() : "", fieldName, v,
                     mMin, mMax, held);
   v = held;
}

// --- records --------------------------------------------------------------------------------

AbstractClassRep::AbstractClassRep(const char* className, std::uint32_t netGroupMask, NetClassType netType)
   : mClassName(className), mNetGroupMask(netType == NetClassTypeNone ? 0 : netGroupMask), mNetType(netType)
{
   // -1 means "not in this group"; initialize overwrites it only for the groups the class belongs
   // to.
   std::fill(std::begin(mNetClassId), std::end(mNetClassId), -1);
   mNext = sFirst;
   sFirst = this;
}

// Compares name addresses, not text, so name must come from the string table. Group markers are
// not in the index, but deprecated fields are, so a caller must check hasStorage before it touches
// the object's memory.
const AbstractClassRep::Field* AbstractClassRep::findField(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   auto it = std::lower_bound(mFieldIndex.begin(), mFieldIndex.end(), name,
                              [](const auto& entry, StringTableEntry key) { return entry.first < key; });
   return it != mFieldIndex.end() && it->first == name ? &mFields[it->second] : nullptr;
}

// Climbs the parent links that initialize sets; before that, only the class's own name can match.
bool AbstractClassRep::isClassNamed(const char* name) const
{
   if (!name)
      return false;
   for (const AbstractClassRep* walk = this; walk; walk = walk->mParent)
      if (Con::equalsNoCase(walk->mClassName, name))
         return true;
   return false;
}

AbstractClassRep* AbstractClassRep::findClassRep(const char* className)
{
   if (!className)
      return nullptr;
   for (AbstractClassRep* walk = sFirst; walk; walk = walk->mNext)
      if (Con::equalsNoCase(walk->mClassName, className))
         return walk;
   return nullptr;
}

AbstractClassRep* AbstractClassRep::findClassRep(NetClassGroup group, NetClassType type, std::uint32_t id)
{
   // NetClassTypeNone equals NetClassTypesCount, so it is turned away here before it could index
   // past the table.
   if (group >= NetClassGroupsCount || type >= NetClassTypesCount)
      return nullptr;
   const auto& table = sNetClassTable[group][type];
   return id < table.size() ? table[id] : nullptr;
}

ConsoleObject* AbstractClassRep::createByName(const char* className)
{
   AbstractClassRep* rep = findClassRep(className);
   return rep ? rep->create() : nullptr;
}

ConsoleObject* AbstractClassRep::createByNetId(NetClassGroup group, NetClassType type, std::uint32_t id)
{
   AbstractClassRep* rep = findClassRep(group, type, id);
   return rep ? rep->create() : nullptr;
}

// Numbers the tree depth first, so a class and its descendants fill the half-open range [start,
// end) that isClass tests. If A has children B and C, and B has child D, then A gets 0..4, B 1..3,
// D 2..3 and C 3..4. D's start, 2, lies inside B's range but outside C's.
void AbstractClassRep::numberHierarchy(AbstractClassRep* rep, std::uint32_t& counter)
{
   rep->mClassIdStart = counter++;
   for (AbstractClassRep* child : rep->mChildren)
      numberHierarchy(child, counter);
   rep->mClassIdEnd = counter;
}

// Checks that the parent's records come first, in the same order, by name and offset. The parent's
// list must already be built. The size test comes first so that the loop cannot index past a
// shorter list.
void AbstractClassRep::checkFieldList() const
{
   if (!mParent)
      return;
   const FieldList& inherited = mParent->mFields;
   bool prefix = mFields.size() >= inherited.size();
   for (std::size_t i = 0; prefix && i < inherited.size(); ++i)
      prefix = mFields[i].name == inherited[i].name && mFields[i].offset == inherited[i].offset;
   if (!prefix) {
      std::fprintf(stderr, "%s::initPersistFields does not start with its parent's fields\n", mClassName);
      AssertFatal(false, "initPersistFields must call Parent::initPersistFields first");
   }
}

void AbstractClassRep::initialize()
{
   if (sInitialized)
      return;
   // Set before the work starts, so a call made during start-up returns at once, and isInitialized
   // already gives true by then.
   sInitialized = true;

   std::vector<AbstractClassRep*> all;
   for (AbstractClassRep* walk = sFirst; walk; walk = walk->mNext)
      all.push_back(walk);
   // Name order makes everything below independent of static construction order.
   std::sort(all.begin(), all.end(), [](const AbstractClassRep* a, const AbstractClassRep* b) {
      return strcasecmp(a->mClassName, b->mClassName) < 0;
   });

   std::vector<AbstractClassRep*> roots;
   for (AbstractClassRep* rep : all) {
      // A class whose Parent has no record, such as ConsoleObject itself, becomes a root. Since
      // all is sorted, children are also stored in name order.
      rep->mParent = rep->findParent();
      (rep->mParent ? rep->mParent->mChildren : roots).push_back(rep);
   }
   std::uint32_t counter = 0;
   for (AbstractClassRep* root : roots)
      numberHierarchy(root, counter);

   // Parents before children, so that each list can be checked against its parent's.
   std::vector<AbstractClassRep*> byDepth = all;
   // Numbering gives a parent a lower start than any of its descendants, so sorting by start is
   // enough.
   std::sort(byDepth.begin(), byDepth.end(),
             [](const AbstractClassRep* a, const AbstractClassRep* b) { return a->mClassIdStart < b->mClassIdStart; });
   for (AbstractClassRep* rep : byDepth) {
      rep->mFields.clear();
      // The add functions are static and get no record, so this pointer tells them where to
      // append. Inherited fields arrive by running the parent's initPersistFields again, not by
      // copying its list.
      gBuilding = &rep->mFields;
      gOpenGroup = nullptr;
      rep->buildFieldList();
      gBuilding = nullptr;
      AssertFatal(gOpenGroup == nullptr, "initPersistFields left a field group open");
      rep->checkFieldList();
      rep->mFieldIndex.clear();
      // The index stores positions in mFields, so the list must not be reordered or shortened once
      // this is built.
      for (std::uint32_t i = 0; i < rep->mFields.size(); ++i)
         if (!rep->mFields[i].isGroupStart() && !rep->mFields[i].isGroupEnd())
            rep->mFieldIndex.emplace_back(rep->mFields[i].name, i);
      // Stable: of two fields with one name, the first registered is found.
      std::stable_sort(rep->mFieldIndex.begin(), rep->mFieldIndex.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      rep->mFieldIndex.erase(std::unique(rep->mFieldIndex.begin(), rep->mFieldIndex.end(),
                                         [](const auto& a, const auto& b) { return a.first == b.first; }),
                             rep->mFieldIndex.end());

      rep->mNamespace = Con::lookupNamespace(rep->mClassName);
      // The parent came earlier in byDepth, so its namespace is already set.
      if (rep->mParent)
         Con::linkNamespaces(rep->mParent->mNamespace, rep->mNamespace);
   }

   // Ids are positions in name order within one group and kind. Adding or renaming a class can
   // therefore shift the ids of others, and both ends of a connection need the same set of classes
   // to agree on them.
   for (std::uint32_t g = 0; g < NetClassGroupsCount; ++g) {
      for (std::uint32_t t = 0; t < NetClassTypesCount; ++t) {
         auto& table = sNetClassTable[g][t];
         table.clear();
         for (AbstractClassRep* rep : all)
            if (rep->mNetType == t && (rep->mNetGroupMask & (1u << g)))
               table.push_back(rep);
         for (std::uint32_t id = 0; id < table.size(); ++id)
            table[id]->mNetClassId[g] = std::int32_t(id);
         sNetClassCount[g][t] = std::uint32_t(table.size());
         // Finds the fewest bits that can hold size + 1 different values, one more than the ids
         // use. Three classes need 2 bits, four need 3, and an empty table needs 0.
         std::uint32_t bits = 0;
         while ((1u << bits) < table.size() + 1)
            ++bits;
         sNetClassBits[g][t] = bits;
      }
   }
}

// --- ConsoleObject --------------------------------------------------------------------------

const char* ConsoleObject::getClassName() const
{
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->getClassName() : "";
}

const AbstractClassRep::FieldList& ConsoleObject::getFieldList() const
{
   // Static, because the function returns a reference that must outlive the call.
   static const AbstractClassRep::FieldList kNone;
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->getFieldList() : kNone;
}

const AbstractClassRep::Field* ConsoleObject::findField(StringTableEntry name) const
{
   AbstractClassRep* rep = getClassRep();
   return rep ? rep->findField(name) : nullptr;
}

// Builds a record without appending it, so that callers can add a validator, table or mask first;
// appendField stores a copy, and later changes to the local record would be lost.
AbstractClassRep::Field ConsoleObject::makeField(const char* name, std::int32_t type, FieldSlot slot, const char* docs)
{
   AssertFatal(gBuilding, "fields are added only inside initPersistFields");
   AssertFatal(name && *name, "a field needs a name");
   if (ConsoleBaseType* t = ConsoleBaseType::getType(type)) {
      // Compares the size of one element, not of the whole array, so a bool[4] member is checked
      // against the size of a single bool.
      if (t->getTypeSize() != slot.elementSize) {
         std::fprintf(stderr, "field %s: storage of %u bytes for %s (%zu bytes)\n", name, slot.elementSize,
                      t->getTypeName(), t->getTypeSize());
         AssertFatal(false, "field storage does not match its console type");
      }
   }
   else {
      std::fprintf(stderr, "field %s: console type %d is not registered\n", name, type);
      AssertFatal(false, "field of an unknown console type");
   }
   AbstractClassRep::Field f;
   // Interning gives equal names one address, which findField and checkFieldList rely on when they
   // compare pointers.
   f.name = StringTable::insert(name);
   f.groupName = gOpenGroup;
   f.docs = docs ? docs : "";
   f.type = type;
   f.offset = slot.offset;
   f.elementSize = slot.elementSize;
   f.elementCount = slot.elementCount;
   return f;
}

void ConsoleObject::appendField(const AbstractClassRep::Field& field)
{
   AssertFatal(gBuilding, "fields are added only inside initPersistFields");
   gBuilding->push_back(field);
}

void ConsoleObject::addField(const char* name, std::int32_t type, FieldSlot slot, const char* docs)
{
   appendField(makeField(name, type, slot, docs));
}

void ConsoleObject::addFieldV(const char* name, std::int32_t type, FieldSlot slot, const TypeValidator* validator,
                              const char* docs)
{
   AbstractClassRep::Field f = makeField(name, type, slot, docs);
   // Only the pointer is kept, so the validator must live as long as the class record, normally as
   // a static object.
   f.validator = validator;
   appendField(f);
}

void ConsoleObject::addEnumField(const char* name, FieldSlot slot, const EnumTable& table, const char* docs)
{
   AbstractClassRep::Field f = makeField(name, TypeEnum, slot, docs);
   // The table's address is stored, not a copy, so the table must outlive the record too.
   f.enumTable = &table;
   appendField(f);
}

void ConsoleObject::addFlagField(const char* name, FieldSlot slot, std::uint32_t mask, const char* docs)
{
   // With a mask of 0 the field would select no bit of its word.
   AssertFatal(mask != 0, "a flag field needs its bit");
   AbstractClassRep::Field f = makeField(name, TypeFlag, slot, docs);
   f.flagMask = mask;
   appendField(f);
}

// Skips makeField because there is no storage or console type to check. The negative type makes
// hasStorage false, and the zero element count gives loops over elements nothing to visit. The
// name is still indexed, so findField can recognise it.
void ConsoleObject::addDeprecatedField(const char* name)
{
   AssertFatal(gBuilding, "fields are added only inside initPersistFields");
   AbstractClassRep::Field f;
   f.name = StringTable::insert(name);
   f.groupName = gOpenGroup;
   f.type = AbstractClassRep::DeprecatedFieldType;
   f.elementCount = 0;
   appendField(f);
}

void ConsoleObject::addGroup(const char* groupName, const char* docs)
{
   AssertFatal(gBuilding, "groups are added only inside initPersistFields");
   // One pointer holds the open group, so a second addGroup would overwrite the first name and its
   // endGroup would no longer match.
   AssertFatal(gOpenGroup == nullptr, "field groups do not nest");
   AbstractClassRep::Field f;
   f.name = StringTable::insert(groupName);
   f.groupName = f.name;
   f.docs = docs ? docs : "";
   f.type = AbstractClassRep::StartGroupFieldType;
   f.elementCount = 0;
   appendField(f);
   // From here until endGroup, each field added takes this group name.
   gOpenGroup = f.name;
}

void ConsoleObject::endGroup(const char* groupName)
{
   AssertFatal(gBuilding, "groups are added only inside initPersistFields");
   AbstractClassRep::Field f;
   f.name = StringTable::insert(groupName);
   // Both names are interned, so comparing pointers is enough. This also catches an endGroup
   // without an addGroup, since gOpenGroup is then null.
   AssertFatal(gOpenGroup == f.name, "endGroup names a group that is not open");
   f.groupName = f.name;
   f.type = AbstractClassRep::EndGroupFieldType;
   f.elementCount = 0;
   appendField(f);
   // Clears the group so that later fields belong to none, and so that initialize's check for an
   // open group passes.
   gOpenGroup = nullptr;
}
