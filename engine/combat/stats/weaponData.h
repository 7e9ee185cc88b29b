#pragma once
// WeaponData: a weapon's prop shapes, the nodes they lock to and its power rating, which a
// per-weapon script method may adjust. A named weapon gets its own script namespace under
// the class. Sent to the client side with the data blocks. Main thread only.

#include "console/sim/simBase.h"

#include <cstdint>

class WeaponData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(WeaponData);
   static void initPersistFields();
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // The answer of the script method "getAdjustedWeaponPowerRating" read as a number, or
   // weaponPowerRating when it answers nothing.
   float getAdjustedWeaponPowerRating();

   StringTableEntry propName = nullptr;
   StringTableEntry secondPropName = nullptr;
   StringTableEntry lockNode = nullptr;
   StringTableEntry secondLockNode = nullptr;
   std::int32_t propMountNodeIndex = 0;
   std::int32_t secondPropMountNodeIndex = 1;
   bool unmountSecondProp = true;
   bool persistent = false;
   bool isGun = false;
   float weaponPowerRating = 1.0f;
};
