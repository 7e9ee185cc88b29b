// Shape instances: building (collision names, mesh objects, shares), drawing on the GL recorder
// (object ranges, pass switches, visibility, frustum culling, one skinning a frame), detail
// selection, named-trigger tests, queries and motion trails.
#include "shapeFixtures.h"

#include "dgl/device/gfxTestSupport.h"

#include "console/stringTable.h"
#include "core/resourcePath.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "support/consoleCapture.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Draws every primitive through one pass and counts nothing itself.
class PassShader final : public Shader {
public:
   Shader* clone() const override { return new PassShader(); }
   const char* getName() const override { return "PassShader"; }
   std::uint32_t getTypeId() const override { return hashPath("PassShader"); }
   // With a single pass, a mesh of one primitive costs one draw call, so the tests below can read
   // draw counts as the number of meshes drawn.
   std::int32_t getPassCount() const override { return 1; }
   void resetState() override {}
   bool applyState(std::int32_t) override { return true; }
   void setDefaultState() override {}
   void setParameter(std::uint32_t, const ShaderParamValue&) override {}
   bool queryParameter(ShaderParamValue&, std::uint32_t) const override { return false; }
};

// Draw calls are counted on the recorder inherited from GfxTest, so its SetUp runs before any gfx
// call here and its TearDown runs last. The shader pushed in SetUp stays current for the whole
// test and is popped once in TearDown.
class ShapeInstanceRenderTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      shape = ShapeFixtures::makeShape();
      ShaderStack::push(&shader);
      // A perspective view down -z; the shape sits 10 units in front unless moved.
      gfxSetPerspective(60.0f, 1.0f, 0.1f, 100.0f);
      gfxSetViewport(0, 0, 256, 256);
      placeShape(-10.0f);
   }
   void TearDown() override
   {
      // The switches are static and shared by all instances. The pass-switch test ends with both
      // set, and without this reset every later test would draw nothing.
      TSShapeInstance::smDrawOpaqueOnly = false;
      TSShapeInstance::smDrawTranslucentOnly = false;
      ShaderStack::pop();
      shape.reset();
      GfxTest::TearDown();
   }
   void placeShape(float z)
   {
      // Loading replaces the current world matrix and pushes nothing, so a test can move the shape
      // as often as it likes without changing the stack depth. The view looks down -z: -10 is in
      // front of the camera, 10 behind it.
      MatrixF world = MatrixF::fromTranslation(Point3F(0, 0, z));
      gfxLoadMatrix(kGfxWorld, &world);
   }
   std::size_t drawFrame(TSShapeInstance& inst)
   {
      // The recorder's count keeps growing through a test, so the result is the difference over
      // this one frame, and calls can follow each other without a reset.
      const std::size_t before = mGL->count("glDrawElements");
      gfxBeginFrame();
      inst.render(0, 0.0f);
      gfxEndFrame();
      return mGL->count("glDrawElements") - before;
   }

   std::unique_ptr<TSShape> shape;
   PassShader shader;
};

TEST_F(ShapeInstanceRenderTest, PassSwitchesChooseTheObjectRange)
{
   // Quad (object 0) and ColQuad opaque, Skin (object 2) translucent.
   shape->subShapes[0].firstTranslucentObject = 2;
   // Objects 0 and 1 fall in the opaque range and object 2 in the translucent one. ColQuad has no
   // mesh in detail 0, so the opaque range gives one draw and not two. Each switch excludes the
   // other range, which is why setting both leaves nothing to draw.
   TSShapeInstance inst(shape.get(), false);
   struct Case {
      bool opaqueOnly, translucentOnly;
      std::size_t draws;
   };
   for (const Case c : {Case{false, false, 2}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 0}}) {
      TSShapeInstance::smDrawOpaqueOnly = c.opaqueOnly;
      TSShapeInstance::smDrawTranslucentOnly = c.translucentOnly;
      EXPECT_EQ(drawFrame(inst), c.draws) << c.opaqueOnly << c.translucentOnly;
   }
}

TEST_F(ShapeInstanceRenderTest, OpaqueAndTranslucentObjectsOfDetailZero)
{
   struct Case {
      std::int32_t firstTranslucent;
      bool opaque, translucent;
   };
   // With three objects, a first translucent index of 0 leaves the opaque range empty, 3 leaves
   // the translucent range empty, and 2 splits them. The index is set before the instance is
   // built, and each case builds its own instance.
   for (const Case c : {Case{0, false, true}, Case{3, true, false}, Case{2, true, true}}) {
      shape->subShapes[0].firstTranslucentObject = c.firstTranslucent;
      TSShapeInstance inst(shape.get(), false);
      EXPECT_EQ(inst.hasOpaqueObjects(), c.opaque) << c.firstTranslucent;
      EXPECT_EQ(inst.hasTranslucentObjects(), c.translucent) << c.firstTranslucent;
   }
}

TEST_F(ShapeInstanceRenderTest, VisibilityMustExceedAHundredthAndHiddenObjectsDrawNothing)
{
   TSShapeInstance inst(shape.get(), false);
   // The limit itself counts as invisible: at 0.01 the quad is skipped and only the skin is drawn,
   // at 0.011 both are.
   inst.getMeshObject(0)->visibility = 0.01f;
   EXPECT_EQ(drawFrame(inst), 1u);
   inst.getMeshObject(0)->visibility = 0.011f;
   EXPECT_EQ(drawFrame(inst), 2u);
   inst.findMeshObject("Skin")->shown = false;
   EXPECT_EQ(drawFrame(inst), 1u);
   EXPECT_EQ(drawFrame(inst), 1u);
   // Detail -1 is what the selection returns when the shape is too small to show, so render has to
   // take it. Nothing is counted here; the call just has to return.
   inst.render(-1, 0.0f);
}

TEST_F(ShapeInstanceRenderTest, ShapeBehindTheCameraDrawsOnlyItsSkinMeshes)
{
   TSShapeInstance inst(shape.get(), false);
   placeShape(10.0f);
   // The quad is culled against the frustum, while the skin is drawn without that test, which
   // leaves one draw call.
   EXPECT_EQ(drawFrame(inst), 1u);
   // Back in front: the first static mesh tests against fresh planes.
   placeShape(-10.0f);
   EXPECT_EQ(drawFrame(inst), 2u);
}

TEST_F(ShapeInstanceRenderTest, SkinMeshIsSkinnedOncePerFrame)
{
   TSShapeInstance inst(shape.get(), false);
   TSMesh* skin = shape->meshes[2].get();
   // Two renders within one frame must share a single skinning result, so the mesh owns one vertex
   // buffer afterwards. The second frame then has to refill that buffer and not add another, which
   // the unchanged handle shows.
   gfxBeginFrame();
   inst.render(0, 0.0f);
   inst.render(0, 0.0f);
   gfxEndFrame();
   EXPECT_EQ(skin->getVertexBuffers().size(), 1u);
   const GfxHandle first = inst.getMeshObject(2)->cachedBuffer;
   gfxBeginFrame();
   inst.render(0, 0.0f);
   gfxEndFrame();
   EXPECT_EQ(skin->getVertexBuffers().size(), 1u);
   EXPECT_EQ(inst.getMeshObject(2)->cachedBuffer, first);
   // Comparing with the current frame after gfxEndFrame works because the number does not move on
   // when a frame ends.
   EXPECT_EQ(inst.getMeshObject(2)->cachedFrame, gfxGetFrame());
}

TEST_F(ShapeInstanceRenderTest, WorldStackIsBalancedAfterDrawing)
{
   TSShapeInstance inst(shape.get(), false);
   // An unmatched push or pop in any drawing path would shift the matrices of everything drawn
   // later, so the depth is compared after the meshes and again after the node axes and trails.
   const std::int32_t depth = gfxGetDevice().matrices[kGfxWorld].depth;
   drawFrame(inst);
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, depth);
   MatrixF axes = MatrixF::Identity;
   inst.renderNodeAxes(axes, Point3F(1));
   inst.renderMotionTrails();
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, depth);
}

TEST_F(ShapeInstanceRenderTest, SnapshotDrawsIntoAnImageOfTheAskedSizeAndRestoresTheDevice)
{
   TSShapeInstance inst(shape.get(), false);
   // A snapshot changes both the world and the projection matrix for its own picture, so both
   // depths are noted first.
   const std::int32_t world = gfxGetDevice().matrices[kGfxWorld].depth;
   const std::int32_t projection = gfxGetDevice().matrices[kGfxProjection].depth;
   const std::size_t before = mGL->count("glDrawElements");
   // The caller owns the returned image, hence the unique_ptr. Both detail 0 meshes must reach it,
   // which gives the two draw calls checked below.
   std::unique_ptr<GBitmap> image(inst.snapshot(64, 32, false, MatrixF::fromTranslation(Point3F(0, 0, 10)), 0, 0.0f, false));
   ASSERT_NE(image, nullptr);
   EXPECT_EQ(image->getWidth(), 64u);
   EXPECT_EQ(image->getHeight(), 32u);
   EXPECT_EQ(mGL->count("glDrawElements") - before, 2u);
   EXPECT_EQ(gfxGetDevice().matrices[kGfxWorld].depth, world);
   EXPECT_EQ(gfxGetDevice().matrices[kGfxProjection].depth, projection);
   // A zero width is refused with null and no image is made.
   EXPECT_EQ(inst.snapshot(0, 32, false, MatrixF(), 0, 0.0f, false), nullptr);
   std::unique_ptr<GBitmap> temporary(TSShapeInstance::snapshot(shape.get(), 8, 8, false, MatrixF(), 0, 0.0f, false));
   EXPECT_NE(temporary, nullptr);
   EXPECT_EQ(shape->getRefCount(), 2); // the temporary instance let its share go; inst keeps one
}

TEST(ShapeInstance, CollisionNamesAreCheckedOncePerObject)
{
   struct Case {
      const char* detailName;
      const char* objectName;
      bool warned;
   };
   // The prefix test ignores case, as "colBox" passes. The last two rows keep the bad name "Rock"
   // but give the detail a name that is not checked: an ordinary detail, and a collision number of
   // 17.
   const Case cases[] = {
       {"Collision-2", "LOSColBox", false},
       {"Collision-2", "colBox", false},
       {"Collision-2", "Rock", true},
       {"Detail-1", "Rock", false},
       {"Collision-17", "Rock", false},
   };
   for (const Case& c : cases) {
      auto shape = ShapeFixtures::makeShape();
      // The name is overwritten in place, so the indices that details and objects hold stay valid.
      // This has to come before the instance is built, because the check runs during construction.
      shape->names[std::size_t(shape->details[1].nameIndex)] = c.detailName;
      shape->names[std::size_t(shape->objects[1].nameIndex)] = c.objectName;
      TestSupport::ConsoleCapture capture;
      TSShapeInstance inst(shape.get(), false);
      // Matching lines are counted and not just looked for, so a warning repeated for the same
      // object would fail the test.
      std::size_t warnings = 0;
      for (const std::string& line : capture.texts())
         if (line.find("Collision mesh names should start with Col or LOSCol, encountered '" + std::string(c.objectName) +
                       "' in detail level 1") != std::string::npos)
            ++warnings;
      EXPECT_EQ(warnings, c.warned ? 1u : 0u) << c.detailName << " " << c.objectName;
   }
}

TEST(ShapeInstance, BuildStartsShownWithDefaultPoseAndNoShares)
{
   auto shape = ShapeFixtures::makeShape();
   TSShapeInstance inst(shape.get(), false);
   // The instance holds a reference of its own next to the test's.
   EXPECT_EQ(shape->getRefCount(), 2);
   ASSERT_EQ(inst.getMeshObjectCount(), 3);
   EXPECT_TRUE(inst.getMeshObject(0)->shown);
   // A mesh object has one mesh entry per detail and an entry may be null: ColQuad exists only in
   // detail 1, so callers have to check before using the mesh.
   EXPECT_EQ(inst.getMeshObject(1)->getMesh(0), nullptr);
   EXPECT_EQ(inst.getMeshObject(1)->getMesh(1), shape->meshes[1].get());
   EXPECT_NEAR(inst.getNodeTransforms()[2].getPosition().z, 1.0f, 1e-6f);
   EXPECT_EQ(inst.getShareCount(), 0);
   // Releasing with no share outstanding must leave the count at 0; a count of -1 would swallow
   // the next addShare.
   inst.releaseShare();
   EXPECT_EQ(inst.getShareCount(), 0);
   inst.addShare();
   inst.releaseShare();
   EXPECT_EQ(inst.getShareCount(), 0);
   EXPECT_FALSE(inst.getTriggerDebug());
}

TEST(ShapeInstance, DetailSelectionBySizeAndItsCutOff)
{
   auto shape = ShapeFixtures::makeShape();
   // The collision detail's name is saved first because the next statement replaces the whole
   // detail list.
   const std::int32_t collision = shape->details[1].nameIndex;
   shape->details = {{shape->addName("Detail-0"), 0, 0, 64.0f},
                     {shape->addName("Detail-1"), 0, 0, 32.0f},
                     {shape->addName("Detail-2"), 0, 0, 8.0f},
                     {collision, 0, 1, -1.0f}};
   // Detail 3 has size -1 and is never chosen by size, so the smallest visible level is index 2
   // with its size of 8 pixels.
   shape->smallestVisibleDL = 2;
   shape->smallestVisibleSize = 8.0f;
   TSShapeInstance inst(shape.get(), false);
   struct Case {
      float pixels;
      std::int32_t detail;
      float intra;
   };
   // The intra detail is the place between a level's own size and that of the next finer one: 40
   // pixels lies between 32 and 64, so (40 - 32) / (64 - 32) = 0.25. Exactly 8 still selects level
   // 2 with 0, while 7.9 is below the smallest visible size and gives -1. Above the largest size
   // the value stays at 1.
   for (const Case c : {Case{100, 0, 1.0f}, Case{40, 1, 0.25f}, Case{8, 2, 0.0f}, Case{7.9f, -1, 0.0f}}) {
      EXPECT_EQ(inst.selectCurrentDetailByPixelSize(c.pixels), c.detail) << c.pixels;
      EXPECT_NEAR(inst.getCurrentIntraDetail(), c.intra, 1e-5f) << c.pixels;
   }
   // Far away the size is raised just above the smallest visible one: the coarsest level.
   EXPECT_EQ(inst.selectDetailBySize(1.0e9f), 2);

   // The intra detail is clamped, so 2 is stored as 1.
   inst.setCurrentDetail(1, 2.0f);
   EXPECT_EQ(inst.getCurrentDetail(), 1);
   EXPECT_FLOAT_EQ(inst.getCurrentIntraDetail(), 1.0f);
   // Skipping one level turns the asked level 0 into 1. The 0.3 belonged to the skipped level, so
   // the intra detail becomes 1.
   TSShapeInstance::smNumSkipRenderDetails = 1;
   inst.setCurrentDetail(0, 0.3f);
   EXPECT_EQ(inst.getCurrentDetail(), 1);
   EXPECT_FLOAT_EQ(inst.getCurrentIntraDetail(), 1.0f);
   TSShapeInstance::smNumSkipRenderDetails = 5; // never past the smallest visible level
   inst.setCurrentDetail(0, 0.3f);
   EXPECT_EQ(inst.getCurrentDetail(), 2);
   // The skip count is static, so leaving it at 5 would shift the detail of instances in later
   // tests.
   TSShapeInstance::smNumSkipRenderDetails = 0;
}

TEST(ShapeInstance, NamedTriggerTestsClearAndFindTheFirstSetSlot)
{
   auto shape = ShapeFixtures::makeShape();
   // The argument is later compared as a pointer, not as text, so the test must get back the same
   // string table entry.
   const char* arg = StringTable::insert("mountPoint");
   auto slot = [&](std::int32_t k, const char* name, const char* first) {
      shape->triggerHashes[std::size_t(k)] = TSShape::hashTriggerName(name);
      shape->triggerUsed[std::size_t(k)] = true;
      shape->triggers[std::size_t(k)].stateBit = std::uint32_t(k);
      shape->triggers[std::size_t(k)].firstArgument = first;
   };
   // Slots 3 and 9 differ only in case and therefore share a hash: one trigger name with two
   // slots. Slot 9 alone has an argument, which shows which of the two was found.
   slot(3, "leftStep", nullptr);
   slot(9, "LEFTSTEP", arg);
   slot(4, "rightStep", nullptr);
   TSShapeInstance inst(shape.get(), false);

   const char* a1 = "unchanged";
   const char* a2 = "unchanged";
   // A failed test leaves the argument pointers alone, so callers must look at the result before
   // using them.
   EXPECT_FALSE(inst.testNamedTrigger("leftStep", true, &a1, &a2));
   EXPECT_STREQ(a1, "unchanged");

   inst.setNamedTriggerBit(9, true);
   // Passing false leaves the bit set, so the same trigger is found again two lines below.
   EXPECT_TRUE(inst.testNamedTrigger("leftstep", false, &a1, &a2));
   EXPECT_EQ(a1, arg);
   EXPECT_EQ(a2, nullptr);
   EXPECT_TRUE(inst.testNamedTrigger("LeftStep", false));
   inst.setNamedTriggerBit(3, true);
   EXPECT_TRUE(inst.testNamedTrigger("leftStep", true, &a1, &a2)); // slot 3 first
   EXPECT_EQ(a1, nullptr);
   // Only the slot that was found is cleared. Slot 9 is still set, so the name fires once more and
   // then no longer.
   EXPECT_FALSE(inst.testNamedTriggerBit(3, false));
   EXPECT_TRUE(inst.testNamedTriggerBit(9, false));
   EXPECT_TRUE(inst.testNamedTrigger("leftStep", true));
   EXPECT_FALSE(inst.testNamedTrigger("leftStep", true));
   EXPECT_FALSE(inst.testNamedTrigger("noSuchTrigger", true));
   inst.setNamedTriggerBit(4, true);
   inst.clearNamedTriggers();
   EXPECT_FALSE(inst.testNamedTrigger("rightStep", false));
   // A slot without a trigger is never found, even for the hash of an empty name.
   EXPECT_EQ(shape->findTriggerSlot(0, 0), -1);
}

TEST(ShapeInstance, NodeQueriesAndMeshObjectsByName)
{
   auto shape = ShapeFixtures::makeShape();
   TSShapeInstance inst(shape.get(), false);
   // Nodes 0 and 1 sit at the origin and node 2 at z = 1. From z = 0.9 node 2 is 0.1 away; from
   // 0.4 the origin is nearer, 0.4 against 0.6.
   EXPECT_EQ(inst.findClosestNode(Point3F(0, 0, 0.9f)), 2);
   EXPECT_EQ(inst.findClosestNode(Point3F(0, 0, 0.4f)), 0); // root and lower tie: the first
   EXPECT_EQ(inst.findMeshObject("Quad"), inst.getMeshObject(0));
   // Unlike the shape's findNode and findSequence, this lookup is case sensitive.
   EXPECT_EQ(inst.findMeshObject("quad"), nullptr);
   EXPECT_EQ(inst.findMeshObject(nullptr), nullptr);
   MatrixF out = MatrixF::fromTranslation(Point3F(7, 7, 7));
   // Index 3 is one past the last node. The call reports failure and leaves the matrix as it was.
   EXPECT_FALSE(inst.getNodeTransform(out, 3));
   EXPECT_EQ(out.getPosition().x, 7.0f);
   const MatrixF object = MatrixF::fromTranslation(Point3F(10, 0, 0));
   // The scale applies to the node position before the object's matrix does: z becomes 1 * 2 = 2,
   // and x is the object's own 10.
   const Point3F p = TSShapeInstance::getNodeWorldPosition(object, inst.getNodeTransforms()[2], Point3F(1, 1, 2));
   EXPECT_NEAR(p.x, 10.0f, 1e-6f);
   EXPECT_NEAR(p.z, 2.0f, 1e-6f);

   auto bare = ShapeFixtures::makeShape();
   bare->nodes.clear();
   bare->objects.clear();
   // The subshape's ranges are emptied together with the lists, since they would otherwise name
   // nodes and objects that no longer exist.
   bare->subShapes[0] = {0, 0, 0};
   TSShapeInstance empty(bare.get(), false);
   // Without nodes the answer is still 0, so the result does not prove that such a node exists.
   EXPECT_EQ(empty.findClosestNode(Point3F(1, 2, 3)), 0);
}

TEST(ShapeInstance, MotionTrailSlotsAndSampleLife)
{
   auto shape = ShapeFixtures::makeShape();
   TSShapeInstance inst(shape.get(), false);
   const ColorF white(1, 1, 1, 1);
   // Each of these three is refused for one reason: a node below the range, a node past the last
   // index 2, and a life of zero, by which the ageing would have to divide.
   EXPECT_EQ(inst.addMotionTrail(-1, 2, white, TextureRef(), 1.0f), -1);
   EXPECT_EQ(inst.addMotionTrail(0, 3, white, TextureRef(), 1.0f), -1);
   EXPECT_EQ(inst.addMotionTrail(0, 2, white, TextureRef(), 0.0f), -1);
   for (int i = 0; i < TSShapeInstance::kMaxMotionTrails; ++i)
      ASSERT_EQ(inst.addMotionTrail(0, 2, white, TextureRef(), 1.0f), i);
   EXPECT_EQ(inst.addMotionTrail(0, 2, white, TextureRef(), 1.0f), -1);
   // With every slot taken, freeing slot 5 makes it the one handed out next.
   inst.removeMotionTrail(5);
   inst.removeMotionTrail(128);
   EXPECT_EQ(inst.addMotionTrailByName(0, 2, white, nullptr, 0.5f), 5);
   for (int i = 0; i < TSShapeInstance::kMaxMotionTrails; ++i)
      if (i != 5)
         inst.removeMotionTrail(i);

   // Life 0.5 s, steps of 0.125 s: each sample loses 0.25 a step and goes at 0.
   const MatrixF object = MatrixF::fromTranslation(Point3F(10, 0, 0));
   std::vector<std::size_t> counts;
   // An update first ages the samples and then adds a new one with life 1. After the fifth step
   // the first sample has lost 4 * 0.25 and is removed, so the count settles at four with lives
   // 0.25, 0.5, 0.75 and 1, oldest in front.
   for (int step = 0; step < 6; ++step) {
      inst.updateMotionTrails(0.125f, object, Point3F(1, 1, 2));
      counts.push_back(inst.getMotionTrail(5)->samples.size());
   }
   EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 4, 4, 4}));
   const auto& samples = inst.getMotionTrail(5)->samples;
   EXPECT_FLOAT_EQ(samples.front().life, 0.25f);
   EXPECT_FLOAT_EQ(samples.back().life, 1.0f);
   // The points are stored in world space: node 2 at z = 1 is scaled to 2 and moved to x = 10,
   // while node 0 stays at z = 0.
   EXPECT_NEAR(samples.back().pointB.x, 10.0f, 1e-6f);
   EXPECT_NEAR(samples.back().pointB.z, 2.0f, 1e-6f);
   EXPECT_NEAR(samples.back().pointA.z, 0.0f, 1e-6f);
}

TEST_F(ShapeInstanceRenderTest, TrailWithOneSampleDrawsNothing)
{
   TSShapeInstance inst(shape.get(), false);
   ASSERT_EQ(inst.addMotionTrail(0, 2, ColorF(1, 0, 0, 1), TextureRef(), 1.0f), 0);
   // A trail is drawn between successive samples, so one sample spans nothing. The second update
   // supplies the other end, and the whole trail then takes a single draw call.
   inst.updateMotionTrails(0.1f, MatrixF::Identity, Point3F(1));
   std::size_t before = mGL->count("glDrawArrays");
   inst.renderMotionTrails();
   EXPECT_EQ(mGL->count("glDrawArrays"), before);
   inst.updateMotionTrails(0.1f, MatrixF::Identity, Point3F(1));
   inst.renderMotionTrails();
   EXPECT_EQ(mGL->count("glDrawArrays"), before + 1);
}

TEST(ShapeInstance, ShadersOfMaterialsAndObjects)
{
   auto shape = ShapeFixtures::makeShape();
   TSShapeInstance inst(shape.get(), false);
   Shader* out[4] = {};
   EXPECT_EQ(inst.getMaterialShaders(out, 4, 0), 0); // no list
   EXPECT_EQ(inst.getObjectShaders(out, 4, 0), 0);
   // An object index of -1 and a null output array are both answered with a count of 0.
   EXPECT_EQ(inst.getObjectShaders(out, 4, -1), 0);
   EXPECT_EQ(inst.getObjectShaders(nullptr, 4, 0), 0);
}

} // namespace
