// What a control character puts in scope: the objects of the server's scene within the scene's
// visible distance of its eye, beside the always-scoped ones.
#include "playerFixture.h"

#include "net/netConnection.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneGraphSeam.h"

using namespace PlayerFixtures;

namespace {

class ControlScope : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      gServerSceneGraph = &mGraph;
      SceneGraphs::setSceneGraphs(nullptr, &mGraph);
      connectClient();
      mServer->activateGhosting();
   }
   void TearDown() override
   {
      for (Player* object : mObjects)
         object->deleteObject();
      SceneGraphs::setSceneGraphs(nullptr, nullptr);
      gServerSceneGraph = nullptr;
      PlayerTest::TearDown();
   }
   Player* place(const char* name, const Point3F& at)
   {
      Player* object = makePlayer("Walker", name);
      object->setGravityEnabled(false); // no floor: a fall would put it back at the origin
      object->setWorldTransform(MatrixF::fromTranslation(at));
      mObjects.push_back(object);
      return object;
   }

   SceneGraph mGraph{false};
   std::vector<Player*> mObjects;
};

TEST_F(ControlScope, TheControlObjectPutsTheServersSceneInScope)
{
   // The visible distance reaches past the farthest position an object can take.
   ASSERT_GT(mGraph.getVisibleDistance(), 1000.0f);
   Player* viewer = place("Viewer", Point3F(0, 0, 0));
   Player* near = place("Near", Point3F(20, 0, 0));
   Player* beyond = place("Beyond", Point3F(-900, 900, 0));
   pump(4);
   EXPECT_LT(mServer->findGhostIndex(near), 0) << "nothing is in scope without a control object";

   mServer->setControlObject(viewer);
   pump(4);
   for (Player* object : {viewer, near, beyond})
      EXPECT_GE(mServer->findGhostIndex(object), 0) << object->getName();

   // Without a control object the scene leaves the scope again.
   mServer->setControlObject(nullptr);
   pump(4);
   EXPECT_LT(mServer->findGhostIndex(near), 0);
   EXPECT_LT(mServer->findGhostIndex(beyond), 0);
}

} // namespace
