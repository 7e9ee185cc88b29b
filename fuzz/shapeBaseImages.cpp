// Feeds random ShapeBaseImageData wire images to a client's data block (read, preloaded and
// written again) and random ShapeBase ghost updates whose image part names real image data
// blocks, so that the client mounts images and runs their state machine. The first byte
// picks: even, a data-block read; odd, a ghost update.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "game/shapeBase/shapeBaseImageData.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzImageOwner : public ShapeBase {
   typedef ShapeBase Parent;

public:
   DECLARE_CONOBJECT(FuzzImageOwner);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzImageOwner);

namespace {

// Nodes for the owner's mount point and the image's muzzle; sequences for every thread kind.
void installShape()
{
   auto* shape = new TSShape;
   for (const char* name : {"root", "mount0", "mountPoint", "MountFX", "ejectPoint"}) {
      TSShape::Node node;
      node.nameIndex = shape->addName(name);
      node.parentIndex = shape->nodes.empty() ? -1 : 0;
      shape->nodes.push_back(node);
   }
   for (const auto& [name, flags] : {std::pair{"fire", 0u}, std::pair{"fire_vis", 0u},
                                     std::pair{"spin", std::uint32_t(TSShape::Sequence::Cyclic)},
                                     std::pair{"ambient", std::uint32_t(TSShape::Sequence::Cyclic)}}) {
      TSShape::Sequence sequence;
      sequence.nameIndices.push_back(shape->addName(name));
      sequence.duration = 0.25f;
      sequence.flags = flags;
      shape->sequences.push_back(sequence);
   }
   shape->bounds = Box3F(-1, -1, 0, 1, 1, 2);
   shape->setPath("fuzz/gun.dts");
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

// Ids 5 and 6 (2 and 3 on the wire): a weapon whose states chain, and an idle prop.
void addImages()
{
   Con::evaluate("datablock ShapeBaseImageData(FuzzGun) { shapeFile = \"fuzz/gun.dts\"; lightType = \"PulsingLight\";"
                 " stateName[0] = \"A\"; stateTransitionOnTimeout[0] = \"B\"; stateTransitionOnNotLoaded[0] = \"C\";"
                 " stateName[1] = \"B\"; stateTransitionOnTriggerDown[1] = \"C\"; stateSpinThread[1] = \"SpinUp\";"
                 " stateTimeoutValue[1] = 0.1; stateSequence[1] = \"fire\"; stateSequenceRandomFlash[1] = true;"
                 " stateName[2] = \"C\"; stateFire[2] = true; stateEjectShell[2] = true; stateSpinThread[2] = \"SpinDown\";"
                 " stateTransitionOnTimeout[2] = \"A\"; stateTransitionOnAmmo[2] = \"B\"; stateAllowImageChange[2] = false;"
                 " };"
                 "datablock ShapeBaseImageData(FuzzProp) { shapeFile = \"fuzz/gun.dts\"; stateName[0] = \"Held\"; };");
}

struct World : GhostFuzz::LoopbackWorld {
   ShapeBaseData* owner = nullptr;

   World()
   {
      installShape();
      char error[256] = "";
      owner = new ShapeBaseData;
      owner->shapeFile = StringTable::insert("fuzz/gun.dts");
      owner->registerObjectWithId(4);
      owner->preload(true, error);
      addImages();
      connect();
   }
};

void readDataBlock(const std::uint8_t* data, std::size_t size)
{
   std::vector<std::uint8_t> bytes(data, data + size);
   BitStream stream(bytes.data(), std::uint32_t(bytes.size()));
   ShapeBaseImageData block;
   block.unpackData(&stream);
   char error[256] = "";
   block.preload(false, error);
   // What was read must write again.
   std::vector<std::uint8_t> out(8192);
   BitStream back(out.data(), std::uint32_t(out.size()));
   block.packData(&back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 2048)
      return 0;
   if ((data[0] & 1) == 0) {
      readDataBlock(data + 1, size - 1);
      return 0;
   }
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   auto* source = new FuzzImageOwner;
   source->setDataBlock(world->owner);
   source->setScopeAlways(true);
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   world->sendFirstUpdate(data + 1, size - 1);
   world->sendSecondUpdate(source, 0x3ffffu);
   // Step the client's images the way its ticks do.
   for (std::uint32_t i = 0; i < world->client->getGhostCount(); ++i)
      if (auto* ghost = dynamic_cast<ShapeBase*>(world->client->getGhostObject(std::int32_t(i))))
         ghost->stepImages(ShapeBase::kTickSeconds);
   source->deleteObject();
   world->pump();
   return 0;
}
