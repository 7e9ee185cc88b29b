/*
 * Converts object-reference fields between script text and SimObject pointers. Setters resolve one
 * argument through Sim::findObjectByPath; getters pass the pointer to referenceText, which
 * consults the set of live objects before touching it. That set relies on noteObjectBorn and
 * noteObjectGone being called at the two ends of each object's life.
 */
#include "console/simObjectTypes.h"

#include "console/console.h"
#include "console/simBase.h"

#include <cstdio>
#include <unordered_set>

namespace {
std::unordered_set<const SimObject*>& liveObjects()
{
   static std::unordered_set<const SimObject*> sLive;
   return sLive;
}

const char* referenceText(SimObject* object, bool nameOnly, std::size_t size)
{
   if (!object || !Sim::isLiveObject(object))
      return "";
   // A live object gives its name, else its id as digits, such as "1234"; with nameOnly an unnamed
   // one reads as empty.
   if (object->getName())
      return Con::returnString(object->getName());
   if (nameOnly)
      return "";
   char* buf = Con::getReturnBuffer(size);
   std::snprintf(buf, size, "%u", object->getId());
   return buf;
}
} // namespace

namespace Sim::detail {
void noteObjectBorn(const SimObject* object) { liveObjects().insert(object); }
void noteObjectGone(const SimObject* object) { liveObjects().erase(object); }
} // namespace Sim::detail

bool Sim::isLiveObject(const SimObject* object)
{
   // Only the address is compared, so a pointer to a deleted object can be asked about without
   // reading its memory.
   return object && liveObjects().count(object) != 0;
}

ConsoleType(TypeSimObjectPtr, SimObject*, "SimObjectPtr")
ConsoleSetType(TypeSimObjectPtr)
{
   if (argc != 1) {
      Con::printMessage("(TypeSimObjectPtr) Cannot set multiple args to a single S32.");
      return;
   }
   *static_cast<SimObject**>(dptr) = Sim::findObjectByPath(argv[0]);
}
ConsoleGetType(TypeSimObjectPtr)
{
   return referenceText(*static_cast<SimObject* const*>(dptr), false, 256);
}

ConsoleType(TypeSimObjectSmartPtr, SimObject*, "SimObjectPtr")
ConsoleSetType(TypeSimObjectSmartPtr)
{
   if (argc != 1) {
      Con::printMessage("(TypeSimObjectSmartPtr) Cannot set multiple args to a single S32.");
      return;
   }
   // The old object must drop this slot's address before the slot is overwritten, since afterwards
   // nothing here knows which object held it.
   SimObject** slot = static_cast<SimObject**>(dptr);
   if (*slot)
      (*slot)->unregisterPointer(slot);
   *slot = Sim::findObjectByPath(argv[0]);
   if (*slot)
      (*slot)->registerPointer(slot);
}
ConsoleGetType(TypeSimObjectSmartPtr)
{
   return referenceText(*static_cast<SimObject* const*>(dptr), false, 256);
}

ConsoleType(TypeSimObjectName, SimObject*, "SimObjectPtr")
ConsoleSetType(TypeSimObjectName)
{
   if (argc != 1) {
      Con::printMessage("(TypeSimObjectName) Cannot set multiple args to a single S32.");
      return;
   }
   *static_cast<SimObject**>(dptr) = Sim::findObjectByPath(argv[0]);
}
ConsoleGetType(TypeSimObjectName)
{
   return referenceText(*static_cast<SimObject* const*>(dptr), true, 128);
}
