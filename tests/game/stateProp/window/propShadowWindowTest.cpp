// The planar shadow of a mounted state prop on a real OpenGL context: a 2 x 2 quad held one
// unit above its owner, under a light far above, halves the white ground beneath it once (two
// shadows do not darken twice) and leaves the ground around it white.
#include "../propShapes.h"

#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "game/shapeBase/shapeBase.h"
#include "game/stateProp/statePropInstance.h"
#include "game/stateProp/statePropMountOwner.h"
#include "sceneGraph/sceneState.h"
#include "services/subsystems.h"
#include "support/videoTestSupport.h"

#include <cmath>
#include <vector>

namespace {

// The 4:3 shape matches the frustum set in the test, so a unit on the ground covers as many pixels
// across as down.
constexpr int kW = 800, kH = 600;

// The least a prop needs from its owner: a fixed place at the origin, unit scale and a mount point
// one unit up.
class Owner : public SimObject, public StatePropMountOwner {
public:
   SimObject* getMountOwnerObject() override { return this; }
   // The mount index is ignored; whichever slot is asked for lies at (0, 0, 1).
   void getPropMountTransform(std::int32_t, MatrixF* out) const override
   {
      *out = MatrixF::fromTranslation(Point3F(0, 0, 1));
   }
   Point3F getPropMountOwnerScale() const override { return Point3F(1, 1, 1); }
   Point3F getPropMountOwnerRenderPosition() const override { return Point3F(0, 0, 0); }
   std::uint32_t getPropMountOwnerCategory() const override { return ShapeBase::kShapeBaseTypeBit; }
   // The owner keeps no list of its props, so there is nothing to take out when one is unmounted.
   void removeMountedProp(StatePropInstance*) override {}
};

class PropShadowWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      // The base class may skip the test, and IsSkipped is then checked here and in TearDown so
      // that neither touches the device.
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      Con::init();
      Sim::init();
      Subsystems::current().scene().createSceneGraphs();
      // Set last, so TearDown shuts down the simulation and the scene graphs just when setup got
      // this far. A failed ASSERT_TRUE returns from SetUp early.
      mStarted = true;
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         if (mStarted) {
            // Objects still registered go with the simulation, before the scene graphs they may be
            // part of.
            Sim::shutdown();
            Subsystems::current().scene().destroySceneGraphs();
         }
         Shader::setActive(nullptr, 0);
         gfxResetResources();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }

   bool mStarted = false;
};

TEST_F(PropShadowWindow, AMountedPropDarkensTheGroundBeneathItOnce)
{
   constexpr const char* path = "art/test/propshadow.dts";
   // The shape has to be in place before the preload below looks it up by its path.
   propstest::installPropShape(path, false);
   auto* on = new StatePropState;
   on->name = StringTable::insert("on");
   ASSERT_TRUE(on->assignDataBlockId());
   ASSERT_TRUE(on->registerObject());
   auto* prop = new StateProp;
   prop->shapeName = StringTable::insert(path);
   prop->states[0] = on;
   ASSERT_TRUE(prop->assignDataBlockId());
   ASSERT_TRUE(prop->registerObject());
   char error[256] = {};
   // Registering from C++ is followed by an explicit preload, and the error text is printed if it
   // fails.
   ASSERT_TRUE(prop->preload(true, error)) << error;
   auto* inst = new StatePropInstance;
   // The instance gets its prop before it is registered, and its state by name afterwards, once
   // the prop's states can be searched.
   inst->setProp(prop);
   ASSERT_TRUE(inst->registerObject());
   inst->setStateName("on");
   auto* owner = new Owner;
   ASSERT_TRUE(owner->registerObject());
   inst->mountTo(owner, 0);

   // Looking straight down from 10 units up.
   gfxBeginFrame();
   GSurface::setViewport(RectF(0, 0, kW, kH));
   // The near plane is 1 unit away and 1 x 0.75 wide, so at 10 units the view covers 10 x 7.5
   // units, or 80 pixels a unit in both directions.
   GSurface::setFrustum(-0.5f, 0.5f, -0.375f, 0.375f, 1, 100, false);
   // A quarter turn about x tips the camera's forward axis from +y to -z.
   MatrixF camera = MatrixF::fromAxisAngle(Point3F(1, 0, 0), 1.5707964f);
   camera.setPosition(Point3F(0, 0, 10));
   MatrixF view = camera;
   // The view matrix is the inverse of the camera's placement. It is made from a copy because the
   // camera's position is needed again for the scene state.
   view.inverse();
   gfxLoadMatrix(kGfxView, &view);
   // The white clear serves as the ground: no ground object is drawn, so 255 means unshadowed. The
   // stencil is cleared along with it so that nothing left in it affects the shadow.
   gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 1, 1, 1, 1);

   SceneStateDesc desc;
   desc.cameraPosition = camera.getPosition();
   desc.cameraForward = Point3F(0, 0, -1);
   SceneState state(nullptr, desc);
   LightRecord light;
   light.type = LightRecord::Point;
   // With the light at height 100 and the prop at 1, the shadow on the plane at 0 is larger by
   // 100/99, so a 2-unit quad casts about 2.02 units.
   light.position = Point3F(0, 0, 100);
   light.color = ColorF(1, 1, 1, 1);
   inst->prepRenderImage(state, state.getStateKey());
   // The light is passed to this second call, which adds the shadow to the images collected in
   // state. The loop below picks it out by its flag.
   inst->prepSpecialRenderImage(state, &light);
   const SceneRenderImage* shadow = nullptr;
   for (const SceneRenderImage& image : state.images())
      if (image.isShadow)
         shadow = &image;
   ASSERT_NE(shadow, nullptr);
   inst->renderObject(*shadow);
   inst->renderObject(*shadow); // a second shadow over the first darkens nothing more
   Shader::setActive(nullptr, 0);

   std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
   gfxReadPixels(0, 0, kW, kH, px.data());
   gfxEndFrame();
   // Four bytes a pixel with red first. For the centre (400, 300) the index is (300 * 800 + 400) *
   // 4 = 961600.
   const auto red = [&](int x, int y) { return int(px[(std::size_t(y) * kW + std::size_t(x)) * 4]); };
   // The ground 10 units below is 10 units wide (80 pixels a unit); the shadow about 2 x 2.
   EXPECT_NEAR(red(kW / 2, kH / 2), 128, 3) << "half as bright beneath the prop, once";
   // 60 pixels are 0.75 units, inside the shadow's half width of about 1. The 120 pixels used
   // below are 1.5 units and lie outside it.
   EXPECT_NEAR(red(kW / 2 + 60, kH / 2 - 60), 128, 3);
   EXPECT_EQ(red(kW / 2 + 120, kH / 2), 255) << "beside it";
   EXPECT_EQ(red(kW / 2, kH / 2 + 120), 255);
   EXPECT_EQ(red(10, 10), 255);

   // Unmounted while both objects exist, so neither is deleted with the mount still in place.
   inst->unmount();
   owner->deleteObject();
   inst->deleteObject();
}

} // namespace
