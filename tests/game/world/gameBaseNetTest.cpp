// Game objects over a real loopback connection (data blocks, contexts, zones on their
// ghosts), the trigger's entry and leave rules on the server and the context-holder list.
#include "net/netFixture.h"
#include "console/stringTable.h"
#include "game/world/contextDatablock.h"
#include "game/world/contextZone.h"
#include "game/world/trigger.h"
#include "net/bitStream.h"
#include "physics/physicsWorld.h"

#include <algorithm>

namespace {

// Changes game objects on the server end of a connection and checks what their ghosts on the
// client end receive. GameNet's helpers register data blocks, build zones that are always in scope
// and map a server object to its ghost; a ghost test edits the server object, pumps the connection
// and then reads the ghost. TriggerRules keeps that setup but calls potentialEnterObject and
// processTick itself, and reads the order of the script callbacks from the variable $log. A ghost
// shows a change only after a pump, and an entry is announced only by a tick.
class GameNet : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      Physics::initPhysicsWorld();
      connectClient();
      mServer->activateGhosting();
   }
   void TearDown() override
   {
      // The switch can only be toggled, so it is asked first: a blind toggle would turn it on for
      // the next test.
      if (Physics::isCollisionRenderEnabled())
         Physics::toggleCollisionRender();
      // The base teardown runs while the physics world still exists, the reverse of the order in
      // SetUp.
      NetTest::TearDown();
      Physics::shutdownPhysicsWorld();
   }

   // An id of 0 means "take the next data block id"; a test that checks ids on the wire passes its
   // own. Name and id are both set before adopt registers the block.
   template <class T> T* dataBlock(const char* name, SimObjectId id = 0)
   {
      auto* db = new T;
      db->assignName(name);
      if (id)
         db->setId(id);
      else
         db->assignDataBlockId();
      EXPECT_TRUE(adopt(db));
      return db;
   }
   // A ghosted zone with that data block, its fields set before registration.
   ContextZone* zone(GameBaseData* db, std::initializer_list<std::pair<const char*, const char*>> fields = {})
   {
      // The data block is written as an id string, so the zone finds it whatever its name is.
      // Fields and scope are set before adopt, because registration already uses them.
      auto* z = new ContextZone;
      z->writeField(StringTable::insert("dataBlock"), nullptr, db->getIdString());
      for (const auto& [name, value] : fields)
         z->writeField(StringTable::insert(name), nullptr, value);
      z->setScopeAlways(true);
      EXPECT_TRUE(adopt(z));
      return z;
   }
   template <class T> T* ghostOf(NetObject* server)
   {
      // Both ends share the ghost index: the server end gives the index for its object and the
      // client end gives the ghost at it. The cast yields null for a ghost of another class, so
      // callers pump first and assert on the result.
      return dynamic_cast<T*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   }
   static void writeContext(GameBase* object, const char* index, const char* value)
   {
      object->writeField(StringTable::insert("Contexts"), index, value);
   }
};

// A data block id travels as id - 3 in 12 bits, which covers 3 to 4098: id 3 is sent as 0 and id
// 4098 as 4095, the largest 12-bit value.
TEST_F(GameNet, DataBlockIdsTravelInTwelveBitsAndAnUnknownOneIsAPacketError)
{
   GameBaseData* first = dataBlock<GameBaseData>("First", 3);
   GameBaseData* last = dataBlock<GameBaseData>("Last", 4098);
   ContextZone* a = zone(first);
   ContextZone* b = zone(last);

   // Packing into a local buffer with DataBlockMask alone exposes the bit layout: a clear flag for
   // the scale, a set flag for the data block, then the 12-bit number.
   for (const auto& [object, sent] : {std::pair{a, 0u}, std::pair{b, 4095u}}) {
      std::uint8_t buffer[256] = {};
      BitStream out(buffer, sizeof buffer);
      object->packUpdate(mServer, GameBase::DataBlockMask, &out);
      BitStream in(buffer, sizeof buffer);
      EXPECT_FALSE(in.readFlag()); // scale
      EXPECT_TRUE(in.readFlag());
      EXPECT_EQ(in.readInt(12), sent);
   }
   pump(4);
   ASSERT_NE(ghostOf<ContextZone>(a), nullptr);
   EXPECT_EQ(ghostOf<ContextZone>(a)->getDataBlock(), first);
   EXPECT_EQ(ghostOf<ContextZone>(b)->getDataBlock(), last);

   // Id 4097 names nothing.
   std::uint8_t buffer[16] = {};
   // The packet is written by hand in that same layout. 4097 - 3 = 4094 fits in 12 bits, so it is
   // the lookup of the block that fails, not the range.
   BitStream out(buffer, sizeof buffer);
   out.writeFlag(false);
   out.writeFlag(true);
   out.writeInt(4097 - 3, 12);
   BitStream in(buffer, sizeof buffer);
   ContextZone stray;
   stray.unpackUpdate(mClient, &in);
   EXPECT_STREQ(mClient->getLastError(), "Invalid packet GameBase::unpackUpdate()");
   EXPECT_FALSE(in.isValid()) << "the subclass reads no further";
}

// Changing the slots and marking them for sending are separate steps. Talk goes out with the
// initial update, Take is added without a mark and stays on the server, and the later field write
// sends both Take and Look.
TEST_F(GameNet, ContextsReachTheGhostWithTheFirstUpdateOrAFieldAssignment)
{
   GameBaseData* db = dataBlock<GameBaseData>("Plain");
   auto* talk = dataBlock<ContextDatablock>("Talk");
   auto* look = dataBlock<ContextDatablock>("Look");
   auto* take = dataBlock<ContextDatablock>("Take");
   ContextZone* server = zone(db);
   server->getContexts()->add(talk);
   pump(4);
   ContextZone* ghost = ghostOf<ContextZone>(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getContextSlots().get(0), talk) << "the first update carries every bit";

   server->getContexts()->add(take); // as the script method addContext does
   pump(4);
   EXPECT_EQ(ghost->getContextSlots().get(1), nullptr) << "addContext sets no ContextsMask";

   // Only slot 2 is written, yet slot 1 arrives too, because the update carries the slots as they
   // now stand: Talk, Take, Look, a count of 3.
   writeContext(server, "2", "Look");
   pump(4);
   EXPECT_EQ(ghost->getContextSlots().get(1), take);
   EXPECT_EQ(ghost->getContextSlots().get(2), look);
   EXPECT_EQ(ghost->getContextSlots().count(), 3u);
   EXPECT_FALSE(isContextSlotsRegistered(ghost->getContexts())) << "ghosts are no holders";
}

TEST_F(GameNet, GhostsToldOfControlAndProcessAfterDropsTheReverseLink)
{
   GameBaseData* db = dataBlock<GameBaseData>("Plain");
   ContextZone* a = zone(db);
   ContextZone* b = zone(db);
   pump(4);
   ContextZone* ghost = ghostOf<ContextZone>(a);
   ASSERT_NE(ghost, nullptr);
   // The handler appends its argument, so $control records the calls in order: gaining control
   // adds 1 and losing it adds 0, which gives "10".
   Con::evaluate("function ContextZone::setControl(%this, %on) { $control = $control @ %on; }");
   ghost->setControllingConnection(mClient);
   EXPECT_EQ(ghost->getControllingConnection(), mClient->getMoveConnection()) << "the process lists' view";
   ghost->setControllingConnection(nullptr);
   EXPECT_STREQ(Con::getVariable("control"), "10");
   a->setControllingConnection(mServer);
   EXPECT_STREQ(Con::getVariable("control"), "10") << "server objects call no script";

   // The second call would close a circle in which each object waits for the other. The newer
   // request wins: b keeps its link to a, and a's link to b is cleared.
   a->processAfter(b);
   b->processAfter(a);
   EXPECT_EQ(a->getProcessAfter(), nullptr);
   EXPECT_EQ(b->getProcessAfter(), a);
   EXPECT_TRUE(serverProcessList.isDirty());
}

// An empty direction and "map", in either letter case, stay in the cell; "north" leads out of it.
TEST_F(GameNet, OnlyOtherDirectionsLeadToAnotherCell)
{
   auto* context = dataBlock<ContextDatablock>("Go");
   for (const auto& [direction, leads] : {std::pair{"", false}, std::pair{"map", false}, std::pair{"MAP", false},
                                          std::pair{"north", true}}) {
      context->mDirection = StringTable::insert(direction);
      EXPECT_EQ(context->leadsToAnotherCell(), leads) << direction;
   }
}

TEST_F(GameNet, AZoneGhostGetsItsPolyhedronScaleAndTransform)
{
   GameBaseData* db = dataBlock<GameBaseData>("Plain");
   // The twelve numbers are a corner and three edge vectors: from (1, 0, 0) the edges 4, 6 and 2
   // reach (5, 6, 2). The object box stays at that size although the scale is 2; the scale is sent
   // separately.
   ContextZone* server =
       zone(db, {{"polyhedron", "1 0 0 4 0 0 0 6 0 0 0 2"}, {"position", "10 20 3"}, {"contextIconsOnMouse", "1"}});
   server->setObjectScale(Point3F(2, 2, 2));
   pump(4);
   ContextZone* ghost = ghostOf<ContextZone>(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getPolyhedron(), server->getPolyhedron());
   EXPECT_EQ(ghost->getObjBox(), Box3F(1, 0, 0, 5, 6, 2));
   EXPECT_EQ(ghost->getScale(), Point3F(2, 2, 2));
   EXPECT_EQ(ghost->getWorldPosition(), Point3F(10, 20, 3));
   EXPECT_TRUE(ghost->getContextIconsOnMouse());
   EXPECT_EQ(ghost->getWorldBox(), server->getWorldBox());

   server->setWorldPosition(Point3F(-4, 0, 1));
   pump(4);
   EXPECT_EQ(ghost->getWorldPosition(), Point3F(-4, 0, 1)) << "a move re-sends the zone";
}

TEST_F(GameNet, HidingAndShowingAZoneChangesTheHolderListOnceEach)
{
   GameBaseData* db = dataBlock<GameBaseData>("Plain");
   ContextZone* server = zone(db);
   // Counting the pointer, instead of asking whether it is present, also catches a holder that was
   // entered twice.
   const auto occurrences = [&] {
      const auto& list = getRegisteredContextSlots();
      return std::count(list.begin(), list.end(), server->getContexts());
   };
   EXPECT_EQ(occurrences(), 1);
   // The repeated calls must change nothing: a second show that registered again would make the
   // count 2. Deleting the zone has to take it off the list as well, or a dangling pointer would
   // stay behind.
   server->applyHidden(true);
   server->applyHidden(true);
   EXPECT_EQ(occurrences(), 0);
   server->applyHidden(false);
   server->applyHidden(false);
   EXPECT_EQ(occurrences(), 1);
   server->deleteObject();
   EXPECT_EQ(getRegisteredContextSlots().size(), 0u);
}

// The trigger on the server; zones stand in for the characters (they have the default box).
class TriggerRules : public GameNet {
protected:
   void SetUp() override
   {
      GameNet::SetUp();
      mPlain = dataBlock<GameBaseData>("Plain");
      // One test replaces these handlers with its own, so they are defined afresh for each test,
      // and the log is emptied with them.
      Con::evaluate("function Watch::onEnterTrigger(%this, %t, %o) { $log = $log @ \"enter \" @ %o.getName() @ \";\"; }"
                    "function Watch::onLeaveTrigger(%this, %t, %o) { $log = $log @ \"leave \" @ %o.getName() @ \";\"; }");
      Con::setVariable("log", "");
   }
   // The data block must be called Watch, since its name selects the Watch:: handlers. A test that
   // needs a second trigger deletes the first block before it calls this again. The default
   // polyhedron is a cube from 0 to 2 on each axis, with "1 1 1" at its centre.
   Trigger* trigger(std::int32_t periodMs, const char* polyhedron = "0 0 0 2 0 0 0 2 0 0 0 2")
   {
      auto* data = dataBlock<TriggerData>("Watch");
      data->mTickPeriodMs = periodMs;
      auto* t = new Trigger;
      t->writeField(StringTable::insert("dataBlock"), nullptr, "Watch");
      t->writeField(StringTable::insert("polyhedron"), nullptr, polyhedron);
      EXPECT_TRUE(adopt(t));
      return t;
   }
   ContextZone* character(const char* name, const char* position)
   {
      ContextZone* z = zone(mPlain, {{"position", position}});
      z->assignName(name);
      return z;
   }
   static std::string takeLog()
   {
      // The text is copied into a std::string before the variable is cleared, so clearing cannot
      // alter the result.
      std::string log = Con::getVariable("log");
      Con::setVariable("log", "");
      return log;
   }
   GameBaseData* mPlain = nullptr;
};

// A reported object is stored at once, and a repeated report is ignored, so three calls leave two
// objects. The callbacks wait for the tick, which walks from the end of the list: Bert before
// Anna.
TEST_F(TriggerRules, EntriesAreAnnouncedNextTickInReverseOrder)
{
   Trigger* t = trigger(100);
   ContextZone* a = character("Anna", "1 1 1");
   ContextZone* b = character("Bert", "1 1 1");
   t->potentialEnterObject(a, true);
   t->potentialEnterObject(b, true);
   t->potentialEnterObject(a, true);
   EXPECT_EQ(t->getNumObjects(), 2u);
   EXPECT_EQ(takeLog(), "");
   t->processTick(nullptr);
   EXPECT_EQ(takeLog(), "enter Bert;enter Anna;");
   // With a period of 100 the leave test first runs at tick 5, so ten more ticks are enough to
   // reach it.
   for (int i = 0; i < 10; ++i)
      t->processTick(nullptr);
   EXPECT_EQ(takeLog(), "") << "standing still inside stays inside";
   EXPECT_EQ(t->getObject(1), b);
   EXPECT_EQ(t->getObject(2), nullptr);
}

TEST_F(TriggerRules, TheLeaveTestRunsAtThePacedTick)
{
   struct Case {
      std::int32_t periodMs;
      int leaveTick;
   };
   // The rows fit 2 + periodMs / 32 in whole numbers: 100 gives 2 + 3 = 5, 32 gives 3, and 31 and
   // 0 give 2. Tick 1 announces the entry, so no leave comes before tick 2.
   for (const Case& c : {Case{100, 5}, Case{0, 2}, Case{31, 2}, Case{32, 3}}) {
      Trigger* t = trigger(c.periodMs);
      ContextZone* away = character("Away", "50 50 50"); // entered and left at once
      // Passing true stores the object without an overlap test, so even one far outside the cube
      // gets in.
      t->potentialEnterObject(away, true);
      int tick = 0;
      while (t->getNumObjects() > 0 && tick < 10) {
         ++tick;
         t->processTick(nullptr);
      }
      EXPECT_EQ(tick, c.leaveTick) << "tickPeriodMS " << c.periodMs;
      EXPECT_EQ(takeLog(), "enter Away;leave Away;") << "tickPeriodMS " << c.periodMs;
      t->deleteObject();
      away->deleteObject();
      // The helper keeps no pointer to the block it made, so it is found by name and removed
      // before the next case creates another Watch.
      if (TriggerData* data = nullptr; Sim::findObject("Watch", data))
         data->deleteObject();
   }
}

// Deletion does not wait for a tick, so a handler can be told of a leave whose entry it never
// heard of. The name is still readable during that call.
TEST_F(TriggerRules, DeletingAnObjectInsideLeavesAtOnceWithoutAnEntry)
{
   Trigger* t = trigger(100);
   ContextZone* a = character("Anna", "1 1 1");
   t->potentialEnterObject(a, true);
   a->deleteObject();
   EXPECT_EQ(takeLog(), "leave Anna;");
   EXPECT_EQ(t->getNumObjects(), 0u);
   t->processTick(nullptr);
   EXPECT_EQ(takeLog(), "");
}

TEST_F(TriggerRules, CallbacksMayDeleteOthersOrTheTrigger)
{
   Trigger* t = trigger(0);
   t->assignName("Door");
   ContextZone* a = character("Anna", "50 50 50");
   ContextZone* b = character("Bert", "50 50 50");
   ContextZone* c = character("Cora", "50 50 50");
   for (ContextZone* z : {a, b, c})
      t->potentialEnterObject(z, true);
   t->processTick(nullptr);
   takeLog();
   // Cora leaves first (from the end) and her handler deletes Anna and Bert.
   Con::evaluate("function Watch::onLeaveTrigger(%this, %t, %o) { $log = $log @ \"leave \" @ %o.getName() @ \";\";"
                 " if (%o.getName() $= \"Cora\") { Anna.delete(); Bert.delete(); } }");
   // Cora's handler deletes the other two while the trigger is still walking its list. Their leave
   // calls run nested inside hers, and the list shrinks from three to none under the loop.
   t->processTick(nullptr);
   EXPECT_EQ(takeLog(), "leave Cora;leave Anna;leave Bert;");
   EXPECT_EQ(t->getNumObjects(), 0u);

   ContextZone* d = character("Dora", "1 1 1");
   ContextZone* e = character("Emil", "1 1 1");
   t->potentialEnterObject(d, true);
   t->potentialEnterObject(e, true);
   Con::evaluate("function Watch::onEnterTrigger(%this, %t, %o) { $log = $log @ \"enter \" @ %o.getName() @ \";\";"
                 " Door.delete(); }");
   // The trigger deletes itself during the tick, so t must not be used afterwards; the
   // SimObjectPtr turns null instead. Dora is never announced, and Emil gets no leave call.
   const SimObjectPtr<Trigger> watch(t);
   t->processTick(nullptr);
   EXPECT_TRUE(watch.isNull());
   EXPECT_EQ(takeLog(), "enter Emil;") << "the walk stops with the trigger";
}

TEST_F(TriggerRules, OverlapNeedsBothShapesAndFlatPolyhedraStayValid)
{
   Trigger* flat = trigger(0, "0 0 0 4 0 0 0 0 0 0 0 2"); // e2 zero: a flat trigger
   for (const PlaneF& p : flat->getPolyhedron().planes)
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.d));
   // Two of the face normals come from a zero edge and have no length. They must stay zero, since
   // normalizing them would divide by zero and put NaN into the plane.
   for (int face : {1, 2})
      EXPECT_EQ(flat->getPolyhedron().planes[std::size_t(face)], PlaneF(0, 0, 0, 0)) << "a cross product with e2";
   EXPECT_EQ(flat->getPolyhedron().planes[0], PlaneF(0, 1, 0, 0));
   EXPECT_EQ(flat->getObjBox(), Box3F(0, 0, 0, 4, 0, 2));
   ASSERT_NE(flat->getPhysicsGeom(), nullptr);

   ContextZone* inside = character("Anna", "1 0 1");
   EXPECT_TRUE(flat->testObject(inside));
   // Passing false leaves the decision to the overlap test, and x = 40 is far beyond the trigger's
   // 0 to 4.
   flat->potentialEnterObject(character("Bert", "40 0 1"), false);
   EXPECT_EQ(flat->getNumObjects(), 0u) << "not touching and not overlapping: no entry";

   auto* ghostless = new ContextZone; // never registered: no geometry
   EXPECT_FALSE(flat->testObject(ghostless));
   delete ghostless;
}

// The tick brings both flags in line with the switch: it clears what onEditorEnable has set while
// the switch is off and sets them again once it is on. Only then can the pump create a ghost.
TEST_F(TriggerRules, GhostabilityFollowsTheCollisionRenderSwitch)
{
   Trigger* t = trigger(100);
   EXPECT_FALSE(t->isGhostable());
   t->onEditorEnable();
   EXPECT_TRUE(t->isGhostable() && t->isScopeAlways());
   t->processTick(nullptr);
   EXPECT_FALSE(t->isGhostable() || t->isScopeAlways()) << "the switch is off";
   Physics::toggleCollisionRender();
   t->processTick(nullptr);
   EXPECT_TRUE(t->isGhostable() && t->isScopeAlways());
   pump(4);
   auto* ghost = ghostOf<Trigger>(t);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getPolyhedron(), t->getPolyhedron());
}

} // namespace
