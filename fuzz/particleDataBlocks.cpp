// Random network packets unpacked into the four particle data-block classes, then a sprite
// emitter fed from the result: emissions, time steps, colours and drawing on the GL recorder
// in random order. Counts and periods are held to small values here so that a run measures
// the code, not the memory of a billion particles.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/spriteParticle.h"
#include "math/mRandom.h"
#include "net/bitStream.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// Reading past the end gives zeros instead of failing, so callers need no length checks and a
// short input still fills the blocks.
class Reader {
public:
   Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
   bool more() const { return mPos < mSize; }
   std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
   float number()
   {
      std::uint8_t bytes[4] = {};
      for (auto& b : bytes)
         b = byte();
      // Four bytes are used up either way. With the top bit of the last one set, the first byte
      // gives a quarter step from -32 to 31.75: 0xF8 is -8, so -2.0. Otherwise the raw bits become
      // the float, which may be huge, infinite or NaN.
      if (bytes[3] & 0x80)
         return float(std::int8_t(bytes[0])) * 0.25f;
      float v;
      std::memcpy(&v, bytes, 4);
      return v;
   }

private:
   const std::uint8_t* mData;
   std::size_t mSize;
   std::size_t mPos = 0;
};

template <class T> std::unique_ptr<T> unpacked(Reader& in, std::size_t bytes)
{
   // The stream spans the full 512 bytes, so an unpack that reads beyond its share of the input
   // meets zeros.
   std::array<std::uint8_t, 512> packet{};
   for (std::size_t i = 0; i < bytes && i < packet.size(); ++i)
      packet[i] = in.byte();
   BitStream stream(packet.data(), std::uint32_t(packet.size()));
   auto block = std::make_unique<T>();
   block->unpackData(&stream);
   return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      FrameAllocator::init();
      started = true;
   }
   GfxGLRecorder gl;
   gl.setLogging(false);
   gfxResetDevice();
   // The shared generator would otherwise carry its state over from the previous input, and a
   // replayed input could act differently.
   MRandomLCG::shared().setSeed(1);

   Reader in(data, size);
   // These two blocks are dropped at once: only their unpacking is exercised. They still use up
   // their bytes, so the four shares end at 200, 500, 620 and 1020, and the command loop runs only
   // for inputs longer than 1020 bytes.
   unpacked<NewParticleDataBlock>(in, 200);
   unpacked<TextureParticleDataBlock>(in, 300);
   std::unique_ptr<NewParticleEmitterDataBlock> emitterData = unpacked<NewParticleEmitterDataBlock>(in, 120);
   std::unique_ptr<SpriteParticleDataBlock> sprite = unpacked<SpriteParticleDataBlock>(in, 400);

   sprite->particlesPerPeriod = std::clamp(sprite->particlesPerPeriod, -1, 4);
   sprite->particlesPerPeriodVariance = std::clamp(sprite->particlesPerPeriodVariance, -1, 4);
   sprite->period = std::max(sprite->period, 4);
   sprite->periodVariance = std::clamp(sprite->periodVariance, -8, 8);
   sprite->assignName("FuzzSprite");
   if (!sprite->registerObject())
      return 0;
   // The sprite is registered under this name first, so that resolveParticles can find it. The
   // unpacked first name is overwritten; the rest stay as they were read.
   emitterData->name[0] = StringTable::insert("FuzzSprite");
   char error[256] = "";
   emitterData->resolveParticles(error);

   SpriteParticleDataBlock* spriteBlock = sprite.release(); // the Sim deletes it below
   NewParticleEmitter* emitter = emitterData->createEmitter();
   emitter->bindDataBlock(emitterData.get());
   MatrixF transform;
   while (in.more()) {
      // Each pass takes at least this byte, so the loop ends with the input. Two of the six values
      // emit, which makes emission twice as likely as any other step.
      switch (in.byte() % 6) {
      case 0:
      case 1: {
         transform.setPosition(Point3F(in.number(), in.number(), in.number()));
         const Point3F velocity(in.number(), in.number(), in.number());
         emitter->emitParticles(in.byte() & 1, transform, velocity, std::uint32_t(in.byte()) * 4, nullptr);
         break;
      }
      case 2:
         emitter->advanceTime(float(in.byte()) * 0.004f);
         break;
      case 3:
         emitter->addParticleColor(ColorF(in.number(), in.number(), in.number(), in.number()));
         break;
      case 4:
         emitter->renderForGui();
         emitter->getAverageColor();
         break;
      default:
         emitter->reset(in.byte() & 1);
         break;
      }
   }
   // The emitter goes first, while the data block bound to it and the sprite block still exist.
   delete emitter;
   spriteBlock->deleteObject();
   return 0;
}
