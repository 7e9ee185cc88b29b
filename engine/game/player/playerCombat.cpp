// Player: what a fight needs of a character: its combat and party flags, encounters by
// proximity, the AI's attack choice, opponents and targets, the weapon and its bonus, the hit
// counter, initiative fills and the level-stat gains. Server-side; the fight's own objects
// are reached through CombatRules.
#include "game/player/player.h"

#include "combat/combatRules.h"
#include "combat/attack/attack.h"
#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/cover/combatStatePropInstance.h"
#include "combat/encounter/encounter.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "combat/items/combatItem.h"
#include "console/console.h"
#include "game/player/playerData.h"
#include "game/shapeBase/shapeBaseImageData.h"
#include "game/stateProp/stateProp.h"
#include "game/stateProp/statePropInstance.h"
#include "math/mRandom.h"
#include "sim/marker.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace {

// Without a modifier the six columns add up to 96, so a roll of 96 to 99 matches none of them and
// keeps the initial choice, column 0. That column thus gets 20 rolls in 100 and the others 16
// each.
constexpr std::int32_t kDefaultAttackOdds = 16;
constexpr std::int32_t kAttackColumns = 6;

// Scans down from the last column, so the result is the highest filled column plus one and gaps
// below it still count: attacks in columns 0 and 3 alone give 4. Column 0 is not examined, which
// makes 1 the smallest answer.
std::int32_t countOfferedAttacks(const LevelStatRecord& record)
{
   for (std::int32_t i = LevelStatRecord::kAttackCount - 1; i >= 1; --i)
      if (record.attacks[i] && *record.attacks[i])
         return i + 1;
   return 1;
}

// A name must be known to the rules as an attack before it is looked up, so an object of another
// kind that happens to bear the name is refused. Null and empty names give null.
SimObject* findAttack(StringTableEntry name)
{
   if (!name || !*name || !CombatRules::current().isAttack(name))
      return nullptr;
   return Sim::findObjectByName(name);
}

// The first Encounter below the group that holds the character's group, depth first.
SimObject* searchEncounter(const Player& character)
{
   // Starting one level above the character's own group lets the encounter sit in a sibling group.
   // A character with no group, or whose group has no parent, finds nothing.
   SimGroup* group = character.getGroup();
   SimGroup* outer = group ? group->getGroup() : nullptr;
   if (!outer)
      return nullptr;
   for (SimSetIterator it(outer); it; ++it)
      if (dynamic_cast<Encounter*>(*it))
         return *it;
   return nullptr;
}

SimObject* createStatePropInstance(StateProp* prop, const char* argument)
{
   if (!prop)
      return nullptr;
   // The instance is built by the prop's script method, whose returned text is resolved to an
   // object; callers check for null before mounting it.
   return Sim::findObjectByPath(Con::callMethod(prop, "createStateProp", {argument}));
}

// The game-state names of a hero's weapon level and bonus counters; false for other characters.
bool heroWeaponState(const char* name, const char*& current, const char*& bonus)
{
   // On false both outputs are left untouched, so a caller must test the result before using them.
   // Names are compared without regard to case.
   if (!name)
      return false;
   if (strcasecmp(name, "Bram") == 0) {
      current = "BramCurrentWeapon";
      bonus = "BramWeaponBonus";
   }
   else if (strcasecmp(name, "Ruvi") == 0) {
      // These keys begin with "Player" and not with the hero's name, so the key cannot be built
      // from the character's name.
      current = "PlayerCurrentWeapon";
      bonus = "PlayerWeaponBonus";
   }
   else if (strcasecmp(name, "Orrin") == 0) {
      current = "OrrinCurrentWeapon";
      bonus = "OrrinWeaponBonus";
   }
   else
      return false;
   return true;
}

} // namespace

//------------------------------------------------------------------------------ flags

void Player::setInCombat(bool on)
{
   mInCombat = on;
   if (isServerObject())
      reapplyAnimStateAtRandom();
   setMaskBits(CombatStateMask);
   if (!on)
      return;
   // The tally is kept on the server's object, the same one killedEnemyWithPerfectSpecialAttack
   // counts on. It is zeroed on entering a fight, not on leaving, so it can still be read after
   // the fight has ended.
   if (Player* server = findServerPlayer())
      server->mPerfectSpecialKills = 0;
   notifyNavigatorEnterCombat();
}

void Player::setCombatTeam(std::int32_t team)
{
   mCombatTeam = team;
   // The setters pair each write with a mask bit, which marks the object for a network update; a
   // plain write to the field would not announce the change.
   setMaskBits(CombatStateMask);
}

void Player::setPartyMember(bool on)
{
   mInParty = on;
   setMaskBits(PartyMask);
}

void Player::setBram(bool on)
{
   mIsBram = on;
   setMaskBits(PartyMask);
}

void Player::setOrrin(bool on)
{
   mIsOrrin = on;
   setMaskBits(PartyMask);
}

void Player::setEnemy(bool on)
{
   mIsEnemy = on;
   setMaskBits(CombatStateMask);
}

void Player::killedEnemyWithPerfectSpecialAttack()
{
   if (Player* server = findServerPlayer())
      ++server->mPerfectSpecialKills;
}

//------------------------------------------------------------------------------ encounters

void Player::testForCombatProximity()
{
   if (!isServerObject() || mInCombat || CombatRules::current().isCombatActive() ||
       Con::getBoolVariable("korub::noCombat"))
      return;
   // Taken before any callback: a character deleted meanwhile is skipped.
   std::vector<SimObjectPtr<Player>> characters;
   for (Player* c = getPlayerListHead(); c; c = c->getNextPlayer())
      characters.emplace_back(c);
   // The onTaunt script may delete this very character, so the loop checks this pointer before it
   // touches any member again.
   SimObjectPtr<Player> self(this);
   for (const SimObjectPtr<Player>& entry : characters) {
      if (!self)
         return;
      Player* c = entry;
      if (!c || c == this || !c->testAgainstThisGuyForCombat || c->mInParty || c->mIsBram || c->mIsOrrin)
         continue;
      // Squared lengths are compared with squared radii to spare the square root: a radius of 10
      // is met while the squared distance is below 100.
      const float distanceSquared = (c->getTransform().getPosition() - getTransform().getPosition()).lenSquared();
      if (!c->hasTaunted && c->getHitPoints() > 0 &&
          distanceSquared < c->tauntProximityRadius * c->tauntProximityRadius) {
         // Set before the callback, so a proximity test run from inside onTaunt does not make the
         // same character taunt again.
         c->hasTaunted = true;
         if (c->mPlayerData)
            Con::callMethod(c->mPlayerData, "onTaunt", {c->getIdString()});
         // A character that has just taunted cannot open a fight in this pass, even inside its
         // combat radius; that takes a later call.
         continue;
      }
      // A distance exactly equal to the radius counts as outside.
      if (!(distanceSquared < c->combatProximityRadius * c->combatProximityRadius))
         continue;
      const char* name = c->getName() ? c->getName() : "";
      SimObject* encounter = c->mEncounter;
      if (!encounter) {
         // The search walks a whole group tree, so its result is kept on the character and later
         // tests reuse it. A failed search stores null and is repeated next time.
         encounter = searchEncounter(*c);
         c->mEncounter = encounter;
      }
      if (!encounter) {
         Con::printError("TestForCombatProximity: Can't find combat encounter object for: %s.", name);
         continue;
      }
      SimGroup* group = encounter->getGroup();
      if (!group) {
         Con::printError("TestForCombatProximity: Can't find group for: %s.", name);
         continue;
      }
      auto* authored = dynamic_cast<Encounter*>(encounter);
      if (authored && authored->isActive()) {
         // The combat flag goes up before the script runs, so a proximity test made from
         // beginTransition returns at its first check.
         setInCombat(true);
         CombatRules::current().setCombatActive();
         if (SimObject* script = authored->getScript())
            Con::callMethod(script, "beginTransition", {group->getIdString(), getIdString()});
      }
      // The first character in range that has an encounter and a group ends the scan, whether or
      // not that encounter was active, so one call opens at most one fight.
      return;
   }
}

void Player::setEncounter(SimObject* encounter)
{
   // Anything that is not an Encounter clears the field, and the next proximity test then searches
   // for one again.
   mEncounter = dynamic_cast<Encounter*>(encounter) ? encounter : nullptr;
}

//------------------------------------------------------------------------------ attacks

void Player::setAIBehaviour(AIBehaviourModifierData* modifier)
{
   mAIBehaviour = SimObjectRef(modifier);
}

AIBehaviourModifierData* Player::getAIBehaviour() const
{
   // The reference is resolved anew on each call, so callers must handle null. The static_cast
   // relies on only AIBehaviourModifierData being stored, as setAIBehaviour's parameter ensures;
   // any other writer must keep to that type.
   return static_cast<AIBehaviourModifierData*>(mAIBehaviour.resolve());
}

void Player::chooseNextAttack(InitiativeTimerBank* initiativeBank)
{
   // The cast to unsigned before the modulo keeps the roll within 0 to 99 even for a negative
   // random number.
   const std::int32_t r = std::int32_t(std::uint32_t(MRandomLCG::shared().randI()) % 100u);
   // Cleared first, so a character without level stats, or a pick that finds no attack, ends with
   // 0 and not with the previous choice.
   mNextAttackID = 0;
   LevelStatRecord record;
   if (!selectLevelStats(record))
      return;
   // The number of offered attacks selects which set of odds the modifier answers with.
   const std::int32_t offered = countOfferedAttacks(record);
   const AIBehaviourModifierData* modifier = getAIBehaviour();
   std::int32_t sum = 0;
   std::int32_t chosen = 0;
   for (std::int32_t column = 0; column < kAttackColumns; ++column) {
      std::int32_t odds = kDefaultAttackOdds;
      if (modifier)
         odds = modifier->getAttackProbability(offered, column);
      else
         Con::printWarning("Warning: couldn't find attack probabilities, using defaults");
      // The odds are added up until the sum passes the roll. With odds 50, 30 and 20 and a roll of
      // 65, the sum 50 is not enough, 80 is, and column 1 is chosen. If the columns add up to less
      // than 100, the rolls left over go to column 0.
      sum += odds;
      if (r < sum) {
         chosen = column;
         break;
      }
   }
   if (SimObject* attack = findAttack(record.attacks[chosen])) {
      mNextAttackID = attack->getId();
      // The bank is synchronised only after a valid pick; a failed one leaves the timers alone.
      if (initiativeBank)
         initiativeBank->syncToAttack(dynamic_cast<const Attack*>(attack));
   }
   else
      Con::printError("Trying to set an invalid mNextAttackID.  Possibly your attack probabilities have a "
                      "percentage in an invalid attack column!");
}

SimObjectId Player::getAttackByIndex(std::int32_t type) const
{
   LevelStatRecord record;
   if (!selectLevelStats(record))
      return 0;
   // Types outside 1 to 5 fall back to column 0, so 0, -1 and 6 all ask for the same attack.
   const std::int32_t column = type >= 1 && type <= 5 ? type : 0;
   const SimObject* attack = findAttack(record.attacks[column]);
   return attack ? attack->getId() : 0;
}

void Player::setCurrentAttack(SimObject* attack)
{
   // The object must be the one its own name leads to. An unnamed attack, or one whose name
   // resolves to a different object, is refused, and a refusal clears the current attack.
   mCurrentAttack = attack && findAttack(attack->getName()) == attack ? attack : nullptr;
}

bool Player::setOpponentByObject(SimObject* object)
{
   // Players are tried before props. Any other object, null included, prints the error and leaves
   // the present opponent as it was.
   if (auto* player = dynamic_cast<Player*>(object)) {
      setOpponent(player);
      return true;
   }
   if (dynamic_cast<CombatStatePropInstance*>(object)) {
      setOpponentProp(object);
      return true;
   }
   Con::printError("setOpponent - Could not find player or prop to attack!");
   return false;
}

SimObjectId Player::getAITargetSelection(SimObject* party) const
{
   // The favourite wins while it has hit points left, without a check that it belongs to the given
   // party. Otherwise the rules pick a living member at random, and 0 means there was none.
   if (const Player* favoured = mFavouredTarget; favoured && favoured->getHitPointFraction() > 0.0f)
      return favoured->getId();
   const SimObject* member = CombatRules::current().pickRandomLivingMember(party);
   return member ? member->getId() : 0;
}

Point3F& Player::getCombatProxyPosition(Point3F& out, bool allowSubstitute)
{
   // Three sources in order: the named proxy marker, the return marker, the character's own
   // position. allowSubstitute governs only the second, so a proxy marker that resolves is used
   // even when it is false.
   Marker* marker = nullptr;
   if (combatProxyPositionMarker && *combatProxyPositionMarker && Sim::findObject(combatProxyPositionMarker, marker))
      out = marker->getTransform().getPosition();
   else if (allowSubstitute && mReturnMarker)
      out = mReturnMarker->getTransform().getPosition();
   else
      out = getTransform().getPosition();
   return out;
}

void Player::refreshProtectionsFromReturnMarker()
{
   // Protections set by script take precedence: while mProtectedByScript holds, the marker's
   // values are not taken over.
   if (!mProtectedByScript)
      setProtectionsFromMarker(mReturnMarker);
}

void Player::setIsBlockedFromAttack(bool on)
{
   mMeleeAttackProtected = on;
   mRangedAttackProtected = on;
   setMaskBits(CharacterValuesMask);
   // The marker gets the same flags because refreshProtectionsFromReturnMarker takes the
   // protections from it; otherwise a refresh could bring back the old ones. A return marker of
   // another class is left alone.
   if (auto* marker = dynamic_cast<Marker*>(mReturnMarker.get())) {
      marker->mMeleeAttackProtected = on;
      marker->mRangedAttackProtected = on;
   }
}

//------------------------------------------------------------------------------ weapon

void Player::unmountWeapon(std::int32_t mountId)
{
   // The prop is taken off its mount before it is deleted; an empty mount does nothing.
   if (SimObject* prop = findMountedStateProp(mountId)) {
      unmountStateProp(prop);
      prop->deleteObject();
   }
}

void Player::setWeapon(SimObject* weapon)
{
   CombatRules& rules = CombatRules::current();
   // Node handling is changed on the client object's shape. Where there is no client object or
   // shape, setHandling does nothing, while the props are still mounted and removed.
   Player* client = findClientPlayer();
   ShapeBaseInstance* clientShape = client ? client->getShapeInstance() : nullptr;
   const auto setHandling = [clientShape](StringTableEntry nodeName, std::uint32_t flags) {
      if (!clientShape || !clientShape->getShape() || !nodeName || !*nodeName)
         return;
      const std::int32_t node = clientShape->getShape()->findNode(nodeName);
      if (node >= 0)
         clientShape->setNodeHandling(node, flags);
   };

   CombatRules::WeaponRecord old;
   // The old weapon's record must be read before mWeapon changes, since it alone tells which
   // mounts to clear.
   if (mWeapon && rules.getWeapon(mWeapon, old)) {
      if (old.propName)
         unmountWeapon(old.propMountNodeIndex);
      // The second mount is also emptied for a weapon that brought no second prop itself but asks
      // for this by unmountSecondProp.
      if (old.secondPropName || old.unmountSecondProp)
         unmountWeapon(old.secondPropMountNodeIndex);
      if (old.lockNode && old.secondLockNode) {
         setHandling(old.lockNode, ShapeBaseInstance::HandleFree);
         setHandling(old.secondLockNode, ShapeBaseInstance::HandleFree);
      }
   }
   CombatRules::WeaponRecord record;
   // An object the rules do not know as a weapon counts as none. The old props are gone by now, so
   // the character ends up unarmed.
   mWeapon = weapon && rules.getWeapon(weapon, record) ? weapon : nullptr;
   if (!mWeapon)
      return;
   StateProp* prop = nullptr;
   if (record.propName && Sim::findObject(record.propName, prop)) {
      if (SimObject* instance = createStatePropInstance(prop, prop->getIdString()))
         mountStateProp(instance, record.propMountNodeIndex);
      setHandling(record.lockNode, ShapeBaseInstance::HandleLocked);
   }
   StateProp* second = nullptr;
   if (record.secondPropName && Sim::findObject(record.secondPropName, second)) {
      if (SimObject* instance = createStatePropInstance(second, second->getIdString()))
         mountStateProp(instance, record.secondPropMountNodeIndex);
      if (record.persistent)
         mPersistentPropName = record.secondPropName;
      setHandling(record.secondLockNode, ShapeBaseInstance::HandleLocked);
   }
}

bool Player::setWeaponByUpgradeNumber(std::int32_t n)
{
   const bool inRange = mPlayerData && n >= 0 && n < PlayerData::kWeaponNames;
   const char* name = inRange ? mPlayerData->weaponName[n] : nullptr;
   SimObject* weapon = name && *name ? Sim::findObjectByName(name) : nullptr;
   CombatRules::WeaponRecord record;
   if (!weapon || !CombatRules::current().getWeapon(weapon, record)) {
      Con::printError("Unable to find weapon %s for upgrade", name ? name : "");
      // A number out of range, an empty name or an unknown weapon disarms the character; the
      // previous weapon is not kept.
      setWeapon(nullptr);
      return false;
   }
   setWeapon(weapon);
   return true;
}

float Player::getWeaponPowerRating() const
{
   CombatRules::WeaponRecord record;
   if (mWeapon && CombatRules::current().getWeapon(mWeapon, record))
      return record.adjustedPowerRating;
   return 1.0f;
}

void Player::setPersistentPropName(const char* imageName)
{
   // Null is stored as the empty string, which lets the test below read the first character
   // without a null check.
   mPersistentPropName = StringTable::insert(imageName ? imageName : "");
   setMaskBits(CombatStateMask);
   ShapeBaseImageData* image = nullptr;
   if (isServerObject() && *mPersistentPropName && Sim::findObject(mPersistentPropName, image)) {
      NetStringHandle skin;
      setImageIfChanged(image, 1, true, skin);
   }
}

void Player::fireGun()
{
   CombatRules::WeaponRecord record;
   if (!mWeapon || !CombatRules::current().getWeapon(mWeapon, record) || !record.isGun)
      return;
   // Both props are collected as guarded pointers before any script runs, because the first
   // fireGun call may delete the other prop.
   std::vector<SimObjectPtr<SimObject>> props;
   // A prop found under both mount ids enters the list once, so it fires once.
   for (std::int32_t mountId : {0, 1})
      if (SimObject* prop = findMountedStateProp(mountId);
          prop && std::find(props.begin(), props.end(), prop) == props.end())
         props.emplace_back(prop);
   for (const SimObjectPtr<SimObject>& entry : props)
      if (auto* prop = dynamic_cast<StatePropInstance*>(entry.get()); prop && prop->getProp())
         Con::callMethod(prop->getProp(), "fireGun", {prop->getIdString()});
}

std::int32_t Player::addWeaponDamageBonus(std::int32_t amount)
{
   const char* current = nullptr;
   const char* bonus = nullptr;
   if (!isServerObject() || !heroWeaponState(getName(), current, bonus))
      return 0;
   CombatRules& rules = CombatRules::current();
   // The amount goes to all three levels, but only the current level's counter is capped below;
   // the others keep their plain sums until they are current.
   for (std::int32_t level = 0; level < 3; ++level)
      rules.setGameStateValue(bonus, level, rules.getGameStateValue(bonus, level) + amount);
   const std::int32_t level = rules.getGameStateValue(current, -1);
   if (level < 1 || level > 3)
      return 0;
   // Levels run from 1 to 3 and counters from 0 to 2, hence level - 1. At level 2 the cap is 10,
   // so a stored 9 plus 3 gives 12, which is saved and returned as 10.
   const std::int32_t cap = 5 * level;
   const std::int32_t value = std::min(rules.getGameStateValue(bonus, level - 1), cap);
   rules.setGameStateValue(bonus, level - 1, value);
   return value;
}

//------------------------------------------------------------------------------ hit counter

bool Player::incrementHitCounter()
{
   if (mHitCounter < kMaxHitCounter)
      ++mHitCounter;
   // Called even at the maximum, so the value is saved and marked for the network again although
   // it did not change.
   resetHitCounterTo(mHitCounter);
   return true;
}

void Player::resetHitCounter()
{
   resetHitCounterTo(0);
}

void Player::resetHitCounterTo(std::int32_t value)
{
   mHitCounter = value;
   // Bram's flag is tested before Orrin's, and both before the default player. Other characters
   // have no field: their counter lives only in this object.
   const char* field = mIsBram                      ? "BramHitCounter"
                       : mIsOrrin                   ? "OrrinHitCounter"
                       : this == getDefaultPlayer() ? "RuviHitCounter"
                                                    : nullptr;
   if (field)
      CombatRules::current().setGameStateValue(field, -1, mHitCounter);
   setMaskBits(CombatStateMask);
}

float Player::getHitCounterMultiplier() const
{
   // The first two hits earn nothing and each further one adds 3 percent: 3 hits give 1.03, 10
   // give 1.24.
   return mHitCounter < 3 ? 1.0f : 1.0f + 0.03f * float(mHitCounter - 2);
}

void Player::fillInitiative(bool critical)
{
   InitiativeTimerBank* bank = findInitiativeTimerBank();
   if (!bank)
      return;
   std::vector<InitiativeTimerType> types{InitiativeTimerType::Item, InitiativeTimerType::Attack};
   if (critical)
      types.push_back(InitiativeTimerType::SpecialAttack);
   for (InitiativeTimerType type : types) {
      // A bank without such a timer keeps its timers (a handle of -1 would fill them all).
      const std::int32_t handle = bank->findTimerOfType(type);
      // A filled timer has the fraction 0, not 1.
      if (handle >= 0)
         bank->setTimerFraction(handle, 0.0f);
   }
}

void Player::onBlockOpponent()
{
   callDataBlock("onBlockOpponent");
}

//------------------------------------------------------------------------------ level stats

bool Player::applyLevelStats()
{
   // Cleared before the checks, so after a refusal nobody reads the gains of an earlier call.
   mStatIncreaseFlags = 0;
   mStatIncreases.fill(0);
   LevelStatRecord record;
   if (!selectLevelStats(record) && !findTopLevelStats(record))
      return false;
   // Refuses a record whose experience has not been reached or whose level is below the present
   // one. The same level passes, so its stats can be applied again.
   if (mXP < record.xp || record.level < mLevel)
      return false;
   mLevel = record.level;
   // The value is taken in either case, but only a rise is reported: from 30 to 34 sets the flag
   // and records 4, from 30 to 28 lowers the stat with no flag and leaves its slot at 0.
   const auto take = [this](std::int32_t& stat, std::int32_t value, std::uint32_t flag, std::size_t slot) {
      if (value > stat) {
         mStatIncreaseFlags |= flag;
         mStatIncreases[slot] = value - stat;
      }
      stat = value;
   };
   take(mBaseHitPoints, record.hitPoints, HitPointsIncreased, 0);
   take(mCombatRating, record.combat, CombatIncreased, 1);
   take(mMagicRating, record.magic, MagicIncreased, 2);
   take(mToughness, record.toughness, ToughnessIncreased, 3);
   // Without a usable range, meaning either bound below 1, the fixed speed applies, and unlike the
   // stats above it can only rise.
   if (record.minSpeed < 1 || record.maxSpeed < 1) {
      if (record.speed > mSpeed) {
         mStatIncreaseFlags |= SpeedIncreased;
         mStatIncreases[4] = record.speed - mSpeed;
         mSpeed = record.speed;
      }
   }
   else {
      if (mSpeed < record.minSpeed)
         mStatIncreaseFlags |= SpeedIncreased;
      // Equal or reversed bounds give the minimum without a roll, so the generator is not called
      // with a reversed range.
      const std::int32_t speed = record.minSpeed >= record.maxSpeed
                                     ? record.minSpeed
                                     : MRandomLCG::shared().randI(record.minSpeed, record.maxSpeed);
      mStatIncreases[4] = speed - mSpeed;
      mSpeed = speed;
   }
   setMaskBits(CharacterValuesMask);
   return true;
}

//------------------------------------------------------------------------------ thrown items

bool Player::throwCombatItem(SimObject* item, const Point3F& start, const Point3F* target)
{
   auto* combatItem = dynamic_cast<CombatItem*>(item);
   if (!combatItem) {
      Con::printError("throwItem - Could not find item!");
      return false;
   }
   mThrownItem = item;
   // Starting from the item's own transform keeps its rotation; only the position changes before
   // the throw.
   MatrixF transform = combatItem->getTransform();
   transform.setPosition(start);
   combatItem->setWorldTransform(transform);
   // With a target the item flies in an arc to that point; without one it is tossed the way the
   // character faces.
   if (target)
      combatItem->throwArcTo(*target, this);
   else
      combatItem->tossInDirection(getForward(), this);
   return true;
}
