// Feeds random ghost updates of the placed effects (emitter node, light, storm light, particle
// light, billboarded quad, animated quad, billboarded shape) to a client over the loopback
// connection: the server object of the class the first byte picks writes the rest of the
// input as its first update and, halved, as a second one; the client's ghost reads them with
// the class's own unpackUpdate, and the lights' ghosts then play a few frames.
#include "ghostLoopback.h"

#include "game/fx/billboardedObject.h"
#include "game/fx/billboardedQuad.h"
#include "game/fx/light.h"
#include "game/particles/particleEmitterNode.h"

#include <cstddef>
#include <cstdint>

MW_GHOST_FUZZ_SOURCE(FuzzEmitterNode, NewParticleEmitterNode);
MW_GHOST_FUZZ_SOURCE(FuzzLight, Light);
MW_GHOST_FUZZ_SOURCE(FuzzStormLight, StormLight);
MW_GHOST_FUZZ_SOURCE(FuzzParticleLight, ParticleLight);
MW_GHOST_FUZZ_SOURCE(FuzzBillboardedQuad, BillboardedQuad);
MW_GHOST_FUZZ_SOURCE(FuzzAnimatedQuad, AnimatedBillboardedQuad);
MW_GHOST_FUZZ_SOURCE(FuzzBillboardedObject, BillboardedObject);

namespace {

struct World : GhostFuzz::LoopbackWorld {
   NewParticleEmitterNodeData* nodeData = nullptr;
   NewParticleEmitterDataBlock* emitterData = nullptr;

   World()
   {
      // Id 3 (0 on the wire): the node's data block; id 4 an emitter data block.
      nodeData = GhostFuzz::addDataBlock(new NewParticleEmitterNodeData, 3);
      emitterData = GhostFuzz::addDataBlock(new NewParticleEmitterDataBlock, 4);
      connect();
   }
};

SceneObject* makeSource(std::uint8_t pick, World& world)
{
   switch (pick % 7) {
   case 0: {
      auto* node = new FuzzEmitterNode;
      node->setDataBlock(world.nodeData);
      node->writeField(StringTable::insert("emitter"), nullptr, "4");
      node->setScopeAlways(true);
      return node;
   }
   case 1: return new FuzzLight;
   case 2: return new FuzzStormLight;
   case 3: return new FuzzParticleLight;
   case 4: return new FuzzBillboardedQuad;
   case 5: return new FuzzAnimatedQuad;
   default: return new FuzzBillboardedObject;
   }
}

// A few frames of the received state (the quads' sheet commands are script: not run here).
void play(NetObject* ghost)
{
   if (auto* light = dynamic_cast<Light*>(ghost))
      for (int i = 0; i < 4; ++i)
         light->advanceTime(0.07f);
   if (auto* node = dynamic_cast<NewParticleEmitterNode*>(ghost))
      node->advanceTime(0.016f);
   if (auto* quad = dynamic_cast<BillboardedQuad*>(ghost))
      quad->getTexCoords();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static World* world = new World;
   if (size < 1 || size > 1024)
      return 0;
   world->sendUpdates(makeSource(data[0], *world), data + 1, size - 1, 0xFFFFFFFFu, {.afterUpdate = play});
   return 0;
}
