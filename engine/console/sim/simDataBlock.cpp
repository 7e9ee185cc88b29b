/*
 * Gives data blocks their ids from a reserved range and stamps them with a rising key, both drawn
 * from counters that all blocks share. onAdd puts a block into the data-block group only when its
 * id already lies in that range, so assignDataBlockId has to run first. Changes to static fields
 * take a fresh key through stampModified.
 */
#include "console/console.h"
#include "console/sim/simBase.h"

IMPLEMENT_CONOBJECT(SimDataBlock);
IMPLEMENT_CONOBJECT(SimDataBlockGroup);

namespace {
SimObjectId gNextDataBlockId = DataBlockObjectIdFirst;
std::uint32_t gNextModifiedKey = 0;
} // namespace

SimDataBlock::SimDataBlock()
{
   setModDynamicFields(true);
   setModStaticFields(true);
}

bool SimDataBlock::onAdd()
{
   Parent::onAdd();
   mModifiedKey = ++gNextModifiedKey;
   if (isDataBlockId(getId()))
      if (SimGroup* group = Sim::getDataBlockGroup())
         group->addObject(this);
   return true;
}

void SimDataBlock::onStaticModified(const char* fieldName)
{
   stampModified();
   Parent::onStaticModified(fieldName);
}

void SimDataBlock::stampModified()
{
   mModifiedKey = ++gNextModifiedKey;
}

bool SimDataBlock::assignDataBlockId()
{
   // A block with an id in the range keeps it, so a second call uses up nothing.
   if (isDataBlockId(getId()))
      return true;
   if (gNextDataBlockId > DataBlockObjectIdLast) {
      // Handing out 4099 would collide with the ordinary ids that follow the data blocks.
      Con::printError("SimDataBlock::assignDataBlockId - all %u data-block ids are in use; %s '%s' not registered.",
                      unsigned(DataBlockObjectIdLast - DataBlockObjectIdFirst + 1), getClassName(),
                      getName() ? getName() : "");
      return false;
   }
   setId(gNextDataBlockId++);
   return true;
}

SimObjectId SimDataBlock::getNextDataBlockId()
{
   return gNextDataBlockId;
}

void SimDataBlock::resetDataBlockIds()
{
   // Numbering starts over, so blocks from before the reset must be gone or new ones could get the
   // same ids.
   gNextDataBlockId = DataBlockObjectIdFirst;
   gNextModifiedKey = 0;
}
