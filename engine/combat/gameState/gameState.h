#pragma once
// GameState: the one persistent story state of the game. Its persistent fields are the schema
// of saved games; script reads and writes every field by name, native code through the current
// state without touching the dirty flag. Script writes raise the dirty flag and schedule an
// (empty) network update by a name-prefix bit; the client ghost only carries the object name
// "ZEBGameState".
//
// Lifetimes: the Sim layer's; current() names the registered server instance until it is
// removed (and only that instance clears it). Main thread only. No values are validated.

#include "combat/gameState/gameStateFields.h"
#include "console/stringTable.h"
#include "math/mColor.h"
#include "math/mPoint3.h"
#include "net/netObject.h"

#include <cstdint>
#include <vector>

class GameState : public NetObject {
   typedef NetObject Parent;

public:
   static constexpr std::int32_t kVersion = 10;
   static constexpr std::uint32_t kCrapSlots = 16;
   static constexpr std::uint32_t kEnemyTypes = 21;
   static constexpr std::uint32_t kAdventureNPCs = 16;
   static constexpr std::uint32_t kSupportNPCs = 4;
   static constexpr std::uint32_t kWeaponLevels = 3;
   // Update bits by field-name prefix.
   enum UpdateBit : std::uint32_t {
      MissionBit = 1u << 0,
      LocationBit = 1u << 1,
      MovieBit = 1u << 3,
      AppearanceBit = 1u << 4,
      CollectibleBit = 1u << 5,
      AdventureBit = 1u << 6,
      NPCBit = 1u << 7,
      MonkeyBit = 1u << 8,
      DialogBit = 1u << 9,
      KillStatBit = 1u << 10,
      TutorialBit = 1u << 11,
   };

   GameState();
   ~GameState() override;
   DECLARE_CONOBJECT(GameState);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* fieldName) override;
   void onDynamicModified(const char* fieldName) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;
   // Saved games keep empty texts too (an emptied name must not come back as its default).
   bool shouldWriteField(StringTableEntry, const char*) override { return true; }

   // The registered server instance, or null.
   static GameState* current();

   bool isDirty() const { return mDirty; }
   void setDirty(bool dirty) { mDirty = dirty; }
   // The update bit of a field name (0 when no prefix matches).
   static std::uint32_t updateBitOf(const char* fieldName);
   // The update bits scheduled since the last call (what the tests look at).
   std::uint32_t takeUpdateBits();

   // Native writes: none touches the dirty flag.
   void unlockMap();
   // Parts from a list of numbers separated by spaces; at most 16 kept (a warning for more).
   void updateCrap(const char* list);
   void translateEp1ToEp2();
   // False (a console error) for a slot outside 0..15.
   bool setCrapColors(std::int32_t slot, const ColorHSV& r, const ColorHSV& g, const ColorHSV& b);

   // --- the persistent fields, in registration order -------------------------------------
#define MW_GAMESTATE_MEMBER(type, ctype, name, def) ctype name = def;
   MW_GAMESTATE_MISSIONS(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_ENTRIES(MW_GAMESTATE_MEMBER)
   StringTableEntry CurrentMission = nullptr;
   Point3F Pos_Ruvi{0, 0, 0};
   Point3F Pos_Bram{0, 1, 0};
   Point3F Pos_Orrin{0, 2, 0};
   MW_GAMESTATE_PLAYERSTATS(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_COMBATSTUFF(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_ITEMS(MW_GAMESTATE_MEMBER)
   StringTableEntry RuviName = nullptr;
   std::int32_t Crap_Parts[kCrapSlots] = {};
   ColorHSV Crap_ColorR[kCrapSlots];
   ColorHSV Crap_ColorG[kCrapSlots];
   ColorHSV Crap_ColorB[kCrapSlots];
   std::int32_t NumCrapParts = 0;
   bool isMale = true;
   std::int32_t bodyType = 1;
   StringTableEntry bodyTypeString = nullptr;
   StringTableEntry CrapIDString = nullptr;
   StringTableEntry ModifiedCrapIDString = nullptr;
   MW_GAMESTATE_MOVIES(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_COLLECTIBLES(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_ADVENTURE(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_KILLSTATS(MW_GAMESTATE_MEMBER)
   bool NPC_Enemy_By_Index[kEnemyTypes] = {};
   bool NPC_Adventure_By_Index[kAdventureNPCs] = {};
   bool NPC_Support_By_Index[kSupportNPCs] = {};
   std::int32_t currentSupportNPC = 0;
   float NPC_Initiative_Percent[kSupportNPCs] = {1.0f, 1.0f, 1.0f, 1.0f};
   bool MKY_card1Flag = false; // the second registration of "MKY_card1"
   MW_GAMESTATE_MONKEY(MW_GAMESTATE_MEMBER)
   std::vector<std::int32_t> DLG_selectedChoices;
   MW_GAMESTATE_DIALOG_FLAGS(MW_GAMESTATE_MEMBER)
   std::int32_t FirstItem = 0;
   std::int32_t PlayerUpgrade = 0;
   std::int32_t PlayerCurrentWeapon = 0;
   std::int32_t PlayerWeaponBonus[kWeaponLevels] = {};
   std::int32_t OrrinUpgrade = 1;
   std::int32_t OrrinCurrentWeapon = 1;
   std::int32_t OrrinWeaponBonus[kWeaponLevels] = {};
   std::int32_t BramUpgrade = 1;
   std::int32_t BramCurrentWeapon = 1;
   std::int32_t BramWeaponBonus[kWeaponLevels] = {};
   MW_GAMESTATE_DIALOG_LATE(MW_GAMESTATE_MEMBER)
   MW_GAMESTATE_TUTORIAL(MW_GAMESTATE_MEMBER)
   std::int32_t Version = kVersion;
#undef MW_GAMESTATE_MEMBER

private:
   static bool refuseVersion(GameState*, const char*) { return false; }
   void scheduleUpdate(std::uint32_t bits);
   bool mDirty = false;
   std::uint32_t mScheduledBits = 0;
};
