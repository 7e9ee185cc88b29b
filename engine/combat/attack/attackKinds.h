/*
 * Declares the kinds as overrides of Attack's gathering and outline hooks. Arc and area attacks
 * choose by position and cover props too, a party attack takes every eligible member, and the
 * single-target kinds use the selection made beforehand or the attacker's opponent.
 */
#pragma once
// The attack kinds: they differ only in how they gather targets and in their outline.

#include "combat/attack/attack.h"

class ArcAttack : public Attack {
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(ArcAttack);
   void gatherTargets(Player* attacker, Party* party) override;
   void gatherPropTargets(Player* attacker, SimGroup* props) override;
   void buildDebugShape(std::vector<Point3F>& points, const Player* attacker) const override;
   // Strictly inside the radius and strictly within the half-angle of the aim heading.
   bool isInArc(const Point3F& origin, const Point3F& aim, const Point3F& candidate) const;

   std::int32_t arcRadius = 20;
   // In radians, compared directly with the heading difference. The default 1 gives an arc of 2
   // radians, about 115 degrees; from 4 upward every heading passes, since the difference never
   // exceeds pi.
   std::int32_t arcHalfAngle = 1;
};

class AreaAttack : public Attack {
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(AreaAttack);
   static void initPersistFields();
   void gatherTargets(Player* attacker, Party* party) override;
   void gatherPropTargets(Player* attacker, SimGroup* props) override;
   void buildDebugShape(std::vector<Point3F>& points, const Player* attacker) const override;

   std::int32_t radius = 10;
};

class PartyAttack : public Attack {
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(PartyAttack);
   void gatherTargets(Player* attacker, Party* party) override;
};

class SingleTargetAttack : public Attack {
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(SingleTargetAttack);
   void gatherTargets(Player* attacker, Party* party) override;
   void gatherOpponentTarget(Player* attacker, Party* party) override;
};

// Adds no behaviour to SingleTargetAttack; it exists as a class of its own for script to create.
class SpecialSingleTargetAttack : public SingleTargetAttack {
   typedef SingleTargetAttack Parent;

public:
   DECLARE_CONOBJECT(SpecialSingleTargetAttack);
};

class TeamUpSpecialAttack : public SingleTargetAttack {
   typedef SingleTargetAttack Parent;

public:
   DECLARE_CONOBJECT(TeamUpSpecialAttack);
};
