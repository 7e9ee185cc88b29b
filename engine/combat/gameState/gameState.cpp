/*
 * Holds the game's story state, exposes it to script as named persistent fields, and tracks which
 * groups of them changed. Registering a server instance makes it the one current() returns, until
 * it is removed or another server instance registers. Script writes arrive through the modified
 * callbacks, which raise the dirty flag and map the field name to an update bit. Native changes
 * write members directly, and some of them schedule a bit themselves. The network functions add no
 * data of their own.
 */
#include "combat/gameState/gameState.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

IMPLEMENT_CO_NETOBJECT_V1(GameState);

namespace {

// Set in onAdd and cleared in onRemove or the destructor; a plain pointer that does not own the
// state.
GameState* gCurrent = nullptr;

// The lengths of the enemy and adventure NPC arrays, bound to script globals.
std::int32_t gNumEnemyTypes = std::int32_t(GameState::kEnemyTypes);
// Binding needs the address of a variable, so these copy the constants. The array sizes themselves
// come from the constants.
std::int32_t gNumNPCTypes = std::int32_t(GameState::kAdventureNPCs);

// bodyType stores these numbers, not a position in the list; translateEp1ToEp2 tests for 8 and 16,
// the two female entries.
const EnumTable::Value kBodyTypes[] = {{1, "male1"}, {2, "male2"}, {4, "male3"}, {8, "female1"}, {16, "female2"}};
const EnumTable kBodyTypeTable(kBodyTypes);

struct PrefixBit {
   const char* prefix;
   std::uint32_t bit;
};
// The search takes the first match, but no prefix here begins another, so order does not matter.
// Keep that true when adding one, or put the longer prefix first.
const PrefixBit kPrefixBits[] = {
    {"Miss_", GameState::MissionBit},   {"Crap_", GameState::AppearanceBit}, {"movie_", GameState::MovieBit},
    {"collec", GameState::CollectibleBit}, {"adv_", GameState::AdventureBit}, {"NPC_", GameState::NPCBit},
    {"Pos_", GameState::LocationBit},   {"Curr", GameState::LocationBit},    {"MKY_", GameState::MonkeyBit},
    {"DLG_", GameState::DialogBit},     {"stats_", GameState::KillStatBit},  {"Tutorial_", GameState::TutorialBit},
};

// Rotates entries 6..10 one step up: the new 6 is the old 10.
template <class T>
void rotateSixToTen(T (&entries)[GameState::kCrapSlots])
{
   // The end of the range is exclusive, so entry 11 stays put. Entries a b c d e in slots 6 to 10
   // become e a b c d.
   std::rotate(entries + 6, entries + 10, entries + 11);
}

} // namespace

GameState::GameState()
{
   setScopeAlways(true);
   setGhostable(true);
   // These texts start as null in the class and need the string table, so they are interned here.
   RuviName = StringTable::insert("Ruvi");
   bodyTypeString = StringTable::insert("maleSkinny");
   CurrentMission = StringTable::insert("");
   Con::bindVariable("$korub::numEnemyTypes", TypeS32, &gNumEnemyTypes);
   Con::bindVariable("$korub::numNPCTypes", TypeS32, &gNumNPCTypes);
}

GameState::~GameState()
{
   // Covers an instance destroyed while still current, which would otherwise leave a dangling
   // pointer.
   if (gCurrent == this)
      gCurrent = nullptr;
}

void GameState::initPersistFields()
{
   Parent::initPersistFields();
// The same field lists declare the members in the class and register them here, so a field added
// to a list gets both its storage and its script name. This expansion uses the console type and
// ignores the C++ type and the default.
#define MW_GAMESTATE_FIELD(type, ctype, name, def) addField(#name, type, FieldOf(GameState, name));
   addGroup("Missions", "These are the missions areas that unlock as the game progresses.");
   MW_GAMESTATE_MISSIONS(MW_GAMESTATE_FIELD)
   endGroup("Missions");

   addGroup("LevelEntryHistory", "whether or not you've entered a level yet");
   MW_GAMESTATE_ENTRIES(MW_GAMESTATE_FIELD)
   endGroup("LevelEntryHistory");

   addGroup("Location", "These describe the player's location.");
   addField("CurrentMission", TypeFilename, FieldOf(GameState, CurrentMission));
   addField("Pos_Ruvi", TypePoint3F, FieldOf(GameState, Pos_Ruvi));
   addField("Pos_Bram", TypePoint3F, FieldOf(GameState, Pos_Bram));
   addField("Pos_Orrin", TypePoint3F, FieldOf(GameState, Pos_Orrin));
   endGroup("Location");

   addGroup("PlayerStats");
   MW_GAMESTATE_PLAYERSTATS(MW_GAMESTATE_FIELD)
   endGroup("PlayerStats");

   addGroup("CombatStuff");
   MW_GAMESTATE_COMBATSTUFF(MW_GAMESTATE_FIELD)
   endGroup("CombatStuff");

   addGroup("CombatItemInventory");
   MW_GAMESTATE_ITEMS(MW_GAMESTATE_FIELD)
   endGroup("CombatItemInventory");

   addGroup("CRaP", "");
   addField("RuviName", TypeString, FieldOf(GameState, RuviName));
   addField("Crap_Parts", TypeS32, FieldOf(GameState, Crap_Parts));
   addField("Crap_ColorR", TypeColorHSV, FieldOf(GameState, Crap_ColorR));
   addField("Crap_ColorG", TypeColorHSV, FieldOf(GameState, Crap_ColorG));
   addField("Crap_ColorB", TypeColorHSV, FieldOf(GameState, Crap_ColorB));
   addField("NumCrapParts", TypeS32, FieldOf(GameState, NumCrapParts));
   addField("isMale", TypeBool, FieldOf(GameState, isMale));
   addEnumField("bodyType", FieldOf(GameState, bodyType), kBodyTypeTable);
   addField("bodyTypeString", TypeString, FieldOf(GameState, bodyTypeString));
   addField("CrapIDString", TypeString, FieldOf(GameState, CrapIDString));
   addField("ModifiedCrapIDString", TypeString, FieldOf(GameState, ModifiedCrapIDString));
   endGroup("CRaP");

   addGroup("Movies", "These are the movies the player has seen.");
   MW_GAMESTATE_MOVIES(MW_GAMESTATE_FIELD)
   endGroup("Movies");

   addGroup("Collectibles");
   MW_GAMESTATE_COLLECTIBLES(MW_GAMESTATE_FIELD)
   endGroup("Collectibles");

   addGroup("Adventure_Items");
   MW_GAMESTATE_ADVENTURE(MW_GAMESTATE_FIELD)
   endGroup("Adventure_Items");

   addGroup("KillStats");
   MW_GAMESTATE_KILLSTATS(MW_GAMESTATE_FIELD)
   endGroup("KillStats");

// Each alias names one element of the array that is also registered as a whole below, so a write
// through either name shows up in the other.
#define MW_GAMESTATE_ENEMY(name, index) addField(#name, TypeBool, FieldOfElement(GameState, NPC_Enemy_By_Index, index));
#define MW_GAMESTATE_ADVENTURER(name, index) \
   addField(#name, TypeBool, FieldOfElement(GameState, NPC_Adventure_By_Index, index));
   addGroup("Enemy_NPC");
   MW_GAMESTATE_ENEMY_ALIASES(MW_GAMESTATE_ENEMY)
   addField("NPC_Enemy_By_Index", TypeBool, FieldOf(GameState, NPC_Enemy_By_Index));
   endGroup("Enemy_NPC");

   addGroup("Adventure_NPC");
   MW_GAMESTATE_ADVENTURE_ALIASES(MW_GAMESTATE_ADVENTURER)
   addField("NPC_Adventure_By_Index", TypeBool, FieldOf(GameState, NPC_Adventure_By_Index));
   endGroup("Adventure_NPC");
#undef MW_GAMESTATE_ENEMY
#undef MW_GAMESTATE_ADVENTURER

   addGroup("Support_NPC");
   addField("NPC_Marzipel", TypeBool, FieldOfElement(GameState, NPC_Support_By_Index, 0));
   addField("NPC_Qel", TypeBool, FieldOfElement(GameState, NPC_Support_By_Index, 1));
   addField("NPC_DrBlood", TypeBool, FieldOfElement(GameState, NPC_Support_By_Index, 2));
   // Listed with the support names but stored in element 5 of the adventure array, so it shares
   // its value with that array's entry.
   addField("NPC_DrBloodNPC", TypeBool, FieldOfElement(GameState, NPC_Adventure_By_Index, 5));
   addField("NPC_MrTails", TypeBool, FieldOfElement(GameState, NPC_Support_By_Index, 3));
   addField("NPC_Support_By_Index", TypeBool, FieldOf(GameState, NPC_Support_By_Index));
   addField("currentSupportNPC", TypeS32, FieldOf(GameState, currentSupportNPC));
   addField("NPC_Initiative_Percent", TypeF32, FieldOf(GameState, NPC_Initiative_Percent));
   endGroup("Support_NPC");

   addGroup("Monkey");
   addField("MKY_card1", TypeBool, FieldOf(GameState, MKY_card1Flag));
   MW_GAMESTATE_MONKEY(MW_GAMESTATE_FIELD)
   endGroup("Monkey");

   addGroup("Dialog");
   addField("DLG_selectedChoices", TypeS32Vector, FieldOf(GameState, DLG_selectedChoices));
   MW_GAMESTATE_DIALOG_FLAGS(MW_GAMESTATE_FIELD)
   addField("FirstItem", TypeS32, FieldOf(GameState, FirstItem));
   addField("PlayerUpgrade", TypeS32, FieldOf(GameState, PlayerUpgrade));
   addField("PlayerCurrentWeapon", TypeS32, FieldOf(GameState, PlayerCurrentWeapon));
   addField("PlayerWeaponBonus", TypeS32, FieldOf(GameState, PlayerWeaponBonus));
   addField("OrrinUpgrade", TypeS32, FieldOf(GameState, OrrinUpgrade));
   addField("OrrinCurrentWeapon", TypeS32, FieldOf(GameState, OrrinCurrentWeapon));
   addField("OrrinWeaponBonus", TypeS32, FieldOf(GameState, OrrinWeaponBonus));
   addField("BramUpgrade", TypeS32, FieldOf(GameState, BramUpgrade));
   addField("BramCurrentWeapon", TypeS32, FieldOf(GameState, BramCurrentWeapon));
   addField("BramWeaponBonus", TypeS32, FieldOf(GameState, BramWeaponBonus));
   MW_GAMESTATE_DIALOG_LATE(MW_GAMESTATE_FIELD)
   endGroup("Dialog");

   addGroup("Tutorial");
   MW_GAMESTATE_TUTORIAL(MW_GAMESTATE_FIELD)
   endGroup("Tutorial");

   addGroup("Version", "This is the version info.");
   // The setter answers false whatever value it is given, refusing the write, so Version stays at
   // kVersion.
   addProtectedField("Version", TypeS32, FieldOf(GameState, Version), &GameState::refuseVersion);
   endGroup("Version");
#undef MW_GAMESTATE_FIELD

   Con::setIntVariable("$gDifficultyAny", 0);
   Con::setIntVariable("$gDifficultyEasy", 1);
   Con::setIntVariable("$gDifficultyNormal", 2);
   Con::setIntVariable("$gDifficultyHard", 3);
   Con::setIntVariable("$gDifficultyInsane", 4);
}

bool GameState::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A later server instance replaces an earlier one as current. Other instances only take the
   // well-known name, and only while no object holds it.
   if (isServerObject())
      gCurrent = this;
   else if (!Sim::findObjectByName(StringTable::insert("ZEBGameState")))
      assignName("ZEBGameState");
   return true;
}

void GameState::onRemove()
{
   // The comparison matters when a newer instance has taken over: removing the older one must not
   // clear the newer.
   if (gCurrent == this)
      gCurrent = nullptr;
   Parent::onRemove();
}

GameState* GameState::current()
{
   return gCurrent;
}

std::uint32_t GameState::updateBitOf(const char* fieldName)
{
   if (!fieldName)
      return 0;
   // The comparison is case-sensitive: "Miss_Hood" gives MissionBit, while "currentSupportNPC"
   // does not match "Curr" and gives 0.
   for (const PrefixBit& p : kPrefixBits)
      if (std::strncmp(fieldName, p.prefix, std::strlen(p.prefix)) == 0)
         return p.bit;
   return 0;
}

void GameState::scheduleUpdate(std::uint32_t bits)
{
   // Bits pile up here separately from the network's dirty mask, so takeUpdateBits can clear this
   // record without cancelling a pending update.
   mScheduledBits |= bits;
   setDirtyBits(bits);
}

std::uint32_t GameState::takeUpdateBits()
{
   const std::uint32_t bits = mScheduledBits;
   mScheduledBits = 0;
   return bits;
}

void GameState::onStaticModified(const char* fieldName)
{
   // Ghosts neither become dirty nor schedule updates; only the authoritative copy tracks changes.
   if (isGhost())
      return;
   // Raised before the prefix test, so a field without an update bit, such as "RuviName", still
   // counts as a change.
   mDirty = true;
   if (const std::uint32_t bit = updateBitOf(fieldName))
      scheduleUpdate(bit);
}

void GameState::onDynamicModified(const char*)
{
   // Dynamic fields have no update bits, so a write to one marks the state dirty without
   // scheduling anything.
   if (!isGhost())
      mDirty = true;
}

std::uint32_t GameState::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   // Only the parent's data goes into the stream, and returning 0 leaves no bits waiting to be
   // sent again.
   Parent::packUpdate(conn, mask, stream);
   return 0;
}

void GameState::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
}

void GameState::unlockMap()
{
   // Writes the members directly, so neither the dirty flag nor an update bit is set.
   Miss_Hood = Miss_MarzipelHouse = Miss_Asylum = Miss_Wealthy = Miss_Symposium = Miss_Fair = true;
}

void GameState::updateCrap(const char* list)
{
   // A null list acts as an empty one, which sets NumCrapParts to 0.
   const std::string text = list ? list : "";
   std::uint32_t count = 0;
   bool warned = false;
   std::size_t at = 0;
   // Searching from the second character means a piece is never empty and the loop always
   // advances. In "3  7" with two spaces the second piece is " 7", and strtol skips its leading
   // space, giving 3 and 7.
   while (at < text.size()) {
      // A piece ends before the first space from its second character on.
      std::size_t end = text.find(' ', at + 1);
      if (end == std::string::npos)
         end = text.size();
      const std::string piece = text.substr(at, end - at);
      at = end < text.size() ? end + 1 : end;
      if (count >= kCrapSlots) {
         if (!warned)
            Con::printWarning("GameState::updateCrap - more than %u parts given; the rest are ignored.",
                              unsigned(kCrapSlots));
         warned = true;
         continue;
      }
      // A piece that is not a number is stored as 0 and still takes up a slot.
      Crap_Parts[count++] = std::int32_t(std::strtol(piece.c_str(), nullptr, 10));
   }
   // Slots past the count keep their old values: a list of two after a list of five leaves slots 2
   // to 4 untouched, so readers must go by this count.
   NumCrapParts = std::int32_t(count);
   scheduleUpdate(AppearanceBit);
}

void GameState::translateEp1ToEp2()
{
   // The rotation comes first, so the offsets below for slots 7 and 8 apply to what was in slots 6
   // and 7. The whole conversion shifts values again on each call, so run it once per state.
   rotateSixToTen(Crap_Parts);
   rotateSixToTen(Crap_ColorR);
   rotateSixToTen(Crap_ColorG);
   rotateSixToTen(Crap_ColorB);
   if (bodyType == 8 || bodyType == 16) {
      // Moves 3 to 7 and closes the gap: 4 becomes 3 and 5 becomes 4, while 0 to 2 stay. The else
      // keeps the new 7 from being lowered to 6.
      if (Crap_Parts[0] == 3)
         Crap_Parts[0] = 7;
      else if (Crap_Parts[0] > 3)
         --Crap_Parts[0];
      // One branch at most runs, so a 2 that becomes 1 is not then turned into 6.
      if (Crap_Parts[2] == 1)
         Crap_Parts[2] = 6;
      else if (Crap_Parts[2] == 2)
         Crap_Parts[2] = 1;
      Crap_Parts[7] += 1;
   } else {
      Crap_Parts[7] += 2;
   }
   Crap_Parts[8] += 3;
   // Clamping comes after the offsets, so a -1 in slot 8 ends as 2, while a -1 in slot 1 ends as
   // 0.
   for (std::int32_t& part : Crap_Parts)
      part = std::max(part, 0);
}

bool GameState::setCrapColors(std::int32_t slot, const ColorHSV& r, const ColorHSV& g, const ColorHSV& b)
{
   // The limit is cast to signed because a negative slot compared with an unsigned value would
   // turn into a huge number. A bad slot is refused before anything is written.
   if (slot < 0 || slot >= std::int32_t(kCrapSlots)) {
      Con::printError("GameState::setCrapColors - slot %d is outside 0 to %u.", int(slot), unsigned(kCrapSlots - 1));
      return false;
   }
   Crap_ColorR[slot] = r;
   Crap_ColorG[slot] = g;
   Crap_ColorB[slot] = b;
   scheduleUpdate(AppearanceBit);
   return true;
}
