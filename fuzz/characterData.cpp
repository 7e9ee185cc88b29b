// Random character data-block packets unpacked into PlayerData and CrapPlayerData and packed
// again, and random appearance updates read by a CrapSetup bound to a small shape: no crash,
// no abort, and the setup's selections always stay inside its parts' variants.
// Data blocks are not registered: received ids resolve to nothing and print their line.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/player/crapSetup.h"
#include "game/player/playerData.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// Mesh objects forming three parts ("hair" with two variants, "shirt", "hands") and two
// objects that are not appearance meshes.
TSShape* makeShape()
{
   auto* shape = new TSShape;
   TSShape::Node root;
   root.nameIndex = shape->addName("root");
   shape->nodes.push_back(root);
   for (const char* name : {"hair_long-2", "hair_short", "shirt_tee_3", "hands_bareGlove", "_x", "body"}) {
      TSShape::Object object;
      object.nameIndex = shape->addName(name);
      object.nodeIndex = 0;
      shape->objects.push_back(object);
   }
   return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   static TSShape* shape = nullptr;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      AbstractClassRep::initialize();
      shape = makeShape();
      started = true;
   }
   if (size == 0)
      return 0;
   std::vector<std::uint8_t> packet(data + 1, data + size);
   packet.resize(packet.size() + 4);
   BitStream in(packet.data(), std::uint32_t(packet.size()));
   if (data[0] & 1) {
      std::unique_ptr<PlayerData> block((data[0] & 2) ? new CrapPlayerData : new PlayerData);
      block->unpackData(&in);
      std::vector<std::uint8_t> again(32768);
      BitStream out(again.data(), std::uint32_t(again.size()));
      block->packData(&out);
      // The client's preload without the shape (no resource manager here): clamps, derived
      // values, received ids and billboard textures.
      block->shapeFile = nullptr;
      char error[256] = "";
      block->preload(false, error);
      block->countBloodColors();
      block->pickBloodColor();
   }
   else {
      TSShapeInstance instance(shape, false);
      CrapSetup setup;
      setup.bindShape(&instance);
      setup.unpackChanges(&in);
      setup.unpackChanges(&in);
      for (std::int32_t p = 0; p < setup.getPartCount(); ++p) {
         const CrapPartType* part = setup.getPart(p);
         if (part->currentVariant >= std::int32_t(part->variants.size()) || part->currentVariant < -1)
            std::abort();
      }
      setup.randomize(data[0]);
      std::vector<std::uint8_t> again(1024);
      BitStream out(again.data(), std::uint32_t(again.size()));
      setup.packChanges(&out);
      setup.bindShape(nullptr);
   }
   return 0;
}
