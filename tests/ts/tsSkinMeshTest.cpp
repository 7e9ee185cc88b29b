// Skinning: hand-computed positions of a two-bone fixture, the bind pose, the render context,
// and influences that point outside the mesh, its bones or the shape's nodes.

#include "shapeFixtures.h"

#include "support/consoleCapture.h"
#include "ts/tsRenderContext.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ShapeFixtures;

namespace {

void expectNear(const Point3F& got, const Point3F& want, const char* what)
{
   EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
   EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
   EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// The upper node turned a quarter about z and lifted to z = 1.5; the lower node moved 1 along y.
std::vector<MatrixF> bentPose()
{
   MatrixF lower = MatrixF::fromTranslation(Point3F(0, 1, 0));
   // A quarter turn that takes x to y: rows (0 -1 0), (1 0 0), (0 0 1).
   MatrixF upper;
   upper(0, 0) = 0, upper(0, 1) = -1;
   upper(1, 0) = 1, upper(1, 1) = 0;
   upper.setPosition(Point3F(0, 0, 1.5f));
   return {MatrixF::Identity, lower, upper};
}

} // namespace

TEST(TSSkinMesh, TwoBonesGiveTheHandComputedPositions)
{
   const auto skin = twoBoneSkin();
   std::vector<Point3F> pos(3), nrm(3);
   skin->skin(bentPose(), pos, nrm);
   // Vertex 0, lower bone only: (1,0,0) + (0,1,0).
   expectNear(pos[0], {1, 1, 0}, "vertex 0");
   // Vertex 1, upper bone: initial transform takes (1,0,2) to (1,0,1); the quarter turn gives
   // (0,1,1); the lift gives (0,1,2.5).
   expectNear(pos[1], {0, 1, 2.5f}, "vertex 1");
   // Vertex 2, half each: lower gives (1,1,1); upper takes (1,0,1) to (1,0,0), turns it to
   // (0,1,0) and lifts it to (0,1,1.5); the blend is (0.5,1,1.25).
   expectNear(pos[2], {0.5f, 1, 1.25f}, "vertex 2");
   // Normals follow the rotation only: (1,0,0) stays under the lower bone, turns to (0,1,0)
   // under the upper one and blends to (0.5,0.5,0) where both pull.
   expectNear(nrm[0], {1, 0, 0}, "normal 0");
   expectNear(nrm[1], {0, 1, 0}, "normal 1");
   expectNear(nrm[2], {0.5f, 0.5f, 0}, "normal 2");
}

TEST(TSSkinMesh, BindPoseGivesTheRestPoseThroughTheRenderContext)
{
   auto shape = makeShape();
   const auto& skin = static_cast<const TSSkinMesh&>(*shape->meshes[2]);
   const std::vector<MatrixF> pose = shape->getDefaultNodeTransforms();
   TSRenderContext::set(0, 0.0f, pose.data(), std::int32_t(pose.size()), 1.0f);
   std::vector<Point3F> pos(3), nrm(3);
   skin.skinWithRenderContext(pos, nrm);
   for (std::size_t v = 0; v < 3; ++v)
      expectNear(pos[v], skin.verts[v], "bind pose");
   TSRenderContext::clear();
   EXPECT_EQ(TSRenderContext::current().nodeTransforms, nullptr);
   EXPECT_EQ(TSRenderContext::current().detail, -1);
   // With no transforms at all every bone keeps its bind pose: the rest positions, unmoved.
   std::vector<Point3F> still(3);
   skin.skinWithRenderContext(still, nrm);
   for (std::size_t v = 0; v < 3; ++v)
      expectNear(still[v], skin.verts[v], "no context");
}

TEST(TSSkinMesh, OutOfRangeInfluencesAreDroppedWithOneWarningPerMesh)
{
   auto shape = makeShape();
   auto& skin = static_cast<TSSkinMesh&>(*shape->meshes[2]);
   // A vertex past the mesh, a bone past the bones, and a bone whose node is past the nodes.
   skin.vertexIndex.insert(skin.vertexIndex.end(), {9, 0, 1});
   skin.boneIndex.insert(skin.boneIndex.end(), {0, 5, 2});
   skin.weight.insert(skin.weight.end(), {1.0f, 1.0f, 1.0f});
   skin.nodeIndex.push_back(40);
   skin.initialTransforms.push_back(MatrixF::Identity);

   TestSupport::ConsoleCapture capture;
   auto back = readBack(shape->write());
   const auto& read = static_cast<const TSSkinMesh&>(*back->meshes[2]);
   EXPECT_EQ(read.vertexIndex, (std::vector<std::int32_t>{0, 1, 2, 2}));
   EXPECT_EQ(read.boneIndex, (std::vector<std::int32_t>{0, 1, 0, 1}));
   const auto warnings = capture.texts(Con::Warning);
   ASSERT_EQ(warnings.size(), 1u);
   EXPECT_EQ(warnings[0], "shape: skin mesh 2: dropped 3 influences whose vertex, bone or node index is out of range");
   // What is left skins as before.
   std::vector<Point3F> pos(3), nrm(3);
   read.skin(bentPose(), pos, nrm);
   expectNear(pos[2], {0.5f, 1, 1.25f}, "vertex 2 after the drop");
}
