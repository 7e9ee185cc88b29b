// The state clock and the event pump of a server-side instance, in frames of 32 ms, over a
// small shape with a one-shot and a cyclic sequence of 10 key frames each (0.32 s long).
#include "statePropFixture.h"

#include "game/stateProp/statePropInstance.h"
#include "sim/tickable.h"
#include "net/bitStream.h"

#include <array>

#include <cmath>

using namespace propstest;

namespace {

constexpr float kFrame = 0.032f;

// Counts what the pump does with it.
class CountingEvent : public StatePropEvent {
public:
   // None of the overrides calls the base class, so counting is all that this event does when the
   // pump reaches it.
   void attach(StatePropEventSlot&, StatePropEventHost&) override { ++attaches; }
   void detach(StatePropEventSlot&, StatePropEventHost&) override { ++detaches; }
   void fire(StatePropEventSlot&, StatePropEventHost&) override { ++fires; }
   void update(StatePropEventSlot&, StatePropEventHost&, float) override { ++updates; }
   int attaches = 0;
   int detaches = 0;
   int fires = 0;
   int updates = 0;
};

// Builders for the objects under test, used from the inside out: states and events first, then the
// prop that holds them, then an instance that is put into a state. Frames are advanced by hand, so
// a test decides exactly how much time passes.
class PropClock : public PropTest {
protected:
   void SetUp() override
   {
      PropTest::SetUp();
      installClockShape();
   }
   StatePropState* state(const char* name, const char* sequence = nullptr)
   {
      auto* s = new StatePropState;
      s->name = StringTable::insert(name);
      // Without a sequence the state has no key frames, so it can end or fire events by time
      // alone.
      if (sequence)
         s->sequenceName = StringTable::insert(sequence);
      EXPECT_TRUE(s->assignDataBlockId());
      EXPECT_TRUE(adopt(s));
      return s;
   }
   // A frame or time of -1 switches that trigger off: (5, -1) fires at key frame 5 only and (-1,
   // 100) at 100 ms only. The returned pointer stays good while mEvents grows, because the vector
   // moves the owning pointers and not the events.
   CountingEvent* counter(const char* stateName, std::int32_t frame, std::int32_t timeMs)
   {
      mEvents.push_back(std::make_unique<CountingEvent>());
      CountingEvent* e = mEvents.back().get();
      e->stateName = StringTable::insert(stateName);
      e->triggerFrame = frame;
      e->triggerTime = timeMs;
      return e;
   }
   // A prop with the clock shape, the given states and events in slot order.
   StateProp* prop(std::initializer_list<StatePropState*> states, std::initializer_list<StatePropEvent*> events = {})
   {
      auto* p = new StateProp;
      p->shapeName = StringTable::insert(kClockShape);
      int i = 0;
      for (StatePropState* s : states)
         p->states[i++] = s;
      i = 0;
      for (StatePropEvent* e : events)
         p->events[i++] = e;
      EXPECT_TRUE(p->assignDataBlockId());
      EXPECT_TRUE(adopt(p));
      // Preloading comes after the slots are filled. The first argument is true for the server's
      // side; the tests of a client's copy pass false.
      char error[256] = {};
      EXPECT_TRUE(p->preload(true, error)) << error;
      return p;
   }
   StatePropInstance* instance(StateProp* p, const char* stateName)
   {
      auto* inst = new StatePropInstance;
      // The prop has to be set before the state name, since setting it forgets the state. Null is
      // accepted for both arguments and leaves that part unset.
      inst->setProp(p);
      EXPECT_TRUE(adopt(inst));
      if (stateName)
         inst->setStateName(stateName);
      return inst;
   }
   static void advance(StatePropInstance* inst, int frames)
   {
      // Time goes in as separate steps and not as one long one, because the tests count updates
      // per frame.
      for (int i = 0; i < frames; ++i)
         inst->advanceTime(kFrame);
   }
   // Having no state reads as an empty string, so a failed comparison prints a name instead of
   // dereferencing null.
   static std::string stateOf(const StatePropInstance* inst) { return inst->getState() ? inst->getState()->name : ""; }

   std::vector<std::unique_ptr<CountingEvent>> mEvents; // outlive the instances
};

TEST_F(PropClock, ALifetimeOf500MsEndsAtTheSixteenthFrame)
{
   StatePropState* a = state("a");
   a->lifeTime = 500;
   a->nextStateName = StringTable::insert("b");
   StatePropInstance* inst = instance(prop({a, state("b")}), "a");
   // A server instance stays in its state until that state has been sent, so without this mark the
   // lifetime alone would not bring on "b".
   inst->markStateSent();
   // Fifteen frames make 480 ms, just short of 500; the sixteenth makes 512.
   advance(inst, 15);
   EXPECT_EQ(stateOf(inst), "a");
   advance(inst, 1);
   EXPECT_EQ(stateOf(inst), "b");
   // The mark belongs to one state. "b" is new and starts out unsent.
   EXPECT_FALSE(inst->isStateSent());
}

TEST_F(PropClock, TheServerHoldsTheLastFrameUntilTheStateHasBeenSent)
{
   StatePropState* a = state("a", "run");
   a->nextStateName = StringTable::insert("b");
   StatePropInstance* inst = instance(prop({a, state("b")}), "a");
   EXPECT_EQ(inst->getKeyframeCount(), 10);
   // Twenty frames are twice the length of the sequence. The position stops at 1 and the state
   // does not count as done, because it is still waiting to be sent; one frame after the mark it
   // moves on.
   advance(inst, 20);
   EXPECT_EQ(stateOf(inst), "a");
   EXPECT_FALSE(inst->isStateDone());
   EXPECT_NEAR(inst->getPos(), 1.0f, 1e-5f);
   inst->markStateSent();
   advance(inst, 1);
   EXPECT_EQ(stateOf(inst), "b");
}

TEST_F(PropClock, AFrameEventFiresOncePerLoopAndItsUpdateEveryFrame)
{
   StatePropState* spin = state("spin", "spin");
   spin->loop = true;
   CountingEvent* atFive = counter("spin", 5, -1);
   // This event names a state the prop does not have. Its triggers of 0 would be due at once, so
   // zero fires shows that the state name is checked, while updates still come every frame.
   CountingEvent* elsewhere = counter("nowhere", 0, 0);
   StatePropInstance* inst = instance(prop({spin}, {atFive, elsewhere}), "spin");
   // Attaching happens when the instance is set up, before any time has passed.
   EXPECT_EQ(atFive->attaches, 1);
   // Thirty frames are 0.96 s, three loops of 0.32 s, so key frame 5 is crossed three times.
   advance(inst, 30);
   EXPECT_EQ(atFive->fires, 3);
   EXPECT_EQ(atFive->updates, 30);
   EXPECT_FALSE(inst->isStateDone());
   EXPECT_EQ(elsewhere->fires, 0);
   EXPECT_EQ(elsewhere->updates, 30);
}

TEST_F(PropClock, ABackwardRangePlaysDownAndEndsAtItsStart)
{
   StatePropState* back = state("back", "run");
   // A first frame above the last one makes the state play backwards. Positions are the frame
   // divided by the 10 key frames, hence 0.8 and 0.2.
   back->firstFrame = 8;
   back->lastFrame = 2;
   CountingEvent* atFive = counter("back", 5, -1);
   StatePropInstance* inst = instance(prop({back}, {atFive}), "back");
   EXPECT_EQ(inst->getDirection(), -1);
   EXPECT_NEAR(inst->getStartPos(), 0.8f, 1e-6f);
   EXPECT_NEAR(inst->getEndPos(), 0.2f, 1e-6f);
   // Two frames cover about 0.2 of the sequence, from 0.8 to roughly 0.6, which has not yet come
   // down to key frame 5 at 0.5.
   advance(inst, 2);
   EXPECT_LT(inst->getPos(), 0.8f);
   EXPECT_EQ(atFive->fires, 0);
   advance(inst, 20);
   EXPECT_EQ(atFive->fires, 1);
   EXPECT_TRUE(inst->isStateDone());
   // Once done, the position is back at the start of the range and not at its end, 0.2.
   EXPECT_NEAR(inst->getPos(), 0.8f, 1e-6f);
}

TEST_F(PropClock, AStateWithoutASequenceFiresByTimeOnly)
{
   // Frame 0 would be due immediately if there were key frames. With no thread there are none, so
   // this event gets its 24 updates and never fires.
   CountingEvent* byFrame = counter("still", 0, -1);
   CountingEvent* byTime = counter("still", -1, 100);
   StatePropInstance* inst = instance(prop({state("still")}, {byFrame, byTime}), "still");
   EXPECT_EQ(inst->getThread(), nullptr);
   EXPECT_EQ(inst->getKeyframeCount(), 0);
   EXPECT_EQ(inst->getDirection(), 0);
   // Three frames are 96 ms, the fourth reaches 128 ms and passes the 100 ms trigger. The twenty
   // that follow must not fire it again.
   advance(inst, 3);
   EXPECT_EQ(byTime->fires, 0);
   advance(inst, 1);
   EXPECT_EQ(byTime->fires, 1);
   advance(inst, 20);
   EXPECT_EQ(byTime->fires, 1);
   EXPECT_EQ(byFrame->fires, 0);
   EXPECT_EQ(byFrame->updates, 24);
}

TEST_F(PropClock, SettingThePropForgetsTheStateButNotTheReverse)
{
   StateProp* p = prop({state("a")});
   StatePropInstance* first = instance(nullptr, nullptr);
   // The name is set while there is no prop to look it up in. The prop that follows wipes both the
   // state and the remembered name.
   first->setStateName("a");
   first->setProp(p);
   EXPECT_EQ(first->getState(), nullptr);
   EXPECT_EQ(first->getStateName(), nullptr);
   StatePropInstance* second = instance(p, "a");
   EXPECT_EQ(stateOf(second), "a");
}

TEST_F(PropClock, AnUnknownStateOrSequenceIsReportedAndLeavesTheClockIdle)
{
   StatePropState* lost = state("lost", "nosuch");
   CountingEvent* any = counter("lost", -1, 0);
   StatePropInstance* inst = instance(prop({lost}, {any}), "missing");
   EXPECT_TRUE(hasLine(ConsoleCapture::get().take(), Con::Warning, "Failed to find state: missing in prop:"));
   EXPECT_EQ(inst->getState(), nullptr);
   // The event is due at time 0, but without a current state no event matches, so it is updated
   // and not fired.
   advance(inst, 2);
   EXPECT_EQ(any->fires, 0);
   EXPECT_EQ(any->updates, 2);
   // This state exists and just its sequence is missing. It is still adopted without a thread, so
   // its clock runs and the event fires on the next frame.
   inst->setStateName("lost");
   EXPECT_TRUE(hasLine(ConsoleCapture::get().take(), Con::Warning, "Couldn't find sequence: nosuch for state: lost"));
   EXPECT_EQ(inst->getThread(), nullptr);
   advance(inst, 1);
   EXPECT_EQ(any->fires, 1);
}

TEST_F(PropClock, TheDeleteTimerRemovesTheObjectAtTheSecondFrame)
{
   StatePropInstance* inst = instance(prop({state("a")}), "a");
   // The id is kept because the pointer must not be used once the object has been removed.
   const SimObjectId id = inst->getId();
   inst->setDeleteTimer(0.05f);
   const std::size_t pending = ITickable::getPendingRemovalCount();
   advance(inst, 1);
   // 0.05 s less one frame of 0.032 s leaves 0.018 s, which the second frame uses up.
   EXPECT_NEAR(inst->getDeleteTimer(), 0.018f, 1e-6f);
   EXPECT_EQ(ITickable::getPendingRemovalCount(), pending);
   advance(inst, 1);
   EXPECT_EQ(ITickable::getPendingRemovalCount(), pending + 1);
   // The timer running out only queues the removal. The object goes away when ITickable makes its
   // own pass.
   ITickable::advanceTime(std::uint32_t(32));
   EXPECT_EQ(Sim::findObjectById(id), nullptr);
}

// Server objects and their ghosts over the loopback connection.
class PropGhost : public PropClock {
protected:
   void SetUp() override
   {
      PropClock::SetUp();
      connect();
   }
};

TEST_F(PropGhost, TheGhostLinksToItsServerObjectAndAdoptsEachState)
{
   StatePropState* a = state("a", "run");
   // 64 ms are exactly two frames, the number the loop below advances the server in each round.
   // State "c" has neither a lifetime nor a successor, so the last round stays there.
   a->lifeTime = 64;
   a->nextStateName = StringTable::insert("b");
   StatePropState* b = state("b", "spin");
   b->lifeTime = 64;
   b->nextStateName = StringTable::insert("c");
   StatePropInstance* server = instance(prop({a, b, state("c", "run")}), "a");
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(server);
   ASSERT_NE(ghost, nullptr);
   // Both ends live in one process, so each can point at the other. Asked for its own side, an
   // object returns itself.
   EXPECT_EQ(ghost->getServerObject(), server);
   EXPECT_EQ(server->getClientObject(), ghost);
   EXPECT_EQ(server->getServerObject(), server);
   EXPECT_EQ(ghost->getClientObject(), ghost);
   EXPECT_TRUE(server->isStateSent());
   EXPECT_NE(ghost->getInstanceShape(), nullptr);
   for (const char* next : {"a", "b", "c"}) {
      SCOPED_TRACE(next);
      EXPECT_EQ(stateOf(ghost), next);
      EXPECT_NE(ghost->getThread(), nullptr);
      // The ghost's own clock ends the state too but waits for the server's next one.
      advance(ghost, 3);
      EXPECT_EQ(stateOf(ghost), next);
      advance(server, 2);
      pump(2);
   }
   EXPECT_EQ(stateOf(server), "c");
}

TEST_F(PropGhost, ColoursAndContextsReachTheGhost)
{
   everyMs("EveryMs");
   auto* particle = event<StatePropParticleEvent>();
   particle->emitter = emitterData("Spray", "EveryMs");
   particle->stateName = StringTable::insert("a");
   auto* context = dataBlock<ContextDatablock>("Talk");
   StateProp* p = prop({state("a")}, {particle});
   // The prop holds the context in slot 1, but the instance has it in slot 0: contexts are packed
   // into the first free slots and do not keep the prop's index.
   p->contexts[1] = context;
   StatePropInstance* server = instance(p, "a");
   pump(4);
   auto* ghost = ghostOf<StatePropInstance>(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(server->getContexts()->getContextId(0), std::int32_t(context->getId()));
   EXPECT_EQ(ghost->getContexts()->get(0), context);
   EXPECT_EQ(ghost->getContexts()->count(), 1u);
   // Fetched before any colours are sent, so the check below proves that they reach an emitter
   // that already exists.
   NewParticleEmitter* slotEmitter = ghost->getSlot(0).emitter;
   ASSERT_NE(slotEmitter, nullptr);

   NewParticleEmitter source;
   source.addParticleColor(ColorF(1, 0, 0, 1));
   source.addParticleColor(ColorF(0.2f, 0.4f, 0.6f, 0.8f));
   server->setParticleColors(source);
   pump(2);
   ASSERT_EQ(ghost->getColorCount(), 2u);
   ASSERT_EQ(slotEmitter->getColorCount(), 2u);
   const ColorF& second = slotEmitter->getParticleColor(1);
   // Colours cross the connection as bytes, so a component can be off by up to one part in 255.
   EXPECT_NEAR(second.green, 0.4f, 1.0f / 255.0f);
   EXPECT_NEAR(second.alpha, 0.8f, 1.0f / 255.0f);
   // Two colours were sent, so index 2 is past the end and yields a colour with zero alpha.
   EXPECT_EQ(ghost->getColor(2).alpha, 0.0f);
}

TEST_F(PropGhost, MoreThanSixColoursBreakThePacket)
{
   // Six is the largest count accepted. The last value is the highest a 32-bit count can hold,
   // which must be refused before anything is sized or looped by it.
   for (std::uint32_t count : {6u, 7u, 0xffffffffu}) {
      SCOPED_TRACE(count);
      std::array<std::uint8_t, 256> buffer{};
      BitStream out(buffer.data(), std::uint32_t(buffer.size()));
      out.write(StatePropInstance::ColorMask);
      out.write(count);
      for (std::uint32_t i = 0; i < 6; ++i)
         StatePropNet::writeColor(&out, ColorI(10, 20, 30, 40));
      // The reader gets the whole zero-filled buffer. A seventh colour could be read from it, so
      // the refusal comes from the limit and not from running out of data.
      BitStream in(buffer.data(), std::uint32_t(buffer.size()));
      StatePropInstance target;
      target.unpackUpdate(nullptr, &in);
      EXPECT_EQ(in.isValid(), count <= 6);
      // A refused packet leaves the target without colours; the six that did follow the count are
      // not kept.
      EXPECT_EQ(target.getColorCount(), count <= 6 ? count : 0u);
   }
}

} // namespace
