// Random bytes read as a combat item data block (then registered, which resolves the emitter
// id, and packed and read back) and as ghost updates of a cover prop over the loopback
// connection: no crash, no abort, and the repacked data block reads back the same.
#include "ghostLoopback.h"

#include "combat/cover/combatStatePropInstance.h"
#include "combat/items/combatItemData.h"
#include "game/particles/particleEmitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Puts the same bytes through two independent readers. The world is built once, on the first
// input, and adds its data blocks before connecting; it is then kept for all later inputs. Each
// input up to 2048 bytes is first decoded as an item data block, then sent as updates to a ghost
// that is stepped after each one.
MW_GHOST_FUZZ_SOURCE(FuzzCoverProp, CombatStatePropInstance);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   World()
   {
      auto* prop = new StateProp;
      for (int i = 0; i < 3; ++i) {
         auto* state = new StatePropState;
         state->name = StringTable::insert(i == 0 ? "start" : i == 1 ? "dmg1" : "destroyed");
         state->registerObject();
         prop->states[i] = state;
      }
      GhostFuzz::addDataBlock(prop, 5);
      GhostFuzz::addDataBlock(new NewParticleEmitterDataBlock, 6);
      connect();
   }
};

void readItemData(const std::uint8_t* data, std::size_t size)
{
   std::vector<std::uint8_t> input(data, data + size);
   BitStream in(input.data(), std::uint32_t(input.size()));
   auto* block = new CombatItemData;
   block->unpackData(&in);
   // A registered block is freed through deleteObject; one that failed to register is still ours
   // to delete.
   if (block->registerObject())
      block->deleteObject();
   else
      delete block;

   CombatItemData read;
   BitStream again(input.data(), std::uint32_t(input.size()));
   read.unpackData(&again);
   std::vector<std::uint8_t> buffer(8192);
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   read.packData(&out);
   if (!out.isValid())
      std::abort();
   BitStream back(buffer.data(), std::uint32_t(buffer.size()));
   CombatItemData copy;
   copy.unpackData(&back);
   // NaN never equals itself, so two NaNs count as the same; otherwise an input holding a NaN
   // stopTime would abort although it was repacked correctly.
   const auto same = [](float a, float b) { return a == b || (a != a && b != b); };
   // The emitter id is not compared with the first block's: the copy's must be 0, whatever id the
   // input carried.
   if (!back.isValid() || !same(copy.stopTime, read.stopTime) || copy.sticky != read.sticky ||
       copy.distractedAttackCount != read.distractedAttackCount || !same(copy.closeDistance, read.closeDistance) ||
       copy.getPendingEmitterId() != 0 || !same(copy.particleOffset.z, read.particleOffset.z))
      std::abort();
}

void play(NetObject* object)
{
   if (auto* ghost = dynamic_cast<CombatStatePropInstance*>(object))
      for (int i = 0; i < 4; ++i)
         ghost->advanceTime(0.032f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size > 2048)
      return 0;
   readItemData(data, size);
   world->sendUpdates(new FuzzCoverProp, data, size, 0xFFFFFFFFu, {.afterUpdate = play});
   return 0;
}
