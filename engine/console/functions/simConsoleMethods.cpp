// Script methods of Sim objects, sets and groups, and the Sim manager's script functions.
#include "console/bind/simConsoleEvents.h"
#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/consoleRegistration.h"
#include "console/sim/simBase.h"
#include "console/sim/simFieldDictionary.h"
#include "platformSDL/scriptFileGate.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

SimObject* findByText(const char* text)
{
   return Sim::findObjectByPath(text);
}

// Posts a copy of argv (from argv[first] on, the name first) as a script call.
std::uint32_t postCall(SimObject* target, SimTime delay, int argc, const char** argv, bool onObject)
{
   // The event is queued for an absolute time, so the delay is added to the current time. The
   // number handed back is the one that cancel, isEventPending and the time queries take.
   return Sim::postEvent(target, std::make_unique<SimConsoleEvent>(argc, argv, onObject), Sim::getCurrentTime() + delay);
}

} // namespace

// --- SimObject ------------------------------------------------------------------------------

ConsoleMethod(SimObject, save, bool, 3, 6, "")
{
   // In these methods argv[2] is the first argument written in the script, so argc > 3 means that
   // a second one was given. Flags left out are false.
   const bool selectedOnly = argc > 3 && Con::readBool(argv[3]);
   const bool childrenOnly = argc > 4 && Con::readBool(argv[4]);
   const bool asDataBlock = argc > 5 && Con::readBool(argv[5]);
   // Asked before anything is written: a refused name ends the call with false and saveToFile is
   // not reached.
   if (!Platform::allowScriptFileChange("SimObject::save", argv[2]))
      return false;
   return object->saveToFile(argv[2], selectedOnly, childrenOnly, asDataBlock);
}

ConsoleMethod(SimObject, setName, void, 3, 3, "")
{
   object->assignName(argv[2]);
}

ConsoleMethod(SimObject, getName, const char*, 2, 2, "")
{
   return object->getDeclaredName() ? object->getDeclaredName() : "";
}

ConsoleMethod(SimObject, getClassName, const char*, 2, 2, "")
{
   return object->getClassName();
}

ConsoleMethod(SimObject, getFieldValue, const char*, 3, 3, "")
{
   return object->readField(StringTable::insert(argv[2]), nullptr);
}

ConsoleMethod(SimObject, setFieldValue, bool, 4, 4, "")
{
   object->writeField(StringTable::insert(argv[2]), nullptr, argv[3]);
   return true;
}

ConsoleMethod(SimObject, assignFieldsFrom, bool, 3, 3, "")
{
   if (SimObject* other = findByText(argv[2]))
      object->copyFieldsFrom(other);
   return true;
}

ConsoleMethod(SimObject, setInternalName, void, 3, 3, "")
{
   object->setInternalName(argv[2]);
}

ConsoleMethod(SimObject, getInternalName, const char*, 2, 2, "")
{
   return object->getInternalName() ? object->getInternalName() : "";
}

ConsoleMethod(SimObject, dumpClassHierarchy, void, 2, 2, "")
{
   object->printClassChain();
}

ConsoleMethod(SimObject, dumpContainerHierarchy, void, 2, 2, "")
{
   object->dumpGroupChain();
}

ConsoleMethod(SimObject, isMemberOfClass, bool, 3, 3, "")
{
   AbstractClassRep* rep = object->getClassRep();
   return rep && rep->isClassNamed(argv[2]);
}

ConsoleMethodIntArgs(SimObject, getId, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->getId());
}

ConsoleMethodIntArgs(SimObject, getGroup, std::int32_t, 2, 2, "")
{
   SimGroup* group = object->getGroup();
   return group ? std::int32_t(group->getId()) : -1;
}

ConsoleMethod(SimObject, delete, void, 2, 2, "")
{
   // Only data blocks are held back: as long as findLiveUser names an object, the call prints an
   // error and deletes nothing. Other objects go straight to deleteObject.
   if (const auto* block = dynamic_cast<const SimDataBlock*>(object))
      if (const SimObject* user = block->findLiveUser()) {
         const char* name = block->getDeclaredName();
         const char* userName = user->getDeclaredName();
         // Missing or empty names are replaced by the id. The std::to_string temporaries live
         // until the whole printError call has ended, so their c_str() pointers stay valid inside
         // it.
         Con::printError("Data block %s is in use by %s %s; it is not deleted.",
                         name && *name ? name : std::to_string(block->getId()).c_str(), user->getClassName(),
                         userName && *userName ? userName : std::to_string(user->getId()).c_str());
         return;
      }
   object->deleteObject();
}

ConsoleMethod(SimObject, schedule, std::int32_t, 4, 0, "")
{
   // The event carries [method, object id, arguments...].
   std::vector<const char*> call;
   // For obj.schedule(100, "fire", 7) the list becomes "fire", the object's id and "7". The vector
   // is gone when this method returns, so the event must not keep a pointer to it.
   call.push_back(argv[3]);
   call.push_back(object->getIdString());
   for (int i = 4; i < argc; ++i)
      call.push_back(argv[i]);
   // atof gives 0 for text that is no number, which makes the event due at the current time.
   const SimTime delay = SimTime(std::atof(argv[2]));
   return std::int32_t(postCall(object, delay, int(call.size()), call.data(), true));
}

ConsoleMethodIntArgs(SimObject, getDynamicFieldCount, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->getDynamicFieldCount());
}

ConsoleMethod(SimObject, getDynamicField, const char*, 3, 3, "")
{
   // The index stays signed until it is known not to be negative; cast earlier, -1 would turn into
   // a huge number.
   const long index = std::atol(argv[2]);
   DynamicFieldDictionary* dict = object->getFieldDictionary();
   if (dict && index >= 0) {
      const auto entries = dict->entries();
      if (std::size_t(index) < entries.size()) {
         const auto* e = entries[std::size_t(index)];
         // Name and value are joined by a tab, so a script can take them apart with getField:
         // field 0 is the name, and the value starts at field 1.
         return Con::returnString(std::string(e->slotName) + "\t" + e->text());
      }
   }
   Con::printWarning("Invalid dynamic field index passed to SimObject::getDynamicField!");
   return "";
}

ConsoleMethod(SimObject, dump, void, 2, 2, "")
{
   object->dump();
}

ConsoleMethodIntArgs(SimObject, getType, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->getType());
}

ConsoleMethod(SimObject, isMethod, bool, 3, 3, "")
{
   return object->hasMethod(argv[2]);
}

ConsoleMethod(SimObject, setHidden, void, 3, 3, "")
{
   object->applyHidden(Con::readBool(argv[2]));
}

ConsoleMethod(SimObject, isHidden, bool, 2, 2, "")
{
   return object->readHiddenField();
}

ConsoleMethod(SimObject, isChildOfGroup, bool, 3, 3, "")
{
   // The cast gives null for an unknown object as well as for one that is not a SimGroup, so both
   // reach isChildOfGroup as null.
   return object->isChildOfGroup(dynamic_cast<SimGroup*>(findByText(argv[2])));
}

// --- SimSet ---------------------------------------------------------------------------------

ConsoleMethod(SimSet, add, void, 3, 0, "")
{
   for (int i = 2; i < argc; ++i) {
      // Each argument is handled by itself: an unknown object is reported and the ones after it
      // are still added.
      if (SimObject* member = findByText(argv[i]))
         object->addObject(member);
      else
         Con::printMessage("Set::add: Object \"%s\" doesn't exist", argv[i]);
   }
}

ConsoleMethod(SimSet, remove, void, 3, 0, "")
{
   for (int i = 2; i < argc; ++i) {
      SimObject* member = findByText(argv[i]);
      // Membership is tested first, so removeObject is called only for a real member. An unknown
      // object and a non-member get the same message.
      if (member && object->isMember(member))
         object->removeObject(member);
      else
         Con::printMessage("Set::remove: Object \"%s\" does not exist in set", argv[i]);
   }
}

ConsoleMethod(SimSet, clear, void, 2, 2, "")
{
   // Takes members from the back until none is left, so the loop relies on removeObject making the
   // set smaller each time.
   while (!object->empty())
      object->removeObject(object->last());
}

ConsoleMethod(SimSet, clearAndDelete, void, 2, 2, "")
{
   // A set owns nothing, so first let go of everything, then delete in member order.
   std::vector<SimObjectPtr<SimObject>> members(object->begin(), object->end());
   while (!object->empty())
      object->removeObject(object->last());
   // Deleting one member may take others with it. The list holds SimObjectPtr instead of plain
   // pointers so that the test can skip members that are already gone.
   for (SimObjectPtr<SimObject>& member : members)
      if (member)
         member->deleteObject();
}

ConsoleMethod(SimSet, listObjects, void, 2, 2, "")
{
   for (SimObject* member : *object) {
      const bool isSet = dynamic_cast<SimSet*>(member) != nullptr;
      if (member->getName())
         Con::printMessage("   %d,\"%s\": %s %s", member->getId(), member->getDeclaredName(), member->getClassName(),
                           isSet ? "(g)" : "");
      else
         Con::printMessage("   %d: %s %s", member->getId(), member->getClassName(), isSet ? "(g)" : "");
   }
}

ConsoleMethodIntArgs(SimSet, getCount, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->size());
}

ConsoleMethodIntArgs(SimSet, getObject, std::int32_t, 3, 3, "")
{
   // Kept in 64 bits until the range is checked; narrowed earlier, a large index could wrap round
   // to a valid one.
   const std::int64_t index = args[2];
   if (index < 0 || std::size_t(index) >= object->size()) {
      Con::printMessage("Set::getObject index out of range.");
      return -1;
   }
   return std::int32_t(object->at(std::uint32_t(index))->getId());
}

ConsoleMethod(SimSet, getObjectByName, std::int32_t, 3, 3, "")
{
   SimObject* member = findByText(argv[2]);
   if (!member) {
      Con::printMessage("SimSet::getObjectByName: %s is not an object.", argv[2]);
      return -1;
   }
   // The lookup above is not limited to this set, so an object that exists elsewhere has to be
   // told apart from a member here.
   if (!object->isMember(member)) {
      Con::printMessage("SimSet::getObjectByName: %s is not a member of %s.", argv[2],
                        object->getName() ? object->getName() : object->getIdString());
      return -1;
   }
   return std::int32_t(member->getId());
}

ConsoleMethod(SimSet, isMember, bool, 3, 3, "")
{
   SimObject* member = findByText(argv[2]);
   if (!member) {
      Con::printMessage("SimSet::isMember: %s is not an object.", argv[2]);
      return false;
   }
   return object->isMember(member);
}

ConsoleMethod(SimSet, bringToFront, void, 3, 3, "")
{
   if (SimObject* member = findByText(argv[2]))
      object->bringObjectToFront(member);
}

ConsoleMethod(SimSet, pushToBack, void, 3, 3, "")
{
   if (SimObject* member = findByText(argv[2]))
      object->pushObjectToBack(member);
}

ConsoleMethod(SimSet, reorderChild, void, 4, 4, "")
{
   SimObject* member = findByText(argv[2]);
   SimObject* before = findByText(argv[3]);
   if (member && before)
      object->reorderObject(member, before);
}

ConsoleMethod(SimSet, reorder, void, 4, 4, "")
{
   // Does the same as reorderChild. If either object is unknown the order stays as it is, without
   // a message.
   SimObject* member = findByText(argv[2]);
   SimObject* before = findByText(argv[3]);
   if (member && before)
      object->reorderObject(member, before);
}

// --- SimGroup -------------------------------------------------------------------------------

ConsoleMethod(SimGroup, allowDuplicateObjects, void, 3, 3, "")
{
   object->setAllowDuplicates(Con::readBool(argv[2]));
}

ConsoleMethod(SimGroup, allowAnonymousObjects, void, 3, 3, "")
{
   object->setAllowAnonymous(Con::readBool(argv[2]));
}

ConsoleMethod(SimGroup, findObjectByInternalName, std::int32_t, 3, 4, "")
{
   // find is used instead of insert, so asking for an unknown name does not add it to the string
   // table. A name that is not in the table skips the search and gives 0.
   StringTableEntry name = StringTable::find(argv[2]);
   const bool below = argc > 3 && Con::readBool(argv[3]);
   SimObject* found = name ? object->findObjectByInternalName(name, below) : nullptr;
   return found ? std::int32_t(found->getId()) : 0;
}

// --- Sim functions --------------------------------------------------------------------------

ConsoleFunction(deleteDataBlocks, void, 1, 1, "")
{
   // Calls deleteObject directly, so the in-use test of the script method delete does not apply
   // here. The loop ends only because a deleted block leaves the group. The ids are reset
   // afterwards, when the group is empty, and also when there is no group.
   if (SimDataBlockGroup* group = Sim::getDataBlockGroup())
      while (!group->empty())
         group->last()->deleteObject();
   SimDataBlock::resetDataBlockIds();
}

ConsoleFunction(schedule, std::int32_t, 4, 0, "")
{
   SimObject* target = Sim::findObjectByPath(argv[2]);
   if (!target) {
      // Only a target that begins with '0' falls back to the root group, as in schedule(500, 0,
      // "tick"). Any other unknown target gives 0 and nothing is posted.
      if (argv[2][0] != '0')
         return 0;
      target = Sim::getRootGroup();
   }
   const SimTime delay = SimTime(std::atof(argv[1]));
   // The first three entries are the function's own name, the delay and the target. For
   // schedule(500, 0, "tick", 1) argc is 5, so two entries are passed on: "tick" and "1".
   return std::int32_t(postCall(target, delay, argc - 3, argv + 3, false));
}

ConsoleFunction(cancel, void, 2, 2, "")
{
   // schedule returns the number as a signed 32-bit value, so a large one reaches the script as
   // negative. Reading 64 bits and then casting restores it: "-1" becomes 4294967295 again.
   Sim::cancelEvent(std::uint32_t(std::atoll(argv[1])));
}

ConsoleFunction(isEventPending, bool, 2, 2, "")
{
   return Sim::isEventPending(std::uint32_t(std::atoll(argv[1])));
}

ConsoleFunctionIntArgs(getEventTimeLeft, std::int32_t, 2, 2, "")
{
   return std::int32_t(Sim::getEventTimeLeft(std::uint32_t(args[1])));
}

ConsoleFunctionIntArgs(getScheduleDuration, std::int32_t, 2, 2, "")
{
   return std::int32_t(Sim::getScheduleDuration(std::uint32_t(args[1])));
}

ConsoleFunctionIntArgs(getTimeSinceStart, std::int32_t, 2, 2, "")
{
   return std::int32_t(Sim::getTimeSinceStart(std::uint32_t(args[1])));
}

ConsoleFunction(nameToID, std::int32_t, 2, 2, "")
{
   SimObject* object = Sim::findObjectByPath(argv[1]);
   // An unknown object gives -1 here but 0 in findObject, so scripts must test the two results
   // differently.
   return object ? std::int32_t(object->getId()) : -1;
}

ConsoleFunction(isObject, bool, 2, 2, "")
{
   // The empty text and a plain "0" are answered without a lookup, so they never count as objects.
   // A longer text such as "01" is still looked up.
   if (!argv[1][0] || (argv[1][0] == '0' && !argv[1][1]))
      return false;
   return Sim::findObjectByPath(argv[1]) != nullptr;
}

ConsoleFunction(findObject, std::int32_t, 2, 2, "")
{
   SimObject* object = Sim::findObjectByPath(argv[1]);
   return object ? std::int32_t(object->getId()) : 0;
}
