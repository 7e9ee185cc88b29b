// Random DecalData network streams unpacked, then decals added with random vectors (NaN,
// infinities, huge and tiny numbers) and colours, aged over random game time, prepared and
// drawn on the GL recorder: no crash, no abort and never more than 256 decals.
#include "console/console.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "platformSDL/platform.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "sim/sceneGraphSeam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Treats the input as a small program for the decal manager. The front fills one to four data
// blocks; after that each round takes a block, an operation and its arguments from the bytes until
// they run out. Blocks, manager and recorder are made anew for each input, while the console and
// frame allocator are set up once.
void quiet(Con::ConsoleLogLevel, const char*) {}

class Reader {
public:
   Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
   bool more() const { return mPos < mSize; }
   // Past the end this yields 0, so an operation cut short still gets all its arguments; only
   // more() ends the loop.
   std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
   float number()
   {
      // The last byte's top bit selects the small form, quarters from -32 to 31.75: a first byte
      // of 0xFC gives -1.
      std::uint8_t bytes[4] = {};
      for (auto& b : bytes)
         b = byte();
      // Half the numbers are small, so directions and normals meet often.
      if (bytes[3] & 0x80)
         return float(std::int8_t(bytes[0])) * 0.25f;
      float v;
      std::memcpy(&v, bytes, 4);
      return v;
   }
   Point3F vector() { return {number(), number(), number()}; }

private:
   const std::uint8_t* mData;
   std::size_t mSize;
   std::size_t mPos = 0;
};

class Queue : public SceneRenderQueue {
public:
   void insertRenderImage(const SceneRenderImage&) override {}
   std::uint32_t getStateKey() const override { return key; }
   bool isObjectVisible(const Box3F&) const override { return true; }
   void setupBaseProjection() const override {}
   void setupObjectProjection(const SceneObject&) const override {}
   std::uint32_t key = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
      started = true;
   }
   GfxGLRecorder gl;
   gl.setLogging(false);
   gfxResetDevice();

   Reader in(data, size);
   // Up to four data blocks from the front of the input, as a client receives them.
   const std::size_t kinds = 1 + in.byte() % 4;
   // Declared before the manager, so the blocks are destroyed after it and outlast the decals that
   // refer to them.
   std::vector<std::unique_ptr<DecalData>> blocks;
   for (std::size_t k = 0; k < kinds; ++k) {
      // Starts zeroed and is always 96 bytes long, however little input is left.
      std::array<std::uint8_t, 96> packet{};
      for (auto& b : packet)
         b = in.byte();
      BitStream stream(packet.data(), std::uint32_t(packet.size()));
      auto block = std::make_unique<DecalData>();
      block->unpackData(&stream);
      blocks.push_back(std::move(block));
   }

   DecalManager manager;
   Queue queue;
   while (in.more()) {
      DecalData* kind = blocks[in.byte() % blocks.size()].get();
      switch (in.byte() % 6) {
      case 0:
      case 1: {
         const Point3F at = in.vector(), direction = in.vector(), normal = in.vector(), scale = in.vector();
         manager.addDecal(at, direction, normal, scale, kind, in.number(), in.number(), in.number(), in.number());
         break;
      }
      case 2: {
         const Point3F at = in.vector(), normal = in.vector();
         manager.addDecalAlongNormal(at, normal, kind, 1, 1, 1, in.number());
         break;
      }
      case 3:
         Platform::advanceGameTime(std::uint32_t(in.byte()) * 64);
         // Each prepare gets a key not used before in this input.
         ++queue.key;
         manager.prepRenderImage(queue, queue.key);
         break;
      case 4:
         manager.renderDecals();
         break;
      default:
         // An odd byte reports the block as deleted though it stays alive here, so later rounds
         // may add decals with it again.
         if (in.byte() & 1)
            manager.dataDeleted(kind);
         else
            manager.freeLeastImportantDecal();
         break;
      }
      // Checked after every operation, not just adds; exactly kMaxDecals is allowed.
      if (manager.getDecals().size() > DecalManager::kMaxDecals)
         std::abort();
   }
   manager.clear();
   return 0;
}
