// The client scene graph on a real OpenGL context: a test object and a decal laid on it draw
// through the traversal; the decal's texture shows over the object until "deleteAllDecals".
#include "dgl/texture/textureFixtures.h"

#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "sceneGraph/sceneGraph.h"
#include "services/subsystems.h"
#include "support/consoleCall.h"
#include "support/videoTestSupport.h"

#include <vector>

using namespace texturetest;

namespace {

// Renders a one-object scene twice, once with a decal on the object and once after the decals are
// deleted, and compares two pixels of each frame. The fixture brings up the device, the textures,
// the console, the sim and then the scene graphs; frame() draws through gClientSceneGraph and
// reads the pixels back before it ends the frame. The centre pixel tells decal from wall, while
// the second proves that the wall itself was drawn both times.
constexpr int kW = 800, kH = 600;

// A blue square across x, z -3 .. 3 at y 10, facing the camera at the origin.
class BlueWall : public SceneObject {
public:
   BlueWall()
   {
      mTypeMask = 0x1;
      // The quad is flat, so the box gets 0.1 on each side of y 10 to have some depth.
      mObjBox = mWorldBox = Box3F(-3, 9.9f, -3, 3, 10.1f, 3);
   }
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t) override
   {
      SceneRenderImage image;
      image.object = this;
      queue.insertRenderImage(image);
      return true;
   }
   void renderObject(const SceneRenderImage&) override
   {
      // Pushed and popped around the draw so that the wall's blend and texture modes do not leak
      // into whatever the traversal draws next.
      gfxPushState();
      gfxSetBlendMode(0);
      gfxSetTextureMode(2);
      gfxBegin(kGfxQuads, kGfxFormatPC, 4);
      const float corners[4][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
      for (const auto& c : corners) {
         gfxVertex3f(c[0], 10, c[1]);
         gfxColor4ub(0, 0, 255, 255);
      }
      gfxEnd();
      gfxPopState();
   }
};

class DecalWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      // A skip in the base SetUp returns only from that function, so this one has to stop by
      // itself.
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      bitmaptest::PngDesc red;
      red.width = red.height = 4;
      for (int i = 0; i < 16; ++i)
         red.pixels.insert(red.pixels.end(), {255, 0, 0});
      startTextures({{"art/decals/red.png", bitmaptest::pngFile(red)}});
      Con::init();
      Sim::init();
      Subsystems::current().scene().createSceneGraphs();
      mStarted = true;
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         if (mStarted) {
            Sim::shutdown();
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
   // One frame from the origin looking along +y; the pixel at the window's centre and one
   // on the wall outside the decal (RGBA, top row first).
   std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> frame()
   {
      gfxBeginFrame();
      GSurface::setViewport(RectF(0, 0, kW, kH));
      // Half width 1 to half height 0.75 matches 800 by 600, so pixels are square. With the near
      // plane at 1, a point at depth 10 lands x / 10 of the half width from the centre.
      GSurface::setFrustum(-1, 1, -0.75f, 0.75f, 1, 100, false);
      const MatrixF view;
      gfxLoadMatrix(kGfxView, &view);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0, 1);
      gClientSceneGraph->renderScene(~0u);
      std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
      gfxReadPixels(0, 0, kW, kH, px.data());
      gfxEndFrame();
      const auto at = [&](int x, int y) {
         // Four bytes a pixel: (400, 300) starts at byte 961600. The copy stops after three,
         // leaving alpha out.
         const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
         return std::vector<std::uint8_t>(px.begin() + std::ptrdiff_t(i), px.begin() + std::ptrdiff_t(i + 3));
      };
      // The wall spans 3 / 10 of the half width: x 400 +- 120; the decal 400 +- 40.
      return {at(kW / 2, kH / 2), at(kW / 2 + 90, kH / 2)};
   }
   // Set as SetUp's last step, so TearDown shuts down the sim, scene graphs and textures only if
   // all of them were started.
   bool mStarted = false;
};

TEST_F(DecalWindow, DecalShowsOverTheObjectUntilDeleted)
{
   ASSERT_NE(gClientSceneGraph, nullptr);
   ASSERT_NE(gDecalManager, nullptr);
   EXPECT_EQ(gClientSceneGraph->getCurrentDecalManager(), gDecalManager);
   auto* data = new DecalData;
   data->assignName("RedDecal");
   data->textureName = "art/decals/red";
   ASSERT_TRUE(data->registerObject());
   char reason[256] = "";
   ASSERT_TRUE(data->preload(false, reason)) << reason;
   // Lives on the stack while the scene refers to it, hence the removal before the test ends.
   BlueWall wall;
   gClientSceneGraph->addObjectToScene(&wall);

   // At y 9.9 the decal sits 0.1 nearer the camera than the wall, and 0 -1 0 points back at the
   // eye.
   TestSupport::callScript({"addDecal", "0 9.9 0", "0 0 1", "0 -1 0", "1 1 1", "RedDecal", "1"});
   ASSERT_EQ(gDecalManager->getDecals().size(), 1u);
   const auto [centre, wallOnly] = frame();
   EXPECT_EQ(centre, (std::vector<std::uint8_t>{255, 0, 0})) << "the decal's texture over the wall";
   EXPECT_EQ(wallOnly, (std::vector<std::uint8_t>{0, 0, 255}));

   TestSupport::callScript({"deleteAllDecals"});
   const auto [after, wallAfter] = frame();
   EXPECT_EQ(after, (std::vector<std::uint8_t>{0, 0, 255})) << "no decal after deleteAllDecals";
   EXPECT_EQ(wallAfter, (std::vector<std::uint8_t>{0, 0, 255}));
   gClientSceneGraph->removeObjectFromScene(&wall);
   data->deleteObject();
}

} // namespace
