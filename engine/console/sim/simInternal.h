#pragma once
// Shared state of the Sim manager, for the Sim layer's own files only.

#include "console/sim/simBase.h"

namespace Sim::detail {

SimIdDictionary* idDictionary();
SimNameDictionary* nameDictionary();
SimObjectId takeNextObjectId();
// The live-object register behind Sim::isLiveObject.
void noteObjectBorn(const SimObject* object);
void noteObjectGone(const SimObject* object);
// Moves Sim::lookupGeneration on: some object lookup may now answer differently.
void noteLookupChange();

} // namespace Sim::detail
