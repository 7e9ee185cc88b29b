#pragma once
// SceneSystem: the world's managers that start-up, shutdown and the script library reach: the
// client and server scene graphs with their roots and the decal manager, the detail manager,
// the material property map, the server container search, the path manager and the camera
// effects. NullSceneSystem does nothing and finds nothing until the scene layer installs its own.
//
// Lifetime: owned by the program's Subsystems; the managers live from their create to their
// destroy call, made by the game object in its fixed start-up and shutdown order.
// Thread: main thread only.
// Failure: a search with nothing to search finds nothing (the result list stays as it is).

#include <cstdint>
#include <vector>

class Box3F;

class SceneSystem {
public:
   virtual ~SceneSystem() = default;

   // Client and server scene graphs, their roots and the decal manager.
   virtual void createSceneGraphs() = 0;
   virtual void destroySceneGraphs() = 0;
   virtual void createDetailManager() = 0;
   virtual void destroyDetailManager() = 0;
   virtual void createMaterialPropertyMap() = 0;
   // Appends the ids of the server container's objects that match mask and touch box.
   virtual void findInServerContainer(std::uint32_t mask, const Box3F& box, std::vector<std::uint32_t>& ids) = 0;

   // Paths and camera effects.
   virtual void createPathManager() = 0;
   virtual void destroyPathManager() = 0;
   virtual void clearPaths() = 0;
   virtual void clearCameraEffects() = 0;
};

class NullSceneSystem : public SceneSystem {
public:
   void createSceneGraphs() override {}
   void destroySceneGraphs() override {}
   void createDetailManager() override {}
   void destroyDetailManager() override {}
   void createMaterialPropertyMap() override {}
   void findInServerContainer(std::uint32_t, const Box3F&, std::vector<std::uint32_t>&) override {}
   void createPathManager() override {}
   void destroyPathManager() override {}
   void clearPaths() override {}
   void clearCameraEffects() override {}
};
