// Feeds random ghost updates to the attack debug renderer over the loopback connection: the
// input is the first update of a new ghost and its later half a second one, each read by the
// real class's code; the ghost is then drawn on the GL recorder.
#include "ghostLoopback.h"

#include "combat/attack/attackDebugRenderer.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "sim/sceneGraphSeam.h"

#include <memory>

MW_GHOST_FUZZ_SOURCE(FuzzRenderer, AttackDebugRenderer);

namespace {

// Takes the images the ghost queues.
class Queue : public SceneRenderQueue {
public:
   void insertRenderImage(const SceneRenderImage& image) override { images.push_back(image); }
   std::uint32_t getStateKey() const override { return key; }
   bool isObjectVisible(const Box3F&) const override { return true; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}
   std::vector<SceneRenderImage> images;
   std::uint32_t key = 1;
};

struct World : GhostFuzz::LoopbackWorld {
   World()
   {
      recorder = std::make_unique<GfxGLRecorder>();
      recorder->setLogging(false);
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      connect();
   }
   std::unique_ptr<GfxGLRecorder> recorder;
   std::uint32_t key = 1;
};

// Draws what the ghost queues for one traversal.
void drawGhost(World& world, NetObject* object)
{
   auto* ghost = dynamic_cast<AttackDebugRenderer*>(object);
   if (!ghost)
      return;
   Queue queue;
   queue.key = ++world.key;
   ghost->prepRenderImage(queue, queue.key);
   for (const SceneRenderImage& image : queue.images)
      ghost->renderObject(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 4096)
      return 0;
   world->sendUpdates(new FuzzRenderer, data, size, 0xFFFFFFFFu,
                      {.afterUpdate = [](NetObject* ghost) { drawGhost(*world, ghost); }});
   return 0;
}
