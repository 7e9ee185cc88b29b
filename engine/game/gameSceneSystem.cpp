// The scene subsystem as far as it exists: the server container search, the path manager and
// the camera effects (shakes). The scene graphs, detail manager and material map stay as the
// Null ones do until the scene graph lands; they join here (one registration per interface).
#include "game/cameraFX.h"
#include "services/subsystems.h"
#include "sim/pathManager.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <memory>

namespace {

class GameSceneSystem final : public NullSceneSystem {
public:
   void findInServerContainer(std::uint32_t mask, const Box3F& box, std::vector<std::uint32_t>& ids) override
   {
      SceneContainers::server().findObjects(box, mask, [&](SceneObject* object) { ids.push_back(object->getId()); });
   }
   void createPathManager() override { PathManager::create(); }
   void destroyPathManager() override { PathManager::destroy(); }
   void clearPaths() override
   {
      if (PathManager* paths = PathManager::get())
         paths->clearPaths();
   }
   void clearCameraEffects() override { CameraFXManager::shared().clear(); }
};

const SubsystemRegistration<SceneSystem> kRegistration{[]() -> std::unique_ptr<SceneSystem> {
   return std::make_unique<GameSceneSystem>();
}};

} // namespace
