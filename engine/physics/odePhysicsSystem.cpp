// The ODE physics world as the engine's physics subsystem.
#include "physics/physicsWorld.h"
#include "services/subsystems.h"

#include <memory>

namespace {

class OdePhysicsSystem final : public PhysicsSystem {
public:
   void initPhysicsWorld() override { Physics::initPhysicsWorld(); }
   void stepPhysicsWorld(float seconds) override { Physics::stepPhysicsWorld(seconds); }
};

const SubsystemRegistration<PhysicsSystem> kRegistration{[]() -> std::unique_ptr<PhysicsSystem> {
   return std::make_unique<OdePhysicsSystem>();
}};

} // namespace
