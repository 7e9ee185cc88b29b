// Collision shapes: sizes, masses, surface keywords, mesh building from outside data, the
// winding, resting on meshes and the debug drawing.
#include "physicsFixture.h"

#include "physics/odeCollisionShape.h"
#include "physics/odeGeomShape.h"
#include "physics/odeMeshShape.h"
#include "physics/shapeSizing.h"
#include "physics/surfaceKeywords.h"

#include <algorithm>
#include <limits>

using Physics::CollisionSpace;
using Physics::DebugColour;

namespace {

// Builds shapes from a scripted owner or an in-memory mesh source, then reads back what ODE holds:
// lengths, mass, category bits, positions and ray hits. The owner supplies box, scale, transform
// and bits, and a shape takes them over when it is created or built and again when one of its
// apply or sync calls runs, so a test changes the owner first and calls the shape afterwards. Mesh
// tests also follow surface names through to the pieces made from them. NaN serves below as the
// broken value in a scale, a density and a mesh vertex.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An unregistered owner of a mesh shape placed at `at`.
struct MeshHolder {
   // Declared before the shape so that it is destroyed after it; the shape is built with a pointer
   // to this owner.
   TestOwner owner{0x2, 0};
   OdeMeshShape shape;
   // Places the owner but builds nothing. The test calls build itself, by which time the position
   // is already set.
   explicit MeshHolder(const Point3F& at = {}) { owner.place(at); }
};

} // namespace

TEST(SurfaceKeywords, NamesGiveCategoryAndColour)
{
   struct Case {
      const char* name;
      std::uint32_t category;
      DebugColour colour;
   };
   // Case does not matter, and "wood" wins over "metal" when a name holds both. "terrain" and
   // "decal" add a bit to the surface instead of replacing it: "grass_terrain" gives 0x8 | 0x200 =
   // 0x208, while "terrain" alone keeps the default 0x1 and gives 0x201. The added bit leaves the
   // colour alone, so plain terrain has the same grey as an unknown name.
   const Case cases[] = {
       {"OldConcrete_Wall", 0x2, {75, 75, 75}},  {"grass_terrain", 0x208, {0, 128, 0}},
       {"Decal_Blood", 0x101, {128, 128, 128}},  {"woodmetal", 0x20, {200, 100, 0}},
       {"DIRT", 0x4, {128, 100, 0}},             {"shallow_WATER", 0x10, {0, 0, 200}},
       {"metal", 0x40, {119, 158, 160}},         {"stainedGlass", 0x80, {0, 64, 128}},
       {"rock", 0x1, {128, 128, 128}},           {"", 0x1, {128, 128, 128}},
       {"terrain", 0x201, {128, 128, 128}},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::uint32_t category = Physics::surfaceCategoryFromName(c.name);
      EXPECT_EQ(category, c.category);
      EXPECT_EQ(Physics::surfaceDebugColour(category), c.colour);
   }
   // Only the first 255 characters are searched.
   const std::string late = std::string(255, 'x') + "grass";
   // The keyword starts at index 255, just past the searched part, so the name counts as unknown.
   EXPECT_EQ(Physics::surfaceCategoryFromName(late.c_str()), 0x1u);
   // Here 250 + 5 = 255 characters, so the keyword ends on the last one searched and still counts.
   EXPECT_EQ(Physics::surfaceCategoryFromName((std::string(250, 'x') + "grass").c_str()), 0x8u);
   // A null name is accepted and gives the same default as an empty one.
   EXPECT_EQ(Physics::surfaceCategoryFromName(nullptr), 0x1u);
}

TEST(ShapeSizing, CapsulesAreAsTallAsTheLargestExtent)
{
   struct Case {
      Point3F extents;
      float radius, length;
   };
   // In these rows the radius is half the middle extent and the length is what remains of the
   // largest: {1, 2, 3} gives radius 1 and length 3 - 2 × 1 = 1. The length leaves out the round
   // ends, so a cube gives length 0, which is a sphere. The third row shows that the longest side
   // need not be z.
   const Case cases[] = {
       {{1, 2, 3}, 1.0f, 1.0f}, {{2, 2, 2}, 1.0f, 0.0f}, {{3, 1, 2}, 1.0f, 1.0f}, {{0.5f, 4, 0.5f}, 0.25f, 3.5f}};
   for (const Case& c : cases) {
      const Physics::CapsuleSize s = Physics::capsuleFromExtents(c.extents);
      EXPECT_FLOAT_EQ(s.radius, c.radius);
      EXPECT_FLOAT_EQ(s.length, c.length);
   }
   // Mirrored, flat and broken sizes all become usable ones.
   const Point3F e = Physics::scaledShapeExtents({-2, 0, kNaN}, {-1, -1, -1}, {1, 1, 1});
   EXPECT_FLOAT_EQ(e.x, 4.0f);
   EXPECT_FLOAT_EQ(e.y, Physics::kMinShapeExtent);
   EXPECT_FLOAT_EQ(e.z, Physics::kMinShapeExtent);
   // The product 1e35 still fits a float, so this tests the upper limit itself and not the
   // handling of infinity.
   EXPECT_FLOAT_EQ(Physics::scaledShapeExtents({1e20f, 1, 1}, {0, 0, 0}, {1e15f, 1, 1}).x, Physics::kMaxShapeExtent);
}

TEST_F(PhysicsWorldTest, GeomShapesTakeTheScaledBoxOfTheirOwner)
{
   TestOwner owner(0x2, 0);
   owner.objectBox = Box3F(-1, -2, 0, 1, 2, 2);
   owner.scale.set(2, 1, 0.5f);
   owner.transform = MatrixF::fromEuler(EulerF(0, 0, 0.5f));
   // The position has to come after the rotation, because assigning the transform replaces the
   // whole matrix and would wipe out an earlier position.
   owner.place({3, 4, 5});
   OdeGeomShape box;
   box.create(&owner, OdeGeomShape::Box);
   dVector3 lengths;
   dGeomBoxGetLengths(box.getGeom(), lengths);
   // The object box measures 2 × 4 × 2, and the scale of 2, 1 and 0.5 makes it 4 × 4 × 1.
   EXPECT_DOUBLE_EQ(lengths[0], 4.0);
   EXPECT_DOUBLE_EQ(lengths[1], 4.0);
   EXPECT_DOUBLE_EQ(lengths[2], 1.0);
   const dReal* p = dGeomGetPosition(box.getGeom());
   // The object box runs from 0 to 2 in z, so its middle is not the owner's origin. The geometry
   // has to sit at the centre of the world box instead.
   const Point3F centre = owner.worldBox.getCenter();
   EXPECT_NEAR(p[0], centre.x, 1e-6);
   EXPECT_NEAR(p[2], centre.z, 1e-6);
   // Index 1 is row 0, column 1 of ODE's matrix, whose rows are four wide. A rotation that was
   // left out or transposed would show in this off-diagonal element.
   EXPECT_NEAR(dGeomGetRotation(box.getGeom())[1], owner.transform(0, 1), 1e-7);
   EXPECT_EQ(ownerOfGeom(box.getGeom()), &owner);

   OdeGeomShape sphere;
   sphere.create(&owner, OdeGeomShape::Sphere);
   // Half the largest extent of the 4 × 4 × 1 box, so the sphere surrounds its longest side but
   // not its corners.
   EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(sphere.getGeom()), 2.0);

   // A mirrored, flat object keeps a valid box that rays still hit.
   owner.scale.set(-1, 1, 0);
   // The shape does not follow the owner's scale by itself; this call reads it again and resizes
   // the geometry in place.
   box.applyScale();
   dGeomBoxGetLengths(box.getGeom(), lengths);
   EXPECT_DOUBLE_EQ(lengths[0], 2.0);
   EXPECT_DOUBLE_EQ(lengths[2], double(Physics::kMinShapeExtent));
   // The sphere shares the box's centre and would be hit by the same ray, so it has to go before a
   // hit can say anything about the box.
   sphere.destroy();
   box.syncTransform();
   Physics::PhysicsRayHit hit;
   EXPECT_TRUE(Physics::odeCastRay(hit, {centre.x, centre.y, 20}, {centre.x, centre.y, -20}, ~0u, nullptr));

   // A kind that create does not know makes no geometry at all; it does not fall back to a box.
   OdeGeomShape other;
   other.create(&owner, 7);
   EXPECT_EQ(other.getGeom(), nullptr);
   other.syncTransform(); // all harmless on the empty shape
   other.applyMask();
}

TEST_F(PhysicsWorldTest, CollisionShapesSizeTheirGeometryAndMassTheirBody)
{
   TestOwner owner(0x2000, 0xff);
   owner.objectBox = Box3F(0, 0, 0, 1, 2, 3);
   // The object box was assigned directly, so the world box derived from it has to be refreshed
   // before a shape is created.
   owner.updateWorldBox();

   OdeCollisionShape capsule;
   // Extents of 1, 2 and 3 give radius 1 and length 1, the same numbers as in the sizing test
   // above.
   capsule.create(&owner, OdeCollisionShape::Capsule, 2.0f);
   ASSERT_NE(capsule.getBody(), nullptr);
   EXPECT_EQ(dGeomGetBody(capsule.getGeom()), capsule.getBody());
   dReal radius = 0, length = 0;
   dGeomCapsuleGetParams(capsule.getGeom(), &radius, &length);
   EXPECT_DOUBLE_EQ(radius, 1.0);
   EXPECT_DOUBLE_EQ(length, 1.0);
   dMass mass;
   dBodyGetMass(capsule.getBody(), &mass);
   dMass expected;
   // The expected mass comes from ODE itself, with 3 naming z as the capsule's long axis. By hand
   // it is 2 × (π + 4π/3), about 14.66.
   dMassSetCapsule(&expected, 2.0, 3, 1.0, 1.0);
   EXPECT_DOUBLE_EQ(mass.mass, expected.mass);

   // Density -1 resizes the geometry only.
   owner.scale.set(2, 2, 2);
   // The extents are now 2, 4 and 6, so the radius doubles to 2, while the body must keep the mass
   // it got at creation.
   capsule.applyScale(OdeCollisionShape::kNoMass);
   dGeomCapsuleGetParams(capsule.getGeom(), &radius, &length);
   EXPECT_DOUBLE_EQ(radius, 2.0);
   dBodyGetMass(capsule.getBody(), &mass);
   EXPECT_DOUBLE_EQ(mass.mass, expected.mass);

   // A density that gives no positive mass is refused with a warning, not by ODE's abort.
   for (const float density : {0.0f, -5.0f, kNaN, 1e-30f, 1e30f}) {
      // Cleared each time so that every density has to raise a warning of its own.
      console.clear();
      capsule.applyScale(density);
      dBodyGetMass(capsule.getBody(), &mass);
      EXPECT_DOUBLE_EQ(mass.mass, expected.mass);
      EXPECT_TRUE(console.contains("gives no usable mass")) << density;
   }

   // The owner's scale is still 2, so the extents below are 2, 4 and 6: the box is 6 long in z and
   // the sphere's radius is 3. Kind 3 is unknown and makes neither a geometry nor a body.
   OdeCollisionShape box, sphere, none;
   box.create(&owner, OdeCollisionShape::Box, 1.0f);
   dVector3 lengths;
   dGeomBoxGetLengths(box.getGeom(), lengths);
   EXPECT_DOUBLE_EQ(lengths[2], 6.0);
   sphere.create(&owner, OdeCollisionShape::Sphere, 1.0f);
   EXPECT_DOUBLE_EQ(dGeomSphereGetRadius(sphere.getGeom()), 3.0);
   none.create(&owner, 3, 1.0f);
   EXPECT_EQ(none.getGeom(), nullptr);
   EXPECT_EQ(none.getBody(), nullptr);
   EXPECT_EQ(Physics::findCollisionSpace(box.getGeom()), CollisionSpace::Colliders);
}

TEST_F(PhysicsWorldTest, MeshShapesReverseTheWindingAndTakeSurfacesFromMaterials)
{
   MemoryMeshSource source;
   source.materials = {"grass_terrain", "OldConcrete_Wall"};
   MemoryMeshSource::Mesh mesh;
   mesh.vertices.resize(10);
   // The uneven y values keep the three corners of each triangle used below off a common line.
   // Flat triangles are dropped during the build, which would change the expected indices.
   for (int i = 0; i < 10; ++i)
      mesh.vertices[std::size_t(i)].set(float(i), float(i * i % 7), 0.0f);
   mesh.indices = {3, 7, 9, 0, 1, 2, 4, 5, 6};
   // Each entry is a start, an index count and a material: one grass triangle, then two concrete
   // ones starting at index 3.
   mesh.primitives = {{0, 3, 0}, {3, 6, 1}};
   source.addCollisionObject(mesh);
   source.details.push_back({"detail-2", {0}}); // not a collision detail

   MeshHolder holder;
   holder.shape.build(&holder.owner, &source, false, true);
   ASSERT_EQ(holder.shape.getNodes().size(), 1u);
   const OdeMeshNode& node = holder.shape.getNodes()[0];
   ASSERT_EQ(node.meshes.size(), 1u);
   const OdeMeshData& data = *node.meshes[0];
   // The last two corners of each triangle trade places, so 3, 7, 9 becomes 3, 9, 7. The first
   // corner and the order of the triangles stay, which keeps each piece's start index valid.
   EXPECT_EQ(data.indices, (std::vector<dTriIndex>{3, 9, 7, 0, 2, 1, 4, 6, 5}));
   EXPECT_EQ(data.vertexCount, 10);
   ASSERT_EQ(data.pieces.size(), 2u);
   EXPECT_EQ(data.pieces[0].category, 0x208u);
   EXPECT_EQ(data.pieces[0].debugColour, (DebugColour{0, 128, 0}));
   EXPECT_EQ(data.pieces[1].category, 0x2u);
   EXPECT_EQ(data.pieces[1].firstIndex, 3);
   EXPECT_EQ(data.pieces[1].indexCount, 6);
   // The whole shape carries the union of its pieces: 0x208 | 0x2 = 0x20a.
   EXPECT_EQ(holder.shape.getCategory(), 0x20au);
   // An ODE space is also a geometry, but the two handle types differ, so the cast is needed to
   // read its bits and owner.
   const dGeomID spaceGeom = reinterpret_cast<dGeomID>(holder.shape.getSpace());
   EXPECT_EQ(dGeomGetCategoryBits(spaceGeom), 0x20au);
   // With no collide bits the mesh looks for nothing itself; contacts depend on the other
   // geometry's mask.
   EXPECT_EQ(dGeomGetCollideBits(spaceGeom), 0u);
   EXPECT_EQ(ownerOfGeom(spaceGeom), &holder.owner);
   EXPECT_EQ(Physics::findCollisionSpace(spaceGeom), CollisionSpace::HardCollidees);
   EXPECT_EQ(dSpaceGetNumGeoms(holder.shape.getSpace()), 2);

   // Owner-category mode: every piece takes the owner's bits, and follows them.
   holder.owner.category = 0x4000;
   // Building again replaces the earlier content: the result is 0x4000 alone, with nothing left of
   // 0x20a.
   holder.shape.build(&holder.owner, &source, false, false);
   EXPECT_EQ(holder.shape.getCategory(), 0x4000u);
   holder.owner.category = 0x2000;
   // Hands the owner's new bits to the existing pieces without another build, so the mesh data
   // stays as it is.
   holder.shape.applyCategory();
   for (const OdeMeshPiece& piece : holder.shape.getNodes()[0].meshes[0]->pieces) {
      EXPECT_EQ(dGeomGetCategoryBits(piece.geom), 0x2000u);
      EXPECT_EQ(piece.debugColour, (DebugColour{128, 128, 128}));
   }
}

TEST_F(PhysicsWorldTest, AFloorStoredClockwiseIsHitFromAboveOnly)
{
   MemoryMeshSource source;
   source.materials = {"dirt"};
   source.addCollisionObject(makeFloorMesh(5.0f, 0.0f));
   MeshHolder holder({10, 0, 1});
   holder.shape.build(&holder.owner, &source, false, true);
   Physics::PhysicsRayHit hit;
   // The owner lifts the floor to z = 1, so the downward ray must stop there with a normal
   // pointing up. The mask 0xff includes dirt's 0x4.
   ASSERT_TRUE(Physics::odeCastRay(hit, {11, 1, 10}, {11, 1, -10}, 0xff, nullptr));
   EXPECT_EQ(hit.object, &holder.owner);
   EXPECT_EQ(hit.category, 0x4u);
   EXPECT_NEAR(hit.position.z, 1.0f, 1e-5f);
   EXPECT_NEAR(hit.normal.z, 1.0f, 1e-5f);
   // The same segment from below meets the back of the triangles and passes through. Without the
   // reversed winding the two results would change places.
   EXPECT_FALSE(Physics::odeCastRay(hit, {11, 1, -10}, {11, 1, 10}, 0xff, nullptr));
}

TEST_F(PhysicsWorldTest, MeshesFromOutsideDataKeepOnlyWhatCanBeUsed)
{
   struct Case {
      const char* name;
      MemoryMeshSource::Mesh mesh;
      std::size_t meshes; // mesh data kept
      std::vector<std::int32_t> pieceCounts;
      bool warns;
   };
   // Starts from a good floor of two triangles (six indices) and applies one change, so each row
   // below differs from a mesh that works by a single defect.
   const auto floor = [](auto change) {
      MemoryMeshSource::Mesh m = makeFloorMesh(1, 0);
      change(m);
      return m;
   };
   // A strip, a fan, a sorted mesh or a NaN vertex removes the whole mesh, even if a usable list
   // stands beside it. A bad range or vertex index removes only its primitive, and the mesh data
   // stays, possibly without pieces. A count of 5 is rounded down to 3. The start 0xfffffff0 plus
   // 0x20 does not fit in 32 bits and must still be refused. In the row with vertex index 4 only
   // the second triangle is bad, yet the primitive goes as a whole.
   const Case cases[] = {
       {"a plain list", floor([](auto&) {}), 1, {6}, false},
       {"a strip leaves the mesh out", floor([](auto& m) { m.primitives.push_back({0, 4, 0x40000000u}); }), 0, {}, false},
       {"a fan leaves the mesh out", floor([](auto& m) { m.primitives[0].material |= 0x80000000u; }), 0, {}, false},
       {"a sorted mesh is left out", floor([](auto& m) { m.type = 1; }), 0, {}, false},
       {"two indices", floor([](auto& m) { m.primitives = {{0, 2, 0}, {0, 6, 0}}; }), 1, {6}, true},
       {"whole triangles only", floor([](auto& m) { m.primitives = {{0, 5, 0}}; }), 1, {3}, false},
       {"past the index list", floor([](auto& m) { m.primitives = {{4, 6, 0}}; }), 1, {}, true},
       {"a start past the end", floor([](auto& m) { m.primitives = {{0xfffffff0u, 0x20, 0}}; }), 1, {}, true},
       {"a vertex past the list", floor([](auto& m) { m.indices[4] = 4; }), 1, {}, true},
       {"a NaN vertex", floor([](auto& m) { m.vertices[1].y = kNaN; }), 0, {}, true},
       {"no primitives", floor([](auto& m) { m.primitives.clear(); }), 1, {}, false},
       {"a triangle with a repeated corner", floor([](auto& m) { m.indices[1] = 0; }), 1, {3}, false},
       {"a flat sliver", floor([](auto& m) { m.vertices[2] = {0, -1, 0}; m.indices = {0, 2, 1, 1, 2, 3}; }), 1, {3},
        false},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      console.clear();
      // The material list stays empty, so even index 0 lies past its end and the pieces get the
      // default category 0x1.
      MemoryMeshSource source;
      source.addCollisionObject(c.mesh);
      MeshHolder holder;
      holder.shape.build(&holder.owner, &source, false, true);
      // The node remains even when its only mesh is left out.
      ASSERT_EQ(holder.shape.getNodes().size(), 1u);
      const auto& meshes = holder.shape.getNodes()[0].meshes;
      ASSERT_EQ(meshes.size(), c.meshes);
      std::vector<std::int32_t> counts;
      for (const auto& m : meshes)
         for (const OdeMeshPiece& p : m->pieces)
            counts.push_back(p.indexCount);
      // Compares the index count of each surviving piece, so a partly trimmed primitive is told
      // apart from a dropped one.
      EXPECT_EQ(counts, c.pieceCounts);
      EXPECT_EQ(!console.texts(Con::Warning).empty(), c.warns);
      // A material index past the list names no surface.
      for (const auto& m : meshes)
         for (const OdeMeshPiece& p : m->pieces)
            EXPECT_EQ(p.category, 0x1u);
   }
}

TEST_F(PhysicsWorldTest, AShapeWithoutCollisionDetailsIsAnEmptyIgnoredSpace)
{
   MemoryMeshSource source;
   source.addCollisionObject(makeFloorMesh(1, 0));
   source.details[0].name = "collision"; // no dash: not a collision detail
   MeshHolder holder;
   holder.shape.build(&holder.owner, &source, true, true);
   EXPECT_TRUE(holder.shape.getNodes().empty());
   EXPECT_EQ(Physics::findCollisionSpace(reinterpret_cast<dGeomID>(holder.shape.getSpace())),
             CollisionSpace::Ignored);
   // Without a source there is not even an empty space, so the later sync has to cope with a null
   // one.
   OdeMeshShape none;
   none.build(&holder.owner, nullptr, true, true);
   EXPECT_EQ(none.getSpace(), nullptr);
   none.syncTransform();
}

TEST_F(PhysicsWorldTest, AKeptInstanceMovesThePiecesWithItsNodes)
{
   MemoryMeshSource source;
   source.addCollisionObject(makeFloorMesh(1, 0), MatrixF::fromTranslation({0, 0, 2}));
   for (const bool keep : {false, true}) {
      SCOPED_TRACE(keep ? "kept" : "not kept");
      // The first round leaves the node at z = 3, so it is put back before the second one builds.
      source.objects[0].nodeTransform = MatrixF::fromTranslation({0, 0, 2});
      MeshHolder holder({5, 0, 0});
      holder.shape.build(&holder.owner, &source, keep, true);
      // The handle is read once and used again after the sync, which moves the existing piece and
      // does not replace it.
      const dGeomID piece = holder.shape.getNodes()[0].meshes[0]->pieces[0].geom;
      EXPECT_DOUBLE_EQ(dGeomGetPosition(piece)[0], 5.0);
      EXPECT_DOUBLE_EQ(dGeomGetPosition(piece)[2], 2.0);
      source.objects[0].nodeTransform = MatrixF::fromTranslation({0, 0, 3});
      holder.owner.place({6, 0, 0});
      // A kept instance reads both the owner's new place and the node's new offset, giving (6, 0,
      // 3). Otherwise the piece stays where it was built, at (5, 0, 2), although sync is called.
      holder.shape.syncTransform();
      EXPECT_DOUBLE_EQ(dGeomGetPosition(piece)[0], keep ? 6.0 : 5.0);
      EXPECT_DOUBLE_EQ(dGeomGetPosition(piece)[2], keep ? 3.0 : 2.0);
   }
}

TEST_F(PhysicsWorldTest, ASphereRestsOnAMeshFloor)
{
   MemoryMeshSource source;
   source.materials = {"concrete"};
   source.addCollisionObject(makeFloorMesh(5, 0));
   MeshHolder floor;
   floor.shape.build(&floor.owner, &source, false, true);
   TestOwner ball(0x400, 0xff);
   ball.place({0.5f, 0.5f, 2});
   OdeCollisionShape body;
   body.create(&ball, OdeCollisionShape::Sphere, 1.0f);
   Physics::registerPhysicsObject(&ball);
   // Two seconds in frames of three steps each. The fall of 1.5 units takes about 0.4 seconds,
   // which leaves the rest for settling at the sphere's radius above the floor.
   for (int i = 0; i < 40; ++i)
      Physics::stepPhysicsWorld(0.05f);
   EXPECT_NEAR(dBodyGetPosition(body.getBody())[2], 0.5, 0.05);
   Physics::unregisterPhysicsObject(&ball);
}

TEST_F(PhysicsWorldTest, ACapsuleOnAMeshIsOfferedEachContactTwice)
{
   MemoryMeshSource source;
   source.materials = {"grass"};
   source.addCollisionObject(makeFloorMesh(5, 0));
   MeshHolder floor;
   floor.shape.build(&floor.owner, &source, false, true);
   const dGeomID floorSpace = reinterpret_cast<dGeomID>(floor.shape.getSpace());
   const dGeomID piece = floor.shape.getNodes()[0].meshes[0]->pieces[0].geom;

   TestOwner character(0x800, 0xff);
   character.objectBox = Box3F(-0.5f, -0.5f, 0, 0.5f, 0.5f, 2);
   // The capsule's lower end sinks 0.02 into the floor, so the very first step finds contacts.
   character.place({0.3f, 0.3f, -0.02f});
   OdeCollisionShape capsule;
   capsule.create(&character, OdeCollisionShape::Capsule, 1.0f);
   Physics::registerPhysicsObject(&character);
   Physics::stepPhysicsWorld(Physics::kStepSeconds);
   std::size_t withPiece = 0, withSpace = 0;
   for (const auto& c : character.contacts) {
      // Each contact is offered once with the piece and once with the space around it. Equal
      // counts that add up to the total show that nothing else was offered.
      withPiece += c.other == piece;
      withSpace += c.other == floorSpace;
   }
   EXPECT_GT(withPiece, 0u);
   EXPECT_EQ(withPiece, withSpace);
   EXPECT_EQ(withPiece + withSpace, character.contacts.size());
   // The floor's owner was never registered, so it is not asked about contacts.
   EXPECT_TRUE(floor.owner.contacts.empty());
   Physics::unregisterPhysicsObject(&character);
}

TEST_F(PhysicsWorldTest, AMeshReleasedInsideAContactGoesAfterThePass)
{
   MemoryMeshSource source;
   source.addCollisionObject(makeFloorMesh(5, 0));
   MeshHolder floor;
   floor.shape.build(&floor.owner, &source, false, true);
   TestOwner ball(0x400, 0xff);
   // The sphere's radius is 0.5, so at this height it is 0.05 deep in the floor and touches on the
   // first step.
   ball.place({0, 0, 0.45f});
   OdeCollisionShape body;
   body.create(&ball, OdeCollisionShape::Sphere, 1.0f);
   Physics::registerPhysicsObject(&ball);
   ball.onContact = [&](dContact&, dGeomID, bool) {
      // The collision pass is still walking this mesh. The shape lets go of it at once, while the
      // space itself has to outlive the pass.
      floor.shape.release();
      return true;
   };
   Physics::stepPhysicsWorld(3.0f / 60.0f + 0.001f);
   // Three steps ran, but after the release neither the rest of that pass nor the later steps
   // offered another contact.
   EXPECT_EQ(ball.contacts.size(), 1u);
   EXPECT_EQ(floor.shape.getSpace(), nullptr);
   EXPECT_EQ(dSpaceGetNumGeoms(space(CollisionSpace::HardCollidees)), 0);
   Physics::unregisterPhysicsObject(&ball);
}

TEST_F(PhysicsWorldTest, DebugDrawingGoesThroughTheDevice)
{
   RecordingDebugDevice device;
   Physics::setDebugDevice(&device);
   TestOwner owner(0x2000, 0);
   owner.place({1, 2, 3});
   OdeCollisionShape capsule;
   owner.objectBox = Box3F(-0.5f, -0.5f, -1, 0.5f, 0.5f, 1);
   owner.updateWorldBox();
   capsule.create(&owner, OdeCollisionShape::Capsule, 1.0f);
   capsule.renderDebug(ColorF(1, 0, 0), true, ColorF(0.5f, 0, 0));
   // The solid pass comes first in the fill colour (0.5), then the line pass in the main colour
   // (1). Extents of 1, 1 and 2 give radius 0.5 and length 1, hence a cylinder from -0.5 to 0.5
   // with a sphere at each end. The full list is compared, so an unbalanced push or pop fails too.
   const std::vector<std::string> capsuleCalls = {
       "pushMatrix 2", "multMatrix 2 at 1 2 3", "pushState", "textureMode 2", "depthFunc 4", "lineWidth 3",
       "fillMode 2", "cylinder 0.5 -0.5 0.5 colour 0.5", "pushMatrix 2", "translate 2 0 0 -0.5",
       "sphere 0.5 colour 0.5", "popMatrix 2", "pushMatrix 2", "translate 2 0 0 0.5", "sphere 0.5 colour 0.5",
       "popMatrix 2", "fillMode 1", "cylinder 0.5 -0.5 0.5 colour 1", "pushMatrix 2", "translate 2 0 0 -0.5",
       "sphere 0.5 colour 1", "popMatrix 2", "pushMatrix 2", "translate 2 0 0 0.5", "sphere 0.5 colour 1",
       "popMatrix 2", "popState", "popMatrix 2"};
   EXPECT_EQ(device.calls, capsuleCalls);

   device.calls.clear();
   OdeGeomShape box;
   box.create(&owner, OdeGeomShape::Box);
   // Without the solid flag there is one wire pass, and the fill mode is never switched to 2.
   box.renderDebug(ColorF(1, 0, 0), false, ColorF());
   EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "wireBox -0.5 -0.5 -1 0.5 0.5 1 colour 1"), 1);
   EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "fillMode 2"), 0);

   device.calls.clear();
   MemoryMeshSource source;
   source.materials = {"water"};
   source.addCollisionObject(makeFloorMesh(1, 0));
   OdeMeshShape mesh;
   mesh.build(&owner, &source, false, true);
   mesh.renderDebug(ColorF(1, 1, 1), true, ColorF(0.25f, 0, 0));
   // Gives the position of the first matching call, or the length of the list if there is none, so
   // a missing call on the left of a comparison fails it.
   const auto at = [&](const std::string& call) {
      return std::find(device.calls.begin(), device.calls.end(), call) - device.calls.begin();
   };
   const std::vector<std::string> states = {"pushState", "blendMode 0", "textureMode 2", "cullMode 0", "depthFunc 4",
                                            "lineWidth 3"};
   EXPECT_TRUE(std::equal(states.begin(), states.end(), device.calls.begin()));
   // Water's blue of 200 becomes 200 / 255 = 0.784314. The fill colour passed in, 0.25 red, gives
   // way to it in the solid pass.
   EXPECT_LT(at("fillMode 2"), at("color 0 0 0.784314 1")); // the piece's own colour
   EXPECT_LT(at("color 0 0 0.784314 1"), at("fillMode 1"));
   EXPECT_LT(at("fillMode 1"), at("color 1 1 1 1"));
   EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "vertex -1 -1 0"), 2); // once in each pass
   EXPECT_EQ(device.calls.back(), "popState");
   // The device is local to this test, so it has to be unset before it goes out of scope.
   Physics::setDebugDevice(nullptr);
}
