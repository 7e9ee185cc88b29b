// A shape as the physics mesh source: which objects and meshes collide, their node transforms,
// and a ray through the physics world onto the sample floor's collision mesh.
#include "shapeFixtures.h"

#include "physics/physicsFixture.h"

#include "core/fileStream.h"
#include "physics/odeMeshShape.h"
#include "ts/tsCollisionMeshSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TSShape> readSampleShape(const char* name)
{
   const std::string path = std::string(MW_BINARY_DIR) + "/sample/shape_data/shapes/" + name;
   std::ifstream in(path, std::ios::binary);
   EXPECT_TRUE(in) << path;
   const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
   return ShapeFixtures::readBack(bytes);
}

TEST(TSCollisionMeshSource, OffersOnlyCollisionMeshesOncePerObject)
{
   const auto shape = ShapeFixtures::makeShape();
   const TSCollisionMeshSource source(*shape);
   ASSERT_EQ(source.getDetailCount(), 2);
   EXPECT_STREQ(source.getDetailName(1), "Collision-1");
   EXPECT_EQ(source.getDetailObjectCount(0), 0); // a visible detail lists nothing
   ASSERT_EQ(source.getDetailObjectCount(1), 1);
   const int col = source.getDetailObject(1, 0);
   EXPECT_EQ(shape->getName(shape->objects[std::size_t(col)].nameIndex), "ColQuad");
   ASSERT_EQ(source.getObjectMeshCount(col), 2);
   EXPECT_EQ(source.getObjectMesh(col, 0), nullptr);
   const Physics::CollisionMesh* mesh = source.getObjectMesh(col, 1);
   ASSERT_NE(mesh, nullptr);
   EXPECT_EQ(mesh->type, Physics::kStandardMeshType);
   EXPECT_EQ(mesh->vertices.size(), 4u);
   ASSERT_EQ(mesh->primitives.size(), 1u);
   EXPECT_EQ(mesh->primitives[0].count, 6u);
   EXPECT_EQ(mesh->primitives[0].material, 1u);
   EXPECT_STREQ(source.getMaterialName(1), "glass");
   // "upper" stands one unit up in the default pose; an instance's transforms replace it.
   EXPECT_FLOAT_EQ(source.getObjectNodeTransform(col).getPosition().z, 1.0f);
   std::vector<MatrixF> posed(shape->nodes.size());
   posed[2] = MatrixF::fromTranslation(Point3F(0, 0, 5));
   EXPECT_FLOAT_EQ(TSCollisionMeshSource(*shape, posed).getObjectNodeTransform(col).getPosition().z, 5.0f);
}

TEST_F(PhysicsWorldTest, ARayMeetsTheSampleFloorsCollisionMesh)
{
   const auto floor = readSampleShape("floor.dts");
   ASSERT_TRUE(floor);
   const TSCollisionMeshSource source(*floor);
   TestOwner owner{0x2, 0};
   owner.place({100, 50, 3});
   OdeMeshShape mesh;
   mesh.build(&owner, &source, false, true);
   ASSERT_EQ(mesh.getNodes().size(), 1u); // ColFloor only, not the visible Floor
   Physics::PhysicsRayHit hit;
   ASSERT_TRUE(Physics::odeCastRay(hit, {104, 47, 20}, {104, 47, -20}, 0xff, nullptr));
   EXPECT_EQ(hit.object, &owner);
   EXPECT_NEAR(hit.position.x, 104.0f, 1e-4f);
   EXPECT_NEAR(hit.position.z, 3.0f, 1e-4f);
   EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);
   // Front faces are clockwise seen from above: from below the floor is not hit.
   EXPECT_FALSE(Physics::odeCastRay(hit, {104, 47, -20}, {104, 47, 20}, 0xff, nullptr));
   // Past the floor's edge (20 wide) nothing is hit.
   EXPECT_FALSE(Physics::odeCastRay(hit, {112, 50, 20}, {112, 50, -20}, 0xff, nullptr));
   mesh.release();
}

} // namespace
