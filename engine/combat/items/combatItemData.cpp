/*
 * Registers the item's settings as script fields and carries them over the network in a fixed
 * order. The emitter cannot travel as a pointer, so packData sends an id, unpackData parks it in
 * mEmitterId, and onAdd turns it back into a pointer once the object registers. packData and
 * unpackData must therefore stay mirror images, field for field.
 */
#include "combat/items/combatItemData.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "game/particles/particleEmitter.h"
#include "net/bitStream.h"

IMPLEMENT_CO_DATABLOCK_V1(CombatItemData);

void CombatItemData::initPersistFields()
{
   Parent::initPersistFields();
   addField("stopTime", TypeF32, FieldOf(CombatItemData, stopTime));
   addField("sticky", TypeBool, FieldOf(CombatItemData, sticky));
   addField("distractItem", TypeBool, FieldOf(CombatItemData, distractItem));
   addField("collideWithProps", TypeBool, FieldOf(CombatItemData, collideWithProps));
   addField("collideWithActors", TypeBool, FieldOf(CombatItemData, collideWithActors));
   addField("distractedAttackCount", TypeS32, FieldOf(CombatItemData, distractedAttackCount));
   addField("closeDistance", TypeF32, FieldOf(CombatItemData, closeDistance));
   addField("particleEmitter", TypeNewParticleEmitterDataBlockPtr, FieldOf(CombatItemData, particleEmitter));
   addField("particleOffset", TypePoint3F, FieldOf(CombatItemData, particleOffset));
}

bool CombatItemData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A copy whose emitter was set through the script field skips the lookup. A failed lookup is
   // reported, but registration still succeeds.
   if (!particleEmitter && mEmitterId != 0) {
      particleEmitter = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(mEmitterId));
      if (!particleEmitter)
         Con::printError("CombatItemData::onAdd bad id: 0x%x", unsigned(mEmitterId));
   }
   return true;
}

void CombatItemData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(stopTime);
   stream->writeFlag(sticky);
   stream->writeFlag(distractItem);
   stream->writeFlag(collideWithProps);
   stream->writeFlag(collideWithActors);
   stream->write(distractedAttackCount);
   stream->write(closeDistance);
   // The leading flag tells the reader whether an id follows. The id goes relative to
   // DataBlockObjectIdFirst so that it fits the bit size: first + 5 travels as 5, and unpackData
   // adds the base again.
   if (stream->writeFlag(particleEmitter != nullptr))
      stream->writeInt(std::uint32_t(particleEmitter->getId() - DataBlockObjectIdFirst), DataBlockObjectIdBitSize);
   stream->write(particleOffset.x);
   stream->write(particleOffset.y);
   stream->write(particleOffset.z);
}

void CombatItemData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&stopTime);
   sticky = stream->readFlag();
   distractItem = stream->readFlag();
   collideWithProps = stream->readFlag();
   collideWithActors = stream->readFlag();
   stream->read(&distractedAttackCount);
   stream->read(&closeDistance);
   // Cleared so that onAdd sees no pointer and resolves the id read next.
   particleEmitter = nullptr;
   mEmitterId = stream->readFlag() ? SimObjectId(stream->readInt(DataBlockObjectIdBitSize)) + DataBlockObjectIdFirst : 0;
   stream->read(&particleOffset.x);
   stream->read(&particleOffset.y);
   stream->read(&particleOffset.z);
}
