// Frustum planes and the frame graph's numbers.
#include "gfxTestSupport.h"

#include "dgl/device/frameGraph.h"
#include "dgl/device/frustumPlanes.h"
#include "math/mMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using DeviceTest = gfxtest::GfxTest;

TEST(FrustumPlanes, IdentityClassifiesBoxes)
{
   FrustumPlanes f;
   f.init();
   f.extract(MatrixF());
   const struct {
      float box[6];
      FrustumPlanes::BoxResult want;
   } cases[] = {
       {{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, FrustumPlanes::Inside},
       {{0.5f, 0, 0, 2, 1, 1}, FrustumPlanes::Crossing},
       {{2, 2, 2, 3, 3, 3}, FrustumPlanes::Outside},
       {{1, 0, 0, 2, 0.5f, 0.5f}, FrustumPlanes::Crossing},            // touching the right plane
       {{-3, 0, 0, -1, 0.5f, 0.5f}, FrustumPlanes::Crossing},          // touching the left plane
       {{-0.2f, -0.2f, 1.01f, 0.2f, 0.2f, 4}, FrustumPlanes::Outside}, // beyond the far plane
       {{-5, -5, -5, 5, 5, 5}, FrustumPlanes::Crossing},
   };
   for (const auto& c : cases)
      EXPECT_EQ(f.testBox(c.box), c.want) << c.box[0] << " " << c.box[3];
   // The normals point out of the view and have unit length.
   EXPECT_FLOAT_EQ(f.plane(1)[0], 1.0f);
   EXPECT_FLOAT_EQ(f.plane(1)[3], -1.0f);
   EXPECT_FLOAT_EQ(f.plane(0)[0], -1.0f);
}

TEST(FrustumPlanes, DegeneratePlanesStayFinite)
{
   float plane[4] = {0, 0, 0, 3};
   normalizePlane(plane);
   EXPECT_EQ(plane[3], 3.0f);
   MatrixF zero;
   for (float& v : zero.m)
      v = 0;
   FrustumPlanes f;
   f.extract(zero);
   for (int p = 0; p < 6; ++p)
      for (int i = 0; i < 4; ++i)
         EXPECT_TRUE(std::isfinite(f.plane(p)[std::size_t(i)]));
}

TEST_F(DeviceTest, FrustumUpdateExtractsOncePerMatrixChange)
{
   FrustumPlanes f;
   f.init();
   f.update();
   f.update();
   EXPECT_EQ(f.extractCount(), 1u);
   EXPECT_EQ(f.changeCount(), gfxGetMatrixChangeCount(kGfxViewProjection));
   gfxSetOrtho(-2, 2, -2, 2, -2, 2);
   f.update();
   EXPECT_EQ(f.extractCount(), 2u);
   const float box[6] = {1.5f, 0, 0, 1.8f, 0.5f, 0.5f};
   EXPECT_EQ(f.testBox(box), FrustumPlanes::Inside);
}

TEST(FrameGraph, SamplesTheRateEveryTenthOfASecond)
{
   FrameGraph g;
   g.initAt(RectF(0, 0, 99, 60), 0);
   for (int i = 1; i <= 10; ++i)
      g.tickAt(i * 10000.0); // 10 ms frames
   EXPECT_EQ(g.writeIndex(), 1u);
   EXPECT_FLOAT_EQ(g.fpsAt(0), 100.0f);
   // A flush with no time passed divides by nothing: the value stays.
   FrameGraph still;
   still.initAt(RectF(0, 0, 99, 60), 5e5);
   still.tickAt(5e5 + 1e5);
   EXPECT_EQ(still.fpsAt(0), 1e6f / 1e5f);
   still.tickAt(5e5 + 2e5);
   still.tickAt(5e5 + 2e5 + 1e5 + 0);
   EXPECT_TRUE(std::isfinite(still.fpsAt(2)));
}

TEST(FrameGraph, SegmentsSkipTheNewestToOldestGap)
{
   FrameGraph g;
   g.initAt(RectF(10, 20, 99, 60), 0);
   std::vector<FrameGraph::LineVertex> lines;
   g.buildLines(lines);
   EXPECT_EQ(lines.size(), 198u); // the ring has just wrapped: all 99 segments
   double t = 0;
   for (int i = 0; i < 3; ++i) {
      t += 1e5;
      g.tickAt(t); // one frame of 0.1 s: 10 per second
   }
   g.buildLines(lines);
   EXPECT_EQ(lines.size(), 196u);
   // Sample 0 holds 10 frames per second: red, a sixth of the way up from the bottom.
   EXPECT_FLOAT_EQ(lines[0].x, 10.0f);
   EXPECT_FLOAT_EQ(lines[0].y, 20.0f + 60.0f - 10.0f);
   EXPECT_EQ(lines[0].r, 255);
   EXPECT_EQ(lines[0].g, 0);
   EXPECT_EQ(lines[0].a, 200);
}

TEST_F(DeviceTest, FrameGraphRenderLeavesTheStacksAsTheyWere)
{
   FrameGraph g;
   g.initAt(RectF(0, 0, 200, 100), 0);
   const GfxStateBlock before = gfxGetState();
   const std::uint32_t depthBefore = std::uint32_t(gfxGetDevice().matrices[kGfxProjection].depth);
   g.render();
   EXPECT_EQ(gfxGetDevice().stateDepth, 1);
   EXPECT_EQ(std::uint32_t(gfxGetDevice().matrices[kGfxProjection].depth), depthBefore);
   EXPECT_EQ(gfxGetState().lineWidth, before.lineWidth);
   EXPECT_GT(mGL->callCount(), 0u);
}

} // namespace
