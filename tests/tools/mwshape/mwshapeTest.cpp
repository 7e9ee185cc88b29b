// The shape tool end to end: descriptions, versions and dumps, sequence files, description
// errors, and glTF and OBJ models, each read back with the engine's own reader.

#include "core/memStream.h"
#include "support/tempFolder.h"
#include "ts/tsShape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

// The exit code starts at -1, so a run whose pipe never opened cannot pass for one of the statuses
// the tests compare with: 0 for success, 1 for bad input and 2 for bad usage.
struct RunResult {
   int exitCode = -1;
   std::string output;
};

// Arguments go through the shell as one string, so spaces separate them and the paths passed in
// must hold none.
RunResult runTool(const std::string& args)
{
   // popen's read mode catches standard output alone. Joining standard error to it is what lets
   // the error cases below compare whole messages.
   const std::string cmd = std::string(MW_BINARY_DIR) + "/mwshape " + args + " 2>&1";
   RunResult r;
   FILE* p = ::popen(cmd.c_str(), "r");
   if (!p)
      return r;
   char buf[4096];
   // The pipe is drained before pclose waits, since a child blocked on a full pipe would never
   // exit. fread returns a short count for the last block, so exactly n bytes are appended, and 0
   // ends the loop.
   for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
      r.output.append(buf, n);
   // pclose gives a wait status and not the exit code itself. A tool killed by a signal has no
   // exit code and is reported as -1, which fails every comparison here.
   const int status = ::pclose(p);
   r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   return r;
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// next runTool starts. Binary mode keeps the newlines as given.
void writeText(const std::string& path, const std::string& text)
{
   std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty vector and no error of its own.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
   std::ifstream f(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Uses EXPECT because the ASSERT macros return nothing and cannot stand in a function with a
// result. A failed read is therefore recorded, with path and reason, but the caller goes on with
// whatever the shape holds, which is why the tests assert sizes before they index.
std::unique_ptr<TSShape> readShape(const std::string& path)
{
   const auto bytes = readBytes(path);
   auto s = std::make_unique<TSShape>();
   std::string error;
   EXPECT_TRUE(s->read(bytes, error)) << path << ": " << error;
   return s;
}

std::string sample(const char* name)
{
   return std::string(MW_SOURCE_DIR) + "/sample/shapes/" + name;
}

} // namespace

// The parameter is the shape file version to write; the whole test runs once for each value in the
// instantiation below.
class MwShapeVersions : public ::testing::TestWithParam<std::uint32_t> {};

// Builds three shapes in one version, reads them back, checks the fields that depend on the
// version, then writes the character again and compares bytes. The dump is checked on the floor,
// which has a collision detail.
TEST_P(MwShapeVersions, SampleShapesBuildDumpAndReadBack)
{
   const std::uint32_t v = GetParam();
   TempFolder tmp;
   const std::string character = tmp / "character.dts", floor = tmp / "floor.dts", tinted = tmp / "tinted.dts";
   ASSERT_EQ(runTool("--version " + std::to_string(v) + " " + sample("character.txt") + " " + character).exitCode, 0);
   ASSERT_EQ(runTool("--version " + std::to_string(v) + " " + sample("floor.txt") + " " + floor).exitCode, 0);
   // A minimal description with coloured vertices: one node, one material, one detail and one box.
   // The box has 4 vertices on each of its 6 faces, hence the 24 colours expected below.
   writeText(tmp / "tinted.txt", "node root -\nmaterial m\ndetail Detail-0 8\nobject Box node root\n"
                                 "box Detail-0 m 0 0 0 1 1 1 colour 255 0 0 255\n");
   ASSERT_EQ(runTool("--version " + std::to_string(v) + " " + (tmp / "tinted.txt") + " " + tinted).exitCode, 0);

   auto ch = readShape(character);
   ASSERT_EQ(ch->fileVersion, v);
   EXPECT_EQ(ch->nodes.size(), 9u);
   EXPECT_GE(ch->findNode("arm_l"), 0);
   EXPECT_GE(ch->findNode("eye"), 0);
   // Asserted, not expected, because the next lines index the first mesh.
   ASSERT_EQ(ch->meshes.size(), 1u);
   EXPECT_EQ(ch->meshes[0]->getMeshType(), TSMesh::SkinMeshType);
   // The toon record survives from version 28 on; before, the material falls back to none.
   EXPECT_EQ(ch->materialList.getShaderRecords().size(), v >= 28 ? 1u : 0u);
   // Index 0 is the one toon record; -1 means the material has no shader, which is what older
   // versions must give, since they carry no records to point at.
   EXPECT_EQ(ch->materialList.getShaderIndex(0), v >= 28 ? 0 : -1);
   // Colours exist from version 26 on.
   EXPECT_EQ(readShape(tinted)->meshes[0]->colors.size(), v >= 26 ? 24u : 0u);

   // The file, read and written again, is the same file.
   EXPECT_EQ(ch->write(v), readBytes(character));

   const RunResult dump = runTool("--dump " + floor);
   ASSERT_EQ(dump.exitCode, 0) << dump.output;
   // rfind with position 0 can match only at the very start, so this checks that the version line
   // comes first.
   EXPECT_EQ(dump.output.rfind("version " + std::to_string(v) + "\n", 0), 0u) << dump.output;
   // Each object lists one mesh per detail, with -1 where it has none: Floor is drawn in detail 0
   // and ColFloor exists only in detail 1. Detail 1 has size -1, so the smallest visible detail
   // stays 0 although it is not the last.
   for (const char* line : {"object 0 Floor node 0 meshes 0 -1", "object 1 ColFloor node 0 meshes -1 1",
                            "detail 1 Collision-1 subshape 0 object detail 1 size -1",
                            "smallest visible detail 0 size 64"})
      EXPECT_NE(dump.output.find(line), std::string::npos) << line << "\n" << dump.output;
}

// The values fall on different sides of the two limits: 25 has neither colours nor shader records,
// 27 has colours only, 28 and 29 have both.
INSTANTIATE_TEST_SUITE_P(Versions, MwShapeVersions, ::testing::Values(25u, 27u, 28u, 29u));

// Builds the shape and its two sequence files separately, with the tool's default version, then
// joins them in the engine as a game would: the shape is read first and the sequences are imported
// into it.
TEST(MwShape, SampleCharacterSkinsToItsRestPoseAndTakesItsSequences)
{
   TempFolder tmp;
   ASSERT_EQ(runTool(sample("character.txt") + " " + (tmp / "c.dts")).exitCode, 0);
   ASSERT_EQ(runTool("--sequences " + sample("walk.txt") + " " + (tmp / "walk.dsq")).exitCode, 0);
   ASSERT_EQ(runTool("--sequences " + sample("idle.txt") + " " + (tmp / "idle.dsq")).exitCode, 0);
   auto ch = readShape(tmp / "c.dts");

   // In the default pose every vertex lands where it rests, however its weights are split.
   const auto& skin = static_cast<const TSSkinMesh&>(*ch->meshes[0]);
   std::vector<Point3F> pos(skin.verts.size()), nrm(skin.verts.size());
   // With the nodes in their default pose each bone should leave its vertices in place. A wrong
   // bind transform, or weights that do not add up to one, would show as a shifted vertex.
   skin.skin(ch->getDefaultNodeTransforms(), pos, nrm);
   for (std::size_t i = 0; i < pos.size(); ++i)
      ASSERT_TRUE(pos[i].equal(skin.verts[i], 1e-5f)) << i;
   // Joints are blended: some vertices follow two bones.
   EXPECT_GT(skin.vertexIndex.size(), skin.verts.size());

   // The order matters: walk is imported first and must get index 0, idle then index 1.
   for (const char* file : {"walk.dsq", "idle.dsq"}) {
      const auto bytes = readBytes(tmp / file);
      // The bytes are declared before the stream and so outlive it.
      MemStream stream(bytes.data(), std::uint32_t(bytes.size()));
      std::string error;
      ASSERT_TRUE(ch->importSequences(stream, error)) << error;
   }
   const std::int32_t walk = ch->findSequence("walk");
   ASSERT_EQ(walk, 0);
   // The index was asserted to be 0 just above; findSequence gives -1 for an unknown name, which
   // the cast would turn into a huge index.
   const TSShape::Sequence& w = ch->sequences[std::size_t(walk)];
   EXPECT_TRUE(w.flags & TSShape::Sequence::Cyclic);
   EXPECT_EQ(w.numKeyframes, 4);
   EXPECT_EQ(w.tracks.size(), 5u);
   // Asserted because back() on an empty list is undefined. There is one ground frame for each of
   // the 4 keyframes, and the last lies 1.2 units along y.
   ASSERT_EQ(w.groundFrames.size(), 4u);
   EXPECT_TRUE(w.groundFrames.back().translation.equal(Point3F(0, 1.2f, 0)));
   EXPECT_EQ(ch->findSequence("idle"), 1);
}

// Runs the tool on one broken description after another and compares the entire output, so a
// second message or a different line number fails too.
TEST(MwShape, DescriptionErrorsNameFileAndLineAndWriteNothing)
{
   // Only the varying part of a message is stored; the loop puts the program name, path and line
   // in front. Lines count from 1.
   struct Case {
      const char* text;
      const char* message; // after "FILE:LINE: "
      int line;
   };
   const Case cases[] = {
       {"node root -\nnode arm ghost\n", "unknown node 'ghost'", 2},
       {"material m\nbox Detail-0 m 0 0 0 1 1 1\n", "'box' outside an object", 2},
       {"node root -\nmaterial m\ndetail D 8\nobject O node root\nbox D m 0 0 0 1 1 1 div 0\n", "div must be 1 to 64", 5},
       {"node root -\nmaterial m\ndetail D 8\nobject O node root\nbox D m 1 0 0 0 1 1\n",
        "a box needs its first corner below its second on every axis", 5},
       {"node root -\nmaterial m\ndetail D 8\nobject O skin\nbox D m 0 0 0 1 1 1\n", "a box of a skin object needs 'bone NODE'",
        5},
       {"shader glow\n", "unknown shader type 'glow' (toon or crap_toon)", 1},
       {"shader toon\nparam x matrix 1\n", "unknown parameter type 'matrix'", 2},
       {"\n\nmaterial m shader 3\n", "material 'm' names shader 3 of 0", 3},
       {"node root -\nsequence s 4 1\nkey root 4 at 0 0 0\n", "frame 4 is not one of the sequence's 4", 3},
       {"detail D eight\n", "'eight' is not a number", 1},
       {"wiggle\n", "unknown declaration 'wiggle'", 1},
   };
   TempFolder tmp;
   const std::string out = tmp / "out.dts";
   // The output path is shared by all cases and must never come into being, so a file written by
   // one case would also fail the ones after it.
   for (const Case& c : cases) {
      const std::string desc = tmp / "bad.txt";
      writeText(desc, c.text);
      const RunResult r = runTool(desc + " " + out);
      EXPECT_EQ(r.exitCode, 1) << c.text;
      EXPECT_EQ(r.output, "mwshape: " + desc + ":" + std::to_string(c.line) + ": " + c.message + "\n") << c.text;
      EXPECT_FALSE(fs::exists(out)) << c.text;
   }
   // An error inside an included file names that file; an existing output stays as it was.
   writeText(tmp / "parts.txt", "node root -\n\nnode leg nowhere\n");
   // The include gives a bare name, yet the message is expected to carry the full path in the
   // temporary folder, with the line counted inside the included file.
   writeText(tmp / "main.txt", "include parts.txt\n");
   // Old content stands in for an earlier result; a tool that opened its output before parsing
   // would empty it.
   writeText(out, "old");
   const RunResult r = runTool((tmp / "main.txt") + " " + out);
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_EQ(r.output, "mwshape: " + (tmp / "parts.txt") + ":3: unknown node 'nowhere'\n");
   EXPECT_EQ(readBytes(out), std::vector<std::uint8_t>({'o', 'l', 'd'}));
   // 30 is one above the highest version tried here. It is refused as bad usage, with exit code 2,
   // and not as a bad description, with 1; neither a nor b has to exist.
   EXPECT_EQ(runTool("--version 30 a b").exitCode, 2);
}

namespace {

// Takes three bytes at a time as 24 bits and writes them as four digits of 6 bits. The buffer
// below has 316 bytes, 105 full groups and one byte over, so its text is 424 characters long and
// ends in two padding signs.
std::string base64(const std::vector<std::uint8_t>& in)
{
   static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
   std::string out;
   for (std::size_t i = 0; i < in.size(); i += 3) {
      // Bytes past the end count as zero. A lone byte 77 gives 77 shifted up by 16, whose digits
      // are 19 and 16, so the result is "TQ==".
      const std::uint32_t n = (std::uint32_t(in[i]) << 16) | (i + 1 < in.size() ? std::uint32_t(in[i + 1]) << 8 : 0) |
                              (i + 2 < in.size() ? in[i + 2] : 0);
      out += k[(n >> 18) & 63];
      out += k[(n >> 12) & 63];
      // The third digit needs a second byte and the fourth needs a third; where that byte is
      // absent, padding takes the digit's place.
      out += i + 1 < in.size() ? k[(n >> 6) & 63] : '=';
      out += i + 2 < in.size() ? k[n & 63] : '=';
   }
   return out;
}

// Appends the values in the host's byte order. glTF buffers are little-endian, so the data is
// right on a little-endian host. The type is named at each call because the braces mostly hold
// integer constants, which would otherwise not become floats.
template <typename T> void put(std::vector<std::uint8_t>& b, std::initializer_list<T> values)
{
   for (T v : values) {
      std::uint8_t raw[sizeof(T)];
      std::memcpy(raw, &v, sizeof v);
      b.insert(b.end(), raw, raw + sizeof raw);
   }
}

// Two joints ("hip" at the origin, "knee" one unit up y), a four-vertex skinned quad and an
// animation moving the knee from y 1 to y 2 over one second.
std::string skinnedGltf()
{
   // The order of the puts fixes the byte offsets written by hand in the buffer views: 0, 48, 80,
   // 144, 156, 284 and 292. A changed array shifts all offsets after it.
   std::vector<std::uint8_t> b;
   put<float>(b, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});                     // positions, 48 bytes
   // Four joint numbers per vertex, indexing the skin's joint list. The vertices at y 0 follow the
   // hip, (0, 1, 0) follows the knee, and (1, 1, 0) follows both, a quarter hip and three quarters
   // knee.
   put<std::uint16_t>(b, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}); // joints, 32
   put<float>(b, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 0.75f, 0, 0}); // weights, 64
   put<std::uint16_t>(b, {0, 1, 2, 1, 3, 2});                                // indices, 12
   // glTF matrices are stored by columns, so the translation is in the last four numbers. The
   // knee's -1 on y undoes its rest position one unit up.
   put<float>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,            // inverse binds, 128
                  1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1});
   put<float>(b, {0, 1});                                                    // times, 8
   put<float>(b, {0, 1, 0, 0, 2, 0});                                        // knee positions, 24
   // The text is cut in two to put the encoded buffer into its data URI. Accessor and buffer view
   // numbers run in step, so each reference from 0 to 6 in the mesh, skin and animation names the
   // array at that place above.
   const std::string json = R"({
 "asset": {"version": "2.0"},
 "scene": 0,
 "scenes": [{"nodes": [0, 2]}],
 "nodes": [
  {"name": "hip", "children": [1]},
  {"name": "knee", "translation": [0, 1, 0]},
  {"name": "legMesh", "mesh": 0, "skin": 0}
 ],
 "meshes": [{"name": "leg", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3}]}],
 "skins": [{"joints": [0, 1], "inverseBindMatrices": 4}],
 "animations": [{"name": "bend", "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}],
   "samplers": [{"input": 5, "output": 6, "interpolation": "LINEAR"}]}],
 "buffers": [{"byteLength": 316, "uri": "data:application/octet-stream;base64,)" + base64(b) + R"("}],
 "bufferViews": [
  {"buffer": 0, "byteOffset": 0, "byteLength": 48},
  {"buffer": 0, "byteOffset": 48, "byteLength": 32},
  {"buffer": 0, "byteOffset": 80, "byteLength": 64},
  {"buffer": 0, "byteOffset": 144, "byteLength": 12},
  {"buffer": 0, "byteOffset": 156, "byteLength": 128},
  {"buffer": 0, "byteOffset": 284, "byteLength": 8},
  {"buffer": 0, "byteOffset": 292, "byteLength": 24}
 ],
 "accessors": [
  {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
  {"bufferView": 1, "componentType": 5123, "count": 4, "type": "VEC4"},
  {"bufferView": 2, "componentType": 5126, "count": 4, "type": "VEC4"},
  {"bufferView": 3, "componentType": 5123, "count": 6, "type": "SCALAR"},
  {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
  {"bufferView": 5, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
  {"bufferView": 6, "componentType": 5126, "count": 2, "type": "VEC3"}
 ]
})";
   // Guards the byteLength written by hand in the JSON against a change to the arrays.
   EXPECT_EQ(b.size(), 316u);
   return json;
}

} // namespace

// Passes the model where a description would go, with no option, then follows the hip, the knee
// and the four vertices into the written shape.
TEST(MwShapeImport, SkinnedGltfKeepsNodesWeightsAndKeyframes)
{
   TempFolder tmp;
   writeText(tmp / "leg.gltf", skinnedGltf());
   const RunResult r = runTool((tmp / "leg.gltf") + " " + (tmp / "leg.dts"));
   ASSERT_EQ(r.exitCode, 0) << r.output;
   auto s = readShape(tmp / "leg.dts");
   const std::int32_t hip = s->findNode("hip"), knee = s->findNode("knee");
   ASSERT_GE(hip, 0);
   ASSERT_GE(knee, 0);
   // The knee keeps its parent and its glTF offset (0, 1, 0), while the mesh vertices below are in
   // the shape's axes; the turn between the two is not in this node.
   EXPECT_EQ(s->nodes[std::size_t(knee)].parentIndex, hip);
   EXPECT_TRUE(s->nodes[std::size_t(knee)].defaultTranslation.equal(Point3F(0, 1, 0)));

   ASSERT_EQ(s->meshes.size(), 1u);
   // The static cast that follows is only valid for a skin mesh, so another type must stop the
   // test here.
   ASSERT_EQ(s->meshes[0]->getMeshType(), TSMesh::SkinMeshType);
   const auto& skin = static_cast<const TSSkinMesh&>(*s->meshes[0]);
   ASSERT_EQ(skin.verts.size(), 4u);
   // Each vertex's weights, by node, add up to one; the shared vertex keeps its split.
   std::vector<float> onKnee(4, 0.0f), total(4, 0.0f);
   // The three arrays run in parallel, one entry for each pair of vertex and bone. Going through
   // nodeIndex compares nodes, so the test does not depend on the order of the bones.
   for (std::size_t i = 0; i < skin.vertexIndex.size(); ++i) {
      const std::int32_t v = skin.vertexIndex[i];
      total[std::size_t(v)] += skin.weight[i];
      if (skin.nodeIndex[std::size_t(skin.boneIndex[i])] == knee)
         onKnee[std::size_t(v)] += skin.weight[i];
   }
   for (std::size_t v = 0; v < 4; ++v) {
      EXPECT_NEAR(total[v], 1.0f, 1e-6f) << v;
      // The vertex where the model had it: glTF's (x, y, z) is the shape's (-x, z, y).
      const Point3F p(-skin.verts[v].x, skin.verts[v].z, skin.verts[v].y);
      // Vertices are recognised by position, so their order in the file does not matter. glTF (1,
      // 1, 0) is stored as (-1, 0, 1), turns back into (1, 1, 0) and expects 0.75 on the knee; (0,
      // 1, 0) expects 1, and those at y 0 expect none.
      const float want = p.x == 1 && p.y == 1 ? 0.75f : (p.y == 1 ? 1.0f : 0.0f);
      EXPECT_NEAR(onKnee[v], want, 1e-6f) << v;
   }
   // The bind pose puts the vertices where they rest.
   std::vector<Point3F> pos(4), nrm(4);
   skin.skin(s->getDefaultNodeTransforms(), pos, nrm);
   for (std::size_t v = 0; v < 4; ++v)
      EXPECT_TRUE(pos[v].equal(skin.verts[v], 1e-5f)) << v;

   ASSERT_EQ(s->sequences.size(), 1u);
   const TSShape::Sequence& seq = s->sequences[0];
   EXPECT_EQ(s->getName(seq.nameIndices[0]), "bend");
   EXPECT_NEAR(seq.duration, 1.0f, 1e-5f);
   ASSERT_EQ(seq.numKeyframes, 2);
   // Only the knee has a channel, so the hip must not get a track.
   ASSERT_EQ(seq.tracks.size(), 1u);
   EXPECT_EQ(seq.tracks[0].nodeIndex, knee);
   // Keys hold full positions relative to the parent, not offsets from the rest pose: the first
   // equals the default translation and the second is y 2, not y 1.
   EXPECT_TRUE(seq.tracks[0].translations[0].equal(Point3F(0, 1, 0)));
   EXPECT_TRUE(seq.tracks[0].translations[1].equal(Point3F(0, 2, 0)));
}

TEST(MwShapeImport, ObjGivesAStaticMeshAndBadModelsAreRefused)
{
   TempFolder tmp;
   // A unit square in the plane z 0. Each corner pairs a position with its own texture coordinate,
   // so the four corners stay four vertices when the face is split.
   writeText(tmp / "wedge.obj", "o wedge\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                "f 1/1 2/2 3/3 4/4\n");
   ASSERT_EQ(runTool((tmp / "wedge.obj") + " " + (tmp / "wedge.dts")).exitCode, 0);
   auto s = readShape(tmp / "wedge.dts");
   ASSERT_EQ(s->meshes.size(), 1u);
   EXPECT_EQ(s->meshes[0]->getMeshType(), TSMesh::StandardMeshType);
   EXPECT_EQ(s->meshes[0]->verts.size(), 4u);
   EXPECT_EQ(s->meshes[0]->indices.size(), 6u); // the quad is split in two triangles
   EXPECT_EQ(s->details.size(), 1u);
   TSRayInfo hit;
   // The ray runs down z through the middle of the square. A square turned the way the glTF
   // vertices are would lie in the plane y 0 and be missed, so the hit shows that OBJ axes are
   // kept.
   EXPECT_TRUE(s->castRay(0, Point3F(0.5f, 0.5f, 1), Point3F(0.5f, 0.5f, -1), hit));

   writeText(tmp / "broken.gltf", "{ \"asset\": ");
   const RunResult r = runTool((tmp / "broken.gltf") + " " + (tmp / "broken.dts"));
   EXPECT_EQ(r.exitCode, 1);
   // Only the start of the line is compared, up to the path; the wording of the reason is left
   // open.
   EXPECT_EQ(r.output.rfind("mwshape: " + (tmp / "broken.gltf") + ": ", 0), 0u) << r.output;
   EXPECT_FALSE(fs::exists(tmp / "broken.dts"));
}
