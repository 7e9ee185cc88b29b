#pragma once
// Console types of object references held in persistent fields (storage: SimObject*).
//   TypeSimObjectPtr       shows the name (or id); keeps its value when the target goes, but
//                          reading it then gives "" and never touches the dead object.
//   TypeSimObjectSmartPtr  registered with its target; null once the target is deleted.
//   TypeSimObjectName      shows the name only.

#include "console/consoleTypes.h"

DeclareConsoleType(TypeSimObjectPtr)
DeclareConsoleType(TypeSimObjectSmartPtr)
DeclareConsoleType(TypeSimObjectName)

class SimObject;

namespace Sim {
// True while object is a constructed, not yet destroyed SimObject (the address is not read).
bool isLiveObject(const SimObject* object);
} // namespace Sim
