#pragma once
// NPCSpawnMarker: a placed point where a non-player character may appear. It stores what the
// character should be (its data block and the fields the spawning script gives it); script
// creates the character in "onSpawnNPC" and reports it back with setSpawnedNPC. The marker
// forgets the character when it is deleted (without a callback). Its dynamic fields are never
// saved with the mission.
//
// Lifetimes: the Sim layer's; the spawned character is only referenced. Main thread only.

#include "console/sim/dataBlockFieldWatch.h"
#include "sim/marker.h"

class ContextDatablock;
class GameBaseData;
class Player;

class NPCSpawnMarker : public BaseMarker {
   typedef BaseMarker Parent;

public:
   static constexpr int kContextCount = 8;

   NPCSpawnMarker();
   DECLARE_CONOBJECT(NPCSpawnMarker);
   static void initPersistFields();

   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   // A data block or context deleted while a field names it leaves the field empty.
   void onWatchedObjectDeleted(SimObject* object) override;
   void onGroupAdd() override;
   void renderObject(const SceneRenderImage& image) override;
   // The double pyramid in the marker's colour (alpha 1), a quarter unit in size.
   void renderMarker() const;

   // The spawned character: the one already there, else what "onSpawnNPC" reported; null
   // (with a warning) without a data block.
   Player* onSpawnNPC();
   // Asks script to remove the character; nothing without one.
   void onDespawnNPC();
   // The character when object is a Player, else none.
   void setSpawnedNPC(SimObject* object);
   Player* getSpawnedNPC() const;
   bool isSpawned() const { return getSpawnedNPC() != nullptr; }

   GameBaseData* mPlayerDatablock = nullptr;
   bool testAgainstThisGuyForCombat = false;
   bool manualDeathAnimation = false;
   float combatProximityRadius = 4.0f;
   StringTableEntry combatItemDistributor = nullptr;
   StringTableEntry adventureItemDistributor = nullptr;
   StringTableEntry combatProxyPositionMarker = nullptr;
   StringTableEntry wanderingPathName = nullptr;
   ContextDatablock* mContexts[kContextCount] = {};
   bool mSpawnTiny = false;
   bool mSpawnAsleep = false;
   bool mSpawnImmediately = true;
   bool mManualSpawn = false;

private:
   // Adds the marker to its group again, so the members hear of it.
   void readdToGroup();

   SimObjectPtr<SimObject> mSpawnedNPC;
   DataBlockFieldWatch mFieldWatch{this};
};
