// Behaviours and the path walker through the console: collecting on every group change, the
// name filter, the walker's slots, knot start times, its look-ahead, path ends and disable.
#include "behaviourFixture.h"

#include "combat/behaviour/pathfinder.h"
#include "net/bitStream.h"

using namespace BehaviourFixtures;

namespace {

// Checks how a path walker gathers its path, characters and spawn markers from its group, and how
// it then leads the characters along the path. route() makes a path and registers it, the tests
// add it to a group together with a Pathfinder, and processTick() is called by hand to move the
// path times forward. Two tests need no walking: one calls the path time arithmetic directly, the
// other covers the data block's type check and its network form.
class PathWalker : public BehaviourTest {
protected:
   // A path of knots at x = 0, 10, 20 (1 s apart; dwell 0), rebuilt into the path manager.
   static Path* route(const char* name, bool looping)
   {
      // The times to the next knot add up to start times of 0, 1000 and 3000 ms. The last knot's
      // 1000 ms bring the total to 4000, which is where a path that does not loop stops.
      run(std::string("new Path(") + name + ") { isLooping = " + (looping ? "1" : "0") +
          ";  new Marker() { seqNum = 0; position = \"0 0 0\"; msToNext = 1000; };"
          "  new Marker() { seqNum = 1; position = \"10 0 0\"; msToNext = 2000; };"
          "  new Marker() { seqNum = 2; position = \"20 0 0\"; msToNext = 1000; }; };");
      Path* path = find<Path>(name);
      // Hands the markers to the path manager. A path without an entry there leaves the walker
      // unprepared, as the empty path in the next test shows.
      path->rebuildFromMarkers();
      return path;
   }
};

TEST_F(PathWalker, TakesTheLaterPathTheFirstEightCharactersAndMarkers)
{
   route("First", true);
   route("Second", true);
   std::string group = "new SimGroup(Camp) {";
   // Ten of each, two more than the eight slots, so that the limits are really reached.
   for (int i = 0; i < 10; ++i)
      group += "new Player(P" + std::to_string(i) + ") { dataBlock = Fighter; };";
   for (int i = 0; i < 10; ++i)
      group += "new NPCSpawnMarker(S" + std::to_string(i) + ") { PlayerDatablock = Fighter; };";
   run(group + "};");
   // Every marker has spawned before the walker exists, so the spawned characters compete with the
   // placed ones for slots. Second is added after First and must win.
   run("for (%i = 0; %i < 10; %i++) (\"S\" @ %i).onSpawnNPC();"
       "Camp.add(First); Camp.add(Second); Camp.add(new Pathfinder(Walker) { dataBlock = Idle; });");
   auto* walker = find<Pathfinder>("Walker");
   ASSERT_NE(walker, nullptr);
   EXPECT_EQ(walker->getPath(), find<Path>("Second"));
   ASSERT_EQ(walker->getCharacterCount(), 3u) << "a path of three knots walks three";
   EXPECT_EQ(walker->getCharacter(0), find<Player>("P0"));
   EXPECT_EQ(walker->getCharacter(2), find<Player>("P2"));
   EXPECT_EQ(walker->getSpawnMarkerCount(), 8u);
   EXPECT_EQ(walker->getSpawnMarker(7), find<NPCSpawnMarker>("S7"));
   // Each walker begins at its own knot: 0, then 1000, then 1000 + 2000 = 3000 ms.
   EXPECT_EQ(walker->getPathTime(0), 0u);
   EXPECT_EQ(walker->getPathTime(1), 1000u);
   EXPECT_EQ(walker->getPathTime(2), 3000u);
   EXPECT_TRUE(walker->isPrepared());

   // Without a path manager entry no character is dropped: the eight slots stay full.
   run("RootGroup.add(Second); RootGroup.add(First); Camp.add(new Path(Empty));");
   EXPECT_EQ(walker->getCharacterCount(), 8u);
   EXPECT_EQ(walker->getCharacter(7), find<Player>("P7")) << "spawned characters find no free slot";
   EXPECT_FALSE(walker->isPrepared());
}

TEST_F(PathWalker, SpawnedCharactersFillFreeSlotsAndALostOneCollectsAgain)
{
   route("Route", false);
   // The spawn happens before the walker is added, so its first collecting finds both characters,
   // the placed one ahead of the spawned one.
   run("new SimGroup(Camp) { new Player(Walking) { dataBlock = Fighter; };"
       "  new NPCSpawnMarker(Spot) { PlayerDatablock = Fighter; }; };"
       "Spot.onSpawnNPC(); Camp.add(Route); Camp.add(new Pathfinder(Walker) { dataBlock = Awake; });");
   auto* walker = find<Pathfinder>("Walker");
   ASSERT_EQ(walker->getCharacterCount(), 2u);
   Player* spawned = find<NPCSpawnMarker>("Spot")->getSpawnedNPC();
   EXPECT_EQ(walker->getCharacter(1), spawned);
   EXPECT_TRUE(walker->isEnabled()) << "activeOnStartup";

   // A single tick has to notice the missing character and collect again; the slot must not keep a
   // pointer to the deleted player.
   spawned->deleteObject();
   walker->processTick(nullptr);
   EXPECT_EQ(walker->getCharacterCount(), 1u);
}

TEST_F(PathWalker, LookAheadAndPathEnds)
{
   route("Once", false);
   route("Loop", true);
   // Each walker gets a group of its own, so it finds only its own path and character.
   run("new SimGroup(A) { new Player(Ahead) { dataBlock = Fighter; }; };"
       "A.add(Once); A.add(new Pathfinder(WalkOnce) { dataBlock = Awake; });"
       "new SimGroup(B) { new Player(Around) { dataBlock = Fighter; }; };"
       "B.add(Loop); B.add(new Pathfinder(WalkLoop) { dataBlock = Awake; });");
   auto* once = find<Pathfinder>("WalkOnce");
   Player* ahead = find<Player>("Ahead");
   // At the path's start the first sample beyond one unit is taken: 10 units per second
   // makes that 32 + 64 + 96 + ... ms ahead, more than 0.1 s.
   once->processTick(nullptr);
   EXPECT_GT(once->getPathTime(0), 100u);
   // At 10 units per second the samples lie at 32 ms (0.32 units), 96 ms (0.96) and 192 ms (1.92).
   // The third is the first beyond one unit, and the bounds leave some room around it.
   EXPECT_GT(ahead->getDestination().x, 1.0f);
   EXPECT_LT(ahead->getDestination().x, 2.5f);

   // Placed at the end of a path that does not loop, it is sent to the last point.
   MatrixF end;
   end.setPosition(Point3F(20, 0, 0));
   ahead->setWorldTransform(end);
   // Far more ticks than needed, to show that the time stays at 4000 once it gets there and does
   // not run past the end.
   for (int i = 0; i < 200; ++i)
      once->processTick(nullptr);
   EXPECT_EQ(once->getPathTime(0), 4000u);
   EXPECT_EQ(ahead->getDestination(), Point3F(20, 0, 0));

   auto* loop = find<Pathfinder>("WalkLoop");
   Player* around = find<Player>("Around");
   // The player is put back at the last knot before each tick, so the path time keeps running and
   // has to pass the total of 4000.
   for (int i = 0; i < 200; ++i) {
      around->setWorldTransform(end);
      loop->processTick(nullptr);
   }
   EXPECT_LT(loop->getPathTime(0), 4000u) << "a looping path's time wraps";
}

// The function is static and works on plain numbers, so this test needs no fixture.
TEST(PathTimes, StepsWrapOrStop)
{
   struct Case {
      std::uint32_t time, step;
      std::int64_t total;
      bool looping;
      std::uint32_t expected;
   };
   // 990 + 32 is 1022: a looping path of 1000 continues at 22, while one that does not loop stops
   // at 1000 and stays there. A total of 0 gives 0 either way, so a path without length needs no
   // special care from the caller.
   const Case cases[] = {
      {100, 32, 1000, true, 132},  {990, 32, 1000, true, 22}, {990, 32, 1000, false, 1000},
      {1000, 64, 1000, false, 1000}, {0, 32, 0, true, 0},     {0, 32, 0, false, 0},
   };
   for (const Case& c : cases)
      EXPECT_EQ(Pathfinder::advancePathTime(c.time, c.step, c.total, c.looping), c.expected)
          << c.time << " + " << c.step << " of " << c.total << (c.looping ? " looping" : "");
}

TEST_F(PathWalker, DisableHaltsAndTheNameFilterMatchesPatterns)
{
   route("Route", true);
   run("new SimGroup(Camp) { new Player(Walking) { dataBlock = Fighter; }; };"
       "Camp.add(Route); Camp.add(new Pathfinder(Walker) { dataBlock = Awake; });");
   auto* walker = find<Pathfinder>("Walker");
   MatrixF away;
   // Off the path, so the walker has somewhere to send the player and he is moving before the
   // disable.
   away.setPosition(Point3F(5, 5, 0));
   find<Player>("Walking")->setWorldTransform(away);
   walker->processTick(nullptr);
   EXPECT_TRUE(find<Player>("Walking")->isMoving());
   // Disabling stops the character at once; no further tick is needed.
   run("Walker.disable();");
   EXPECT_FALSE(find<Player>("Walking")->isMoving());
   EXPECT_EQ(eval("return Walker.Enabled;"), "0");

   struct Case {
      const char* pattern;
      const char* text;
      bool accepted;
   };
   // An empty pattern accepts every name, even an empty one, while "Guard*" refuses the empty
   // name. Case is ignored, and "?" stands for exactly one character, so "GuardAB" is one too long
   // for "Guard?".
   const Case cases[] = {{"", "anyone", true}, {"", "", true},       {"Guard*", "guardA", true},
                         {"Guard*", "Gate", false}, {"Guard?", "GuardAB", false}, {"Guard*", "", false}};
   for (const Case& c : cases) {
      run(std::string("Walker.Name = \"") + c.pattern + "\";");
      EXPECT_EQ(walker->nameAccepts(c.text), c.accepted) << c.pattern << " / " << c.text;
   }
}

TEST_F(PathWalker, DataBlockOfAnotherKindIsRefusedAndTheFlagTravels)
{
   run("datablock ShapeBaseData(NotABehaviour) {};");
   // The data block exists but is not a behaviour's, so creating the object fails and its name
   // finds nothing.
   run("new Pathfinder(Odd) { dataBlock = NotABehaviour; };");
   EXPECT_EQ(find<Pathfinder>("Odd"), nullptr);

   for (bool active : {false, true}) {
      BehaviourBaseData sent;
      sent.activeOnStartup = active;
      std::uint8_t buffer[512] = {};
      BitStream out(buffer, sizeof buffer);
      sent.packData(&out);
      BitStream in(buffer, sizeof buffer);
      BehaviourBaseData received;
      // Starts with the opposite value, so the check fails if unpacking leaves the flag alone.
      received.activeOnStartup = !active;
      received.unpackData(&in);
      EXPECT_EQ(received.activeOnStartup, active);
      // Reading must consume exactly the bits that were written; otherwise whatever follows in the
      // same stream would be read from the wrong place.
      EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   }
}

} // namespace
