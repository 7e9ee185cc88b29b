// Random network packets unpacked into the state-prop data-block classes (the prop, the state,
// the plain event and the eight kinds), prepared as the client prepares them, then driven
// through their event operations for a small ghost instance with a two-node shape.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/frameAllocator.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "game/camera/cameraFX.h"
#include "game/world/contextDatablock.h"
#include "game/particles/particleEmitter.h"
#include "game/stateProp/stateProp.h"
#include "game/stateProp/statePropEvents.h"
#include "sim/tickable.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Input bytes are split into records, each a selector byte followed by a packet for one data
// block. Props and states are unpacked and preloaded, while events also go through attach, fire,
// update and detach against one FuzzHost. World is built once and keeps the shape and the
// registered blocks for the whole process; the host, the recorder and the random seed start over
// with each input. What events leave in the shared camera effects manager is cleared at the end.
void quiet(Con::ConsoleLogLevel, const char*) {}

class Reader {
public:
   Reader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}
   bool more() const { return mPos < mSize; }
   std::uint8_t byte() { return mPos < mSize ? mData[mPos++] : 0; }
   // The four bytes are used as the float's bits unchanged, so NaN, infinity and negative values
   // reach the events. Past the end of the input the result is 0.
   float number()
   {
      std::uint8_t bytes[4] = {};
      for (auto& b : bytes)
         b = byte();
      float v;
      std::memcpy(&v, bytes, 4);
      return v;
   }

private:
   const std::uint8_t* mData;
   std::size_t mSize;
   std::size_t mPos = 0;
};

// Answers the events from plain fields that the main loop rewrites for each event. Both transforms
// are the same matrix, the velocity is zero, and script calls are dropped.
class FuzzHost : public StatePropEventHost {
public:
   bool isGhostInstance() const override { return ghost; }
   const MatrixF& getInstanceTransform() const override { return transform; }
   const MatrixF& getInstanceRenderTransform() const override { return transform; }
   const Point3F& getInstanceScale() const override { return scale; }
   Point3F getInstanceVelocity() const override { return {0, 0, 0}; }
   TSShapeInstance* getInstanceShape() const override { return shape.get(); }
   bool takeSilentOnce() override { return false; }
   void callInstanceMethod(const char*, const char*) override {}

   bool ghost = true;
   MatrixF transform;
   Point3F scale{1, 1, 1};
   std::unique_ptr<TSShapeInstance> shape;
};

std::unique_ptr<StatePropEvent> makeEvent(std::uint8_t which)
{
   // The caller has already taken out the selectors for props and states. A selector of 12 gets
   // here, as 12 % 11 is 1, and 12 % 9 is 3, a camera shake.
   switch (which % 9) {
   case 0:
      return std::make_unique<StatePropAudioEvent>();
   case 1:
      return std::make_unique<StatePropParticleEvent>();
   case 2:
      return std::make_unique<StatePropParticleLightEvent>();
   case 3:
      return std::make_unique<StatePropCameraShakeEvent>();
   case 4:
      return std::make_unique<StatePropAttackEvent>();
   case 5:
      return std::make_unique<StatePropScriptEvent>();
   case 6:
      return std::make_unique<StatePropBillboardQuadEvent>();
   case 7:
      return std::make_unique<StatePropMotionTrailEvent>();
   default:
      return std::make_unique<StatePropEvent>();
   }
}

// Unpacks up to 400 bytes of the input into block; true when the packet read cleanly.
bool unpack(Reader& in, SimDataBlock& block)
{
   std::array<std::uint8_t, 400> packet{};
   // The length byte counts pairs, so it asks for 0 to 510 bytes, of which at most 400 are taken.
   // A byte of 10 takes 20 bytes and leaves the other 380 zero; the stream covers all 400 either
   // way.
   const std::size_t bytes = std::size_t(in.byte()) * 2;
   for (std::size_t i = 0; i < bytes && i < packet.size(); ++i)
      packet[i] = in.byte();
   BitStream stream(packet.data(), std::uint32_t(packet.size()));
   block.unpackData(&stream);
   return stream.isValid();
}

struct World {
   std::unique_ptr<TSShape> shape = std::make_unique<TSShape>();

   World()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      FrameAllocator::init();
      for (const char* name : {"root", "upper"}) {
         TSShape::Node node;
         node.nameIndex = shape->addName(name);
         // The first node has no parent and sits at height 0; the second hangs from it, one unit
         // up.
         node.parentIndex = shape->nodes.empty() ? -1 : 0;
         node.defaultTranslation = Point3F(0, 0, float(shape->nodes.size()));
         shape->nodes.push_back(node);
      }
      // Blocks with the first data-block ids, so that received references can resolve.
      auto* state = new StatePropState;
      state->name = StringTable::insert("open");
      state->registerObjectWithId(3);
      auto* sound = new StatePropAudioEvent;
      sound->registerObjectWithId(4);
      auto* context = new ContextDatablock;
      context->registerObjectWithId(5);
      auto* emitter = new NewParticleEmitterDataBlock;
      emitter->registerObjectWithId(6);
   }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   // Built on the first input; the shape in it must outlive the instance each run makes from it.
   static World world;
   GfxGLRecorder gl;
   gl.setLogging(false);
   gfxResetDevice();
   // A fixed seed makes the same input draw the same random numbers each time.
   MRandomLCG::shared().setSeed(1);

   Reader in(data, size);
   FuzzHost host;
   host.shape = std::make_unique<TSShapeInstance>(world.shape.get(), false);
   char error[256] = "";
   while (in.more()) {
      const std::uint8_t which = in.byte();
      if (which % 11 == 9) {
         StateProp prop;
         // The state lookup needs both a clean packet and a successful preload.
         if (unpack(in, prop) && prop.preload(false, error))
            prop.findState("open");
         continue;
      }
      if (which % 11 == 10) {
         StatePropState state;
         if (unpack(in, state))
            state.preload(false, error);
         continue;
      }
      std::unique_ptr<StatePropEvent> event = makeEvent(which);
      // A packet that did not read cleanly is dropped before any operation, and the next unread
      // byte becomes a new selector.
      if (!unpack(in, *event))
         continue;
      // A particle event whose emitter does not resolve keeps it empty; the operations still run.
      event->preload(false, error);
      host.ghost = (in.byte() & 1) != 0;
      host.scale = Point3F(in.number(), in.number(), in.number());
      // Only the position comes from the input; the rest of the matrix keeps its value.
      host.transform.setPosition(Point3F(in.number(), in.number(), in.number()));
      StatePropEventSlot slot;
      // The slot holds a plain pointer, and the event, declared before the slot, outlives it.
      slot.event = event.get();
      event->attach(slot, host);
      event->fire(slot, host);
      // The time step runs from 0 to 1.02.
      event->update(slot, host, float(in.byte()) * 0.004f);
      if (auto* quad = dynamic_cast<StatePropBillboardQuadEvent*>(event.get()))
         quad->buildQuad(Point3F(in.number(), in.number(), in.number()), Point3F(in.number(), in.number(), in.number()),
                         host, host.transform);
      if (auto* particles = dynamic_cast<StatePropParticleEvent*>(event.get())) {
         MatrixF m;
         Point3F velocity;
         // The results are not checked; the call only has to survive the input's numbers.
         particles->computeEmitterTransform(MatrixF::fromUpDirection(particles->direction), host, &m, &velocity);
      }
      // Detaching comes last, while the event and the host it was attached to still exist.
      event->detach(slot, host);
      // The shared manager is stepped after the detach, so effects that outlast their event are
      // run as well.
      CameraFXManager::shared().update(0.1f);
   }
   CameraFXManager::shared().clear();
   ITickable::advanceTime(ITickable::kTickMs); // lights queued for removal go now
   return 0;
}
