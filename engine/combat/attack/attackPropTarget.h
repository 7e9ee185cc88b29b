#pragma once
// What an attack needs of a prop it hits: where it stands and its pending damage. The
// combat cover props implement it; attacks take props whose class the rules accept as
// combat props and that implement this.

#include "math/mPoint3.h"

#include <cstdint>

class AttackPropTarget {
public:
   virtual ~AttackPropTarget() = default;
   virtual Point3F getAttackPosition() const = 0;
   virtual void setPendingDamage(std::int32_t amount) = 0;
   // Hit points lowered by the pending damage (not below 0), then the destruction test.
   virtual void applyPendingDamage() = 0;
};
