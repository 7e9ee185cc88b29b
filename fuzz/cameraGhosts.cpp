// Feeds random ghost updates, control packet data and data block images of the static shape,
// the physics test object and the cameras. The first byte picks: low bits 0, a data block
// read (follow or planar camera data by bit 2); 1, packet data read by a planar camera's
// ghost; 2 or 3, a ghost update over the loopback connection of a static shape, a planar
// camera or a test object (by the byte's upper bits), whose ghost is the real class's code.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/camera/flyCamera.h"
#include "game/camera/followCamera.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/world/odeTestObj.h"
#include "game/camera/planarCamera.h"
#include "game/world/tsStatic.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzStatic : public TSStatic {
   typedef TSStatic Parent;

public:
   DECLARE_CONOBJECT(FuzzStatic);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzStatic);

class FuzzPlanar : public PlanarCamera {
   typedef PlanarCamera Parent;

public:
   DECLARE_CONOBJECT(FuzzPlanar);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzPlanar);

class FuzzTestObj : public ODETestObj {
   typedef ODETestObj Parent;

public:
   DECLARE_CONOBJECT(FuzzTestObj);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzTestObj);

namespace {

void installShape(const char* path)
{
   auto* shape = new TSShape;
   TSShape::Node node;
   node.nameIndex = shape->addName("root");
   shape->nodes.push_back(node);
   shape->bounds = Box3F(-1, -1, -1, 1, 1, 1);
   shape->setPath(path);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

struct World : GhostFuzz::LoopbackWorld {
   PlanarCameraData* planarData = nullptr;

   World()
   {
      for (const char* path : {"fuzz/static.dts", ODETestObj::kCylinderShape, ODETestObj::kSphereShape})
         installShape(path);
      char error[256] = "";
      planarData = new PlanarCameraData;
      planarData->registerObjectWithId(3);
      planarData->preload(true, error);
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
   auto* source = new PlanarCamera;
   source->setDataBlock(world.planarData);
   if (!source->registerObject()) {
      delete source;
      return;
   }
   world.pump();
   if (auto* ghost = dynamic_cast<PlanarCamera*>(world.client->getGhostObject(world.server->findGhostIndex(source)))) {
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 1024)
      return 0;
   const std::uint8_t pick = data[0];
   if ((pick & 3) == 0) {
      if (pick & 4)
         GhostFuzz::readDataBlock<PlanarCameraData>(data + 1, size - 1);
      else
         GhostFuzz::readDataBlock<FollowCameraData>(data + 1, size - 1);
      return 0;
   }
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   if ((pick & 3) == 1) {
      readPacketData(*world, data + 1, size - 1);
      return 0;
   }
   SceneObject* source = makeSource(pick, *world);
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   world->sendFirstUpdate(data + 1, size - 1);
   world->sendSecondUpdate(source, 0xFFFFFu);
   // The ghosts' frame steps with and without their server objects.
   ITickable::advanceTime(std::uint32_t(32));
   source->deleteObject();
   ITickable::advanceTime(std::uint32_t(32));
   world->pump();
   return 0;
}
