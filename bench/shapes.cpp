// Loading the sample character (its description built once, then the file image read over
// and over) and skinning a 2,000-vertex mesh on four bones.

#include "shapeBuild.h"
#include "ts/tsShape.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Each benchmark does its setup outside the timed loop. characterImage turns the text description
// into a shape and returns the bytes that write() gives, and BM_LoadCharacter reads those same
// bytes into a fresh TSShape every time round, so neither the build nor the disk is timed. A
// failed build comes back as an empty vector, which the caller reports as a skipped run.
// BM_Skin2000Vertices makes its mesh and pose in code and writes into the same two arrays each
// time.
std::vector<std::uint8_t> characterImage()
{
   TSShape shape;
   MwShape::BuildError error;
   if (!MwShape::buildFromDescription(std::string(MW_SOURCE_DIR) + "/sample/shapes/character.txt", shape, error))
      return {};
   return shape.write();
}

void BM_LoadCharacter(benchmark::State& state)
{
   const std::vector<std::uint8_t> image = characterImage();
   if (image.empty()) {
      state.SkipWithError("the sample character does not build");
      return;
   }
   for (auto _ : state) {
      TSShape shape;
      std::string error;
      if (!shape.read(image, error)) {
         state.SkipWithError(error.c_str());
         return;
      }
      benchmark::DoNotOptimize(shape.meshes.data());
   }
   state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(image.size()));
}
BENCHMARK(BM_LoadCharacter);

void BM_Skin2000Vertices(benchmark::State& state)
{
   constexpr int kVerts = 2000, kBones = 4;
   TSSkinMesh mesh;
   for (int v = 0; v < kVerts; ++v) {
      const float a = float(v) * 0.01f;
      mesh.verts.emplace_back(std::cos(a), std::sin(a), float(v) / kVerts * 2.0f);
      mesh.norms.emplace_back(std::cos(a), std::sin(a), 0.0f);
      // Two bones a vertex, as at a blended joint.
      const int b = v * kBones / kVerts;
      // The three arrays run in step, one entry per influence. Vertex 600 gives b = 600 * 4 / 2000
      // = 1, so it adds bone 1 at 0.7 and bone 2 at 0.3, which sum to 1. In the last quarter b is
      // 3 and the modulo wraps the second bone to 0.
      mesh.vertexIndex.insert(mesh.vertexIndex.end(), {v, v});
      mesh.boneIndex.insert(mesh.boneIndex.end(), {b, (b + 1) % kBones});
      mesh.weight.insert(mesh.weight.end(), {0.7f, 0.3f});
   }
   std::vector<MatrixF> pose;
   for (int b = 0; b < kBones; ++b) {
      mesh.nodeIndex.push_back(b);
      // This offset is the opposite of the position given to the pose below: for bone 2, -1.0 here
      // and 1.0 there.
      mesh.initialTransforms.push_back(MatrixF::fromTranslation(Point3F(0, 0, -0.5f * float(b))));
      MatrixF m = MatrixF::fromAxisAngle(Point3F(1, 0, 0), 0.2f * float(b));
      m.setPosition(Point3F(0, 0, 0.5f * float(b)));
      pose.push_back(m);
   }
   std::vector<Point3F> pos(kVerts), nrm(kVerts);
   for (auto _ : state) {
      mesh.skin(pose, pos, nrm);
      benchmark::DoNotOptimize(pos.data());
      benchmark::ClobberMemory();
   }
   state.SetItemsProcessed(std::int64_t(state.iterations()) * kVerts);
}
BENCHMARK(BM_Skin2000Vertices);

} // namespace

BENCHMARK_MAIN();
