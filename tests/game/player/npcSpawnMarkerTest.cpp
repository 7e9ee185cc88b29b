// Spawn markers through the real console: script spawns the character and reports it back;
// the marker forgets a deleted character without a callback.
#include "playerFixture.h"

#include "game/world/npcSpawnMarker.h"

using namespace PlayerFixtures;

namespace {

class SpawnMarkers : public PlayerTest {
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      Con::setVariable("log", "");
      run("function NPCSpawnMarker::onSpawnNPC(%this, %tiny) {"
          "   $log = $log @ \"spawn \" @ %tiny @ \";\";"
          "   if ($report) %this.setSpawnedNPC(new Player(Spawned) { dataBlock = %this.PlayerDatablock; }); }"
          "function NPCSpawnMarker::onDespawnNPC(%this, %npc) {"
          "   $log = $log @ \"despawn \" @ (%npc == Spawned.getId()) @ \";\"; }"
          "function NPCSpawnMarker::onGroupPlacement(%this) { $log = $log @ \"placed;\"; }");
      Con::setVariable("report", "1");
   }
};

TEST_F(SpawnMarkers, FieldsColourAndGroupPlacement)
{
   run("new SimGroup(Cell);");
   // Created into the root group, then moved into the cell: each group hears of it.
   run("new NPCSpawnMarker(Spot) { SpawnTiny = true; }; Cell.add(Spot);");
   EXPECT_EQ(takeLog(), "placed;placed;");
   EXPECT_EQ(eval("return Spot.Colour;"), "1 1 0 1");
   EXPECT_EQ(eval("return Spot.SpawnImmediately @ Spot.ManualSpawn @ Spot.combatProximityRadius;"), "104");
   auto* spot = dynamic_cast<NPCSpawnMarker*>(Sim::findObjectByName(StringTable::insert("Spot")));
   ASSERT_NE(spot, nullptr);
   EXPECT_FALSE(spot->getCanSaveDynamicFields());
}

TEST_F(SpawnMarkers, SpawningNeedsADataBlockAndHappensOnce)
{
   run("new NPCSpawnMarker(Bare);");
   takeLog();
   ConsoleCapture::get().take();
   EXPECT_EQ(eval("return Bare.spawnNPC();"), "0");
   EXPECT_TRUE(printed("NPCSpawnMarker Bare couldn't spawn because it couldn't find a datablock"));
   EXPECT_EQ(takeLog(), "");

   run("new SimGroup(Cell) { new NPCSpawnMarker(Spot) { PlayerDatablock = Walker; SpawnTiny = true; }; };");
   takeLog();
   const std::string first = eval("return Spot.spawnNPC();");
   EXPECT_EQ(first, eval("return Spawned.getId();"));
   EXPECT_EQ(eval("return Spot.spawnNPC();"), first);
   EXPECT_EQ(takeLog(), "spawn 1;");
   EXPECT_EQ(eval("return Spot.isSpawned();"), "1");

   // Despawning raises its callback once and leaves the marker empty.
   run("Spot.despawnNPC(); Spot.despawnNPC();");
   EXPECT_EQ(takeLog(), "despawn 1;");
   EXPECT_EQ(eval("return Spot.getSpawnedNPC();"), "0");
}

TEST_F(SpawnMarkers, AnUnreportedOrDeletedCharacterLeavesTheMarkerEmpty)
{
   run("new NPCSpawnMarker(Spot) { PlayerDatablock = Walker; };");
   takeLog();
   Con::setVariable("report", "0");
   EXPECT_EQ(eval("return Spot.spawnNPC();"), "0");
   EXPECT_EQ(eval("return Spot.spawnNPC();"), "0");
   EXPECT_EQ(takeLog(), "spawn 0;spawn 0;");

   Con::setVariable("report", "1");
   EXPECT_NE(eval("return Spot.spawnNPC();"), "0");
   takeLog();
   run("Spawned.delete();");
   EXPECT_EQ(eval("return Spot.isSpawned() @ \" \" @ Spot.getSpawnedNPC();"), "0 0");
   EXPECT_EQ(takeLog(), "");

   // Only a character counts.
   run("new ScriptObject(NotACharacter); Spot.setSpawnedNPC(NotACharacter);");
   EXPECT_EQ(eval("return Spot.isSpawned();"), "0");
}

} // namespace
