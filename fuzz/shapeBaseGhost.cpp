// Feeds random ShapeBase ghost updates to a client over the loopback connection and random
// ShapeBaseData wire images to a data block. The first byte picks: even, a data-block read;
// odd, a ghost update of a shape object whose data block has a shape (bit 1 set) or none.
// The ghost is made of the server object's class, which inherits every read of ShapeBase.
#include "ghostLoopback.h"

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzShapeBase, ShapeBase);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   ShapeBaseData* plain = nullptr;
   ShapeBaseData* shaped = nullptr;

   World()
   {
      // Four nodes and two sequences, so that threads and node flags are read.
      GhostFuzz::addShape("fuzz/crate.dts", Box3F(-1, -1, 0, 1, 1, 2), {"root", "eye", "cam", "mount0"},
                          {{"open"}, {"spin", true}}, 0.5f);
      plain = GhostFuzz::addPreloadedDataBlock(new ShapeBaseData, 3);
      shaped = new ShapeBaseData;
      shaped->shapeFile = StringTable::insert("fuzz/crate.dts");
      GhostFuzz::addPreloadedDataBlock(shaped, 4);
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
   auto* source = new FuzzShapeBase;
   source->setDataBlock((data[0] & 2) ? world->shaped : world->plain);
   source->setScopeAlways(true);
   world->sendUpdates(source, data + 1, size - 1, 0x3ffffu);
   return 0;
}
