// The conversation camera through a loopback connection to the local server: the glide from
// the connection's view to the marker, the return glide to the follow camera with the cursor
// off until it ends, and the dialog editor's switch.
#include "presentationFixture.h"

#include "../../net/netFixture.h"
#include "game/camera/followCamera.h"

#include <memory>

namespace {

using namespace presentationtest;

// Connects a client to a server in the same process and watches the conversation camera through
// that connection's view. The fixture brings up the network on a fixed clock, completes the
// handshake and makes Eye the connection's camera, which gives the glide its starting point. The
// single test then goes to the marker and back in one sequence, each step relying on where the
// last one left the camera.
std::uint32_t sNetNowMs = 1000;
// Nothing advances this clock, so network code sees no time pass; the glides move by the frame
// times given to frame() and runStates().
std::uint32_t netNow()
{
   return sNetNowMs;
}

class ConversationTest : public PresentationTest {
protected:
   void SetUp() override
   {
      PresentationTest::SetUp();
      ASSERT_TRUE(Net::init());
      NetStringTable::create();
      GNetInterface->setTimeSourceForTests(&netNow);
      mGame = std::make_unique<LoopbackGame>();
      GNetInterface->setAllowsConnections(true);
      mClient = new GameConnection;
      ASSERT_TRUE(mClient->registerObject());
      ASSERT_TRUE(mClient->connect("loopback"));
      // Each round processes the network and then the game's queued events. Two rounds complete
      // the handshake, which the assertion below confirms before the connection is used.
      for (int i = 0; i < 2; ++i) {
         Net::process();
         mGame->processEvents();
      }
      ASSERT_TRUE(mClient->isEstablished());
      ASSERT_EQ(GameConnection::getConnectionToServer(), mClient);
      eval("datablock FollowCameraData(Chase) {};"
           "new FollowCamera(PartyCam) { dataBlock = Chase; position = \"0 -8 4\"; };"
           "new Camera(Eye) { dataBlock = GlideCam; position = \"0 -6 3\"; };"
           "new Marker(Talk) { position = \"4 4 2\"; };");
      mClient->assignCameraObject(named<Camera>("Eye"));
   }
   void TearDown() override
   {
      // The manager is reset and the client deleted while the network is still up. The string
      // table, created after Net::init, goes after Net::shutdown, and the base fixture comes last.
      mgr().reset();
      mClient->deleteObject();
      GNetInterface->setAllowsConnections(false);
      GNetInterface->setTimeSourceForTests(nullptr);
      mGame.reset();
      Net::shutdown();
      NetStringTable::destroy();
      PresentationTest::TearDown();
   }
   std::unique_ptr<LoopbackGame> mGame;
   GameConnection* mClient = nullptr;
};

TEST_F(ConversationTest, GlidesToTheMarkerAndBackToTheFollowCamera)
{
   auto* camera = named<Camera>("levelIntroCam");
   eval("SetConversationCamera(Talk);");
   EXPECT_EQ(mgr().getState(), 0u) << "the glide keeps the state";
   EXPECT_EQ(mClient->getViewObject(), camera);
   EXPECT_EQ(camera->getWorldPosition(), Point3F(0, -6, 3)) << "it starts from the old view";
   EXPECT_EQ(evalText("return levelStartInterpolationPath_m0.msToNext;"), "2000");
   EXPECT_EQ(evalText("return ConversationCamInPosition();"), "0");
   // Twelve frames of 0.25 s make 3 s, which outlasts the 2000 ms glide.
   for (int i = 0; i < 12; ++i)
      frame(0.25f);
   EXPECT_EQ(evalText("return ConversationCamInPosition();"), "1");
   EXPECT_NEAR(camera->getWorldPosition().x, 4.0f, 1e-3f);

   // The dialog editor keeps the camera; without a follow camera nothing happens.
   Con::setVariable("dialogEditor", "1");
   eval("ConversationDoneRestoreCamera();");
   EXPECT_EQ(mgr().getState(), 0u);
   Con::setVariable("dialogEditor", "0");
   eval("ConversationDoneRestoreCamera();");
   EXPECT_EQ(mgr().getState(), 0u) << "no Camera field";

   // The follow camera is found through a field on the connection that holds its id as text. The
   // previous call had no such field and left the state at 0; the same call now starts the return.
   mClient->writeField(StringTable::insert("Camera"), nullptr, named<SimObject>("PartyCam")->getIdString());
   eval("ConversationDoneRestoreCamera();");
   EXPECT_EQ(evalText("return inConversationDoneRestoreCamera();"), "1");
   EXPECT_FALSE(gCanvas->isCursorEnabled());
   EXPECT_EQ(evalText("return levelStartInterpolationPath_m0.msToNext;"), "1000");
   const std::vector<std::uint32_t> seen = runStates(0.25f);
   // 125 is the state during the return glide, and 0 follows once it ends.
   EXPECT_EQ(seen, (std::vector<std::uint32_t>{125, 0}));
   EXPECT_EQ(takeLog(), "HACK_ProtectPauseMenuFromGuiPresentationManager;setNormalGameplayCamera;");
   EXPECT_TRUE(gCanvas->isCursorEnabled());
   // PartyCam stands at y -8 and Eye at -6, so this tells the follow camera's place from the view
   // the conversation began with.
   EXPECT_NEAR(camera->getWorldPosition().y, -8.0f, 1e-3f) << "at the follow camera";
}

} // namespace
