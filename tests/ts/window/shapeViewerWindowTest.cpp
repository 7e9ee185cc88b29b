// The shape viewer end to end on a real OpenGL context in both shading modes: the sample
// character loaded with its constructor script, its walk stopped at two positions and seen
// from the side through the viewer's camera and world drawing. Named points are projected from
// the instance's nodes: the head shows the skin, the outline lies beside it (ARB mode), the
// background is black, and a foot is under its projected point at one position only.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/shaderSystem.h"
#include "dgl/texture/textureSeams.h"
#include "dgl/shader/toonShader.h"
#include "sceneGraph/sceneGraph.h"
#include "support/videoTestSupport.h"
#include "tools/shapeViewer.h"
#include "tools/showTSCtrl.h"
#include "tools/showTSShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kW = 800, kH = 600;

std::vector<std::uint8_t> readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(in), {}};
}

struct Pixel {
   int r = 0, g = 0, b = 0;
   bool black() const { return r < 16 && g < 16 && b < 16; }
   bool skin() const { return r > 80 && r > b + 40; }
   bool outline() const { return r > 150 && g > 150 && b < 110; }
};

std::string show(const Pixel& p)
{
   return std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b);
}

class ShapeViewerWindow : public videotest::WindowTest, public ::testing::WithParamInterface<int> {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      if (IsSkipped())
         return;
      ASSERT_TRUE(ArchiveMgr::getShared()->mountImage(
          "sample.qxa", readFile(std::string(MW_BINARY_DIR) + "/game/data/sample.qxa")));
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      readers.createShape = &TSShape::createResource;
      readers.readShape = &TSShape::loadResource;
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      FrameAllocator::init();
      mStarted = true;
      Con::setVariable("$pref::Video::shading", GetParam() ? "1" : "0");
      ASSERT_TRUE(open(kW, kH));
      if (getShadingMode() != GetParam())
         GTEST_SKIP() << "shading mode " << GetParam() << " is not offered here";
      Shader::setActive(nullptr, 0);
      Sim::init();
      mGraph = std::make_unique<SceneGraph>(true);
      gClientSceneGraph = mGraph.get();
      setClientLightManager(&mGraph->getLightManager());
      initShapeViewer();
   }
   void TearDown() override
   {
      if (mStarted) {
         Con::evaluate("showDeleteShape();");
         if (mGraph) {
            mGraph->getLightManager().removeLight(&mAmbient);
            Sim::shutdown();
            setClientLightManager(nullptr);
            gClientSceneGraph = nullptr;
            mGraph.reset();
         }
         Shader::setActive(nullptr, 0);
         TextureSeams::destroyManager();
         ResourceMgr::releaseShared();
         ArchiveMgr::releaseShared();
         FrameAllocator::destroy();
         Con::setVariable("$pref::Video::shading", "");
      }
      WindowTest::TearDown();
   }

   // Draws the client scene through the viewer's camera as its 3-D view does, onto black.
   void draw()
   {
      ShowTSCtrl view;
      CameraQuery query;
      ASSERT_TRUE(view.processCameraQuery(query));
      gfxSetViewport(0, 0, kW, kH);
      const float halfH = std::tan(query.fov * 0.5f) * query.nearPlane;
      const float halfW = halfH * float(kW) / float(kH);
      GSurface::setFrustum(-halfW, halfW, -halfH, halfH, query.nearPlane, query.farPlane, false);
      mView = query.cameraMatrix.affineInverted();
      gfxLoadMatrix(kGfxView, &mView);
      gfxLoadIdentity(kGfxWorld);
      gfxGetMatrix(kGfxProjection, &mProjection);
      gfxClear(1 | 2, 0, 0, 0, 1);
      mAmbient.type = LightRecord::Ambient;
      mAmbient.color.set(0.5f, 0.5f, 0.5f, 1.0f);
      mGraph->getLightManager().addLight(&mAmbient);
      mGraph->getLightManager().addLight(&ShapeViewer::get().light);
      ToonShader::advanceColorMatrix(0.0f);
      gfxBeginFrame();
      gfxFlushState(kGfxAllFlags);
      view.renderWorld(RectF(0, 0, kW, kH));
      Shader::setActive(nullptr, 0);
      gfxEndFrame();
      mGraph->getLightManager().removeLight(&ShapeViewer::get().light);
      mPixels.assign(std::size_t(kW) * kH * 4, 0);
      gfxReadPixels(0, 0, kW, kH, mPixels.data());
   }
   // A point of the shape (shape space) on the window, from the top-left corner.
   Point3F project(const Point3F& shapePoint) const
   {
      const ShowTSShape* shape = ShapeViewer::get().currentShape;
      const Point3F world = shape->getTransform().transformPoint(shapePoint);
      Point3F out;
      EXPECT_TRUE(gfxProjectPointWith(world, MatrixF(), mView, mProjection, gfxGetViewportRect(), &out));
      return out;
   }
   // A node's point (in the node's space) in shape space, in the current pose.
   Point3F nodePoint(const char* node, const Point3F& local) const
   {
      const TSShapeInstance* inst = ShapeViewer::get().currentShape->getInstance();
      const std::int32_t n = inst->getShape()->findNode(node);
      EXPECT_GE(n, 0) << node;
      return inst->getNodeTransforms()[std::size_t(n)].transformPoint(local);
   }
   Pixel at(const Point3F& window) const
   {
      const int x = std::clamp(int(std::lround(window.x)), 0, kW - 1);
      const int y = std::clamp(int(std::lround(window.y)), 0, kH - 1);
      const std::uint8_t* p = &mPixels[(std::size_t(y) * kW + std::size_t(x)) * 4];
      return {p[0], p[1], p[2]};
   }

   std::unique_ptr<SceneGraph> mGraph;
   LightRecord mAmbient;
   MatrixF mView;
   MatrixF mProjection;
   std::vector<std::uint8_t> mPixels;
   bool mStarted = false;
};

TEST_P(ShapeViewerWindow, WalkStoppedAtTwoPositionsSeenFromTheSide)
{
   Con::evaluate("showShapeLoad(\"shapes/character.dts\");");
   ShapeViewer& v = ShapeViewer::get();
   ASSERT_NE(v.currentShape, nullptr);
   TSShapeInstance* inst = v.currentShape->getInstance();
   ASSERT_NE(inst, nullptr);
   // The constructor script beside the shape gave it "walk" first, with its footsteps.
   ASSERT_GE(inst->getShape()->sequences.size(), 2u);
   EXPECT_EQ(inst->getShape()->findSequence("walk"), 0);
   EXPECT_GE(inst->getShape()->findTriggerSlot(TSShape::hashTriggerName("leftStep"), 0), 0);

   // Looking along -x at the character from 4 units, the orbit centre at its middle.
   Con::evaluate("showStop();");
   v.rotZ = std::numbers::pi_v<float> / 2;
   v.orbitDistance = 4.0f;
   updateOrbitCamera(0.0f);

   struct Frame {
      float pos;
      Point3F foot;   // leg_l's foot in shape space
      Point3F footAt; // on the window
   };
   std::vector<Frame> frames;
   for (const float pos : {0.0f, 0.25f}) {
      SCOPED_TRACE(pos);
      char line[64];
      std::snprintf(line, sizeof(line), "showSetPos(0, %g);", double(pos));
      Con::evaluate(line);
      advanceShapeViewer(16);
      EXPECT_FLOAT_EQ(inst->getPos(v.currentShape->getThread(0)), pos);
      draw();

      const Point3F head = project(nodePoint("head", Point3F(0, 0, 0.11f)));
      EXPECT_TRUE(at(head).skin()) << show(at(head));
      EXPECT_TRUE(at(Point3F(4, 4, 0)).black()) << show(at(Point3F(4, 4, 0)));
      if (GetParam() == 1) {
         // The head's side edge is 0.12 along y; the outline lies within a few pixels of it.
         const Point3F edge = project(nodePoint("head", Point3F(0, 0.12f, 0.11f)));
         const Point3F inward = project(nodePoint("head", Point3F(0, 0.0f, 0.11f)));
         const float dir = edge.x > inward.x ? 1.0f : -1.0f;
         bool found = false;
         for (int dx = -3; dx <= 5 && !found; ++dx)
            found = at(Point3F(edge.x + dir * float(dx), edge.y, 0)).outline();
         EXPECT_TRUE(found) << "beside the head: " << show(at(Point3F(edge.x + dir, edge.y, 0)));
      }
      Frame f;
      f.pos = pos;
      f.foot = nodePoint("leg_l", Point3F(0, 0, -0.9f));
      f.footAt = project(f.foot);
      frames.push_back(f);
      EXPECT_TRUE(at(f.footAt).skin()) << "foot " << show(at(f.footAt));
      if (frames.size() == 2) {
         // At 0 the left leg swings 25 degrees; at 0.25 both legs hang straight down.
         EXPECT_GT(std::fabs(frames[0].footAt.x - frames[1].footAt.x), 8.0f);
         EXPECT_TRUE(at(frames[0].footAt).black()) << "where the foot was: " << show(at(frames[0].footAt));
      }
   }
}

INSTANTIATE_TEST_SUITE_P(ShadingModes, ShapeViewerWindow, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("Arb") : std::string("Fixed"); });

} // namespace
