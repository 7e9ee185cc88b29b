/*
 * Fills four entries of the engine's service table with functions that reach the server container
 * and the path manager.
 */
#include "game/sceneSeams.h"

#include "game/engineSeams.h"
#include "sim/pathManager.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

void installSceneServices(EngineServices& services)
{
   services.findInServerContainer = [](std::uint32_t mask, const Box3F& box, std::vector<std::uint32_t>& ids) {
      // Ids are appended to whatever the list already holds.
      SceneContainers::server().findObjects(box, mask, [&](SceneObject* object) { ids.push_back(object->getId()); });
   };
   services.createPathManager = [] { PathManager::create(); };
   services.destroyPathManager = [] { PathManager::destroy(); };
   // Does nothing while no path manager exists.
   services.clearPaths = [] {
      if (PathManager* paths = PathManager::get())
         paths->clearPaths();
   };
}
