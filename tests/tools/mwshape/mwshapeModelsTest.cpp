// Models from other programs through the shape tool, as an author runs it: their textures
// come along (OBJ map_Kd through the .mtl; glTF base-colour textures from files, data URIs
// and .glb chunks, written out as PNGs), glTF's +Y up turns into +Z up with node and
// animation rotations kept, and broken models get messages that say what is wrong.
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "support/modelFiles.h"
#include "support/tempFolder.h"
#include "ts/tsShape.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

struct RunResult {
   int exitCode = -1;
   std::string output;
};

RunResult runTool(const std::string& args)
{
   const std::string cmd = std::string(MW_BINARY_DIR) + "/mwshape " + args + " 2>&1";
   RunResult r;
   FILE* p = ::popen(cmd.c_str(), "r");
   if (!p)
      return r;
   char buf[4096];
   for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
      r.output.append(buf, n);
   const int status = ::pclose(p);
   r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   return r;
}

Bytes readBytes(const fs::path& path)
{
   std::ifstream f(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::unique_ptr<TSShape> readShape(const fs::path& path)
{
   auto s = std::make_unique<TSShape>();
   std::string error;
   EXPECT_TRUE(s->read(readBytes(path), error)) << path << ": " << error;
   return s;
}

// The shape's world box over its drawn meshes in the default pose (skins through their bones).
Box3F poseBounds(const TSShape& s)
{
   Box3F box = Box3F::invalid();
   const std::vector<MatrixF> nodes = s.getDefaultNodeTransforms();
   for (std::size_t o = 0; o < s.objects.size(); ++o) {
      for (std::int32_t m : s.objects[o].meshIndices) {
         if (m < 0)
            continue;
         const TSMesh& mesh = *s.meshes[std::size_t(m)];
         std::vector<Point3F> pos = mesh.verts, nrm = mesh.norms;
         if (mesh.getMeshType() == TSMesh::SkinMeshType)
            static_cast<const TSSkinMesh&>(mesh).skin(nodes, pos, nrm);
         else if (s.objects[o].nodeIndex >= 0)
            for (Point3F& p : pos)
               p = nodes[std::size_t(s.objects[o].nodeIndex)].transformPoint(p);
         for (const Point3F& p : pos) {
            box.minExtents.setMin(p);
            box.maxExtents.setMax(p);
         }
      }
   }
   return box;
}

// Stands on the origin 3 tall along +Z, 1 wide along x and 0.4 deep along y.
void expectStandingBox(const TSShape& s, const std::string& label)
{
   const Box3F b = poseBounds(s);
   EXPECT_NEAR(b.minExtents.z, 0.0f, 1e-4f) << label;
   EXPECT_NEAR(b.maxExtents.z, 3.0f, 1e-4f) << label;
   EXPECT_NEAR(b.maxExtents.x - b.minExtents.x, 1.0f, 1e-4f) << label;
   EXPECT_NEAR(b.maxExtents.y - b.minExtents.y, 0.4f, 1e-4f) << label;
}

} // namespace

TEST(MwShapeModels, ObjTakesItsTextureThroughTheMtl)
{
   TempFolder tmp("mw_models");
   fs::create_directories(tmp.path() / "model");
   fs::create_directories(tmp.path() / "out");
   writeObjBox(tmp.path() / "model", "crate", "crate_wood.png");
   writeFile(tmp.path() / "model/crate_wood.png", solidPng(4, 4, 255, 0, 255));
   const RunResult r = runTool((tmp / "model/crate.obj") + " " + (tmp / "out/crate.dts"));
   ASSERT_EQ(r.exitCode, 0) << r.output;
   EXPECT_EQ(r.output, "");
   auto s = readShape(tmp.path() / "out/crate.dts");
   ASSERT_EQ(s->materialList.size(), 1u);
   EXPECT_EQ(s->materialList.getMaterialName(0), "crate_wood");
   // The texture lies beside the shape, where the game looks for it.
   EXPECT_EQ(readBytes(tmp.path() / "out/crate_wood.png"), readBytes(tmp.path() / "model/crate_wood.png"));
   expectStandingBox(*s, "obj");
   const TSDrawPrimitive& p = s->meshes[0]->primitives[0];
   EXPECT_EQ(p.matIndex & TSDrawPrimitive::MaterialMask, 0u);
   EXPECT_FALSE(p.matIndex & TSDrawPrimitive::NoMaterial);
}

TEST(MwShapeModels, GltfTexturesFromFilesDataUrisAndGlbChunksBecomePngsBesideTheShape)
{
   TempFolder tmp("mw_models");
   const Bytes cyan = solidPng(2, 2, 0, 255, 255), yellow = solidPng(2, 2, 255, 255, 0);
   writeFile(tmp.path() / "cyan_tex.png", cyan);
   GltfBox file;
   file.image = GltfBox::Image::File;
   file.imageFile = "cyan_tex.png";
   file.materialName = "Painted";
   writeFile(tmp.path() / "file.gltf", gltfText(file));
   GltfBox uri;
   uri.image = GltfBox::Image::DataUri;
   uri.imageBytes = yellow;
   uri.materialName = "Inline Paint";
   writeFile(tmp.path() / "uri.gltf", gltfText(uri));
   GltfBox glb = uri;
   glb.image = GltfBox::Image::Embedded;
   glb.materialName = "Packed";
   glb.skinned = true;
   writeFile(tmp.path() / "packed.glb", glbBytes(glb));
   GltfBox plain;
   plain.baseColour = {1, 0, 0, 1};
   writeFile(tmp.path() / "plain.gltf", gltfText(plain));

   fs::create_directories(tmp.path() / "out");
   const struct {
      const char* model;
      const char* material;
      const char* png;      // written beside the shape, or null
   } cases[] = {
       {"file.gltf", "cyan_tex", "cyan_tex.png"},
       {"uri.gltf", "Inline_Paint", "Inline_Paint.png"},
       {"packed.glb", "Packed", "Packed.png"},
       {"plain.gltf", "boxMaterial", "boxMaterial.png"},
   };
   for (const auto& c : cases) {
      const std::string out = (tmp.path() / "out" / (std::string(c.model) + ".dts")).string();
      const RunResult r = runTool((tmp / c.model) + " '" + out + "'");
      ASSERT_EQ(r.exitCode, 0) << c.model << ": " << r.output;
      auto s = readShape(out);
      ASSERT_EQ(s->materialList.size(), 1u) << c.model;
      EXPECT_EQ(s->materialList.getMaterialName(0), c.material) << c.model;
      if (c.png) {
         const Bytes png = readBytes(tmp.path() / "out" / c.png);
         ASSERT_GT(png.size(), 8u) << c.png;
         EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG") << c.png;
      }
      expectStandingBox(*s, c.model);
   }
   // A material without a texture gets one of its base colour; vertex colours would only
   // add light on top of the texture, never tint it.
   auto plainShape = readShape(tmp.path() / "out/plain.gltf.dts");
   EXPECT_TRUE(plainShape->meshes[0]->colors.empty());
   MemStream plainPng(readBytes(tmp.path() / "out/boxMaterial.png"));
   GBitmap red;
   ASSERT_TRUE(red.readPng(plainPng));
   const std::uint8_t* texel = red.getBits();
   EXPECT_EQ((std::vector<int>{texel[0], texel[1], texel[2]}), (std::vector<int>{255, 0, 0}));
   // Only the textures the models asked for were written.
   std::vector<std::string> written;
   for (const auto& e : fs::directory_iterator(tmp.path() / "out"))
      if (e.path().extension() == ".png")
         written.push_back(e.path().filename().string());
   std::sort(written.begin(), written.end());
   EXPECT_EQ(written, (std::vector<std::string>{"Inline_Paint.png", "Packed.png", "boxMaterial.png", "cyan_tex.png"}));
}

TEST(MwShapeModels, GltfStandsUpAndKeepsNodeAndAnimationRotations)
{
   TempFolder tmp("mw_models");
   // The box's node turned a quarter about glTF's up (y): +x goes to -z.
   GltfBox turned;
   turned.nodeRotation = {0, 0.70710678f, 0, 0.70710678f};
   writeFile(tmp.path() / "turned.gltf", gltfText(turned));
   ASSERT_EQ(runTool((tmp / "turned.gltf") + " " + (tmp / "turned.dts")).exitCode, 0);
   auto s = readShape(tmp.path() / "turned.dts");
   // Still standing, now 0.4 across x and 1 along y.
   const Box3F b = poseBounds(*s);
   EXPECT_NEAR(b.maxExtents.z, 3.0f, 1e-4f);
   EXPECT_NEAR(b.maxExtents.x - b.minExtents.x, 0.4f, 1e-4f);
   EXPECT_NEAR(b.maxExtents.y - b.minExtents.y, 1.0f, 1e-4f);
   const RunResult dump = runTool("--dump " + (tmp / "turned.dts"));
   ASSERT_EQ(dump.exitCode, 0);
   EXPECT_NE(dump.output.find("node 0 box parent -1 at 0 0 0 rot "), std::string::npos) << dump.output;

   // The skinned box: its joint turns a quarter about the up axis over the animation, which
   // in the game is z; the track keeps that rotation and the dump prints it.
   GltfBox skinned;
   skinned.skinned = true;
   writeFile(tmp.path() / "skinned.glb", glbBytes(skinned));
   ASSERT_EQ(runTool((tmp / "skinned.glb") + " " + (tmp / "skinned.dts")).exitCode, 0);
   auto k = readShape(tmp.path() / "skinned.dts");
   expectStandingBox(*k, "skinned");
   ASSERT_EQ(k->sequences.size(), 1u);
   const TSShape::Sequence& seq = k->sequences[0];
   EXPECT_EQ(k->getName(seq.nameIndices[0]), "turn");
   ASSERT_EQ(seq.tracks.size(), 1u);
   const std::int32_t top = k->findNode("top");
   ASSERT_GE(top, 0);
   EXPECT_EQ(seq.tracks[0].nodeIndex, top);
   ASSERT_EQ(seq.tracks[0].rotations.size(), 2u);
   // The joint's world frame at the end: its parents' default transforms and the last key.
   MatrixF world = seq.tracks[0].rotations[1].toMatrix();
   world.setPosition(k->nodes[std::size_t(top)].defaultTranslation);
   for (std::int32_t p = k->nodes[std::size_t(top)].parentIndex; p >= 0; p = k->nodes[std::size_t(p)].parentIndex) {
      MatrixF local = k->nodes[std::size_t(p)].defaultRotation.toMatrix();
      local.setPosition(k->nodes[std::size_t(p)].defaultTranslation);
      world = local * world;
   }
   // The joint sits 1.5 up; the box's width (game -x for glTF +x) has turned to face along y.
   EXPECT_TRUE(world.getPosition().equal(Point3F(0, 0, 1.5f), 1e-4f));
   Point3F widthAxis = world.transformVector(Point3F(-1, 0, 0));
   EXPECT_NEAR(std::fabs(widthAxis.y), 1.0f, 1e-4f) << widthAxis.x << " " << widthAxis.y << " " << widthAxis.z;
   EXPECT_NEAR(widthAxis.z, 0.0f, 1e-4f);
   const RunResult kdump = runTool("--dump " + (tmp / "skinned.dts"));
   EXPECT_NE(kdump.output.find("  track top at (0 1.5 0) (0 1.5 0) rot (0 0 0 1) (0 -0.707107 0 0.707107)\n"), std::string::npos) << kdump.output;
}

TEST(MwShapeModels, BrokenModelsSayWhatIsWrong)
{
   TempFolder tmp("mw_models");
   GltfBox box;
   const std::string text = gltfText(box);
   const Bytes glb = glbBytes(box);
   writeFile(tmp.path() / "cut.gltf", text.substr(0, text.size() / 2));
   writeFile(tmp.path() / "cut.glb", Bytes(glb.begin(), glb.begin() + std::ptrdiff_t(glb.size() / 2)));
   writeFile(tmp.path() / "old.gltf", std::string(R"({"asset": {"version": "1.0"}, "scene": "s", "scenes": {}})"));
   Bytes oldGlb = glb;
   oldGlb[4] = 1;
   writeFile(tmp.path() / "old.glb", oldGlb);
   Bytes noise;
   for (int i = 0; i < 4000; ++i)
      noise.push_back(std::uint8_t((i * 7919 + 13) % 251));
   writeFile(tmp.path() / "noise.obj", noise);
   writeFile(tmp.path() / "empty.txt", std::string());
   writeFile(tmp.path() / "empty.glb", std::string());
   const struct {
      const char* file;
      const char* message;
   } cases[] = {
       {"cut.gltf", "truncated"},
       {"cut.glb", "truncated"},
       {"old.gltf", "glTF 1.0 is not supported"},
       {"old.glb", "glTF 1.0 is not supported"},
       {"noise.obj", "no geometry"},
       {"empty.txt", "the description is empty"},
       {"empty.glb", "the file is empty"},
   };
   for (const auto& c : cases) {
      const RunResult r = runTool((tmp / c.file) + " " + (tmp / "out.dts"));
      EXPECT_EQ(r.exitCode, 1) << c.file;
      EXPECT_EQ(r.output.rfind("mwshape: " + (tmp / c.file) + ": " + c.message, 0), 0u) << c.file << ": " << r.output;
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
      EXPECT_FALSE(fs::exists(tmp.path() / "out.dts")) << c.file;
   }
   // A texture the model names but that is not there: a warning naming it; the shape is built.
   GltfBox missing;
   missing.image = GltfBox::Image::File;
   missing.imageFile = "nowhere.png";
   writeFile(tmp.path() / "missing.gltf", gltfText(missing));
   const RunResult r = runTool((tmp / "missing.gltf") + " " + (tmp / "missing.dts"));
   EXPECT_EQ(r.exitCode, 0) << r.output;
   EXPECT_EQ(r.output, "mwshape: " + (tmp / "missing.gltf") + ": warning: material boxMaterial: texture nowhere.png not found\n");
}
