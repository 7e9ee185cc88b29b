// Random packets and ghost updates of debris, precipitation and the prop and shape particle
// kinds. The first byte picks the case: a debris data block unpacked, added (its checks and
// repairs) and a piece of it flown for a few random steps over a floor; a precipitation data
// block and a shape and a prop particle data block unpacked; or a precipitation ghost update
// over the loopback connection (the rest of the input as the server's update, then its later
// half as a second one), after which the ghost ticks, interpolates and draws.
#include "ghostLoopback.h"

#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "game/fx/debris.h"
#include "game/fx/precipitation.h"
#include "game/particles/statePropParticle.h"
#include "game/particles/tsShapeParticle.h"
#include "sim/sceneGraphSeam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

MW_GHOST_FUZZ_SOURCE(FuzzPrecipitation, Precipitation);

namespace {

class FixedView final : public PrecipitationView {
public:
   bool getView(MatrixF& eye, float& fov, Point3F& velocity) const override
   {
      eye = MatrixF::fromTranslation(Point3F(0, 0, 5));
      fov = 90.0f;
      velocity.set(3, 0, 0);
      return true;
   }
};

struct World : GhostFuzz::LoopbackWorld {
   FixedView view;
   PrecipitationData* rainData = nullptr;
   dGeomID floor = nullptr;

   World()
   {
      FrameAllocator::init();
      PrecipitationView::install(&view);
      // Id 3 (0 on the wire): the precipitation's data block.
      rainData = GhostFuzz::addDataBlock(new PrecipitationData, 3);
      floor = dCreateBox(nullptr, 400, 400, 1);
      dGeomSetPosition(floor, 0, 0, -0.5);
      dGeomSetCategoryBits(floor, 1);
      dGeomSetCollideBits(floor, 0);
      Physics::assignCollisionSpace(floor);
      connect();
   }
};

template <class T> std::unique_ptr<T> unpacked(const std::uint8_t* data, std::size_t size)
{
   std::array<std::uint8_t, 1024> packet{};
   for (std::size_t i = 0; i < size && i < packet.size(); ++i)
      packet[i] = data[i];
   BitStream stream(packet.data(), std::uint32_t(packet.size()));
   auto block = std::make_unique<T>();
   block->unpackData(&stream);
   return block;
}

void flyDebris(const std::uint8_t* data, std::size_t size)
{
   std::unique_ptr<DebrisData> block = unpacked<DebrisData>(data, size);
   if (!block->registerObject())
      return;
   DebrisData* kept = block.release();
   auto* piece = new Debris;
   piece->setDataBlock(kept);
   if (piece->registerObject()) {
      const SimObjectId id = piece->getId();
      const std::uint8_t a = size > 0 ? data[size - 1] : 0;
      piece->launch(Point3F(0, 0, float(a % 7)), Point3F(float(a % 3), 0, float(a % 5) - 2.0f));
      for (std::size_t i = 0; i < size && i < 40; ++i) {
         piece->advanceTime(float(data[i]) * 0.002f);
         if (i % 4 == 3)
            piece->processTick(nullptr); // may delete it
         if (!Sim::findObjectById(id))
            break;
      }
      if (Sim::findObjectById(id))
         piece->deleteObject();
   } else {
      delete piece;
   }
   kept->deleteObject();
}

// The ghost's ticks, interpolation and drawing after each update.
void playPrecipitation(NetObject* object)
{
   auto* ghost = dynamic_cast<Precipitation*>(object);
   if (!ghost)
      return;
   for (int tick = 0; tick < 3; ++tick)
      ghost->processTick(nullptr);
   ghost->interpolateTick(0.5f);
   SceneRenderImage image;
   image.object = ghost;
   ghost->renderObject(image);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 1024)
      return 0;
   GfxGLRecorder gl;
   gl.setLogging(false);
   gfxResetDevice();
   const std::uint8_t* rest = data + 1;
   const std::size_t restSize = size - 1;
   switch (data[0] % 4) {
   case 0:
      world->reconnectIfDropped();
      flyDebris(rest, restSize);
      break;
   case 1:
      unpacked<PrecipitationData>(rest, restSize);
      break;
   case 2:
      unpacked<StatePropParticleDataBlock>(rest, restSize);
      unpacked<TSShapeParticleDataBlock>(rest, restSize);
      break;
   default: {
      auto* source = new FuzzPrecipitation;
      source->setDataBlock(world->rainData);
      world->sendUpdates(source, rest, restSize, 0xFFFFFFFFu, {.afterUpdate = playPrecipitation});
      break;
   }
   }
   return 0;
}
