/*
 * Holds the pointer to the current set and falls back to a static set, built on first use, while
 * that pointer is null.
 */
#include "services/subsystems.h"

namespace {

Subsystems* gCurrent = nullptr;

Subsystems& nullSet()
{
   static Subsystems set;
   return set;
}

} // namespace

Subsystems::Subsystems() = default;

Subsystems::~Subsystems()
{
   if (gCurrent == this)
      gCurrent = nullptr;
}

Subsystems& Subsystems::current()
{
   return gCurrent ? *gCurrent : nullSet();
}

void Subsystems::makeCurrent(Subsystems* set)
{
   gCurrent = set;
}
