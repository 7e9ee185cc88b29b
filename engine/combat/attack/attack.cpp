/*
 * Runs an attack from trigger to damage. attackTrigger() resets the working state and has the
 * virtual hooks fill the target and prop lists; calculateDamage() then leaves a pending amount on
 * each target, modifyDamage() and attemptBlock() can change it, and applyDamage() makes it real.
 * The lists and mTargetPosition are shared by these steps, and the select and aim methods empty
 * the lists. Script callbacks run in the middle of several steps and may delete the attack or a
 * target, so object pointers are held through SimObjectPtr and tested again afterwards.
 */
#include "combat/attack/attack.h"

#include "combat/attack/attackDebugRenderer.h"
#include "combat/attack/attackPropTarget.h"
#include "combat/combatRules.h"
#include "combat/cover/combatStatePropInstance.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/player/player.h"
#include "math/mRandom.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CONOBJECT(Attack);

namespace {

constexpr float kKnockbackSpeed = 50.0f;
constexpr float kKnockbackSeconds = 0.25f;
constexpr float kTinyLength = 0.0001f;

std::int32_t truncated(double value)
{
   // Rounds toward zero: 7.9 gives 7 and -7.9 gives -7.
   return std::int32_t(std::trunc(value));
}

} // namespace

void Attack::initPersistFields()
{
   Parent::initPersistFields();
   addField("weaponRatingMin", TypeS32, FieldOf(Attack, weaponRatingMin));
   addField("weaponRatingMax", TypeS32, FieldOf(Attack, weaponRatingMax));
   addField("hardDamageAmount", TypeS32, FieldOf(Attack, hardDamageAmount), "Fixed damage when above 0.");
   addField("scriptedDamage", TypeBool, FieldOf(Attack, scriptedDamage), "Damage from calculateScriptedDamage.");
   addField("modifiedScriptedDamage", TypeBool, FieldOf(Attack, modifiedScriptedDamage));
   addField("damageModifier", TypeF32, FieldOf(Attack, damageModifier));
   addField("closeDistance", TypeF32, FieldOf(Attack, closeDistance));
   addField("movementTime", TypeS32, FieldOf(Attack, movementTime));
   addField("anticipationTime", TypeS32, FieldOf(Attack, anticipationTime));
   addField("initiativePoints", TypeS32, FieldOf(Attack, initiativePoints));
   addField("blockable", TypeBool, FieldOf(Attack, blockable));
   addField("counterattackTime", TypeS32, FieldOf(Attack, counterattackTime));
   addField("blockFailureTime", TypeS32, FieldOf(Attack, blockFailureTime));
   addField("blockSuccessTime", TypeS32, FieldOf(Attack, blockSuccessTime));
   addField("blockPartialSuccessTime", TypeS32, FieldOf(Attack, blockPartialSuccessTime));
   addField("appliesForce", TypeBool, FieldOf(Attack, appliesForce), "Knock-back when damage is applied.");
   addField("minigame", TypeString, FieldOf(Attack, minigame));
   addField("isMagic", TypeBool, FieldOf(Attack, isMagic));
   addField("isRanged", TypeBool, FieldOf(Attack, isRanged));
   addField("isHealing", TypeBool, FieldOf(Attack, isHealing));
   addField("turnTowardTarget", TypeBool, FieldOf(Attack, turnTowardTarget));
   addField("canDamageFriends", TypeBool, FieldOf(Attack, canDamageFriends));
   addField("debugRenderingOn", TypeBool, FieldOf(Attack, debugRenderingOn));
   addField("propName", TypeString, FieldOf(Attack, propName));
}

bool Attack::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // An unnamed attack, or one whose link is refused, keeps the namespace it already has.
   if (const char* own = getName(); own && *own)
      if (Con::linkNamespacesByName(getClassName(), own))
         setNamespace(Con::lookupNamespace(own));
   return true;
}

//------------------------------------------------------------------------------ targets

void Attack::gatherTargets(Player*, Party*) {}

void Attack::gatherOpponentTarget(Player*, Party*) {}

void Attack::gatherPropTargets(Player*, SimGroup*) {}

void Attack::buildDebugShape(std::vector<Point3F>&, const Player*) const {}

void Attack::clearTargets()
{
   // Every slot is nulled, not just the counts reset, so no reference to an old target lingers.
   for (auto& target : mTargets)
      target = nullptr;
   for (auto& prop : mProps)
      prop = nullptr;
   mTargetCount = 0;
   mPropCount = 0;
}

bool Attack::addTarget(Player* character)
{
   if (!character || mTargetCount >= kMaxTargets)
      return false;
   for (std::uint32_t i = 0; i < mTargetCount; ++i)
      if (mTargets[i].get() == character)
         return false;
   // A target deleted later leaves its slot null but still counted. Indices therefore stay stable
   // for attemptBlock(), and the slot is not reused before clearTargets().
   mTargets[mTargetCount++] = character;
   return true;
}

bool Attack::addProp(SimObject* prop)
{
   if (!prop || mPropCount >= kMaxProps)
      return false;
   for (std::uint32_t i = 0; i < mPropCount; ++i)
      if (mProps[i].get() == prop)
         return false;
   mProps[mPropCount++] = prop;
   return true;
}

Player* Attack::getTarget(std::uint32_t index) const
{
   // The downcast relies on addTarget() accepting only Player pointers.
   return index < mTargetCount ? static_cast<Player*>(mTargets[index].get()) : nullptr;
}

SimObject* Attack::getProp(std::uint32_t index) const
{
   return index < mPropCount ? mProps[index].get() : nullptr;
}

Player* Attack::getAttacker() const
{
   return static_cast<Player*>(mAttacker.get());
}

Player* Attack::getTargetedPlayer() const
{
   return static_cast<Player*>(mTargetedPlayer.get());
}

std::int32_t Attack::getNumProps() const
{
   // Counting stops at the first empty name: with names in slots 0, 1 and 3 the answer is 2.
   std::int32_t count = 0;
   while (count < std::int32_t(kMaxProps) && propName[count] && *propName[count])
      ++count;
   return count;
}

bool Attack::isEligible(const Player& member) const
{
   // Only the shield matching the attack's kind counts, and it keeps out healing too; isHealing
   // lifts just the hit point condition.
   const bool shielded = isRanged ? member.mRangedAttackProtected : member.mMeleeAttackProtected;
   return !shielded && (member.getHitPoints() > 0 || isHealing);
}

AttackPropTarget* Attack::asPropTarget(SimObject* object)
{
   // Null, or an object of another class, comes out as null, so callers need to test only the
   // result.
   return dynamic_cast<CombatStatePropInstance*>(object);
}

//------------------------------------------------------------------------------ trigger and aim

void Attack::attackTrigger(Player* attacker, Party* party, bool useOpponent, SimGroup* props,
                           AttackDebugRenderer* renderer)
{
   if (!attacker)
      return;
   // Without a party only the outline is shown.
   if (party) {
      // What the last use left behind must go before the hooks run: addTarget() refuses duplicates
      // and a full list, so old entries would crowd out new ones.
      damageScale = 0.0f;
      blockLocked = false;
      damageApplied = false;
      blockResult = -1;
      mAttacker = attacker;
      clearTargets();
      if (useOpponent)
         gatherOpponentTarget(attacker, party);
      else
         gatherTargets(attacker, party);
      gatherPropTargets(attacker, props);
   }
   // Comes after the gathering, so the renderer sees the new targets when there is a party.
   if (renderer && debugRenderingOn)
      renderer->show(*this, *attacker);
}

void Attack::selectTarget(Player* character)
{
   clearTargets();
   mTargetedPlayer = character;
   mTargetedProp = nullptr;
   // A snapshot: the aim point does not follow the character, and applyDamage() later pushes
   // targets away from it.
   mTargetPosition = character->getWorldPosition();
   // Called last, with the lists already empty, so targets that script adds in the callback are
   // kept.
   Con::callMethod(this, "onTargetSelect", {character->getIdString()});
}

void Attack::selectProp(SimObject* prop)
{
   AttackPropTarget* target = asPropTarget(prop);
   clearTargets();
   // An object that is no attack prop leaves nothing selected and the aim at the origin.
   mTargetedProp = target ? prop : nullptr;
   mTargetedPlayer = nullptr;
   mTargetPosition = target ? target->getAttackPosition() : Point3F(0, 0, 0);
}

void Attack::aimAtPoint(const Point3F& point)
{
   clearTargets();
   mTargetedPlayer = nullptr;
   mTargetedProp = nullptr;
   mTargetPosition = point;
}

//------------------------------------------------------------------------------ damage

std::int32_t Attack::callForInt(const char* callback)
{
   // strtol stops at the first character that is no digit, so an answer of "12.7" counts as 12.
   return std::int32_t(std::strtol(Con::callMethod(this, callback), nullptr, 10));
}

void Attack::factorsFor(Player& target, float& weakness, float& resistance)
{
   const char* data = target.getDataBlock() ? target.getDataBlock()->getIdString() : "0";
   // Both ids are copied because the first callback may delete the target while the second call
   // still needs them.
   const std::string dataId = data;
   const std::string targetId = target.getIdString();
   weakness = std::strtof(Con::callMethod(this, "exploitsWeakness", {dataId.c_str(), targetId.c_str()}), nullptr);
   resistance = std::strtof(Con::callMethod(this, "isResisted", {dataId.c_str(), targetId.c_str()}), nullptr);
}

// Works out the damage once and leaves it as pending damage on targets and props. Further calls
// return the cached result, without a new roll, until applyDamage() clears the cache. The return
// value is the pending damage of the last target handled, not a sum.
std::int32_t Attack::calculateDamage(std::int32_t combat, std::int32_t percent, std::int32_t magic,
                                     bool targetsArePlayers, float addend, float targetFactor)
{
   if (damageCached)
      return cachedDamage;
   // Turns null if a callback deletes this attack; the calculation is then given up with 0.
   SimObjectPtr<SimObject> self(this);
   const auto setPropDamage = [this](std::int32_t amount) {
      // Props take the plain amount, without weakness or resistance, and a negative one becomes 0.
      for (std::uint32_t i = 0; i < mPropCount; ++i)
         if (AttackPropTarget* prop = asPropTarget(getProp(i)))
            prop->setPendingDamage(amount < 0 ? 0 : amount);
   };

   // Fixed or scripted damage bypasses the roll, the modifier and the percentage; the script's
   // answer wins when both are set. Callers get 0 here and must read the amounts from the targets.
   if (hardDamageAmount > 0 || scriptedDamage) {
      const std::int32_t amount = scriptedDamage ? callForInt("calculateScriptedDamage") : hardDamageAmount;
      for (std::uint32_t i = 0; i < mTargetCount && self; ++i) {
         Player* target = getTarget(i);
         if (!target)
            continue;
         float weakness = 0.0f, resistance = 0.0f;
         // factorsFor() runs two script callbacks, either of which may delete the target.
         SimObjectPtr<SimObject> held(target);
         factorsFor(*target, weakness, resistance);
         if (held)
            target->setPendingDamage(amount, weakness, resistance);
      }
      if (!self)
         return 0;
      setPropDamage(amount);
      damageCached = true;
      cachedDamage = 0;
      return 0;
   }

   std::int32_t roll = weaponRatingMin;
   if (weaponRatingMax < weaponRatingMin)
      Con::printError("Attack %s: weaponRatingMax %d is below weaponRatingMin %d; the roll is the minimum.",
                      getName() ? getName() : getIdString(), int(weaponRatingMax), int(weaponRatingMin));
   else {
      const std::uint32_t u = std::uint32_t(MRandomLCG::shared().randI());
      // The + 1 makes both ends possible: 10 to 20 gives a span of 11, and a u of 25 leaves 3, so
      // the roll is 13.
      const std::uint32_t span = std::uint32_t(std::int64_t(weaponRatingMax) - weaponRatingMin + 1);
      roll = std::int32_t(std::int64_t(weaponRatingMin) + (u % span));
   }
   std::int32_t bonus = 0;
   // The bonus enters only the rolled formula below; healing and modifiedScriptedDamage leave it
   // out.
   if (Player* attacker = getAttacker())
      bonus = Con::getIntVariable("$KORUB::Combat::OverKillBonus", 0) * attacker->addWeaponDamageBonus(0);

   std::int32_t damage = 0;
   if (isHealing)
      damage = roll;
   else {
      // For example, a damageModifier of 1.5, combat 10, addend 2 and roll 13 give 1.5 * 25 =
      // 37.5, cut to 37 before the bonus is added.
      if (modifiedScriptedDamage) {
         damage = callForInt("calculateModifiedScriptedDamage");
         if (!self)
            return 0;
      }
      else
         damage = truncated(double(damageModifier) * (double(isMagic ? magic : combat) + double(addend) + roll)) + bonus;
      // Also applies to the scripted amount. 37 with 20 percent becomes 37 + 740 / 100 = 44; the
      // product is taken in 64 bits so that it cannot overflow.
      if (percent != 0)
         damage = std::int32_t(std::int64_t(damage) + std::int64_t(damage) * percent / 100);
   }

   // Deleted targets and those without hit points are not counted, though the latter still get
   // their pending damage computed below.
   std::uint32_t living = 0;
   for (std::uint32_t i = 0; i < mTargetCount; ++i)
      if (const Player* target = getTarget(i); target && target->getHitPoints() > 0)
         ++living;
   // With nobody standing and no props, as when healing a fallen member, the rules are given 1
   // instead of 0.
   if (living == 0 && mPropCount == 0)
      living = 1;

   std::int32_t result = 0;
   for (std::uint32_t i = 0; i < mTargetCount && self; ++i) {
      Player* target = getTarget(i);
      if (!target)
         continue;
      float weakness = 0.0f, resistance = 0.0f;
      SimObjectPtr<SimObject> held(target);
      factorsFor(*target, weakness, resistance);
      if (!held)
         continue;
      target->computePendingDamage(damage, targetsArePlayers, isHealing, targetFactor, weakness, resistance, living);
      result = target->mPendingDamage;
   }
   if (!self)
      return 0;
   // Healing never reaches props.
   if (!isHealing)
      setPropDamage(damage);
   damageCached = true;
   cachedDamage = result;
   return result;
}

// Applies what calculateDamage() left pending, characters first and props after them. Shields are
// checked again here, since addTarget() does not look at them; a shielded target is passed over
// without callback, damage or knock-back.
void Attack::applyDamage()
{
   SimObjectPtr<SimObject> self(this);
   for (std::uint32_t i = 0; i < mTargetCount && self; ++i) {
      Player* target = getTarget(i);
      if (!target || (isRanged ? target->mRangedAttackProtected : target->mMeleeAttackProtected))
         continue;
      SimObjectPtr<SimObject> held(target);
      // Script hears of the hit before the hit points change, and only when there is damage to
      // take.
      if (target->mPendingDamage > 0)
         Con::callMethod(this, "onTargetDamaged", {target->getIdString()});
      if (!self || !held)
         continue;
      target->applyPendingDamage();
      // Applying the damage may itself get the target deleted, hence the second test of held.
      if (!held || !appliesForce)
         continue;
      const Point3F away = target->getWorldPosition() - mTargetPosition;
      const float length = away.len();
      // On the aim point there is no direction to push along.
      if (length <= kTinyLength)
         continue;
      // The first factor makes a unit vector and the second sets the speed, which falls with
      // distance: 25 at 2 units from the aim point, 10 at 5 units.
      target->setKnockback(away * (1.0f / length) * (kKnockbackSpeed / length), kKnockbackSeconds);
   }
   if (!self)
      return;
   for (std::uint32_t i = 0; i < mPropCount; ++i)
      if (AttackPropTarget* prop = asPropTarget(getProp(i)))
         prop->applyPendingDamage();
   // During this callback the cache is still set and damageApplied still false, so
   // calculateDamage() called from it returns the old result.
   Con::callMethod(this, "onDamageApplied");
   if (!self)
      return;
   damageCached = false;
   cachedDamage = 0;
   damageApplied = true;
}

void Attack::modifyDamage(float factor)
{
   // Only the characters' pending damage is scaled, so this belongs between calculateDamage() and
   // applyDamage(); props keep their amount.
   damageScale = factor;
   for (std::uint32_t i = 0; i < mTargetCount; ++i)
      if (Player* target = getTarget(i))
         target->scalePendingDamage(factor);
}

//------------------------------------------------------------------------------ blocking

std::int32_t Attack::attemptBlock(std::int32_t targetIndex, bool final)
{
   blockResult = -1;
   if (blockLocked)
      return -1;
   // Locked before any callback runs, so an attempt made from within onCounterattack is already
   // refused. attackTrigger() with a party unlocks it.
   if (final)
      blockLocked = true;
   // The sign is tested before the cast, which would turn -1 into a huge index.
   Player* target = targetIndex >= 0 ? getTarget(std::uint32_t(targetIndex)) : nullptr;
   const bool blocks = blockState == Counterattack || blockState == Blockable || blockState == PartiallyBlockable;
   // A missing target is reported, but the attempt goes on: blockResult is still set and only the
   // reduction is left out.
   if (blocks && !target)
      Con::printError("Attack %s: attemptBlock with target index %d outside its %u targets.",
                      getName() ? getName() : getIdString(), int(targetIndex), unsigned(mTargetCount));
   switch (blockState) {
   case Counterattack: {
      blockResult = Counterattack;
      SimObjectPtr<SimObject> self(this);
      SimObjectPtr<SimObject> held(target);
      const char* answer = Con::callMethod(this, "onCounterattack");
      if (!self)
         return -1;
      // Only an answer starting with 0 turns the counterattack into a plain block; an empty answer
      // leaves it standing.
      if (answer[0] == '0')
         blockResult = Blockable;
      // held covers a target deleted by the callback.
      if (held && target)
         target->applyBlockReduction(blockResult == Counterattack);
      break;
   }
   case Blockable:
      if (target)
         target->applyBlockReduction(false);
      blockResult = Blockable;
      break;
   case PartiallyBlockable:
      if (target)
         target->applyPartialBlockReduction();
      blockResult = PartiallyBlockable;
      break;
   default:
      blockResult = Unblockable;
      break;
   }
   return blockResult;
}

void Attack::checkForAIBlock(Player* character)
{
   if (!character)
      return;
   // The draw only chooses the kind of block the character rolls for; blockResult and blockLocked
   // stay as they are.
   const bool partial = MRandomLCG::shared().randI(0, 1) == 0;
   character->rollAIBlock(partial);
}
