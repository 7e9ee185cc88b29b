// Feeds random ShapeBase ghost updates to a client over the loopback connection and random
// ShapeBaseData wire images to a data block. The first byte picks: even, a data-block read;
// odd, a ghost update of a shape object whose data block has a shape (bit 1 set) or none.
// The ghost is made of the server object's class, which inherits every read of ShapeBase.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/resourceManager.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"
#include "ts/tsShape.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzShapeBase : public ShapeBase {
   typedef ShapeBase Parent;

public:
   DECLARE_CONOBJECT(FuzzShapeBase);
   std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override
   {
      GhostFuzz::writePayload(stream);
      return 0;
   }
};
IMPLEMENT_CO_NETOBJECT_V1(FuzzShapeBase);

namespace {

// A shape with four nodes and two sequences, so that threads and node flags are read.
void installShape()
{
   auto* shape = new TSShape;
   for (const char* name : {"root", "eye", "cam", "mount0"}) {
      TSShape::Node node;
      node.nameIndex = shape->addName(name);
      node.parentIndex = shape->nodes.empty() ? -1 : 0;
      shape->nodes.push_back(node);
   }
   for (const auto& [name, flags] : {std::pair{"open", 0u}, std::pair{"spin", std::uint32_t(TSShape::Sequence::Cyclic)}}) {
      TSShape::Sequence sequence;
      sequence.nameIndices.push_back(shape->addName(name));
      sequence.duration = 0.5f;
      sequence.flags = flags;
      shape->sequences.push_back(sequence);
   }
   shape->bounds = Box3F(-1, -1, 0, 1, 1, 2);
   shape->setPath("fuzz/crate.dts");
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

struct World : GhostFuzz::LoopbackWorld {
   ShapeBaseData* plain = nullptr;
   ShapeBaseData* shaped = nullptr;

   World()
   {
      installShape();
      char error[256] = "";
      plain = new ShapeBaseData;
      plain->registerObjectWithId(3);
      plain->preload(true, error);
      shaped = new ShapeBaseData;
      shaped->shapeFile = StringTable::insert("fuzz/crate.dts");
      shaped->registerObjectWithId(4);
      shaped->preload(true, error);
      connect();
   }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 1024)
      return 0;
   if ((data[0] & 1) == 0) {
      GhostFuzz::readDataBlock<ShapeBaseData>(data + 1, size - 1);
      return 0;
   }
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   auto* source = new FuzzShapeBase;
   source->setDataBlock((data[0] & 2) ? world->shaped : world->plain);
   source->setScopeAlways(true);
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   world->sendFirstUpdate(data + 1, size - 1);
   world->sendSecondUpdate(source, 0x3ffffu);
   source->deleteObject();
   world->pump();
   return 0;
}
