// Process lists: rounding of the server and ghost lists, moves and move credit, the pause
// switch, process-after ordering (cycles included) and deletion during a walk.
#include "game/core/processList.h"

#include "console/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs real process lists against fakes that record what reaches them: Obj notes its ticks, moves
// and interpolations, FakeConnection holds a queue of moves, and FakeSource tells the lists which
// connections exist. The fixture hands that source to ProcessList before each test and takes it
// back afterwards. Tests advance a list by milliseconds, where a tick is 32 ms, then compare the
// records with the list's own state.
struct Obj : ProcessObject {
   std::string name;
   std::vector<std::string>* log = nullptr;
   std::vector<const Move*> moves;
   std::vector<float> interpolations;
   int ticks = 0;
   int advances = 0;
   MoveConnection* controller = nullptr;
   std::function<void()> onTick;

   explicit Obj(std::string n = "", std::vector<std::string>* l = nullptr) : name(std::move(n)), log(l) {}
   void processTick(const Move* m) override
   {
      ++ticks;
      moves.push_back(m);
      if (log)
         log->push_back(name);
      // Must stay the last step: the callback may delete this object, so no member may be touched
      // after it.
      if (onTick)
         onTick();
   }
   void interpolateTick(float d) override { interpolations.push_back(d); }
   void advanceTime(float) override { ++advances; }
   MoveConnection* getControllingConnection() const override { return controller; }
};

// Moves are opaque to the lists: fake ones are just distinct addresses.
struct FakeConnection : MoveConnection {
   ProcessObject* control = nullptr;
   std::vector<int> queue; // move ids
   int storage[64] = {};
   std::uint32_t credit = 0;
   bool full = false;
   int collected = 0;

   ProcessObject* getControlObject() const override { return control; }
   std::uint32_t getMoveCount() const override { return std::uint32_t(queue.size()); }
   const Move* getMove(std::uint32_t i) const override
   {
      // The move id picks a slot in storage, so ids must stay below 64. The address alone
      // identifies the move and is never read through. An index past the queue gives null.
      return i < queue.size() ? reinterpret_cast<const Move*>(&storage[queue[i]]) : nullptr;
   }
   // Takes moves from the front, so the next unused one is at index 0 again; n must not exceed the
   // queue's length.
   void clearMoves(std::uint32_t n) override { queue.erase(queue.begin(), queue.begin() + n); }
   void addMoveCredit(std::uint32_t t) override { credit += t; }
   bool isMoveQueueFull() const override { return full; }
   void collectAndRecordMove() override { ++collected; }
   const Move* moveAt(int id) const { return reinterpret_cast<const Move*>(&storage[id]); }
};

struct FakeSource : ConnectionSource {
   MoveConnection* server = nullptr;
   std::vector<MoveConnection*> clients;
   MoveConnection* getServerConnection() override { return server; }
   void getClientConnections(std::vector<MoveConnection*>& out) override { out = clients; }
};

class ProcessListTest : public ::testing::Test {
protected:
   void SetUp() override { ProcessList::setConnectionSource(&source); }
   void TearDown() override
   {
      // The registered pointer leads to a field of this fixture and must not outlive it.
      ProcessList::setConnectionSource(nullptr);
      resumeProcessLists();
   }
   FakeSource source;
   ProcessList server{true};
   ProcessList ghost{false};
};

std::vector<std::string> names(const ProcessList& list)
{
   std::vector<std::string> out;
   // The cast holds because these tests put nothing but Obj into the lists.
   for (ProcessObject* o : list.getObjects())
      out.push_back(static_cast<Obj*>(o)->name);
   return out;
}

} // namespace

TEST_F(ProcessListTest, ServerRoundsDownAndGivesMoveCredit)
{
   Obj o;
   FakeConnection client;
   source.clients = {&client};
   server.addObject(&o);
   // 31 ms rounds down to 0, so nothing is due; the next 1 ms completes the first tick.
   EXPECT_FALSE(server.advanceServerTime(31));
   EXPECT_EQ(o.ticks, 0);
   EXPECT_TRUE(server.advanceServerTime(1));
   EXPECT_EQ(o.ticks, 1);
   EXPECT_TRUE(server.advanceServerTime(100)); // 132: target 128
   EXPECT_EQ(o.ticks, 4);
   EXPECT_EQ(server.getLastTick(), 128u);
   // The 4 ms beyond tick 128 stay in the time and count towards the next tick.
   EXPECT_EQ(server.getLastTime(), 132u);
   // One credit per tick: 1 from the first 32 ms and 3 for the way from 32 to 128.
   EXPECT_EQ(client.credit, 4u);
   EXPECT_EQ(o.moves, std::vector<const Move*>(4, nullptr));
}

TEST_F(ProcessListTest, GhostRoundsUpAndInterpolates)
{
   Obj o;
   ghost.addObject(&o);
   EXPECT_TRUE(ghost.advanceClientTime(31));
   EXPECT_EQ(o.ticks, 1);
   // The fraction is the gap from the present time up to the rounded tick, over 32: (32 - 31) / 32
   // = 0.03125. At time 65 further down it is (96 - 65) / 32.
   EXPECT_EQ(o.interpolations, std::vector<float>{0.03125f});
   EXPECT_EQ(o.advances, 1);
   EXPECT_FALSE(ghost.advanceClientTime(1)); // remainder 1, no ticks, no control: no 0.0 first
   EXPECT_EQ(o.interpolations, (std::vector<float>{0.03125f, 0.0f}));
   EXPECT_TRUE(ghost.advanceClientTime(33)); // 65: target 96, two ticks
   EXPECT_EQ(o.ticks, 3);
   EXPECT_FLOAT_EQ(o.interpolations.back(), 31.0f / 32.0f);
}

TEST_F(ProcessListTest, GhostCollectsAMovePerTickAndDropsTicksWhenTheQueueIsFull)
{
   Obj o;
   FakeConnection conn;
   source.server = &conn;
   ghost.addObject(&o);
   EXPECT_TRUE(ghost.advanceClientTime(64));
   EXPECT_EQ(conn.collected, 2);
   conn.full = true;
   // A full queue makes the call return false and run no tick, although 64 ms have passed.
   EXPECT_FALSE(ghost.advanceClientTime(64));
   EXPECT_EQ(o.ticks, 2);
   EXPECT_EQ(ghost.getLastTick(), 128u); // the ticks are dropped, not owed
   conn.full = false;
   // From 128 to 160 is one tick; if the two dropped ones were owed, three would run here.
   EXPECT_TRUE(ghost.advanceClientTime(32));
   EXPECT_EQ(o.ticks, 3);
}

TEST_F(ProcessListTest, ControlObjectTicksOncePerQueuedMove)
{
   Obj player("player"), other("other");
   FakeConnection conn;
   // Control is set up from both ends: the connection names its control object, and the player
   // names its connection and carries the control flag.
   conn.control = &player;
   conn.queue = {1, 2, 3};
   player.controller = &conn;
   player.setControlFlag(true);
   server.addObject(&player);
   server.addObject(&other);
   server.advanceServerTime(32);
   // One 32 ms step plays all three moves on the player, while the uncontrolled object ticks once.
   EXPECT_EQ(player.moves, (std::vector<const Move*>{conn.moveAt(1), conn.moveAt(2), conn.moveAt(3)}));
   EXPECT_TRUE(conn.queue.empty());
   EXPECT_EQ(other.ticks, 1);

   // A control change during the moves stops them; the used ones are removed.
   conn.queue = {4, 5, 6};
   player.moves.clear();
   // Control is lost inside the first move, so 4 is played and removed while 5 and 6 stay queued.
   player.onTick = [&] { conn.control = nullptr; };
   server.advanceServerTime(32);
   EXPECT_EQ(player.moves, std::vector<const Move*>{conn.moveAt(4)});
   EXPECT_EQ(conn.queue, (std::vector<int>{5, 6}));

   // Without a tick the ghost list still plays the queued moves on the control object.
   player.onTick = nullptr;
   conn.control = &player;
   source.server = &conn;
   // The player changes lists here, leaving the server list before it joins the ghost list.
   server.removeObject(&player);
   ghost.addObject(&player);
   // Brings the ghost list to tick 32. Whatever this step plays is cleared below, so that move 7
   // is the sole record left to check.
   ghost.advanceClientTime(32);
   player.moves.clear();
   conn.queue = {7};
   // No time passes, so no tick is due and the result is false, yet move 7 is still played.
   EXPECT_FALSE(ghost.advanceClientTime(0));
   EXPECT_EQ(player.moves, std::vector<const Move*>{conn.moveAt(7)});
}

TEST_F(ProcessListTest, PauseStopsBothLists)
{
   Obj s, g;
   server.addObject(&s);
   ghost.addObject(&g);
   pauseProcessLists(false);
   EXPECT_TRUE(areProcessListsPaused());
   EXPECT_FALSE(isSimTimeKeptWhilePaused());
   EXPECT_FALSE(server.advanceServerTime(320));
   EXPECT_FALSE(ghost.advanceClientTime(320));
   // 320 ms would be ten ticks. The ghost's advanceTime, otherwise called without regard to the
   // tick count, must stay silent too.
   EXPECT_EQ(s.ticks + g.ticks + g.advances, 0);
   // Pausing again while paused just changes the keep flag; a single resume then ends the pause
   // and clears the flag.
   pauseProcessLists(true);
   EXPECT_TRUE(isSimTimeKeptWhilePaused());
   resumeProcessLists();
   EXPECT_FALSE(areProcessListsPaused());
   EXPECT_FALSE(isSimTimeKeptWhilePaused());
   // Paused time is not owed afterwards.
   server.advanceServerTime(32);
   EXPECT_EQ(s.ticks, 1);
}

TEST_F(ProcessListTest, OrderPutsEachObjectAfterItsTarget)
{
   Obj a("a"), b("b"), c("c"), d("d");
   for (Obj* o : {&a, &b, &c, &d})
      server.addObject(o);
   a.processAfter(&c); // a after c, c after d
   c.processAfter(&d);
   server.orderList();
   // The list starts as a, b, c, d. Since a waits for c and c for d, the chain comes out as d, c,
   // a, and b, which has no link, follows it.
   EXPECT_EQ(names(server), (std::vector<std::string>{"d", "c", "a", "b"}));
   EXPECT_FALSE(server.isDirty());

   // The link clears itself when its target goes.
   {
      // The inner block destroys e while b still points to it; the link must become null and the
      // list must drop back to four objects.
      Obj e("e");
      server.addObject(&e);
      b.processAfter(&e);
   }
   EXPECT_EQ(b.getProcessAfter(), nullptr);
   server.orderList();
   EXPECT_EQ(server.getCount(), 4u);
}

TEST_F(ProcessListTest, OrderSurvivesACycle)
{
   std::vector<std::string> warnings;
   // The consumer is a plain function pointer, so its lambda can capture nothing and reaches the
   // local vector through this static.
   static std::vector<std::string>* sink;
   sink = &warnings;
   auto consumer = [](Con::ConsoleLogLevel level, const char* text) {
      if (level == Con::Warning)
         sink->push_back(text);
   };
   Con::init();
   Con::addOutputConsumer(consumer);
   Obj a("a"), b("b"), c("c"), x("x");
   for (Obj* o : {&x, &a, &b, &c})
      server.addObject(o);
   a.processAfter(&b);
   b.processAfter(&c);
   c.processAfter(&a);
   // No order can satisfy a after b, b after c and c after a. The call must still return, keep
   // each object exactly once and warn a single time.
   server.orderList();
   Con::removeOutputConsumer(consumer);
   Con::shutdown();
   auto order = names(server);
   // Sorted because the test fixes which objects remain, not how a cycle is broken up.
   std::sort(order.begin(), order.end());
   EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "x"}));
   EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(ProcessListTest, DeletingDuringAWalkSkipsNoNeighbour)
{
   std::vector<std::string> log;
   auto* a = new Obj("a", &log);
   auto* b = new Obj("b", &log);
   auto* c = new Obj("c", &log);
   auto* d = new Obj("d", &log);
   for (Obj* o : {a, b, c, d})
      server.addObject(o);
   // During its own tick b deletes the object before it, the one after it and itself, so the walk
   // may not rely on a saved neighbour.
   b->onTick = [&] {
      delete a; // already ticked
      delete c; // not yet
      // The captures die with the object that owns this callback, so b is copied to a local and
      // cleared before the delete.
      Obj* self = b;
      b = nullptr;
      delete self;
   };
   server.advanceServerTime(64);
   // 64 ms make two ticks: the first reaches a, b and d because c goes before its turn, the second
   // finds d alone.
   EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d", "d"}));
   EXPECT_EQ(names(server), std::vector<std::string>{"d"});
   delete d;
   EXPECT_TRUE(server.isEmpty());
}
