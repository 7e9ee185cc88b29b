/*
 * Exposes one string field to scripts and sends it after the parent's data, to be read back in
 * that order.
 */
#include "combat/stats/adventureItemData.h"

#include "console/consoleTypes.h"
#include "net/bitStream.h"

IMPLEMENT_CO_DATABLOCK_V1(AdventureItemData);

void AdventureItemData::initPersistFields()
{
   Parent::initPersistFields();
   addField("gameStateFieldName", TypeString, FieldOf(AdventureItemData, gameStateFieldName));
}

void AdventureItemData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(gameStateFieldName);
}

void AdventureItemData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   char buffer[256];
   stream->readString(buffer, sizeof buffer);
   // The string table keeps its own copy, so the pointer outlives the local buffer.
   gameStateFieldName = StringTable::insert(buffer);
}
