#pragma once
// Behaviours: invisible game objects that work on the other members of their group. A
// behaviour collects again whenever a member joins or leaves its group (clear, then every
// other member offered to addObject in group order, then reset); each kind takes what it
// needs. `Name` is a wildcard filter ("*" and "?", case ignored) on the names of the
// characters a behaviour handles; an empty one lets every name pass.
//
// Lifetimes: the Sim layer's; what a behaviour takes is only referenced (references go null
// when their object is deleted). Collecting runs on server objects only. Main thread only.

#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"

class BehaviourBaseData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(BehaviourBaseData);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   bool activeOnStartup = false;
};

class BehaviourBase : public ShapeBase {
   typedef ShapeBase Parent;

public:
   DECLARE_CONOBJECT(BehaviourBase);
   static void initPersistFields();

   // Enabled := the data block's activeOnStartup; false for a data block of another kind.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void onGroupMemberAdded(SimObject* member) override;
   void onGroupMemberRemoved(SimObject* member) override;

   // One group member offered while collecting; the base takes nothing.
   virtual void addObject(SimObject*) {}
   // Forgets everything taken.
   virtual void clear() {}
   // Prepares after collecting.
   virtual void reset() {}

   // Clear, offer every other member of the group, reset (server objects only).
   void collect();
   // True when Name is empty or the text matches it as a wildcard pattern (case ignored).
   bool nameAccepts(const char* text) const;

   bool isEnabled() const { return mEnabled; }
   void setEnabled(bool on) { mEnabled = on; }
   StringTableEntry getNamePattern() const { return mNamePattern; }

protected:
   bool mEnabled = false;
   StringTableEntry mNamePattern = nullptr;
};
