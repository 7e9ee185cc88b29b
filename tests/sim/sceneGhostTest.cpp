// The ghost side of scene objects through a real loopback connection: no physics on
// ghosts, and the debug view drawing the server object's box through its ghost.
#include "../net/netFixture.h"
#include "../physics/physicsFixture.h"
#include "physics/physicsWorld.h"
#include "sceneFixture.h"
#include "sim/sceneContainer.h"

namespace {

// Joins a loopback client and server to a physics world, so that a server object and its ghost
// live in one process. The test registers a ScenePiece on the server, pumps updates across, then
// compares the two sides and what each draws.
class SceneGhosts : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      Physics::initPhysicsWorld();
      connectClient();
      mServer->activateGhosting();
   }
   // The network side goes first, while the physics world its objects' geometries belong to still
   // exists.
   void TearDown() override
   {
      NetTest::TearDown();
      Physics::shutdownPhysicsWorld();
   }
};

} // namespace

TEST_F(SceneGhosts, ServersGetTheDefaultBoxGhostsDrawItThroughTheirServerObject)
{
   auto* server = new ScenePiece;
   server->setGhostable(true);
   server->setScopeAlways(true);
   server->setCollisionCategory(0x20000);
   ASSERT_TRUE(adopt(server));
   server->setWorldPosition(Point3F(3, 4, 5));
   // Several rounds give the ghost time to be created and to receive its transform.
   pump(4);
   auto* ghost = dynamic_cast<ScenePiece*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(ghost->isGhost());
   EXPECT_EQ(ghost->getServerObject(), server);
   EXPECT_EQ(ghost->getContainer(), &SceneContainers::client());
   EXPECT_EQ(server->getContainer(), &SceneContainers::server());
   EXPECT_NE(server->getPhysicsGeom(), nullptr);
   EXPECT_EQ(ghost->getPhysicsGeom(), nullptr) << "ghosts build nothing";
   // ScenePiece's packUpdate adds only the transform to the base's data, so the ghost keeps its
   // category of 0.
   EXPECT_EQ(ghost->getCollisionCategory(), 0u) << "bits are not sent by the base";
   EXPECT_TRUE(ghost->takeTransformChanged());

   RecordingDebugDevice device;
   Physics::setDebugDevice(&device);
   const ColorF white(1, 1, 1, 1);
   server->renderPhysicsShape(white, false, white);
   EXPECT_TRUE(device.calls.empty()) << "a server object drawn directly draws nothing";
   // The ghost has no geometry of its own, so the box comes from the server object found through
   // getServerObject.
   ghost->renderPhysicsShape(white, false, white);
   Physics::setDebugDevice(nullptr);
   EXPECT_NE(std::find(device.calls.begin(), device.calls.end(), "multMatrix 2 at 3 4 5"), device.calls.end());
}
