#pragma once
// AdventureItemData: the shape data block of an adventure item, naming the GameState field
// that counts it. Sent to the client side with the data blocks. Main thread only.

#include "game/shapeBase/shapeBaseData.h"

class AdventureItemData : public ShapeBaseData {
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(AdventureItemData);
   static void initPersistFields();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   StringTableEntry gameStateFieldName = nullptr;
};
