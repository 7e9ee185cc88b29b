// A billboarded quad on a real OpenGL context, ghosted over a loopback connection and drawn
// through the client scene graph: full strength from 6 units on, half strength at 4.5, gone
// within 3.
#include "dgl/texture/textureFixtures.h"

#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "game/fx/billboardedQuad.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platformSDL/platformNet.h"
#include "sceneGraph/sceneGraph.h"
#include "services/subsystems.h"
#include "support/videoTestSupport.h"

#include <cstdlib>
#include <memory>
#include <vector>

using namespace texturetest;

namespace {

constexpr int kW = 800, kH = 600;

// Packets that arrive as game interface events are passed on to GNetInterface here; without this
// neither end of the loopback would hear the other.
class Loopback : public GameInterface {
public:
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override { GNetInterface->processPacketReceiveEvent(e); }
};

class BillboardWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      // A skip raised in the base SetUp does not end this function by itself, so it is checked
      // here and again in TearDown.
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      startTextures({{"art/fx/white.png", solidPng(4, 4, 255)}});
      Con::init();
      Sim::init();
      ASSERT_TRUE(Net::init());
      NetStringTable::create();
      mGame = std::make_unique<Loopback>();
      Subsystems::current().scene().createSceneGraphs();
      // From here on TearDown has the simulation, network and scene graphs to undo. A failed
      // assertion returns from SetUp at once, so an earlier failure leaves this false and just the
      // graphics part is taken down.
      mStarted = true;
      GNetInterface->setAllowsConnections(true);
      mClient = new GameConnection;
      ASSERT_TRUE(mClient->registerObject());
      Sim::getRootGroup()->addObject(mClient);
      ASSERT_TRUE(mClient->connect("loopback"));
      deliver();
      deliver();
      mServer = GameConnection::getLocalClientConnection();
      ASSERT_NE(mServer, nullptr);
      mServer->activateGhosting();
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         if (mStarted) {
            // The simulation goes first, while the network, the scene graphs and the textures its
            // objects use still exist; the device is reset after its users are gone.
            Sim::shutdown();
            GNetInterface->setAllowsConnections(false);
            mGame.reset();
            Net::shutdown();
            NetStringTable::destroy();
            Subsystems::current().scene().destroySceneGraphs();
            stopTextures();
         }
         Shader::setActive(nullptr, 0);
         gfxResetResources();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }
   void deliver()
   {
      Net::process();
      mGame->processEvents();
   }
   void pump(int frames)
   {
      for (int i = 0; i < frames; ++i) {
         // One round sends from server to client and delivers, then from client to server and
         // delivers, so an answer to this round's update is back before the next round begins.
         GNetInterface->flushConnectionsToClients();
         deliver();
         GNetInterface->flushConnectionsToServer();
         deliver();
      }
   }
   // A white 2 x 2 quad straight ahead at distance.
   BillboardedQuad* quadAt(float distance, std::initializer_list<std::pair<const char*, const char*>> fields = {})
   {
      auto* q = new BillboardedQuad;
      // Fields go in as console strings before registration. Texture and position are written
      // last, so they win over the same names in `fields`. A distance of 4.5 becomes "0 4.500000
      // 0".
      for (const auto& [name, value] : fields)
         q->writeField(StringTable::insert(name), nullptr, value);
      q->writeField(StringTable::insert("textureName"), nullptr, "art/fx/white");
      const std::string at = "0 " + std::to_string(distance) + " 0";
      q->writeField(StringTable::insert("position"), nullptr, at.c_str());
      EXPECT_TRUE(q->registerObject());
      Sim::getRootGroup()->addObject(q);
      return q;
   }
   // One frame from the origin looking along +y over black; the centre pixel's RGB.
   std::vector<int> centre()
   {
      gfxBeginFrame();
      GSurface::setViewport(RectF(0, 0, kW, kH));
      // The near plane is 2 by 1.5, the 4:3 of the window. At distance 8 the view is 16 units
      // wide, so a facing 2-unit quad covers 100 of the 800 pixels, the centre among them.
      GSurface::setFrustum(-1, 1, -0.75f, 0.75f, 1, 100, false);
      const MatrixF view;
      gfxLoadMatrix(kGfxView, &view);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
      gClientSceneGraph->renderScene(~0u);
      std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
      gfxReadPixels(0, 0, kW, kH, px.data());
      gfxEndFrame();
      // With four bytes per pixel the centre starts at (300 * 800 + 400) * 4 = 961600; its alpha
      // byte is left out of the result.
      const std::size_t i = (std::size_t(kH / 2) * kW + std::size_t(kW / 2)) * 4;
      return {px[i], px[i + 1], px[i + 2]};
   }

   std::unique_ptr<Loopback> mGame;
   GameConnection* mClient = nullptr;
   GameConnection* mServer = nullptr;
   bool mStarted = false;
};

TEST_F(BillboardWindow, HalfStrengthAtFourAndAHalfUnitsAndGoneWithinThree)
{
   ASSERT_NE(gClientSceneGraph, nullptr);
   struct Case {
      float distance;
      int strength;
   };
   // The fade runs from 0 at 3 units to 1 at 6: at 4.5 it is (4.5 - 3) / 3 = 0.5, and half of 255
   // is about 127. White over black lets the strength be read straight from the pixel, and the
   // tolerance of 2 takes up rounding.
   for (const Case& c : {Case{8.0f, 255}, Case{4.5f, 127}, Case{2.9f, 0}, Case{1.5f, 0}}) {
      BillboardedQuad* server = quadAt(c.distance);
      pump(4);
      auto* ghost = dynamic_cast<BillboardedQuad*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
      ASSERT_NE(ghost, nullptr) << c.distance;
      ASSERT_TRUE(ghost->getTexture()) << "the ghost loaded its texture";
      const std::vector<int> got = centre();
      for (int channel = 0; channel < 3; ++channel)
         EXPECT_LE(std::abs(got[std::size_t(channel)] - c.strength), 2) << "at " << c.distance << " channel " << channel;
      // The ghost has to be gone before the next case, or two quads would overlap at the centre
      // pixel.
      server->deleteObject();
      pump(2);
   }
}

TEST_F(BillboardWindow, TheOrientationRules)
{
   ASSERT_NE(gClientSceneGraph, nullptr);
   using Fields = std::initializer_list<std::pair<const char*, const char*>>;
   // `fields` merely refers to a temporary list of pairs. Brace-initialising `cases` in place
   // keeps those lists alive as long as the array; entries built elsewhere and copied in would be
   // left dangling.
   struct Case {
      const char* what;
      Fields fields;
      bool seen;
   };
   // Seen edge-on (at the camera's height, its plane through the view) a quad draws nothing.
   const Case cases[] = {
       {"facing the view on a turned object", {{"rotation", "0 0 1 90"}}, true},
       {"about the vertical", {{"clampZ", "1"}}, true},
       // The horizontal view direction is taken as it is, inside the object's own axes.
       {"about the vertical on a turned object", {{"clampZ", "1"}, {"rotation", "0 0 1 90"}}, false},
       {"the object's orientation", {{"clampAll", "1"}}, true},
       {"the object's orientation, turned", {{"clampAll", "1"}, {"rotation", "0 0 1 90"}}, false},
       {"flat", {{"drawHorizontal", "1"}}, false},
   };
   for (const Case& c : cases) {
      BillboardedQuad* server = quadAt(8.0f, c.fields);
      pump(4);
      ASSERT_NE(mClient->getGhostObject(mServer->findGhostIndex(server)), nullptr) << c.what;
      const std::vector<int> got = centre();
      // 8 units lie beyond the fade, so a visible quad gives about 255 and an unseen one 0. The
      // limit of 200 separates the two, and red alone is enough for a white texture.
      EXPECT_EQ(got[0] > 200, c.seen) << c.what << ": " << got[0];
      server->deleteObject();
      pump(2);
   }
}

} // namespace
