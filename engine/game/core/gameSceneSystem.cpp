// The scene subsystem as far as it exists: the client and server scene graphs with the client's
// decal manager, the server container search, the path manager and the camera effects
// (shakes). The detail manager and material map stay as the Null ones do until they land;
// they join here (one registration per interface).
#include "game/camera/cameraFX.h"
#include "sceneGraph/decalManager.h"
#include "sceneGraph/sceneGraph.h"
#include "services/subsystems.h"
#include "sim/pathManager.h"
#include "sim/sceneGraphSeam.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <memory>

namespace {

class GameSceneSystem final : public NullSceneSystem {
public:
   ~GameSceneSystem() override { destroySceneGraphs(); }

   // Both graphs, installed for the scene objects; the decal manager joins the client side.
   void createSceneGraphs() override
   {
      if (mClientGraph)
         return;
      mClientGraph = std::make_unique<SceneGraph>(true);
      mServerGraph = std::make_unique<SceneGraph>(false);
      gClientSceneGraph = mClientGraph.get();
      gServerSceneGraph = mServerGraph.get();
      SceneGraphs::setSceneGraphs(gClientSceneGraph, gServerSceneGraph);
      mDecalManager = std::make_unique<DecalManager>();
      gDecalManager = mDecalManager.get();
      SceneContainers::client().addObject(gDecalManager);
      gClientSceneGraph->addObjectToScene(gDecalManager);
   }
   void destroySceneGraphs() override
   {
      if (!mClientGraph)
         return;
      mDecalManager.reset(); // leaves the container and the graph on its way out
      SceneGraphs::setSceneGraphs(nullptr, nullptr);
      gClientSceneGraph = nullptr;
      gServerSceneGraph = nullptr;
      mServerGraph.reset();
      mClientGraph.reset();
   }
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

private:
   std::unique_ptr<SceneGraph> mClientGraph;
   std::unique_ptr<SceneGraph> mServerGraph;
   std::unique_ptr<DecalManager> mDecalManager;
};

const SubsystemRegistration<SceneSystem> kRegistration{[]() -> std::unique_ptr<SceneSystem> {
   return std::make_unique<GameSceneSystem>();
}};

} // namespace
