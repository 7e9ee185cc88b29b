#pragma once
// Small shapes built in code for the shape tests: a two-node shape with a quad on its second
// node (standard mesh, with colours), a collision level, a two-bone skin mesh and one
// sequence, plus helpers to read and write them.

#include "ts/tsShape.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ShapeFixtures {

inline std::unique_ptr<TSMesh> quadMesh(float size, std::uint32_t material, bool colours)
{
   auto m = std::make_unique<TSMesh>();
   m->verts = {{-size, -size, 0}, {size, -size, 0}, {size, size, 0}, {-size, size, 0}};
   m->norms.assign(4, Point3F(0, 0, 1));
   m->tverts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
   if (colours)
      m->colors = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu};
   m->indices = {0, 1, 2, 0, 2, 3};
   m->primitives = {{0, 6, TSDrawPrimitive::Triangles | material}};
   m->vertsPerFrame = 4;
   m->updateBounds();
   return m;
}

// Two bones along z: "lower" at the origin, "upper" one unit up. Vertex 0 follows the lower
// bone, vertex 1 the upper, vertex 2 both by half.
inline std::unique_ptr<TSSkinMesh> twoBoneSkin()
{
   auto m = std::make_unique<TSSkinMesh>();
   m->verts = {{1, 0, 0}, {1, 0, 2}, {1, 0, 1}};
   m->norms = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
   m->tverts.assign(3, Point2F(0, 0));
   m->indices = {0, 1, 2};
   m->primitives = {{0, 3, TSDrawPrimitive::Triangles | 0u}};
   m->vertsPerFrame = 3;
   m->updateBounds();
   m->nodeIndex = {1, 2};
   m->initialTransforms = {MatrixF::Identity, MatrixF::fromTranslation(Point3F(0, 0, -1))};
   m->vertexIndex = {0, 1, 2, 2};
   m->boneIndex = {0, 1, 0, 1};
   m->weight = {1.0f, 1.0f, 0.5f, 0.5f};
   return m;
}

// Nodes: root, lower (at the root), upper (one unit up); objects: Quad on "upper" (detail 0),
// ColQuad (detail 1, "Collision-1"), Skin (detail 0). Materials: "stone" (shader record 0),
// "glass" (flags 0x204). Sequence "wave" animates "upper" over 3 keyframes.
inline std::unique_ptr<TSShape> makeShape()
{
   auto s = std::make_unique<TSShape>();
   auto node = [&](const char* name, std::int32_t parent, Point3F at) {
      TSShape::Node n;
      n.nameIndex = s->addName(name);
      n.parentIndex = parent;
      n.defaultTranslation = at;
      s->nodes.push_back(n);
   };
   node("root", -1, {});
   node("lower", 0, {});
   node("upper", 1, {0, 0, 1});

   s->materialList.push_back("stone", 0);
   s->materialList.push_back("glass", 0x204);
   TSShaderRecord toon;
   toon.typeName = "toon";
   toon.supported = true;
   toon.rawParams = {{"lineWidth", "float", "2"}, {"baseTexture", "texture", "stone"}};
   s->materialList.addShaderRecord(toon);
   s->materialList.setShaderIndex(0, 0);

   s->meshes.push_back(quadMesh(1.0f, 0, true));
   s->meshes.push_back(quadMesh(2.0f, 1, false));
   s->meshes.push_back(twoBoneSkin());
   auto object = [&](const char* name, std::int32_t node, std::vector<std::int32_t> meshes) {
      TSShape::Object o;
      o.nameIndex = s->addName(name);
      o.nodeIndex = node;
      o.meshIndices = std::move(meshes);
      s->objects.push_back(std::move(o));
   };
   object("Quad", 2, {0, -1});
   object("ColQuad", 2, {-1, 1});
   object("Skin", -1, {2, -1});
   s->subShapes.push_back({0, 3, 3});
   s->details.push_back({s->addName("Detail-0"), 0, 0, 64.0f});
   s->details.push_back({s->addName("Collision-1"), 0, 1, -1.0f});
   s->smallestVisibleDL = 0;
   s->smallestVisibleSize = 64.0f;
   s->bounds = Box3F(-2, -2, 0, 2, 2, 2);
   s->center = {0, 0, 1};
   s->radius = 3.0f;

   TSShape::Sequence seq;
   seq.nameIndices = {s->addName("wave")};
   seq.flags = TSShape::Sequence::Cyclic;
   seq.duration = 1.5f;
   seq.numKeyframes = 3;
   TSShape::Track t;
   t.nodeIndex = 2;
   t.rotations.assign(3, QuatF());
   t.translations = {{0, 0, 1}, {0, 0, 1.5f}, {0, 0, 1}};
   t.scales.assign(3, Point3F(1));
   seq.tracks.push_back(t);
   seq.groundFrames = {{{0, 1, 0}, QuatF()}, {{0, 2, 0}, QuatF()}, {{0, 3, 0}, QuatF()}};
   s->sequences.push_back(std::move(seq));
   return s;
}

// Reads an image, failing the test with the reason when it does not read.
inline std::unique_ptr<TSShape> readBack(const std::vector<std::uint8_t>& image, const std::string& folder = {})
{
   auto s = std::make_unique<TSShape>();
   std::string error;
   EXPECT_TRUE(s->read(image, error, folder)) << error;
   return s;
}

// Patches a 32-bit little-endian word of an image.
inline void poke32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v)
{
   for (int i = 0; i < 4; ++i)
      image.at(at + std::size_t(i)) = std::uint8_t(v >> (8 * i));
}

} // namespace ShapeFixtures
