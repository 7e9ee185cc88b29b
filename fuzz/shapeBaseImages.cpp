// Feeds random ShapeBaseImageData wire images to a client's data block (read, preloaded and
// written again) and random ShapeBase ghost updates whose image part names real image data
// blocks, so that the client mounts images and runs their state machine. The first byte
// picks: even, a data-block read; odd, a ghost update.
#include "ghostLoopback.h"

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "game/shapeBase/shapeBaseImageData.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzImageOwner, ShapeBase);

namespace {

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
      // Nodes for the owner's mount point and the image's muzzle; sequences for every thread kind.
      GhostFuzz::addShape("fuzz/gun.dts", Box3F(-1, -1, 0, 1, 1, 2),
                          {"root", "mount0", "mountPoint", "MountFX", "ejectPoint"},
                          {{"fire"}, {"fire_vis"}, {"spin", true}, {"ambient", true}}, 0.25f);
      owner = new ShapeBaseData;
      owner->shapeFile = StringTable::insert("fuzz/gun.dts");
      GhostFuzz::addPreloadedDataBlock(owner, 4);
      addImages();
      connect();
   }
};

// Steps the client's images the way its ticks do.
void stepImages(NetObject* ghost)
{
   if (auto* shape = dynamic_cast<ShapeBase*>(ghost))
      shape->stepImages(ShapeBase::kTickSeconds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 2048)
      return 0;
   if ((data[0] & 1) == 0) {
      GhostFuzz::readDataBlock<ShapeBaseImageData>(data + 1, size - 1, {.preload = true, .outBytes = 8192});
      return 0;
   }
   auto* source = new FuzzImageOwner;
   source->setDataBlock(world->owner);
   source->setScopeAlways(true);
   world->sendUpdates(source, data + 1, size - 1, 0x3ffffu, {.afterUpdate = stepImages});
   return 0;
}
