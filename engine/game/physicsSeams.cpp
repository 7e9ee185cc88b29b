/*
 * Fills two EngineServices hooks with lambdas that forward to the Physics functions of the same
 * names.
 */
#include "game/physicsSeams.h"

#include "game/engineSeams.h"
#include "physics/physicsWorld.h"

void installPhysicsServices(EngineServices& services)
{
   services.initPhysicsWorld = [] { Physics::initPhysicsWorld(); };
   services.stepPhysicsWorld = [](float seconds) { Physics::stepPhysicsWorld(seconds); };
}
