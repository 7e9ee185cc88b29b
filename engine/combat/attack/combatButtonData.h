#pragma once
// CombatButtonData: the data block of a combat menu button. Script reads its two fields; a
// named button gets its own script namespace under the class. Nothing goes over the network.

#include "console/sim/simBase.h"

#include <cstdint>

class CombatButtonData : public SimDataBlock {
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(CombatButtonData);
   static void initPersistFields();
   bool onAdd() override;

   std::int32_t buttonTextID = 0;
   StringTableEntry menuName = nullptr;
};
