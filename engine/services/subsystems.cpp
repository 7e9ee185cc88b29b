#include "services/subsystems.h"

namespace {

Subsystems* gCurrent = nullptr;

Subsystems& nullSet()
{
   static Subsystems set;
   return set;
}

} // namespace

Subsystems::Subsystems()
    : mSystems(std::make_unique<NullRenderingSystem>(), std::make_unique<NullSceneSystem>(),
               std::make_unique<NullPhysicsSystem>(), std::make_unique<NullCanvasSystem>(),
               std::make_unique<NullDevToolsSystem>())
{
}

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
