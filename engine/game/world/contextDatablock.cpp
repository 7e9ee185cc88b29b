/*
 * Keeps the four texts of one popup option as string table entries, offers them to scripts as
 * fields and sends them to clients. packData and unpackData must handle the texts in the same
 * order, since nothing in the stream tells them apart.
 */
#include "game/world/contextDatablock.h"

#include "console/consoleTypes.h"
#include "console/stringTable.h"
#include "net/bitStream.h"

#include <strings.h>

IMPLEMENT_CO_DATABLOCK_V1(ContextDatablock);
ConsoleDataBlockType(TypeContextDatablockPtr, ContextDatablock)

namespace {

StringTableEntry readText(BitStream* stream)
{
   // packData sends at most 255 characters, so 256 bytes also hold the terminating zero.
   char buffer[256];
   stream->readString(buffer, sizeof buffer);
   // The buffer ends with this call; the table's entry outlives it.
   return StringTable::insert(buffer);
}

} // namespace

// mIcon is declared first, so it is set before the others copy its pointer.
ContextDatablock::ContextDatablock()
    : mIcon(StringTable::insert("")), mCommand(mIcon), mDirection(mIcon), mCondition(mIcon)
{
}

void ContextDatablock::initPersistFields()
{
   Parent::initPersistFields();
   addField("Icon", TypeFilename, FieldOf(ContextDatablock, mIcon), "Icon of the popup entry.");
   addField("Command", TypeString, FieldOf(ContextDatablock, mCommand), "What the scripts run.");
   addField("Direction", TypeString, FieldOf(ContextDatablock, mDirection), "Empty or map; else leads to another cell.");
   addField("Condition", TypeString, FieldOf(ContextDatablock, mCondition), "When the scripts offer it.");
}

void ContextDatablock::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (StringTableEntry text : {mIcon, mCommand, mDirection, mCondition})
      stream->writeString(text, 255);
}

void ContextDatablock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mIcon = readText(stream);
   mCommand = readText(stream);
   mDirection = readText(stream);
   mCondition = readText(stream);
}

bool ContextDatablock::leadsToAnotherCell() const
{
   // Null and empty are ruled out before strcasecmp runs; "MAP" gives false, "north" true.
   return mDirection && *mDirection && strcasecmp(mDirection, "map") != 0;
}
