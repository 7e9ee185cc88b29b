// The script methods of StatePropInstance: state changes, the joint display, the sequence
// dump, the trigger hand-off to the prop, the state lookup and the four context slots.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/world/contextDatablock.h"
#include "game/stateProp/statePropInstance.h"
#include "game/world/trigger.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstdlib>
#include <string>

namespace {

// Looks the text up through the Sim and answers null after printing an error, so callers test the
// result and leave the slots as they are on failure.
ContextDatablock* findContext(const char* text)
{
   ContextDatablock* context = nullptr;
   if (!Sim::findObject(text, context))
      Con::printError("Object: %d is not a ContextDatablock", std::atoi(text));
   return context;
}

} // namespace

ConsoleMethod(StatePropInstance, SetNewStateAndForceSilentUpdate, void, 3, 3, "")
{
   object->setStateName(argv[2]);
   // With no ghost, or when the client object is this very object, the state changes without the
   // silent flag.
   if (StatePropInstance* ghost = object->getClientObject(); ghost && ghost != object)
      ghost->setSilentOnce();
}

ConsoleMethod(StatePropInstance, toggleJointDisplay, void, 2, 0, "")
{
   object->toggleJointDisplay();
}

ConsoleMethod(StatePropInstance, dumpShapeSequences, void, 2, 0, "")
{
   const TSShapeInstance* shapeInstance = object->getInstanceShape();
   if (!shapeInstance) {
      Con::printMessage("StatePropInstance has no shape instance.");
      return;
   }
   const TSShape* shape = shapeInstance->getShape();
   Con::printMessage("Sequences:");
   for (std::size_t i = 0; i < shape->sequences.size(); ++i) {
      const TSShape::Sequence& sequence = shape->sequences[i];
      // A sequence without a name index is still listed, with an empty name; the number in
      // brackets is its keyframe count.
      const std::string name = sequence.nameIndices.empty() ? std::string() : shape->getName(sequence.nameIndices[0]);
      Con::printMessage("  %i: %s (%i)", int(i), name.c_str(), int(sequence.numKeyframes));
   }
}

ConsoleMethod(StatePropInstance, onTrigger, void, 5, 5, "")
{
   Trigger* trigger = nullptr;
   if (!Sim::findObject(argv[2], trigger) || !object->getProp())
      return;
   // The value goes through an integer first, so the prop receives a plain number: "3abc" arrives
   // as "3" and "on" as "0".
   const std::string value = std::to_string(std::atoi(argv[4]));
   // The prop's handler gets this instance's id, the trigger's id and the value; the script call's
   // fourth argument is not passed on.
   const char* args[] = {"onTrigger", "", object->getIdString(), trigger->getIdString(), value.c_str()};
   Con::execute(object->getProp(), 5, args);
}

ConsoleMethod(StatePropInstance, hasState, bool, 3, 3, "")
{
   // False without a prop as well as for an unknown name.
   return object->getProp() && object->getProp()->findState(argv[2]);
}

ConsoleMethod(StatePropInstance, addContext, void, 3, 3, "")
{
   if (ContextDatablock* context = findContext(argv[2]))
      object->getContexts()->add(context);
}

ConsoleMethod(StatePropInstance, setContext, void, 4, 4, "")
{
   // The slot index comes before the context, and the slot is given the id of the object found, so
   // the script may pass whatever text the Sim can resolve.
   if (ContextDatablock* context = findContext(argv[3]))
      object->getContexts()->set(std::uint32_t(std::atoi(argv[2])), context->getId());
}

ConsoleMethod(StatePropInstance, removeContext, void, 3, 3, "")
{
   // Takes a numeric id only: unlike addContext no lookup is made, and a name would be read as 0.
   object->getContexts()->remove(SimObjectId(std::atoi(argv[2])));
}

ConsoleMethod(StatePropInstance, getNumContexts, std::int32_t, 2, 2, "")
{
   return std::int32_t(object->getContexts()->count());
}

ConsoleMethod(StatePropInstance, getMaxContexts, std::int32_t, 2, 2, "")
{
   // A constant of the class, the same for every instance and whatever the slots hold.
   return std::int32_t(ContextSlots::kMaxContexts);
}

ConsoleMethod(StatePropInstance, getContext, std::int32_t, 3, 3, "")
{
   return object->getContexts()->getContextId(std::uint32_t(std::atoi(argv[2])));
}
