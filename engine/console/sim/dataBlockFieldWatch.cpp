/*
 * Both public methods go through one visitor, forEachSlot, which hands them the address of each
 * data-block pointer stored in the owner. refresh collects the non-null pointers and gives them to
 * mWatched; onDeleted asks mWatched about the deleted object, then walks the fields again to clear
 * the slots that hold it. Nothing is watched until the first refresh.
 */
#include "console/sim/dataBlockFieldWatch.h"

#include "console/console.h"
#include "console/consoleTypes.h"

#include <algorithm>
#include <string>
#include <strings.h>

namespace {

std::string describe(const SimObject* object)
{
   const char* name = object->getDeclaredName();
   return name && *name ? std::string(name) : std::to_string(object->getId());
}

} // namespace

// The skip names are kept as pointers, so their texts must outlive this object.
DataBlockFieldWatch::DataBlockFieldWatch(SimObject* owner, std::initializer_list<const char*> skipFields)
    : mOwner(owner), mSkipFields(skipFields), mWatched(owner)
{
}

template <typename Fn> void DataBlockFieldWatch::forEachSlot(Fn&& fn) const
{
   for (const AbstractClassRep::Field& f : mOwner->getFieldList()) {
      if (!f.hasStorage())
         continue;
      const ConsoleBaseType* type = ConsoleBaseType::getType(f.type);
      if (!type || !type->isDatablockType())
         continue;
      // Case is ignored, and one match leaves out the whole field with all its elements.
      if (std::any_of(mSkipFields.begin(), mSkipFields.end(),
                      [&](const char* skip) { return strcasecmp(skip, f.name) == 0; }))
         continue;
      // A data-block reference field stores a pointer to a class whose first and only base
      // chain is SimObject, so the stored pointer is the SimObject's own address.
      for (std::uint32_t i = 0; i < f.elementCount; ++i)
         fn(f, i, static_cast<SimObject**>(f.storage(mOwner, i)));
   }
}

void DataBlockFieldWatch::refresh()
{
   std::vector<SimObject*> named;
   forEachSlot([&](const AbstractClassRep::Field&, std::uint32_t, SimObject** slot) {
      if (*slot)
         named.push_back(*slot);
   });
   mWatched.assign(named);
}

bool DataBlockFieldWatch::onDeleted(SimObject* gone)
{
   if (!mWatched.isWatching(gone))
      return false;
   mWatched.forget(gone);
   const std::string ownerName = describe(mOwner);
   const std::string goneName = describe(gone);
   forEachSlot([&](const AbstractClassRep::Field& f, std::uint32_t index, SimObject** slot) {
      // Several fields or elements may name the same data block, so the walk goes on after a
      // match.
      if (*slot != gone)
         return;
      *slot = nullptr;
      std::string field = f.name;
      // Element 2 of a four-element field lamp is reported as lamp[2]; a single-element field
      // keeps its bare name.
      if (f.elementCount > 1)
         field += "[" + std::to_string(index) + "]";
      Con::printWarning("%s %s: its %s %s was deleted while in use; the field is empty now.", mOwner->getClassName(),
                        ownerName.c_str(), field.c_str(), goneName.c_str());
   });
   return true;
}
