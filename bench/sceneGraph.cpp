// The scene graph's frame costs on the GL recorder: drawing 256 decals (with their GL calls),
// the shadow pass of 16 lights over 1,000 shadow casters, and a traversal of 2,000 objects.
#include "console/console.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/shader/lightManager.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "sceneGraph/sceneGraph.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Queues one opaque image; its shadow request queues one shadow image.
class Block : public SceneObject {
public:
   // Both boxes get the same world-space bounds, a cube of side 1 around the given point, and no
   // transform is set. The category bit marks the block as a shadow caster.
   explicit Block(const Point3F& at)
   {
      mTypeMask = 0x1;
      mCollisionCategory = SceneGraph::kShadowCategoryBit;
      mObjBox = mWorldBox = Box3F(at - Point3F(0.5f, 0.5f, 0.5f), at + Point3F(0.5f, 0.5f, 0.5f));
   }
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t) override
   {
      SceneRenderImage image;
      image.object = this;
      queue.insertRenderImage(image);
      return true;
   }
   // The image carries its light, so one block reached by several lights queues a separate shadow
   // image for each.
   bool prepSpecialRenderImage(SceneRenderQueue& queue, LightRecord* light) override
   {
      SceneRenderImage image;
      image.object = this;
      image.isShadow = true;
      image.light = light;
      queue.insertRenderImage(image);
      return true;
   }
};

// The view matrix is identity and the camera looks along +y. The frustum is 1 to each side at
// distance 1, so at distance 10 it spans x from -10 to 10 and z from -7.5 to 7.5.
void setUpCamera()
{
   gfxResetDevice();
   GSurface::setViewport(RectF(0, 0, 800, 600));
   GSurface::setFrustum(-1, 1, -0.75f, 0.75f, 1, 500, false);
   const MatrixF view;
   gfxLoadMatrix(kGfxView, &view);
}

void decalFrame(benchmark::State& state)
{
   GfxGLRecorder gl;
   gl.setLogging(false);
   FrameAllocator::init();
   setUpCamera();
   std::vector<std::unique_ptr<DecalData>> kinds;
   for (int k = 0; k < 4; ++k) {
      kinds.push_back(std::make_unique<DecalData>());
      // A life span this long keeps decals from expiring during the run, so every frame has the
      // same work.
      kinds.back()->lifeSpan = 1 << 30;
      kinds.back()->selfIlluminated = k % 2 == 1;
   }
   // The decals point into kinds, which is declared earlier and so outlives the manager.
   DecalManager manager;
   for (int i = 0; i < 256; ++i)
      manager.addDecalUnscaled({float(i % 16), 10, float(i / 16)}, {0, 0, 1}, {0, -1, 0}, kinds[i % 4].get(), 1, 1,
                               1, 1);
   SceneStateDesc desc;
   for (auto _ : state) {
      // A new state for each frame starts with an empty image list; a reused one could gather
      // images from earlier frames.
      SceneState frame(nullptr, desc);
      manager.prepRenderImage(frame, frame.getStateKey());
      frame.drawImages();
   }
   state.counters["glCalls/frame"] = double(gl.callCount()) / double(state.iterations());
   FrameAllocator::destroy();
}
BENCHMARK(decalFrame);

void shadowPass(benchmark::State& state)
{
   GfxGLRecorder gl;
   gl.setLogging(false);
   setUpCamera();
   SceneGraph graph(true);
   std::vector<std::unique_ptr<Block>> blocks;
   // Rows of 40, 25 deep: block 0 is at x = -20, y = 5 and block 999 at x = 19, y = 53.
   for (int i = 0; i < 1000; ++i) {
      blocks.push_back(std::make_unique<Block>(Point3F(float(i % 40) - 20.0f, 5.0f + float(i / 40) * 2.0f, 0)));
      graph.addObjectToScene(blocks.back().get());
   }
   std::vector<std::unique_ptr<LightRecord>> lights;
   // Lights stand 2 apart with radius 6, so their ranges overlap and a block can fall to several
   // of them.
   for (int i = 0; i < 16; ++i) {
      lights.push_back(std::make_unique<LightRecord>());
      lights.back()->position = {float(i) * 2.0f - 16.0f, 20.0f, 0};
      lights.back()->radius = 6.0f;
      lights.back()->shadowCaster = true;
      graph.getLightManager().addLight(lights.back().get());
   }
   SceneStateDesc desc;
   for (auto _ : state) {
      SceneState root(nullptr, desc);
      graph.renderShadowCasters(root);
      benchmark::DoNotOptimize(root.images().size());
   }
   // blocks is destroyed before graph, being declared later, so each block must leave the scene
   // first or the graph would be left with dangling pointers.
   for (auto& b : blocks)
      graph.removeObjectFromScene(b.get());
}
BENCHMARK(shadowPass);

void traversal(benchmark::State& state)
{
   GfxGLRecorder gl;
   gl.setLogging(false);
   setUpCamera();
   SceneGraph graph(true);
   std::vector<std::unique_ptr<Block>> blocks;
   for (int i = 0; i < 2000; ++i) {
      // Half in view, half behind the camera.
      const float y = (i % 2 ? 1.0f : -1.0f) * (5.0f + float(i / 50));
      // Block 0 lands at x = -25, y = -5, block 1 at x = -24, y = 5 and block 1999 at x = 24, y =
      // 44.
      blocks.push_back(std::make_unique<Block>(Point3F(float(i % 50) - 25.0f, y, 0)));
      graph.addObjectToScene(blocks.back().get());
   }
   // The mask has all bits set, so no object type is left out.
   for (auto _ : state)
      graph.renderScene(~0u);
   for (auto& b : blocks)
      graph.removeObjectFromScene(b.get());
}
BENCHMARK(traversal);

} // namespace

BENCHMARK_MAIN();
