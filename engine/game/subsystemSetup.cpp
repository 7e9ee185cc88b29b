#include "game/subsystemSetup.h"

#include "services/subsystems.h"

void installEngineSubsystems(Subsystems& subsystems)
{
   // No layer implements a subsystem yet: every one stays Null.
   (void)subsystems;
}
