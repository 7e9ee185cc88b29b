// The scene subsystem as far as it exists: the camera effects (shakes) of the game layer. The
// scene graphs, detail manager, material map, container search and paths stay as the Null
// ones do until the world layer lands; its scene system then takes this one's place (one
// registration per interface) and clears the camera effects as this one does.
#include "game/cameraFX.h"
#include "services/subsystems.h"

#include <memory>

namespace {

class GameSceneSystem final : public NullSceneSystem {
public:
   void clearCameraEffects() override { CameraFXManager::shared().clear(); }
};

const SubsystemRegistration<SceneSystem> kRegistration{[]() -> std::unique_ptr<SceneSystem> {
   return std::make_unique<GameSceneSystem>();
}};

} // namespace
