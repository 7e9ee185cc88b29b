// The shape container: names and lookups, round trips by version, refusal of damaged files,
// bounds, ray casts, the physics mesh source and the ".dts" resource reader.

#include "shapeFixtures.h"

#include "core/memStream.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

using namespace ShapeFixtures;

TEST(TSShapeNames, LookupsIgnoreCaseAndFollowAliases)
{
   auto s = makeShape();
   EXPECT_EQ(s->findName("UPPER"), s->findName("upper"));
   EXPECT_EQ(s->findName("missing"), -1);
   const std::size_t before = s->names.size();
   // addName looks the name up first, ignoring case, and returns the existing index. Only an
   // unknown name is appended, so its index equals the old size and indices already handed out
   // stay valid.
   EXPECT_EQ(s->addName("Root"), s->findName("root"));
   EXPECT_EQ(s->names.size(), before);
   EXPECT_EQ(s->addName("extra"), std::int32_t(before));

   EXPECT_EQ(s->findNode("Upper"), 2);
   EXPECT_EQ(s->findNode("Quad"), -1); // a name, but no node's
   EXPECT_EQ(s->findDetail("collision-1"), 1);
   EXPECT_EQ(s->findSequence("WAVE"), 0);
   // A second name of the sequence finds it too; a name no sequence has finds nothing.
   s->sequences[0].nameIndices.push_back(s->addName("greet"));
   EXPECT_EQ(s->findSequence("greet"), 0);
   EXPECT_EQ(s->findSequence("root"), -1);
   // This overload takes a name index. -1 is what findName returns for an unknown name, so the
   // result of one can be passed straight to the other.
   EXPECT_EQ(s->findSequence(-1), -1);
}

class TSShapeVersions : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(TSShapeVersions, RoundTripKeepsWhatTheVersionHolds)
{
   const std::uint32_t version = GetParam();
   auto original = makeShape();
   const std::vector<std::uint8_t> image = original->write(version);
   // The second argument is the folder against which texture parameters are resolved, as checked
   // further down for "art/shapes/stone".
   auto back = readBack(image, "art/shapes");
   ASSERT_EQ(back->fileVersion, version);
   // Writing what was read gives the same bytes: nothing is lost or made up on the way.
   EXPECT_EQ(back->write(version), image);

   ASSERT_EQ(back->nodes.size(), 3u);
   EXPECT_EQ(back->nodes[2].defaultTranslation, Point3F(0, 0, 1));
   ASSERT_EQ(back->meshes.size(), 3u);
   EXPECT_EQ(back->meshes[0]->verts, original->meshes[0]->verts);
   EXPECT_EQ(back->meshes[0]->indices, original->meshes[0]->indices);
   EXPECT_EQ(back->meshes[2]->getMeshType(), TSMesh::SkinMeshType);
   // The cast is valid only because mesh 2 is a skin mesh, which the type check just before
   // confirms.
   EXPECT_EQ(static_cast<TSSkinMesh&>(*back->meshes[2]).weight, std::vector<float>({1.0f, 1.0f, 0.5f, 0.5f}));
   ASSERT_EQ(back->sequences.size(), 1u);
   EXPECT_EQ(back->sequences[0].tracks[0].translations[1], Point3F(0, 0, 1.5f));
   EXPECT_EQ(back->sequences[0].groundFrames.size(), 3u);
   // The radius is kept as a whole number, rounded up.
   EXPECT_EQ(back->meshes[0]->radius, 2.0f);

   // Colours from version 26, shader records from 28.
   EXPECT_EQ(back->meshes[0]->hasColors(), version >= 26);
   const auto& records = back->materialList.getShaderRecords();
   // Older files carry no shader records, so the list must come back empty and the material's
   // shader index must be -1, not an index into nothing.
   if (version >= 28) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(back->materialList.getShaderIndex(0), 0);
      ASSERT_EQ(records[0].params.size(), 2u);
      EXPECT_EQ(records[0].params[1].textValue, "art/shapes/stone");
   }
   else {
      EXPECT_TRUE(records.empty());
      EXPECT_EQ(back->materialList.getShaderIndex(0), -1);
   }
}

// The versions lie on both sides of each format change: 25 has neither colours nor shader records,
// 27 has colours only, 28 and 29 have both.
INSTANTIATE_TEST_SUITE_P(Versions, TSShapeVersions, ::testing::Values(25u, 27u, 28u, 29u));

TEST(TSShapeDamage, EveryTruncationIsRefusedWithAReason)
{
   const std::vector<std::uint8_t> image = makeShape()->write();
   // Every proper prefix is tried, from the empty file to one that lacks just the last byte. Each
   // gets a new shape, so nothing left by a failed read can influence the next, and the loop stops
   // at the first length that is wrongly accepted.
   for (std::size_t n = 0; n < image.size(); ++n) {
      TSShape s;
      std::string error;
      ASSERT_FALSE(s.read(std::span(image.data(), n), error)) << n;
      ASSERT_FALSE(error.empty()) << n;
   }
}

TEST(TSShapeDamage, BadFieldsAreRefusedAndNamed)
{
   using ShapeSpoiler = void (*)(TSShape&);
   using ImageSpoiler = void (*)(std::vector<std::uint8_t>&);
   // A case damages either the shape before it is written or the bytes afterwards, and the other
   // pointer is null. The bytes are used for header values such as the version at offset 4 and the
   // name count at offset 12.
   struct Case {
      const char* name;
      ShapeSpoiler spoilShape;
      ImageSpoiler spoilImage;
      const char* reason;
   };
   // Most values are just outside what the fixture holds: a primitive of 7 elements over 6
   // indices, 4 objects where there are 3, node 3 or mesh 3 where the last index is 2. A check
   // that is off by one would let them through.
   const Case cases[] = {
       {"magic", nullptr, [](std::vector<std::uint8_t>& im) { im[0] = 'X'; }, "not a shape file"},
       {"version 0", nullptr, [](std::vector<std::uint8_t>& im) { poke32(im, 4, 0); }, "unsupported version 0"},
       {"version 30", nullptr, [](std::vector<std::uint8_t>& im) { poke32(im, 4, 30); }, "unsupported version 30"},
       {"huge name count", nullptr, [](std::vector<std::uint8_t>& im) { poke32(im, 12, 0x7FFFFFFF); },
        "name count 2147483647 is more than the file holds"},
       {"mesh type", [](TSShape& s) { s.meshes[0]->setTypeAndFlags(2); }, nullptr, "mesh 0 has unsupported type 2"},
       {"index past vertices", [](TSShape& s) { s.meshes[0]->indices[4] = 9; }, nullptr, "has vertex index 9 of 4"},
       {"primitive past indices", [](TSShape& s) { s.meshes[0]->primitives[0].numElements = 7; }, nullptr,
        "primitive 0 runs past the indices"},
       {"material outside the list", [](TSShape& s) { s.meshes[0]->primitives[0].matIndex = 5; }, nullptr,
        "names material 5 of 2"},
       {"frames", [](TSShape& s) { s.meshes[1]->numFrames = 2; }, nullptr, "only one of each"},
       {"parent after child", [](TSShape& s) { s.nodes[1].parentIndex = 2; }, nullptr, "node 1 names parent 2"},
       {"object node", [](TSShape& s) { s.objects[0].nodeIndex = 3; }, nullptr, "object 0 names node 3"},
       {"object mesh", [](TSShape& s) { s.objects[1].meshIndices[1] = 3; }, nullptr, "object 1 names mesh 3"},
       {"subshape range", [](TSShape& s) { s.subShapes[0].numObjects = 4; }, nullptr, "subshape 0 names objects outside"},
       {"track node", [](TSShape& s) { s.sequences[0].tracks[0].nodeIndex = 7; }, nullptr, "sequence 0 animates node 7"},
       {"sequence without name", [](TSShape& s) { s.sequences[0].nameIndices.clear(); }, nullptr,
        "a sequence has no name"},
       {"skin bone arrays", [](TSShape& s) { static_cast<TSSkinMesh&>(*s.meshes[2]).weight.pop_back(); }, nullptr,
        "has 3 weights for 4 influences"},
   };
   for (const Case& c : cases) {
      auto shape = makeShape();
      if (c.spoilShape)
         c.spoilShape(*shape);
      // This relies on the writer storing the damaged values as they are; the checks under test
      // belong to the reader.
      std::vector<std::uint8_t> image = shape->write();
      if (c.spoilImage)
         c.spoilImage(image);
      TSShape s;
      std::string error;
      EXPECT_FALSE(s.read(image, error)) << c.name;
      // Only part of the message is compared, but it must name the bad field, so a refusal for
      // another reason still fails the case.
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
   }
}

TEST(TSShapeGeometry, DetailBoundsRayCastsAndMeshSourceUseTheDefaultPose)
{
   auto s = makeShape();
   Box3F box;
   // Detail 0: the quad one unit up on its node, and the skin (in shape space).
   s->computeDetailBounds(0, box);
   EXPECT_TRUE(box.minExtents.equal(Point3F(-1, -1, 0)));
   EXPECT_TRUE(box.maxExtents.equal(Point3F(1, 1, 2)));
   // The collision quad is flat, so the box has no height: both corners lie at z = 1, where its
   // node puts it.
   s->computeDetailBounds(1, box);
   EXPECT_TRUE(box.minExtents.equal(Point3F(-2, -2, 1)));
   EXPECT_TRUE(box.maxExtents.equal(Point3F(2, 2, 1)));
   // The box still holds the bounds of detail 1, so an invalid box here shows that a detail out of
   // range resets it and leaves no old bounds behind.
   s->computeDetailBounds(7, box);
   EXPECT_FALSE(box.isValidBox());

   // A ray straight down hits the collision quad at z = 1, a quarter of the way along.
   TSRayInfo hit;
   // The ray runs from z = 2 to -2, a length of 4, and meets the quad after 1, so t = 1 / 4. The
   // distance is a fraction of the segment, not a length in units.
   ASSERT_TRUE(s->castRay(1, Point3F(0.5f, 0.5f, 2), Point3F(0.5f, 0.5f, -2), hit));
   EXPECT_NEAR(hit.t, 0.25f, 1e-6f);
   EXPECT_TRUE(hit.normal.equal(Point3F(0, 0, 1)));
   EXPECT_EQ(hit.material, 1);
   // At x = y = 3 the ray passes outside the quad, which ends at 2.
   EXPECT_FALSE(s->castRay(1, Point3F(3, 3, 2), Point3F(3, 3, -2), hit));
   // Skin meshes are never hit; a ray through the skin's triangle only finds nothing.
   TSRayInfo skinHit;
   EXPECT_FALSE(s->meshes[2]->castRay(Point3F(1, -1, 0.5f), Point3F(1, 1, 0.5f), skinHit));

   const TSMeshSource source = s->getMeshSource(1);
   ASSERT_EQ(source.parts.size(), 1u);
   EXPECT_EQ(source.parts[0].objectName, "ColQuad");
   EXPECT_EQ(source.parts[0].vertices.size(), 4u);
   EXPECT_EQ(source.parts[0].indices.size(), 6u);
   EXPECT_EQ(source.parts[0].nodeTransform.getPosition(), Point3F(0, 0, 1));
   ASSERT_EQ(source.materialNames.size(), 2u);
   // matIndex holds the primitive's type bits as well as the material, so it must be masked before
   // it can index the name list.
   EXPECT_EQ(source.materialNames[source.parts[0].primitives[0].matIndex & TSDrawPrimitive::MaterialMask], "glass");
   // Detail 0's source leaves the skin out.
   EXPECT_EQ(s->getMeshSource(0).parts.size(), 1u);
   EXPECT_TRUE(s->getMeshSource(-1).parts.empty());
}

TEST(TSShapeGeometry, StripsAndFansUnrollToTrianglesFacingOneWay)
{
   TSMesh m;
   m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}};
   // The strip uses entries 0 to 3 and the fan entries 4 to 7, which are 0, 4, 3, 2. The last
   // entry is a point and must add no triangle.
   m.indices = {0, 1, 2, 3, 0, 4, 3, 2, 2};
   m.primitives = {{0, 4, TSDrawPrimitive::Strip}, {4, 4, TSDrawPrimitive::Fan}, {8, 1, TSDrawPrimitive::Points}};
   std::vector<std::uint32_t> tris;
   m.appendTriangles(tris);
   // Every second strip triangle has two corners swapped: 1, 2, 3 is written as 2, 1, 3, since it
   // would otherwise face the other way. The fan keeps its first vertex: 0, 4, 3 and then 0, 3, 2.
   EXPECT_EQ(tris, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 0, 4, 3, 0, 3, 2}));
   for (std::size_t t = 0; t < tris.size(); t += 3) {
      const Point3F n = mCross(m.verts[tris[t + 1]] - m.verts[tris[t]], m.verts[tris[t + 2]] - m.verts[tris[t]]);
      EXPECT_GT(n.z, 0.0f) << t;
   }
}

TEST(TSShapeResource, ReaderLoadsAShapeAndReportsABadOne)
{
   const std::vector<std::uint8_t> good = makeShape()->write();
   {
      TSShape* shape = static_cast<TSShape*>(TSShape::createResource());
      // The path is set before loading because the reader takes the texture folder from it, and
      // the error message below names it.
      shape->setPath("art/shapes/good.dts");
      MemStream stream(good.data(), std::uint32_t(good.size()));
      EXPECT_TRUE(TSShape::loadResource(shape, stream));
      EXPECT_EQ(shape->nodes.size(), 3u);
      // Texture parameters are resolved against the shape's folder.
      EXPECT_EQ(shape->materialList.getShaderRecords()[0].params[1].textValue, "art/shapes/stone");
      RefCountedObj::release(shape);
   }
   // The capture starts after the good load, so the single error expected at the end can only come
   // from the bad file.
   TestSupport::ConsoleCapture capture;
   std::vector<std::uint8_t> bad = good;
   bad.resize(bad.size() / 2);
   TSShape* shape = static_cast<TSShape*>(TSShape::createResource());
   shape->setPath("art/shapes/bad.dts");
   MemStream stream(bad.data(), std::uint32_t(bad.size()));
   EXPECT_FALSE(TSShape::loadResource(shape, stream));
   // A failed load does not release the shape; the caller still holds the reference and has to let
   // it go.
   RefCountedObj::release(shape);
   const auto errors = capture.texts(Con::Error);
   ASSERT_EQ(errors.size(), 1u);
   // Searching backwards from position 0 can match only at the very start, so this checks that the
   // message begins with the text.
   EXPECT_EQ(errors[0].rfind("Could not load shape art/shapes/bad.dts: ", 0), 0u) << errors[0];
   EXPECT_NE(errors[0].find("more than the file holds"), std::string::npos) << errors[0];
}
