// Spawn markers through the real console: script spawns the character and reports it back;
// the marker forgets a deleted character without a callback.
#include "playerFixture.h"

#include "game/world/npcSpawnMarker.h"

#include <cctype>

using namespace PlayerFixtures;

namespace {

class SpawnMarkers : public PlayerTest {
protected:
   static std::string lowered(std::string text)
   {
      for (char& c : text)
         c = char(std::tolower(static_cast<unsigned char>(c)));
      return text;
   }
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

TEST_F(SpawnMarkers, DataBlocksDeletedWhileNamedLeaveTheirFieldsEmpty)
{
   // The marker's character data block, and the dust and decals of a character data block:
   // each deletion used to leave a pointer to freed memory behind.
   run("datablock NewParticleEmitterDataBlock(Dust) {}; datablock DecalData(Prints) { textureName = \"p\"; };"
       "datablock PlayerData(Marcher : Walker) { dustEmitter = Dust; decalData = Prints; bloodDecalData[0] = Prints; };"
       "datablock PlayerData(Spare : Walker) {};"
       "new NPCSpawnMarker(Spot) { PlayerDatablock = Spare; };");
   ConsoleCapture::get().take();
   takeLog();
   run("Dust.delete(); Prints.delete(); Spare.delete();");
   // Field names are compared without case: an interned name may carry another spelling.
   std::vector<std::string> warnings;
   for (const CapturedLine& l : ConsoleCapture::get().take())
      if (l.level == Con::ConsoleLogLevel::Warning)
         warnings.push_back(lowered(l.text));
   const std::vector<std::string> expected = {
       "PlayerData Marcher: its dustEmitter Dust was deleted while in use; the field is empty now.",
       "PlayerData Marcher: its decalData Prints was deleted while in use; the field is empty now.",
       "PlayerData Marcher: its bloodDecalData[0] Prints was deleted while in use; the field is empty now.",
       "NPCSpawnMarker Spot: its PlayerDatablock Spare was deleted while in use; the field is empty now."};
   std::vector<std::string> expectedLowered;
   for (const std::string& line : expected)
      expectedLowered.push_back(lowered(line));
   EXPECT_EQ(warnings, expectedLowered);
   EXPECT_EQ(eval("return Marcher.dustEmitter @ \"|\" @ Marcher.decalData @ \"|\" @ Spot.PlayerDatablock;"), "||");
   auto* marcher = dynamic_cast<PlayerData*>(Sim::findObjectByName(StringTable::insert("Marcher")));
   ASSERT_NE(marcher, nullptr);
   EXPECT_EQ(marcher->pickBloodDecal(), nullptr);
   // The marker now spawns nothing, as one that never had a data block.
   EXPECT_EQ(eval("return Spot.spawnNPC();"), "0");
   EXPECT_EQ(takeLog(), "");

   // A character's own data block stays while the character lives.
   run("new Player(Runner) { dataBlock = Marcher; };");
   ConsoleCapture::get().take();
   run("Marcher.delete();");
   EXPECT_TRUE(printed("Data block Marcher is in use by Player Runner; it is not deleted."));
   EXPECT_EQ(eval("return isObject(Marcher);"), "1");
   run("Runner.delete(); Marcher.delete();");
   EXPECT_EQ(eval("return isObject(Marcher);"), "0");
}
