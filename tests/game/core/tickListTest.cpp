// Tickables: the 32 ms tick and interpolation arithmetic, processing flag, deferred removal
// and deletion during another object's tick.
#include "sim/tickable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The static advance (the name is shared with the per-object hook).
bool advance(std::uint32_t ms)
{
   return ITickable::advanceTime(ms);
}

struct Recorder : ITickable {
   std::string name;
   std::vector<std::string>* log = nullptr;
   std::vector<float> interpolations;
   int ticks = 0;
   int advances = 0;
   float lastSeconds = 0.0f;
   std::function<void()> onTick;
   std::function<void()> onRemove;
   int removes = 0;

   explicit Recorder(std::string n = "", std::vector<std::string>* l = nullptr) : name(std::move(n)), log(l) {}
   void interpolateTick(float d) override { interpolations.push_back(d); }
   void processTick() override
   {
      ++ticks;
      if (log)
         log->push_back(name);
      if (onTick)
         onTick();
   }
   void advanceTime(float s) override
   {
      ++advances;
      lastSeconds = s;
   }
   void onDeferredRemove() override
   {
      ++removes;
      if (onRemove)
         onRemove();
   }
};

class TickListTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      advance(0); // settle whatever earlier tests left
      ITickable::resetTime();
   }
};

} // namespace

TEST_F(TickListTest, RoundsUpAndInterpolatesByTheRemainder)
{
   Recorder r;
   EXPECT_EQ(ITickable::getPendingAddCount(), 1u);
   EXPECT_TRUE(advance(31)); // target rounds up to 32
   EXPECT_EQ(r.ticks, 1);
   EXPECT_EQ(ITickable::getInterpolationRemainder(), 1u);
   ASSERT_EQ(r.interpolations.size(), 1u); // no 0.0 call: the remainder was 0 before
   EXPECT_FLOAT_EQ(r.interpolations.back(), 0.03125f);
   EXPECT_EQ(r.advances, 1);
   EXPECT_FLOAT_EQ(r.lastSeconds, 0.031f);

   EXPECT_FALSE(advance(1));
   EXPECT_EQ(r.ticks, 1);
   EXPECT_FLOAT_EQ(r.interpolations.back(), 0.0f);

   r.interpolations.clear();
   EXPECT_TRUE(advance(70)); // 32 -> 102: target 128, three ticks
   EXPECT_EQ(r.ticks, 4);
   EXPECT_EQ(ITickable::getLastTick(), 128u);
   ASSERT_EQ(r.interpolations.size(), 1u); // remainder was 0: no reset call
   EXPECT_FLOAT_EQ(r.interpolations.back(), 26.0f / 32.0f);

   r.interpolations.clear();
   EXPECT_TRUE(advance(40)); // 102 -> 142: target 160, one tick
   ASSERT_EQ(r.interpolations.size(), 2u);
   EXPECT_FLOAT_EQ(r.interpolations[0], 0.0f); // back to the tick first
   EXPECT_FLOAT_EQ(r.interpolations[1], 18.0f / 32.0f);
}

TEST_F(TickListTest, NotProcessingStillAdvances)
{
   Recorder r;
   r.setTickProcessing(false);
   advance(100);
   EXPECT_EQ(r.ticks, 0);
   EXPECT_TRUE(r.interpolations.empty());
   EXPECT_EQ(r.advances, 1);
}

TEST_F(TickListTest, ObjectsMadeDuringATickWaitForTheNextAdvance)
{
   Recorder parent;
   std::unique_ptr<Recorder> child;
   parent.onTick = [&] {
      if (!child)
         child = std::make_unique<Recorder>();
   };
   advance(64);
   ASSERT_TRUE(child);
   EXPECT_EQ(child->ticks, 0);
   EXPECT_EQ(child->advances, 0);
   advance(32);
   EXPECT_EQ(child->ticks, 1);
}

TEST_F(TickListTest, QueuedRemovalRunsOnceAndLeavesTheListFirst)
{
   Recorder r; // the base behaviour keeps the object: the advance must still end
   advance(1);
   r.queueForRemoval();
   r.queueForRemoval();
   EXPECT_EQ(ITickable::getPendingRemovalCount(), 1u);
   advance(32);
   EXPECT_EQ(r.removes, 1);
   EXPECT_EQ(ITickable::getPendingRemovalCount(), 0u);
   advance(32);
   EXPECT_EQ(r.removes, 1);

   // An override that deletes itself; another that queues itself again waits a pass.
   auto* doomed = new Recorder;
   Recorder again;
   int alive = 1;
   doomed->onRemove = [&] {
      --alive;
      delete doomed;
   };
   again.onRemove = [&] { again.queueForRemoval(); };
   doomed->queueForRemoval();
   again.queueForRemoval();
   advance(32);
   EXPECT_EQ(alive, 0);
   EXPECT_EQ(again.removes, 1);
   EXPECT_EQ(ITickable::getPendingRemovalCount(), 1u);
   again.removeNow();
   EXPECT_EQ(ITickable::getPendingRemovalCount(), 0u);
}

TEST_F(TickListTest, DeletingDuringATickSkipsNoNeighbour)
{
   std::vector<std::string> log;
   auto* a = new Recorder("a", &log);
   auto* b = new Recorder("b", &log);
   auto* c = new Recorder("c", &log);
   auto* d = new Recorder("d", &log);
   // b deletes itself and its neighbour c; a and d must tick exactly once per tick.
   b->onTick = [&] {
      delete c;
      c = nullptr;
      auto* self = b;
      b = nullptr;
      delete self;
   };
   advance(64);
   EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d", "a", "d"}));
   EXPECT_EQ(ITickable::getActiveCount(), 2u);
   delete a;
   delete d;
   EXPECT_EQ(ITickable::getActiveCount(), 0u);
}
