// Feeds random ghost updates, control packet data and data block images of the static shape,
// the physics test object and the cameras. The first byte picks: low bits 0, a data block
// read (follow or planar camera data by bit 2); 1, packet data read by a planar camera's
// ghost; 2 or 3, a ghost update over the loopback connection of a static shape, a planar
// camera or a test object (by the byte's upper bits), whose ghost is the real class's code.
#include "ghostLoopback.h"

#include "game/camera/flyCamera.h"
#include "game/camera/followCamera.h"
#include "game/camera/planarCamera.h"
#include "sim/tickable.h"
#include "game/world/odeTestObj.h"
#include "game/world/tsStatic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

MW_GHOST_FUZZ_SOURCE(FuzzStatic, TSStatic);
MW_GHOST_FUZZ_SOURCE(FuzzPlanar, PlanarCamera);
MW_GHOST_FUZZ_SOURCE(FuzzTestObj, ODETestObj);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   PlanarCameraData* planarData = nullptr;

   World()
   {
      for (const char* path : {"fuzz/static.dts", ODETestObj::kCylinderShape, ODETestObj::kSphereShape})
         GhostFuzz::addShape(path, Box3F(-1, -1, -1, 1, 1, 1), {"root"});
      planarData = GhostFuzz::addPreloadedDataBlock(new PlanarCameraData, 3);
      connect();
   }
};

SceneObject* makeSource(std::uint8_t pick, World& world)
{
   switch ((pick >> 2) % 3) {
   case 0: {
      auto* object = new FuzzStatic;
      object->writeField(StringTable::insert("shapeName"), nullptr, "fuzz/static.dts");
      return object;
   }
   case 1: {
      auto* object = new FuzzPlanar;
      object->setDataBlock(world.planarData);
      return object;
   }
   default: {
      auto* object = new FuzzTestObj;
      object->setScopeAlways(true);
      return object;
   }
   }
}

void readPacketData(World& world, const std::uint8_t* data, std::size_t size)
{
   if (!world.ready())
      return;
   auto* source = new PlanarCamera;
   source->setDataBlock(world.planarData);
   if (!source->registerObject()) {
      delete source;
      return;
   }
   world.pump();
   if (auto* ghost = dynamic_cast<PlanarCamera*>(world.ghostOf(source))) {
      std::vector<std::uint8_t> bytes(data, data + size);
      BitStream stream(bytes.data(), std::uint32_t(bytes.size()));
      ghost->readPacketData(world.client, &stream);
      ghost->processTick(nullptr);
      ghost->interpolateTick(0.5f);
      BitStream fly(bytes.data(), std::uint32_t(bytes.size()));
      FlyCamera().readPacketData(world.client, &fly);
   }
   source->deleteObject();
   world.pump();
}

// The ghosts' frame steps with and without their server objects.
void step()
{
   ITickable::advanceTime(std::uint32_t(32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 1024)
      return 0;
   const std::uint8_t pick = data[0];
   switch (pick & 3) {
   case 0:
      if (pick & 4)
         GhostFuzz::readDataBlock<PlanarCameraData>(data + 1, size - 1);
      else
         GhostFuzz::readDataBlock<FollowCameraData>(data + 1, size - 1);
      break;
   case 1:
      readPacketData(*world, data + 1, size - 1);
      break;
   default:
      world->sendUpdates(makeSource(pick, *world), data + 1, size - 1, 0xFFFFFu,
                         {.afterUpdate = [](NetObject*) { step(); }, .afterDelete = step});
      break;
   }
   return 0;
}
