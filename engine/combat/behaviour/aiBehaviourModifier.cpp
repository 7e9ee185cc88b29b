/*
 * Holds the attack odds and hands them to the characters of a behaviour's group. Row texts from
 * script are parsed into a number table that starts with the defaults, and lookups read only that
 * table. The behaviour collects characters and spawn markers, adds the spawned characters in
 * reset, and gives its data block to those whose names pass the filter. mApplied makes processTick
 * do this once per enabling, while reset does it every time it runs enabled.
 */
#include "combat/behaviour/aiBehaviourModifier.h"

#include "combat/initiative/initiativeTimerBank.h"
#include "console/consoleTypes.h"
#include "game/player/player.h"
#include "game/world/npcSpawnMarker.h"
#include "net/bitStream.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_CO_DATABLOCK_V1(AIBehaviourModifierData);
IMPLEMENT_CO_NETOBJECT_V1(AIBehaviourModifier);

// The row is the attack count minus one: a character with three attacks uses the third row, 35, 35
// and 30.
const std::int32_t AIBehaviourModifierData::kDefaultTable[kRows][kColumns] = {
   {100, 0, 0, 0, 0, 0},   {50, 50, 0, 0, 0, 0},   {35, 35, 30, 0, 0, 0},
   {25, 25, 25, 25, 0, 0}, {20, 20, 20, 20, 20, 0}, {20, 20, 15, 15, 15, 15},
};

AIBehaviourModifierData::AIBehaviourModifierData()
{
   std::memcpy(mTable, kDefaultTable, sizeof mTable);
}

void AIBehaviourModifierData::initPersistFields()
{
   Parent::initPersistFields();
   addField("AttackProbabilities", TypeString, FieldOf(AIBehaviourModifierData, attackProbabilities),
            "Odds of attack columns 0..5 in percent, one row per attack count 1..6.");
}

// Any field assignment reparses all rows, not just the one that changed.
void AIBehaviourModifierData::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   parseRows();
}

void AIBehaviourModifierData::parseRows()
{
   for (int row = 0; row < kRows; ++row) {
      const char* text = attackProbabilities[row];
      // A row without text keeps what the table holds: the defaults at first, later the last odds
      // parsed. Clearing a text therefore does not bring the defaults back.
      if (!text || !*text)
         continue;
      // Zeroed first because a short text fills only its leading columns: "60 40" becomes 60, 40,
      // 0, 0, 0, 0. The sum is not checked.
      std::int32_t values[kColumns] = {};
      std::sscanf(text, "%d %d %d %d %d %d", &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
      std::memcpy(mTable[row], values, sizeof values);
   }
}

std::int32_t AIBehaviourModifierData::getAttackProbability(std::int32_t attackCount, std::int32_t column) const
{
   if (attackCount < 1 || attackCount > kRows || column < 0 || column >= kColumns)
      return 0;
   return mTable[attackCount - 1][column];
}

void AIBehaviourModifierData::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (StringTableEntry row : attackProbabilities)
      stream->writeString(row ? row : "", 255);
}

void AIBehaviourModifierData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (StringTableEntry& row : attackProbabilities) {
      // Room for the 255 characters packData allows plus the terminator.
      char buffer[256];
      stream->readString(buffer, sizeof buffer);
      // The string table keeps the text beyond the life of the local buffer. A row that was unset
      // arrives as an empty string, which parseRows skips just like null.
      row = StringTable::insert(buffer, true);
   }
}

//------------------------------------------------------------------------------ the behaviour

AIBehaviourModifier::AIBehaviourModifier()
{
   mEnabled = true;
}

bool AIBehaviourModifier::onNewDataBlock(GameBaseData* dataBlock)
{
   mData = dynamic_cast<AIBehaviourModifierData*>(dataBlock);
   // The parent call sets mEnabled from the data block, so it has to come before the test below. A
   // block of another kind leaves mData null.
   if (!mData || !Parent::onNewDataBlock(dataBlock))
      return false;
   // Applied only once it was: a modifier enabled by script before its first tick applies.
   if (!mEnabled)
      mApplied = false;
   return true;
}

Player* AIBehaviourModifier::getCharacter(std::uint32_t slot) const
{
   // A slot within the count can still give null, when its character has been deleted since.
   return slot < mCharacterCount ? mCharacters[slot].get() : nullptr;
}

void AIBehaviourModifier::addObject(SimObject* object)
{
   if (auto* character = dynamic_cast<Player*>(object)) {
      // Once eight are held, further characters are dropped silently; markers have their own limit
      // below.
      if (mCharacterCount < kMaxCharacters)
         mCharacters[mCharacterCount++] = character;
   }
   else if (auto* marker = dynamic_cast<NPCSpawnMarker*>(object)) {
      if (mSpawnMarkerCount < kMaxSpawnMarkers)
         mSpawnMarkers[mSpawnMarkerCount++] = marker;
   }
}

void AIBehaviourModifier::clear()
{
   for (SimObjectPtr<Player>& character : mCharacters)
      character = nullptr;
   mCharacterCount = 0;
   for (SimObjectPtr<NPCSpawnMarker>& marker : mSpawnMarkers)
      marker = nullptr;
   mSpawnMarkerCount = 0;
}

void AIBehaviourModifier::reset()
{
   // Spawned characters take the slots left after the group's own: with six held and three markers
   // that have spawned, only two get in. Calling this again without clear would add them a second
   // time.
   for (std::uint32_t i = 0; i < mSpawnMarkerCount && mCharacterCount < kMaxCharacters; ++i)
      if (NPCSpawnMarker* marker = mSpawnMarkers[i].get())
         if (Player* spawned = marker->getSpawnedNPC())
            mCharacters[mCharacterCount++] = spawned;
   if (mEnabled) {
      mApplied = true;
      applyToCharacters();
   }
}

void AIBehaviourModifier::processTick(const Move* move)
{
   Parent::processTick(move);
   if (isGhost())
      return;
   // Being disabled rearms the flag, so the next enabling applies again. Characters keep the odds
   // they were given; nothing here takes them back.
   if (!mEnabled)
      mApplied = false;
   else if (!mApplied) {
      mApplied = true;
      applyToCharacters();
   }
}

void AIBehaviourModifier::applyToCharacters()
{
   for (std::uint32_t i = 0; i < mCharacterCount; ++i)
      if (Player* character = mCharacters[i].get())
         if (nameAccepts(character->getName()))
            character->setAIBehaviour(mData);
}

void AIBehaviourModifier::chooseAttacks()
{
   for (std::uint32_t i = 0; i < mCharacterCount; ++i)
      if (Player* character = mCharacters[i].get())
         if (nameAccepts(character->getName()))
            character->chooseNextAttack(InitiativeTimerBank::findByOwner(character->getId()));
}
