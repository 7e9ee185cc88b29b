// Feeds random ghost updates of the placed effects (emitter node, light, storm light, particle
// light, billboarded quad, animated quad, billboarded shape) to a client over the loopback
// connection: the server object of the class the first byte picks writes the rest of the
// input as its first update and, halved, as a second one; the client's ghost reads them with
// the class's own unpackUpdate, and the lights' ghosts then play a few frames.
#include "ghostLoopback.h"

#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/fx/billboardedObject.h"
#include "game/fx/billboardedQuad.h"
#include "game/fx/light.h"
#include "game/core/gameConnection.h"
#include "game/core/gameInterface.h"
#include "game/particles/particleEmitterNode.h"
#include "net/bitStream.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platformNet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The bytes the next update writes instead of the object's own.
std::vector<std::uint8_t> gPayload;

void writePayload(BitStream* stream)
{
   for (std::uint8_t byte : gPayload)
      stream->writeInt(byte, 8);
}

} // namespace

// Server-side stand-ins whose ghosts run the real classes' reads.
#define MW_FUZZ_SOURCE(Name, Base)                                                                                     \
   class Name : public Base {                                                                                          \
      typedef Base Parent;                                                                                             \
   public:                                                                                                             \
      DECLARE_CONOBJECT(Name);                                                                                         \
      std::uint32_t packUpdate(NetConnection*, std::uint32_t, BitStream* stream) override                            \
      {                                                                                                                \
         writePayload(stream);                                                                                         \
         return 0;                                                                                                     \
      }                                                                                                                \
   };                                                                                                                  \
   IMPLEMENT_CO_NETOBJECT_V1(Name);

MW_FUZZ_SOURCE(FuzzEmitterNode, NewParticleEmitterNode)
MW_FUZZ_SOURCE(FuzzLight, Light)
MW_FUZZ_SOURCE(FuzzStormLight, StormLight)
MW_FUZZ_SOURCE(FuzzParticleLight, ParticleLight)
MW_FUZZ_SOURCE(FuzzBillboardedQuad, BillboardedQuad)
MW_FUZZ_SOURCE(FuzzAnimatedQuad, AnimatedBillboardedQuad)
MW_FUZZ_SOURCE(FuzzBillboardedObject, BillboardedObject)

namespace {

struct World : GhostFuzz::LoopbackWorld {
   NewParticleEmitterNodeData* nodeData = nullptr;
   NewParticleEmitterDataBlock* emitterData = nullptr;

   World()
   {
      // Id 3 (0 on the wire): the node's data block; id 4 an emitter data block.
      nodeData = new NewParticleEmitterNodeData;
      nodeData->registerObjectWithId(3);
      emitterData = new NewParticleEmitterDataBlock;
      emitterData->registerObjectWithId(4);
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
   world->reconnectIfDropped();
   if (!world->client->isEstablished())
      return 0;
   SceneObject* source = makeSource(data[0], *world);
   if (!source->registerObject()) {
      delete source;
      return 0;
   }
   gPayload.assign(data + 1, data + size);
   world->pump();
   play(world->ghostOf(source));
   // A second update of the same ghost: the later half of the input.
   gPayload.erase(gPayload.begin(), gPayload.begin() + std::ptrdiff_t(gPayload.size() / 2));
   source->setMaskBits(0xFFFFFFFFu);
   world->pump();
   play(world->ghostOf(source));
   source->deleteObject();
   world->pump();
   return 0;
}
