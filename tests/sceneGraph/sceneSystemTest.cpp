// Start-up and shutdown of the scene graphs through the scene subsystem: both graphs made and
// installed for the scene objects, the client's light manager and decal manager, and all of
// it gone again at shutdown.
#include "console/console.h"
#include "dgl/shader/lightManager.h"
#include "sceneGraph/decalManager.h"
#include "sceneGraph/sceneGraph.h"
#include "services/subsystems.h"
#include "sim/sceneContainer.h"
#include "sim/sceneGraphSeam.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneSystemGraphs, CreateAndDestroy)
{
   Con::init();
   SceneSystem& scene = Subsystems::current().scene();
   SceneGraphSeam* clientStandIn = &SceneGraphs::client();
   LightManager* lightStandIn = &clientLightManager();

   scene.createSceneGraphs();
   ASSERT_NE(gClientSceneGraph, nullptr);
   ASSERT_NE(gServerSceneGraph, nullptr);
   EXPECT_TRUE(gClientSceneGraph->isClient());
   EXPECT_FALSE(gServerSceneGraph->isClient());
   EXPECT_EQ(&SceneGraphs::client(), gClientSceneGraph);
   EXPECT_EQ(&SceneGraphs::server(), gServerSceneGraph);
   EXPECT_EQ(&clientLightManager(), &gClientSceneGraph->getLightManager());
   ASSERT_NE(gDecalManager, nullptr);
   EXPECT_EQ(gClientSceneGraph->getCurrentDecalManager(), gDecalManager);
   EXPECT_EQ(gDecalManager->getSceneGraph(), gClientSceneGraph);
   EXPECT_EQ(gDecalManager->getContainer(), &SceneContainers::client());
   EXPECT_TRUE(gDecalManager->getType() & DecalManager::kTypeBit);
   EXPECT_FLOAT_EQ(gDecalManager->getWorldBox().maxExtents.z, 10000000.0f);

   scene.destroySceneGraphs();
   EXPECT_EQ(gClientSceneGraph, nullptr);
   EXPECT_EQ(gServerSceneGraph, nullptr);
   EXPECT_EQ(gDecalManager, nullptr);
   EXPECT_EQ(&SceneGraphs::client(), clientStandIn);
   EXPECT_EQ(&clientLightManager(), lightStandIn);
   scene.destroySceneGraphs(); // twice is harmless
}

} // namespace
