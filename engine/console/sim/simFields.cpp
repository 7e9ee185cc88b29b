// Field access of Sim objects: persistent fields through their console types, dynamic fields
// through the object's dictionary.
#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/script/scriptValue.h"
#include "console/script/stringEscape.h"
#include "console/sim/simBase.h"
#include "console/sim/simFieldDictionary.h"

#include <algorithm>
#include <strings.h>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The element index of an array text: a bounded decimal read ("12abc" is 12); −1 for a
// negative or unreadable text.
long parseIndex(const char* text)
{
   char* end = nullptr;
   const long v = std::strtol(text, &end, 10);
   // When strtol reads no digits it leaves end at text, and the index is then 0, so an empty index
   // text addresses the first element of a persistent field.
   if (end == text)
      return 0;
   return v < 0 ? -1 : v;
}

// Elements of a dynamic array are plain dictionary entries named by base and index run together:
// "slot" with "3" becomes "slot3". The joined name is inserted in the string table even when the
// caller only reads.
StringTableEntry joinedName(StringTableEntry name, const char* arrayIndex)
{
   std::string joined = name;
   joined += arrayIndex;
   return StringTable::insert(joined.c_str());
}

// A null or empty index means the field itself, so the name is used as it stands and no string is
// built.
inline StringTableEntry dynamicName(StringTableEntry name, const char* arrayIndex)
{
   return !arrayIndex || !*arrayIndex ? name : joinedName(name, arrayIndex);
}

} // namespace

// A name already known as dynamic skips the class search; otherwise a persistent field of that
// name hides the dictionary. A failed lookup gives an empty string, which looks the same as a
// field that holds an empty text.
const char* SimObject::readField(StringTableEntry name, const char* arrayIndex)
{
   if (!name)
      return "";
   if (const AbstractClassRep::Field* f = isKnownDynamic(name) ? nullptr : fieldNamed(name)) {
      if (!isModStaticFields() || !f->hasStorage())
         return "";
      long index = 0;
      // With elementCount 4, index "3" reads the last element and "4" gives an empty string. A
      // null index is accepted only for a field of one element, so an array cannot be read as a
      // whole.
      if (arrayIndex) {
         index = parseIndex(arrayIndex);
         if (index < 0 || std::uint32_t(index) >= f->elementCount)
            return "";
      }
      else if (f->elementCount != 1)
         return "";
      // The address passed is that of element 0; the index goes along separately for the console
      // type to apply.
      const char* text = Con::getTypedData(f->type, static_cast<char*>(static_cast<void*>(this)) + f->offset,
                                           std::uint32_t(index), f->enumTable, f->flagMask);
      return f->filterRead(this, text);
   }
   if (!isModDynamicFields() || !mFieldDictionary)
      return "";
   const char* value = mFieldDictionary->getValue(dynamicName(name, arrayIndex));
   return value ? value : "";
}

// A null answer is stored too, so a name that is no persistent field is remembered just like one
// that is.
const AbstractClassRep::Field* SimObject::fieldNamedSlow(StringTableEntry name) const
{
   // An object's class never changes, so the answer for the name asked last stays right.
   mLastField = findField(name);
   mLastFieldName = name;
   return mLastField;
}

// An entry not marked unshadowed is returned only after the class search finds no persistent field
// of that name.
const DynamicFieldDictionary::Entry* SimObject::findDynamicField(StringTableEntry name) const
{
   if (!mFieldDictionary || !isModDynamicFields())
      return nullptr;
   const DynamicFieldDictionary::Entry* e = mFieldDictionary->find(name);
   return e && (e->unshadowed() || !fieldNamed(name)) ? e : nullptr;
}

// Tells from the dictionary alone, without a class search, that a name is not a persistent field.
// False only means that this is not known yet, so callers go on to ask fieldNamed.
bool SimObject::isKnownDynamic(StringTableEntry name) const
{
   const DynamicFieldDictionary::Entry* e = mFieldDictionary ? mFieldDictionary->find(name) : nullptr;
   return e && e->unshadowed();
}

namespace {

// base followed by index as numbers print; the text fits in out (256 bytes) or the answer is empty.
std::string_view elementName(StringTableEntry base, std::uint32_t index, char* out)
{
   const std::size_t baseLen = std::strlen(base);
   // Ten digits hold the largest 32-bit index, 4294967295. They are produced lowest first, so 120
   // is stored as 0, 2, 1 and copied out in reverse. The do loop runs once for index 0, which
   // gives "0".
   char digits[10];
   std::size_t n = 0;
   do {
      digits[n++] = char('0' + index % 10);
      index /= 10;
   } while (index);
   if (baseLen + n > 256)
      return {};
   std::memcpy(out, base, baseLen);
   for (std::size_t i = 0; i < n; ++i)
      out[baseLen + i] = digits[n - 1 - i];
   // The text has no terminating zero and lives in the caller's buffer, so the view must not
   // outlive it.
   return std::string_view(out, baseLen + n);
}

} // namespace

// Finds an element by base name and number, and remembers the pairing so that the next call for it
// needs no joined name. It creates neither a dictionary nor an entry.
const DynamicFieldDictionary::Slot* SimObject::findDynamicElement(StringTableEntry name, std::uint32_t index)
{
   if (!name || !mFieldDictionary || !isModDynamicFields() || index >= DynamicFieldDictionary::kMaxElementIndex)
      return nullptr;
   if (const DynamicFieldDictionary::Slot* s = mFieldDictionary->knownElement(name, index))
      return s;
   if (fieldNamed(name) && !isKnownDynamic(name))
      return nullptr;
   // First reached by this index: by its name, which exists when any field has it.
   char buf[256];
   const std::string_view joined = elementName(name, index, buf);
   // A find, not an insert: a name the string table lacks cannot be a field's name, and reading
   // leaves the table as it was.
   const StringTableEntry full = joined.empty() ? nullptr : StringTable::find(joined);
   const DynamicFieldDictionary::Entry* e = full ? mFieldDictionary->find(full) : nullptr;
   if (!e)
      return nullptr;
   mFieldDictionary->rememberElement(name, index, e);
   std::uint32_t hint = e->position;
   return mFieldDictionary->slotAt(full, hint);
}

// The storing counterpart of findDynamicElement: it creates the dictionary and the entry when they
// are missing. Null means the element cannot be stored this way, for instance because the base
// name is a persistent field.
DynamicFieldDictionary::Entry* SimObject::dynamicElementToStore(StringTableEntry name, std::uint32_t index)
{
   if (!name || !isModDynamicFields() || index >= DynamicFieldDictionary::kMaxElementIndex)
      return nullptr;
   if (mFieldDictionary)
      if (const DynamicFieldDictionary::Slot* s = mFieldDictionary->knownElement(name, index))
         return s->entry();
   if (fieldNamed(name) && !isKnownDynamic(name))
      return nullptr;
   if (!mFieldDictionary)
      mFieldDictionary = new DynamicFieldDictionary;
   char buf[256];
   const std::string_view joined = elementName(name, index, buf);
   if (joined.empty())
      return nullptr;
   DynamicFieldDictionary::Entry* e = mFieldDictionary->entryFor(StringTable::insert(joined));
   mFieldDictionary->rememberElement(name, index, e);
   return e;
}

bool SimObject::writeDynamicElement(StringTableEntry name, std::uint32_t index, double number)
{
   DynamicFieldDictionary::Entry* e = dynamicElementToStore(name, index);
   if (!e)
      return false;
   mFieldDictionary->storeNumber(*e, number);
   // The hook is given the base name, not the joined element name. The dictionary is sure to exist
   // here, since a non-null entry came from it.
   onDynamicModified(name);
   return true;
}

bool SimObject::writeDynamicElement(StringTableEntry name, std::uint32_t index, const char* text)
{
   if (!text || !*text)
      return false; // a removal goes by name
   DynamicFieldDictionary::Entry* e = dynamicElementToStore(name, index);
   if (!e)
      return false;
   mFieldDictionary->storeText(*e, text);
   onDynamicModified(name);
   return true;
}

// Persistent fields take text through their console type, so the number is formatted and handed to
// writeField. A dynamic field gets the number itself.
void SimObject::writeFieldNumberSlow(StringTableEntry name, const char* arrayIndex, double number)
{
   if (!name)
      return;
   if (!isKnownDynamic(name) && fieldNamed(name)) {
      char text[32];
      Script::formatNumber(number, text);
      writeField(name, arrayIndex, text);
      return;
   }
   if (!isModDynamicFields())
      return;
   if (!mFieldDictionary)
      mFieldDictionary = new DynamicFieldDictionary;
   // Without an index the name itself was just found not to be persistent.
   mFieldDictionary->setNumber(dynamicName(name, arrayIndex), number, !arrayIndex || !*arrayIndex);
   onDynamicModified(name);
}

void SimObject::writeField(StringTableEntry name, const char* arrayIndex, const char* value)
{
   if (!name)
      return;
   if (!value)
      value = "";
   if (const AbstractClassRep::Field* f = isKnownDynamic(name) ? nullptr : fieldNamed(name)) {
      if (!isModStaticFields() || !f->hasStorage())
         return;
      const long index = arrayIndex ? parseIndex(arrayIndex) : 0;
      // A negative index ends the call before the hook below; an index past the end skips the
      // store but still reaches onStaticModified.
      if (index < 0)
         return;
      if (std::uint32_t(index) < f->elementCount) {
         char buffer[2048];
         const char* prepared = value;
         // prepData may answer with text in buffer, so buffer has to stay in scope until
         // setTypedData has used prepared.
         if (ConsoleBaseType* type = ConsoleBaseType::getType(f->type))
            prepared = type->prepData(value, buffer, sizeof buffer);
         if (f->allowsWrite(this, prepared)) {
            char* base = static_cast<char*>(static_cast<void*>(this)) + f->offset;
            Con::setTypedData(f->type, base, std::uint32_t(index), 1, &prepared, f->enumTable, f->flagMask);
            // The validator runs after the store and gets the address of the element itself, so it
            // works on the value already written.
            if (f->validator)
               f->validator->validateType(this, f->name, f->storage(this, std::uint32_t(index)));
         }
      }
      onStaticModified(name);
      return;
   }
   if (!isModDynamicFields())
      return;
   if (!mFieldDictionary)
      mFieldDictionary = new DynamicFieldDictionary;
   // The last argument is true only without an index. A joined name such as "slot3" was never
   // checked against the persistent fields; only its base "slot" was.
   mFieldDictionary->setValue(dynamicName(name, arrayIndex), value, !arrayIndex || !*arrayIndex);
   onDynamicModified(name);
}

// Persistent fields are copied only between objects of the same class, dynamic fields between any
// two. The copy goes straight to setTypedData, past allowsWrite, the validators and the
// modification hooks.
void SimObject::copyFieldsFrom(SimObject* other)
{
   if (!other || other == this)
      return;
   if (other->getClassRep() == getClassRep()) {
      for (const AbstractClassRep::Field& f : getFieldList()) {
         if (!f.hasStorage())
            continue;
         for (std::uint32_t i = 0; i < f.elementCount; ++i) {
            // Held in a string of its own, so the text stays valid while the setter runs, whatever
            // buffer the getter answered from.
            const std::string text = Con::getTypedData(f.type, f.storage(other, 0), i, f.enumTable, f.flagMask);
            const char* argv[] = {text.c_str()};
            Con::setTypedData(f.type, f.storage(this, 0), i, 1, argv, f.enumTable, f.flagMask);
         }
      }
   }
   if (other->mFieldDictionary) {
      if (!mFieldDictionary)
         mFieldDictionary = new DynamicFieldDictionary;
      mFieldDictionary->assignFrom(*other->mFieldDictionary);
   }
}

std::uint32_t SimObject::getDynamicFieldCount() const
{
   return mFieldDictionary ? mFieldDictionary->count() : 0;
}

void SimObject::dump()
{
   Con::printMessage("Member Fields:");
   std::vector<const AbstractClassRep::Field*> fields;
   for (const AbstractClassRep::Field& f : getFieldList())
      if (f.hasStorage())
         fields.push_back(&f);
   // Sorts pointers, leaving the class's field list in its own order; names that differ only in
   // case keep their relative order.
   std::stable_sort(fields.begin(), fields.end(), [](const auto* a, const auto* b) {
      return strcasecmp(a->name, b->name) < 0;
   });
   for (const AbstractClassRep::Field* f : fields) {
      for (std::uint32_t i = 0; i < f->elementCount; ++i) {
         const std::string text =
            Con::expandEscape(Con::getTypedData(f->type, f->storage(this, 0), i, f->enumTable, f->flagMask));
         if (f->elementCount == 1)
            Con::printMessage("  %s = \"%s\"", f->name, text.c_str());
         else
            Con::printMessage("  %s[%u] = \"%s\"", f->name, i, text.c_str());
      }
   }
   Con::printMessage("Tagged Fields:");
   // Dynamic fields print in the order the dictionary hands them out, with no sort.
   if (mFieldDictionary)
      for (const DynamicFieldDictionary::Entry* e : mFieldDictionary->entries())
         Con::printMessage("  %s = \"%s\"", e->slotName, Con::expandEscape(e->text()).c_str());
   Con::printMessage("Methods:");
   if (mNamespace) {
      std::vector<Namespace::Entry*> entries;
      mNamespace->getEntryList(entries);
      for (const Namespace::Entry* e : entries)
         Con::printMessage("  %s() - %s", e->mFunctionName, e->mUsage ? e->mUsage : "");
   }
}
