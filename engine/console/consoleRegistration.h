#pragma once
// The console's side of the registration records (services/consoleRegistration.h): the
// records and the ConsoleFunction / ConsoleMethod macros, and the call that collects them.

#include "services/consoleRegistration.h"

namespace Con {
// Hands every record to the console's namespaces (addCommand of its kind). Called by init.
void registerAll();
} // namespace Con
