// The inspector's script methods.
#include "gui/editor/guiInspector.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "gui/controls/guiTextEditCtrl.h"

#include <cstdio>
#include <cstdlib>

ConsoleMethod(GuiInspector, inspect, void, 3, 3, "")
{
   SimObject* target = Sim::findObjectByPath(argv[2]);
   if (!target) {
      // Only text that starts with a positive number is reported, such as the id of a deleted
      // object. An empty string, "0" or an unknown name clears the rows without a warning.
      if (std::atoi(argv[2]) > 0)
         Con::printWarning("%s::inspect(): invalid object: %s", argv[0], argv[2]);
      // The old target stays named by getInspectObject.
      object->removeAllGroups();
      return;
   }
   object->inspect(target);
}

ConsoleMethod(GuiInspector, uninspect, void, 2, 2, "")
{
   // Unlike a failed inspect, this drops the target too, so getInspectObject then returns an empty
   // string.
   object->removeAllGroups();
   object->clearTarget();
}

ConsoleMethod(GuiInspector, getInspectObject, const char*, 2, 2, "")
{
   SimObject* target = object->getTarget();
   if (!target)
      return "";
   // An unsigned 32-bit id has at most 10 digits, so 16 bytes hold it with the terminator.
   char* out = Con::getReturnBuffer(16);
   std::snprintf(out, 16, "%u", target->getId());
   return out;
}

ConsoleMethod(GuiInspector, setName, void, 3, 3, "")
{
   if (SimObject* target = object->getTarget())
      target->assignName(StringTable::insert(argv[2]));
}

ConsoleMethod(GuiInspectorField, getData, const char*, 2, 2, "")
{
   return Con::returnString(object->getData());
}

ConsoleMethod(GuiInspectorField, apply, void, 3, 3, "")
{
   // Where the commands built by the rows end up; each row class decides in writeValue how the
   // text is stored.
   object->writeValue(argv[2]);
}

ConsoleMethod(GuiInspectorDynamicField, renameField, void, 3, 3, "")
{
   object->renameField(argv[2]);
}

namespace {
// Registered in the namespace the dynamic group's objects carry; any other object that names
// that namespace in its class field is refused.
void addDynamicFieldCaller(SimObject* target, int, const char**)
{
   if (auto* group = dynamic_cast<GuiInspectorDynamicGroup*>(target))
      group->addDynamicField();
   else
      Con::printWarning("GuiInspectorDynamicGroup::addDynamicField - not a dynamic field group.");
}
// The 2, 2 counts the method name and the object, so script passes no arguments of its own.
const ConsoleRegistration kAddDynamicField("GuiInspectorDynamicGroup", "addDynamicField", &addDynamicFieldCaller, "",
                                           2, 2);
} // namespace
