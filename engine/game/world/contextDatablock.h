#pragma once
// ContextDatablock: one click-to-interact option (an entry of the popup that opens when the
// player clicks an object). Its four texts are data for the scripts; the game view reads only
// "Direction", which marks an option leading to another cell. Sent to clients with the other
// data blocks. TypeContextDatablockPtr is the reference type of the "Contexts" fields.
//
// Lifetimes: the Sim layer's. Main thread only.

#include "console/sim/dataBlockTypes.h"
#include "console/sim/simBase.h"

class ContextDatablock : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(ContextDatablock);
   static void initPersistFields();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // True when "Direction" is neither empty nor "map" (in any case): the option leads to
   // another cell.
   bool leadsToAnotherCell() const;

   StringTableEntry mIcon;
   StringTableEntry mCommand;
   StringTableEntry mDirection;
   StringTableEntry mCondition;

   ContextDatablock();
};

DeclareConsoleType(TypeContextDatablockPtr)
