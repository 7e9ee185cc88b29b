// The planar shadow of a shape object on a real OpenGL context: a 2 x 1 slab standing on the
// ground away from the origin and turned a quarter about z, under a light high above it, halves
// the white ground under its own footprint (once, though drawn twice) and nowhere else.
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "game/shapeBase/shapeBase.h"
#include "physics/physicsWorld.h"
#include "support/videoTestSupport.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 800, kH = 600;
constexpr const char* kSlabPath = "art/test/shadowslab.dts";

// One object: a slab 2 long in x and 1 wide in y, one unit above the shape's origin, drawn
// while it covers 64 pixels or more.
void installSlabShape()
{
   if (ResourceMgr::getShared()->find(kSlabPath))
      return;
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   root.parentIndex = -1;
   shape->nodes.push_back(root);
   shape->materialList.push_back("", 0);
   auto mesh = std::make_unique<TSMesh>();
   mesh->verts = {{-1, -0.5f, 1}, {1, -0.5f, 1}, {1, 0.5f, 1}, {-1, 0.5f, 1}};
   mesh->norms.assign(4, Point3F(0, 0, 1));
   mesh->tverts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   mesh->indices = {0, 2, 1, 0, 3, 2}; // clockwise seen from above: the front
   mesh->primitives = {{0, 6, TSDrawPrimitive::Triangles | 0u}};
   mesh->vertsPerFrame = 4;
   mesh->updateBounds();
   shape->meshes.push_back(std::move(mesh));
   TSShape::Object object;
   object.nameIndex = shape->addName("Slab");
   object.nodeIndex = 0;
   object.meshIndices = {0, -1};
   shape->objects.push_back(std::move(object));
   shape->subShapes.push_back({0, 1, 1});
   // Far away (under 64 pixels) the slab has no mesh at all.
   shape->details.push_back({shape->addName("Detail-0"), 0, 0, 64.0f});
   shape->details.push_back({shape->addName("Detail-1"), 0, 1, 1.0f});
   shape->smallestVisibleDL = 1;
   shape->bounds = Box3F(-1, -0.5f, 0, 1, 0.5f, 1);
   shape->radius = 1.5f;
   shape->setPath(kSlabPath);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

class ShapeShadowWindow : public videotest::WindowTest {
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
      Con::init();
      Sim::init();
      Physics::initPhysicsWorld();
      mStarted = true;
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         if (mStarted) {
            Sim::shutdown();
            Physics::shutdownPhysicsWorld();
         }
         Shader::setActive(nullptr, 0);
         gfxResetResources();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }

   // The pixel (from the top left) a world point is drawn at with the current matrices.
   static std::pair<int, int> pixelOf(const Point3F& p)
   {
      MatrixF projection, view;
      gfxGetMatrix(kGfxProjection, &projection);
      gfxGetMatrix(kGfxView, &view);
      Point4F clip(p.x, p.y, p.z, 1.0f);
      (projection * view).mul(clip);
      const float x = clip.x / clip.w, y = clip.y / clip.w;
      return {int(std::lround((x + 1.0f) * 0.5f * kW)), int(std::lround((1.0f - y) * 0.5f * kH))};
   }

   bool mStarted = false;
};

TEST_F(ShapeShadowWindow, AMovedAndTurnedShapesShadowLiesUnderItOnce)
{
   installSlabShape();
   Con::evaluate("datablock ShapeBaseData(Slab) { shapeFile = \"art/test/shadowslab.dts\"; };");
   auto* slab = new ShapeBase;
   slab->writeField(StringTable::insert("dataBlock"), nullptr, "Slab");
   ASSERT_TRUE(slab->registerObject());
   ASSERT_NE(slab->getShapeInstance(), nullptr);
   // On the ground at height 3, 2 along x and 1 along y, turned a quarter: the slab now runs
   // along y.
   MatrixF at = MatrixF::fromAxisAngle(Point3F(0, 0, 1), 1.5707964f);
   at.setPosition(Point3F(2, 1, 3));
   slab->setWorldTransform(at);

   // Looking straight down from 10 units up.
   gfxBeginFrame();
   GSurface::setViewport(RectF(0, 0, kW, kH));
   GSurface::setFrustum(-0.5f, 0.5f, -0.375f, 0.375f, 1, 100, false);
   MatrixF camera = MatrixF::fromAxisAngle(Point3F(1, 0, 0), 1.5707964f);
   camera.setPosition(Point3F(0, 0, 10));
   MatrixF view = camera;
   view.inverse();
   gfxLoadMatrix(kGfxView, &view);
   gfxClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, 1, 1, 1, 1);

   LightRecord light;
   light.type = LightRecord::Point;
   light.position = Point3F(2, 1, 50);
   light.color = ColorF(1, 1, 1, 1);
   slab->renderPlanarShadow(light, camera.getPosition());
   slab->renderPlanarShadow(light, camera.getPosition()); // a second shadow darkens nothing more
   Shader::setActive(nullptr, 0);

   std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
   gfxReadPixels(0, 0, kW, kH, px.data());
   gfxEndFrame();
   const auto red = [&](const Point3F& onGround) {
      const auto [x, y] = pixelOf(onGround);
      EXPECT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << " " << y;
      if (x < 0 || x >= kW || y < 0 || y >= kH)
         return -1;
      return int(px[(std::size_t(y) * kW + std::size_t(x)) * 4]);
   };
   EXPECT_NEAR(red(Point3F(2, 1, 3)), 128, 3) << "half as bright under the slab, once";
   EXPECT_NEAR(red(Point3F(2, 1.8f, 3)), 128, 3) << "it runs along y";
   EXPECT_NEAR(red(Point3F(2.3f, 0.2f, 3)), 128, 3);
   EXPECT_EQ(red(Point3F(2.8f, 1, 3)), 255) << "beside it: the turned slab is 1 wide in x";
   EXPECT_EQ(red(Point3F(1.2f, 1, 3)), 255);
   EXPECT_EQ(red(Point3F(2, 2.4f, 3)), 255) << "beyond its end";
   EXPECT_EQ(red(Point3F(0, 0, 3)), 255) << "nothing at the origin";

   slab->deleteObject();
}

} // namespace
