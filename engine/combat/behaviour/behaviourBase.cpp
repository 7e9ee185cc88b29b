/*
 * Gives behaviours their shared base: the enabled flag, the name filter and the collecting of
 * group members. Every join or leave rebuilds the whole collection through clear, addObject and
 * reset, so derived kinds need not handle single changes.
 */
#include "combat/behaviour/behaviourBase.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "net/bitStream.h"

IMPLEMENT_CO_DATABLOCK_V1(BehaviourBaseData);
IMPLEMENT_CO_NETOBJECT_V1(BehaviourBase);

void BehaviourBaseData::initPersistFields()
{
   Parent::initPersistFields();
   addField("activeOnStartup", TypeBool, FieldOf(BehaviourBaseData, activeOnStartup));
}

void BehaviourBaseData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // One flag after the parent's data; unpackData has to read it at the same place.
   stream->writeFlag(activeOnStartup);
}

void BehaviourBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   activeOnStartup = stream->readFlag();
}

void BehaviourBase::initPersistFields()
{
   Parent::initPersistFields();
   addField("Enabled", TypeBool, FieldOf(BehaviourBase, mEnabled));
   addField("Name", TypeString, FieldOf(BehaviourBase, mNamePattern), "Wildcard filter on character names.");
}

bool BehaviourBase::onNewDataBlock(GameBaseData* dataBlock)
{
   auto* data = dynamic_cast<BehaviourBaseData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(dataBlock))
      return false;
   // Replaces whatever Enabled held before, so a value set by script lasts only if it is set after
   // the data block.
   mEnabled = data->activeOnStartup;
   return true;
}

void BehaviourBase::onGroupMemberAdded(SimObject*)
{
   collect();
}

void BehaviourBase::onGroupMemberRemoved(SimObject*)
{
   collect();
}

void BehaviourBase::collect()
{
   if (isGhost())
      return;
   clear();
   if (SimGroup* group = getGroup()) {
      // addObject may not change the group, but hold a copy: a taken object's callbacks might.
      const std::vector<SimObject*> members(group->begin(), group->end());
      for (SimObject* member : members)
         if (member != this)
            addObject(member);
   }
   // Runs even without a group, so derived kinds then prepare with nothing collected.
   reset();
}

bool BehaviourBase::nameAccepts(const char* text) const
{
   if (!mNamePattern || !*mNamePattern)
      return true;
   // A missing name is matched as empty text: "*" lets it pass, while "guard*" does not.
   return Con::matchPattern(mNamePattern, text ? text : "");
}
