/*
 * Decides which characters and props each kind of attack hits, and builds the triangles that show
 * an arc or an area. The aim point mTargetPosition and the selected character or prop must be set
 * before gathering, since the tests here read them. Gathering walks the given party and, when
 * canDamageFriends is set, the other party of the current director as well. Characters come before
 * props: the arc's prop pass looks at the number of characters already gathered.
 */
#include "combat/attack/attackKinds.h"

#include "combat/attack/attackPropTarget.h"
#include "combat/director/combatDirector.h"
#include "combat/party/party.h"
#include "console/consoleTypes.h"
#include "game/player/player.h"

#include <cmath>
#include <numbers>

IMPLEMENT_CONOBJECT(ArcAttack);
IMPLEMENT_CONOBJECT(AreaAttack);
IMPLEMENT_CONOBJECT(PartyAttack);
IMPLEMENT_CONOBJECT(SingleTargetAttack);
IMPLEMENT_CONOBJECT(SpecialSingleTargetAttack);
IMPLEMENT_CONOBJECT(TeamUpSpecialAttack);

namespace {

// Compared with squared offsets, so it stands for 0.01 units on each axis.
constexpr float kTinySquared = 0.0001f;
constexpr float kOutlineLift = 0.5f;

// Heading in the horizontal plane, from +y toward +x.
float headingOf(const Point3F& d)
{
   // x is the first argument, so +y gives 0 and +x gives about 1.571. The arc outline inverts this
   // with sin for x and cos for y.
   return std::atan2(d.x, d.y);
}

// Calls f on each present member of the party in slot order.
template <class F>
void forEachMember(const Party* party, F&& f)
{
   if (!party)
      return;
   for (std::int32_t slot = 0; slot < std::int32_t(party->getMemberCount()); ++slot)
      if (Player* member = party->getMember(slot))
         f(*member);
}

// The party across from this one under the current director; null without one.
Party* friendsOf(const Party* party)
{
   const CombatDirector* director = CombatDirector::current();
   return director ? director->otherParty(party) : nullptr;
}

// Calls f on each prop candidate of the group.
template <class F>
void forEachProp(SimGroup* props, F&& f)
{
   if (!props)
      return;
   // Both views of the prop are handed on: addProp takes the object, while the position comes from
   // the interface.
   for (SimObject* object : *props)
      if (AttackPropTarget* prop = Attack::asPropTarget(object))
         f(object, *prop);
}

} // namespace

//------------------------------------------------------------------------------ arc

bool ArcAttack::isInArc(const Point3F& origin, const Point3F& aim, const Point3F& candidate) const
{
   const Point3F d = candidate - origin;
   // The distance includes height, although the heading below does not. Written as a negated
   // less-than, the test also refuses a NaN distance.
   if (!(d.len() < float(arcRadius)))
      return false;
   float delta = headingOf(d) - headingOf(aim - origin);
   constexpr float pi = std::numbers::pi_v<float>;
   // Brings the difference back into -pi..pi so that arcs across the +-pi seam work. Headings 3.0
   // and -3.0 differ by 6.0, which becomes about -0.283 and lies within a half-angle of 1.
   while (delta > pi)
      delta -= 2.0f * pi;
   while (delta < -pi)
      delta += 2.0f * pi;
   return std::fabs(delta) < float(arcHalfAngle);
}

void ArcAttack::gatherTargets(Player* attacker, Party* party)
{
   const Point3F origin = attacker->getWorldPosition();
   forEachMember(party, [&](Player& member) {
      // Members of the given party must pass isEligible as well as the arc; the friends below are
      // tested by the arc alone.
      if (isEligible(member) && isInArc(origin, mTargetPosition, member.getWorldPosition()))
         addTarget(&member);
   });
   if (!canDamageFriends)
      return;
   // The attacker itself is no friend to hit.
   forEachMember(friendsOf(party), [&](Player& member) {
      if (&member != attacker && isInArc(origin, mTargetPosition, member.getWorldPosition()))
         addTarget(&member);
   });
}

void ArcAttack::gatherPropTargets(Player* attacker, SimGroup* props)
{
   // Reset before the early return, so that an arc which hit no character ends with no props
   // either. gatherTargets must therefore have run first.
   mPropCount = 0;
   if (!props || mTargetCount == 0)
      return;
   const Point3F origin = attacker->getWorldPosition();
   forEachProp(props, [&](SimObject* object, AttackPropTarget& prop) {
      if (isInArc(origin, mTargetPosition, prop.getAttackPosition()))
         addProp(object);
   });
}

void ArcAttack::buildDebugShape(std::vector<Point3F>& points, const Player* attacker) const
{
   const Player* targeted = getTargetedPlayer();
   if (!targeted || !attacker)
      return;
   const float start = headingOf(targeted->getWorldPosition() - attacker->getWorldPosition()) - float(arcHalfAngle);
   // Ten slices span the full arc. With a half-angle of 1 each is 0.2 radians wide, running from
   // the target's heading minus 1 to plus 1.
   const float step = 2.0f * float(arcHalfAngle) / 10.0f;
   const float r = float(arcRadius);
   for (int k = 0; k < 10; ++k) {
      const float a = start + float(k) * step;
      const float b = a + step;
      points.emplace_back(0.0f, 0.0f, kOutlineLift);
      points.emplace_back(r * std::sin(b), r * std::cos(b), kOutlineLift);
      points.emplace_back(r * std::sin(a), r * std::cos(a), kOutlineLift);
   }
}

//------------------------------------------------------------------------------ area

void AreaAttack::initPersistFields()
{
   Parent::initPersistFields();
   addField("radius", TypeS32, FieldOf(AreaAttack, radius), "Reach around the aim point.");
}

void AreaAttack::gatherTargets(Player*, Party* party)
{
   const Point3F centre = mTargetPosition;
   const float r = float(radius);
   forEachMember(party, [&](Player& member) {
      const Point3F d = member.getWorldPosition() - centre;
      const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
      // Height is ignored and the capsule widens the reach: with radius 10 and a capsule of 0.5, a
      // member is hit up to 10.5 away.
      if (isEligible(member) && horizontal <= r + member.getCapsuleRadius())
         addTarget(&member);
   });
   if (!canDamageFriends)
      return;
   forEachMember(friendsOf(party), [&](Player& member) {
      const Point3F d = member.getWorldPosition() - centre;
      // Friends are measured in three dimensions and without the capsule. The tolerance matters
      // for tiny radii: at radius 0, a friend 0.005 off the centre still counts.
      const bool atCentre = d.x * d.x <= kTinySquared && d.y * d.y <= kTinySquared && d.z * d.z <= kTinySquared;
      if (atCentre || d.len() <= r)
         addTarget(&member);
   });
}

void AreaAttack::gatherPropTargets(Player*, SimGroup* props)
{
   mPropCount = 0;
   SimObject* targeted = getTargetedProp();
   // The selected prop goes in first, whatever its distance and even if it is not in the group.
   // The loop then skips it so it is not added twice.
   if (asPropTarget(targeted))
      addProp(targeted);
   const float r = float(radius);
   forEachProp(props, [&](SimObject* object, AttackPropTarget& prop) {
      if (object != targeted && (prop.getAttackPosition() - mTargetPosition).len() <= r)
         addProp(object);
   });
}

void AreaAttack::buildDebugShape(std::vector<Point3F>& points, const Player* attacker) const
{
   // The outline is centred on the first gathered character, so it stays empty until gatherTargets
   // has found one.
   const Player* first = getTarget(0);
   if (!first || !attacker)
      return;
   const Point3F m = first->getWorldPosition() - attacker->getWorldPosition();
   const float r = float(radius);
   // 18 steps of this many radians add up to about 6.2832, a full turn.
   constexpr float step = 0.34906587f;
   for (int k = 0; k < 18; ++k) {
      const float a = float(k) * step;
      // Computed from k + 1 rather than a + step, so that neighbouring slices share exactly the
      // same edge.
      const float b = float(k + 1) * step;
      points.emplace_back(m.x, m.y, kOutlineLift);
      points.emplace_back(r * std::cos(a) + m.x, r * std::sin(a) + m.y, kOutlineLift);
      points.emplace_back(r * std::cos(b) + m.x, r * std::sin(b) + m.y, kOutlineLift);
   }
}

//------------------------------------------------------------------------------ party and single

void PartyAttack::gatherTargets(Player*, Party* party)
{
   // No distance test: position plays no part, only isEligible.
   forEachMember(party, [&](Player& member) {
      if (isEligible(member))
         addTarget(&member);
   });
}

void SingleTargetAttack::gatherTargets(Player*, Party*)
{
   // A selected character wins over a selected prop; with neither, nothing is added.
   if (Player* targeted = getTargetedPlayer())
      addTarget(targeted);
   else if (SimObject* prop = getTargetedProp())
      addProp(prop);
}

void SingleTargetAttack::gatherOpponentTarget(Player* attacker, Party*)
{
   Player* opponent = attacker->getOpponent();
   // The old targets go before the opponent is looked at, so an attacker without one ends with no
   // target and no selection. The attacker itself must not be null.
   clearTargets();
   mTargetedPlayer = opponent;
   mTargetedProp = nullptr;
   if (!opponent)
      return;
   mTargetPosition = opponent->getWorldPosition();
   addTarget(opponent);
}
