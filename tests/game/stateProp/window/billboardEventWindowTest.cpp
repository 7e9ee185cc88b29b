// A fired state-prop billboard event on a real OpenGL context: its quad adds to what is
// behind it and turns to face the camera even on a prop turned edge-on, which a quad kept in
// the prop's own plane (clampAll) does not.
#include "dgl/texture/textureFixtures.h"

#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "game/stateProp/statePropEvents.h"
#include "sceneGraph/sceneState.h"
#include "services/subsystems.h"
#include "support/videoTestSupport.h"

#include <cstdlib>
#include <vector>

using namespace texturetest;

namespace {

constexpr int kW = 800, kH = 600;

class Ghost : public StatePropEventHost {
public:
   bool isGhostInstance() const override { return true; }
   const MatrixF& getInstanceTransform() const override { return transform; }
   const MatrixF& getInstanceRenderTransform() const override { return transform; }
   const Point3F& getInstanceScale() const override { return scale; }
   Point3F getInstanceVelocity() const override { return {0, 0, 0}; }
   TSShapeInstance* getInstanceShape() const override { return nullptr; }
   bool takeSilentOnce() override { return false; }
   void callInstanceMethod(const char*, const char*) override {}

   MatrixF transform;
   Point3F scale{1, 1, 1};
};

class BillboardEventWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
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
   // One frame from the origin looking along +y over dark blue with the event's quad; the
   // centre pixel's RGB.
   std::vector<int> centre(const StatePropBillboardQuadEvent& quad, const Ghost& prop)
   {
      gfxBeginFrame();
      GSurface::setViewport(RectF(0, 0, kW, kH));
      GSurface::setFrustum(-1, 1, -0.75f, 0.75f, 1, 100, false);
      const MatrixF view;
      gfxLoadMatrix(kGfxView, &view);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 0.5f, 1);
      SceneStateDesc desc;
      desc.cameraPosition = Point3F(0, 0, 0);
      desc.cameraForward = Point3F(0, 1, 0);
      const SceneState state(nullptr, desc);
      quad.render(state, prop, prop.transform);
      std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
      gfxReadPixels(0, 0, kW, kH, px.data());
      gfxEndFrame();
      const std::size_t i = (std::size_t(kH / 2) * kW + std::size_t(kW / 2)) * 4;
      return {px[i], px[i + 1], px[i + 2]};
   }

   bool mStarted = false;
};

TEST_F(BillboardEventWindow, AFiredQuadAddsItsColourAndFacesTheCamera)
{
   StatePropBillboardQuadEvent quad;
   quad.textureName = StringTable::insert("art/fx/white");
   quad.overrideColor = true;
   quad.color = ColorI(200, 0, 0, 255);
   Ghost prop;
   prop.transform = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 1.5707964f); // its x-z plane edge-on
   prop.transform.setPosition(Point3F(0, 8, 0));
   StatePropEventSlot slot;
   quad.fire(slot, prop);
   ASSERT_TRUE(quad.getTexture()) << "firing loaded the texture";

   std::vector<int> got = centre(quad, prop);
   EXPECT_NEAR(got[0], 200, 2) << "red added";
   EXPECT_NEAR(got[1], 0, 2);
   EXPECT_NEAR(got[2], 128, 2) << "the blue behind it stays: additive";

   quad.clampAll = true; // kept in the turned prop's plane: seen edge-on, nothing drawn
   got = centre(quad, prop);
   EXPECT_NEAR(got[0], 0, 2);
   EXPECT_NEAR(got[2], 128, 2);
}

} // namespace
