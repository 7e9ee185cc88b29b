/*
 * Keeps countdown timers for the proxies of one inventory and lowers them on each tick.
 * attachToInventory links the bank to an inventory and its characters, derives the default
 * durations from level stats and lets refreshFromInventory free or create timer records.
 * processTick then counts down and calls the script method onTimerExpiration when a timer with a
 * proxy reaches 0. Other code refers to timers by handle, because records are reused in place and
 * the vector may move. Attaching does not switch ticking on, and the constructor leaves it off.
 */
#include "combat/initiative/initiativeTimerBank.h"

#include "combat/attack/attack.h"
#include "combat/director/combatDirector.h"
#include "combat/inventory/inventory.h"
#include "combat/stats/levelStats.h"
#include "console/console.h"
#include "game/shapeBase/shapeBase.h"
#include "math/mRandom.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

IMPLEMENT_CO_NETOBJECT_V1(InitiativeTimerBank);

InitiativeTimerBank::InitiativeTimerBank()
{
   mTimers.reserve(kReservedTimers);
   // A new bank waits for activate, the director's restart or a network update.
   ITickable::setTickProcessing(false);
}

InitiativeTimerBank::~InitiativeTimerBank() = default;

bool InitiativeTimerBank::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The HUD of every client reads the banks.
   if (isServerObject()) {
      setScopeAlways(true);
      setGhostable(true);
   }
   return true;
}

void InitiativeTimerBank::onRemove()
{
   removeNow();
   Parent::onRemove();
}

// Handles come from one counter shared by all banks and are never negative, so -1 can stand for no
// timer. After the largest 32-bit value the count starts again at 0.
std::int32_t InitiativeTimerBank::takeNextHandle()
{
   static std::int32_t next = 0;
   const std::int32_t handle = next;
   next = next == std::numeric_limits<std::int32_t>::max() ? 0 : next + 1;
   return handle;
}

namespace {

constexpr int kMaxGroupDepth = 16;

// Depth first through the sets among the members (a set nested deeper, as one that holds
// itself, is not entered); no allocation, as characters ask on every combat step.
InitiativeTimerBank* findInSet(const SimSet& set, SimObjectId ownerId, int depth)
{
   const AbstractClassRep* bankClass = InitiativeTimerBank::getStaticClassRep();
   const AbstractClassRep* setClass = SimSet::getStaticClassRep();
   for (SimObject* member : set) {
      const AbstractClassRep* rep = member->getClassRep();
      if (!rep)
         continue;
      if (rep->isClass(bankClass)) {
         auto* bank = static_cast<InitiativeTimerBank*>(member);
         if (bank->getOwnerId() == ownerId)
            return bank;
      }
      else if (rep->isClass(setClass) && depth + 1 < kMaxGroupDepth)
         if (InitiativeTimerBank* bank = findInSet(*static_cast<const SimSet*>(member), ownerId, depth + 1))
            return bank;
   }
   return nullptr;
}

} // namespace

// Returns null when the group does not exist or is not a set. A bank without an owner reports id
// 0, so callers should pass the id of a real object.
InitiativeTimerBank* InitiativeTimerBank::findByOwner(SimObjectId ownerId)
{
   static const StringTableEntry kGroupName = StringTable::insert("InitiativeTimerGroup");
   const auto* group = dynamic_cast<const SimSet*>(Sim::findObjectByName(kGroupName));
   return group ? findInSet(*group, ownerId, 0) : nullptr;
}

//------------------------------------------------------------------------------ state

void InitiativeTimerBank::markChanged()
{
   if (isServerObject())
      setMaskBits(StateMask);
}

void InitiativeTimerBank::setTicking(bool on)
{
   setTickProcessing(on);
   markChanged();
}

// In use means that the inventory still exists; the owner may be null or already gone.
bool InitiativeTimerBank::isInUse() const
{
   return !mInventory.isNull();
}

void InitiativeTimerBank::pause()
{
   if (isInUse())
      ++mPauseCount;
   else if (mPauseCount > 0)
      --mPauseCount;
   markChanged();
}

void InitiativeTimerBank::unpause()
{
   if (mPauseCount > 0)
      --mPauseCount;
   markChanged();
}

ShapeBase* InitiativeTimerBank::getOwner() const
{
   return mOwner.get();
}

SimObjectId InitiativeTimerBank::getOwnerId() const
{
   const ShapeBase* owner = mOwner.get();
   return owner ? owner->getId() : 0;
}

Inventory* InitiativeTimerBank::getInventory() const
{
   return mInventory.get();
}

// The callers in this file each pass true for exactly one flag, so the flags tell which kind of
// change came last.
void InitiativeTimerBank::setFlags(bool restarted, bool zeroed, bool postCombat)
{
   mRestartedFlag = restarted;
   mZeroedFlag = zeroed;
   mPostCombatFlag = postCombat;
}

//------------------------------------------------------------------------------ countdown

float InitiativeTimerBank::stepSeconds() const
{
   // Without a director the countdown runs at the plain rate.
   const CombatDirector* director = CombatDirector::current();
   float step = kTickSeconds * (director ? director->comradeInitiativeMultiplier : 1.0f);
   // The buff is a percentage applied after the director's multiplier: 50 turns a step of 0.1 into
   // 0.15, and -100 stops the countdown.
   if (const ShapeBase* owner = mOwner.get())
      if (const std::int32_t buff = owner->getActiveBuff(ShapeBase::InitiativeBuff); buff != 0)
         step = step + (float(buff) / 100.0f) * step;
   return step;
}

void InitiativeTimerBank::processTick()
{
   if (!isInUse() || mPauseCount > 0)
      return;
   // While the owner has no hit points left, every unpaused tick puts the timers back to full, so
   // none of them expires for a defeated character.
   if (const ShapeBase* owner = mOwner.get(); owner && owner->getHitPointFraction() <= 0.0f) {
      restartAll();
      return;
   }
   const float step = stepSeconds();
   // Script may delete the bank during the callback; this pointer then becomes null and the loop
   // stops before it touches a member.
   SimObjectPtr<InitiativeTimerBank> self(this);
   // By index: a callback may add, free or drop timers.
   for (std::size_t i = 0; i < mTimers.size(); ++i) {
      InitiativeTimer& timer = mTimers[i];
      // A timer already at 0 is skipped, so an expiry is reported once for each run and not again
      // on the next tick.
      if (!timer.isUsed() || timer.current <= 0.0f)
         continue;
      timer.current -= step;
      if (timer.current > 0.0f)
         continue;
      timer.current = 0.0f;
      InventoryProxy* proxy = timer.proxy.get();
      if (!mCallbacksEnabled || !proxy)
         continue;
      // The texts are built before the call and the record is not used after it, since the
      // callback may move or drop it.
      const std::string object = std::to_string(proxy->getObjectId());
      const std::string menu = std::to_string(timer.menuId);
      const std::string handle = std::to_string(timer.handle);
      Con::callMethod(this, "onTimerExpiration", {object.c_str(), menu.c_str(), handle.c_str()});
      if (self.isNull() || !isInUse())
         return;
   }
}

//------------------------------------------------------------------------------ whole bank

void InitiativeTimerBank::zeroAll()
{
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed())
         timer.current = kZeroedValue;
   setFlags(false, true, false);
   markChanged();
}

void InitiativeTimerBank::restartAll()
{
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed())
         timer.current = timer.max;
   setFlags(true, false, false);
   markChanged();
}

// Unlike restartAll this leaves the three state flags alone, and it marks a change only when a
// timer is in use.
void InitiativeTimerBank::resetAllTimers()
{
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed()) {
         timer.current = timer.max;
         markChanged();
      }
}

// Starts from full and takes itemMax off each timer: with itemMax 2, a timer of 5 begins at 3. A
// timer whose maximum is no larger than itemMax ends at or below 0, which processTick treats as
// already run out, without a callback.
void InitiativeTimerBank::resetToItemInitiative()
{
   restartAll();
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed())
         timer.current -= itemMax;
}

void InitiativeTimerBank::calculatePostCombatInitiative(float amount)
{
   // The negated comparison refuses NaN as well as zero and negative amounts.
   if (!(amount > 0.0f))
      return;
   // Adds waiting time but never beyond full: 3 more on a timer at 2 of 4 gives 4.
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed())
         timer.current = std::min(timer.current + amount, timer.max);
   postCombatAmount = amount;
   setFlags(false, false, true);
}

// One random fraction between low and high is drawn for the whole bank and taken from each timer
// in proportion to its own maximum. With low 0.1, high 0.3 and a draw of 0.5 the fraction is 0.2,
// so a timer of 10 loses 2, and one of that length standing at 1.5 stops at 0.
void InitiativeTimerBank::subtractRandomInitiative(float high, float low)
{
   const float f = low + MRandomLCG::shared().randF() * (high - low);
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed())
         timer.current = std::max(timer.current - f * timer.max, 0.0f);
   setFlags(false, false, true);
}

void InitiativeTimerBank::clearTimers()
{
   mTimers.clear();
   markChanged();
}

void InitiativeTimerBank::detach()
{
   clearTimers();
   mOwner = nullptr;
   mStatsCharacter = nullptr;
   mInventory = nullptr;
   setTickProcessing(false);
   markChanged();
}

//------------------------------------------------------------------------------ single timers

InitiativeTimer* InitiativeTimerBank::findUsed(std::int32_t handle)
{
   // The pointer holds only until mTimers next grows or is cleared, so keep the handle and look it
   // up again.
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed() && timer.handle == handle)
         return &timer;
   return nullptr;
}

const InitiativeTimer* InitiativeTimerBank::findUsed(std::int32_t handle) const
{
   return const_cast<InitiativeTimerBank*>(this)->findUsed(handle);
}

std::int32_t InitiativeTimerBank::findTimerOfType(InitiativeTimerType type) const
{
   for (const InitiativeTimer& timer : mTimers)
      if (timer.type == type)
         return timer.handle;
   return -1;
}

// Gives 1 for a full wait and 0 for one that has run out. An unknown handle or a maximum that is
// not positive gives -1, and the test also prevents a division by zero.
float InitiativeTimerBank::getTimerFraction(std::int32_t handle) const
{
   const InitiativeTimer* timer = findUsed(handle);
   return timer && timer->max > 0.0f ? timer->current / timer->max : -1.0f;
}

// A negative handle sets every timer in use, which cannot clash with a real handle. The fraction
// is not clamped here.
void InitiativeTimerBank::setTimerFraction(std::int32_t handle, float fraction)
{
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed() && (handle < 0 || timer.handle == handle))
         timer.current = fraction * timer.max;
   setFlags(false, false, true);
}

float InitiativeTimerBank::getTeamUpFraction() const
{
   for (const InitiativeTimer& timer : mTimers)
      if (timer.type == InitiativeTimerType::TeamUp && timer.max > 0.0f)
         return timer.current / timer.max;
   return -1.0f;
}

// A bank without a special-attack timer answers false.
bool InitiativeTimerBank::isSpecialAttackReady() const
{
   return std::any_of(mTimers.begin(), mTimers.end(), [](const InitiativeTimer& timer) {
      return timer.type == InitiativeTimerType::SpecialAttack && timer.current <= 0.0f;
   });
}

void InitiativeTimerBank::resetSingleTimerInitiative(std::int32_t handle)
{
   if (InitiativeTimer* timer = findUsed(handle)) {
      timer->current = timer->max;
      markChanged();
   }
}

// Adds the maximum of the named timer to every timer in use, each capped at its own maximum. With
// a named maximum of 4, a timer at 1 of 10 goes to 5, one at 1 of 3 stops at 3, and the named one
// returns to full from 0.
void InitiativeTimerBank::resetInitiative(std::int32_t handle)
{
   const InitiativeTimer* used = findUsed(handle);
   if (!used)
      return;
   markChanged();
   const float x = used->max;
   if (!(x > 0.0f))
      return;
   for (InitiativeTimer& timer : mTimers)
      if (timer.isUsed())
         timer.current = std::min(timer.current + x, timer.max);
}

void InitiativeTimerBank::resetTeamUpInitiative()
{
   const std::int32_t handle = findTimerOfType(InitiativeTimerType::SpecialAttack);
   if (handle != -1)
      resetInitiative(handle);
}

// Leaves the remaining time as it is, so the fraction shifts: 2 of 4 reads 0.5, and after a change
// to 8 it reads 0.25.
void InitiativeTimerBank::setTimerMax(std::int32_t handle, float max)
{
   if (InitiativeTimer* timer = findUsed(handle)) {
      timer->max = max;
      markChanged();
   }
}

InitiativeTimerType InitiativeTimerBank::getTimerType(std::int32_t handle) const
{
   for (const InitiativeTimer& timer : mTimers)
      if (timer.handle == handle)
         return timer.type;
   return InitiativeTimerType::Free;
}

// The caller's values for current, previous and handle are overwritten, so a new timer starts
// full. A freed record is reused before the vector grows, so a position in mTimers does not
// identify a timer over time; the handle does.
std::int32_t InitiativeTimerBank::addTimer(InitiativeTimer timer)
{
   markChanged();
   timer.previous = 0.0f;
   timer.current = timer.max;
   timer.handle = takeNextHandle();
   const std::int32_t handle = timer.handle;
   auto freeRecord = std::find_if(mTimers.begin(), mTimers.end(), [](const InitiativeTimer& t) { return !t.isUsed(); });
   if (freeRecord != mTimers.end())
      *freeRecord = std::move(timer);
   else
      mTimers.push_back(std::move(timer));
   return handle;
}

std::int32_t InitiativeTimerBank::createButtonTimer(float max, std::int32_t menuId)
{
   InitiativeTimer timer;
   timer.type = InitiativeTimerType::Button;
   timer.max = max;
   timer.menuId = menuId;
   timer.clientOwned = isGhost();
   return addTimer(std::move(timer));
}

//------------------------------------------------------------------------------ inventory

ShapeBase* InitiativeTimerBank::statsSource() const
{
   ShapeBase* owner = mOwner.get();
   return owner ? owner : mStatsCharacter.get();
}

std::int32_t InitiativeTimerBank::speedOf(const ShapeBase* character)
{
   if (!character)
      return 1;
   if (character->mSpeed >= 1)
      return character->mSpeed;
   // A speed below 1 would divide by zero (or turn the maxima negative).
   if (!mSpeedErrorShown) {
      // Set on the first report, so a bad speed does not fill the console on each later call.
      mSpeedErrorShown = true;
      Con::printError("InitiativeTimerBank %u: speed %d of %s is below 1; 1 is used", getId(), character->mSpeed,
                      character->getIdString());
   }
   return 1;
}

LevelStats* InitiativeTimerBank::findLevelStats(const ShapeBase* character) const
{
   LevelStatRecord record;
   if (!character || !character->selectLevelStats(record))
      return nullptr;
   return dynamic_cast<LevelStats*>(record.object);
}

// The first matching test decides, so a proxy that answers yes to more than one is classed by this
// order; anything unmatched is an attack.
InitiativeTimerType InitiativeTimerBank::typeFor(const InventoryProxy& proxy) const
{
   if (proxy.isItem())
      return InitiativeTimerType::Item;
   if (proxy.isSpecialAttack())
      return InitiativeTimerType::SpecialAttack;
   if (proxy.isTeamUpAttack())
      return InitiativeTimerType::TeamUp;
   if (proxy.isCharacter())
      return InitiativeTimerType::Summon;
   return InitiativeTimerType::Attack;
}

std::int32_t InitiativeTimerBank::addTimerForProxy(InventoryProxy* proxy)
{
   InitiativeTimer timer;
   timer.proxy = proxy;
   timer.menuId = proxy->getMenuId();
   timer.type = typeFor(*proxy);
   switch (timer.type) {
   case InitiativeTimerType::Item:
      timer.max = itemMax;
      break;
   case InitiativeTimerType::SpecialAttack:
      timer.max = specialAttackMax;
      break;
   case InitiativeTimerType::TeamUp:
      timer.max = kTeamUpMax;
      break;
   case InitiativeTimerType::Summon: {
      const std::int32_t points = proxy->getInitiativePoints();
      timer.max = points > 0 ? float(points) : summonMax;
      break;
   }
   default: {
      const std::int32_t points = proxy->getInitiativePoints();
      timer.max = points > 0 ? float(points / speedOf(statsSource())) : attackMax;
      break;
   }
   }
   return addTimer(std::move(timer));
}

const InitiativeTimer* InitiativeTimerBank::findTimerForProxy(const InventoryProxy* proxy) const
{
   for (const InitiativeTimer& timer : mTimers) {
      if (!timer.isUsed())
         continue;
      // One special-attack timer and one item timer serve all proxies of their kind, while other
      // proxies need a timer of their own.
      if (timer.proxy.get() == proxy || (timer.type == InitiativeTimerType::SpecialAttack && proxy->isSpecialAttack()) ||
          (timer.type == InitiativeTimerType::Item && proxy->isItem()))
         return &timer;
   }
   return nullptr;
}

std::int32_t InitiativeTimerBank::handleForProxy(InventoryProxy* proxy) const
{
   if (!proxy)
      return -1;
   const InitiativeTimerType type = typeFor(*proxy);
   const bool ownTimer = type == InitiativeTimerType::Attack || type == InitiativeTimerType::Summon;
   for (const InitiativeTimer& timer : mTimers)
      if (timer.type == type && (!ownTimer || timer.proxy.get() == proxy))
         return timer.handle;
   return -1;
}

// Either character may be null but not both, and character takes precedence as the source of
// stats. Without level stats the maxima keep their earlier values, and the timers are still built.
void InitiativeTimerBank::attachToInventory(Inventory* inventory, ShapeBase* character, ShapeBase* statsCharacter)
{
   if (!inventory || (!character && !statsCharacter))
      return;
   mInventory = inventory;
   mOwner = character;
   mStatsCharacter = statsCharacter;
   mPauseCount = 0;
   ShapeBase* source = character ? character : statsCharacter;
   if (const LevelStats* stats = findLevelStats(source)) {
      const float s = float(speedOf(source));
      // A slot value above 1 replaces the general one, and the result is divided by speed. With
      // slot value 6 and speed 2 the maximum is 3; with slot value 0 and general value 8 it is 4.
      attackMax = (stats->attackInitiativePointsOf[0] > 1.0f ? stats->attackInitiativePointsOf[0]
                                                              : stats->attackInitiativePoints) / s;
      specialAttackMax = (stats->attackInitiativePointsOf[1] > 1.0f ? stats->attackInitiativePointsOf[1]
                                                                     : stats->specialAttackInitiativePoints) / s;
      itemMax = stats->itemInitiativePoints / s;
      summonMax = stats->summonInitiativePoints / s;
   }
   else
      Con::printError("Stats not found for character");
   refreshFromInventory();
}

void InitiativeTimerBank::refreshFromInventory()
{
   Inventory* inventory = mInventory.get();
   // The proxies are gathered once, so the freeing pass and the adding pass work on the same list.
   // Timers that survive keep their handle and remaining time.
   std::vector<InventoryProxy*> offered;
   if (inventory) {
      InventoryIterator walk;
      for (walk.start(inventory); !walk.atEnd(); walk.advance())
         offered.push_back(walk.current());
   }
   // A proxy deleted, or no longer in the inventory, leaves its record to the next timer.
   // Freed first: a shared special-attack or item timer whose proxy left still serves the
   // kind's other proxies, which then get it back.
   for (InitiativeTimer& timer : mTimers) {
      const std::int32_t type = std::int32_t(timer.type);
      if (type < 1 || type > 5)
         continue;
      const InventoryProxy* proxy = timer.proxy.get();
      if (!proxy || std::find(offered.begin(), offered.end(), proxy) == offered.end()) {
         timer.type = InitiativeTimerType::Free;
         timer.proxy = nullptr;
      }
   }
   for (InventoryProxy* proxy : offered)
      if (!findTimerForProxy(proxy))
         addTimerForProxy(proxy);
   markChanged();
}

// Leaves the bank with at most one timer, for the first proxy whose object id is that of attack.
// The old timers are gone even when the stats, the attack or a matching proxy is missing.
void InitiativeTimerBank::syncToAttack(const Attack* attack)
{
   clearTimers();
   const ShapeBase* source = statsSource();
   const LevelStats* stats = findLevelStats(source);
   if (!stats) {
      Con::printError("Stats not found for character");
      return;
   }
   if (!attack || !mInventory)
      return;
   InventoryIterator walk;
   for (walk.start(mInventory); !walk.atEnd(); walk.advance()) {
      InventoryProxy* proxy = walk.current();
      if (proxy->getObjectId() != std::int32_t(attack->getId()))
         continue;
      // The value stays 1 unless one of the four attack names in the stats equals the name of the
      // attack. A match in slot 2 with 6 points and speed 3 gives 2.
      float x = 1.0f;
      const char* name = attack->getName();
      for (int i = 0; i < 4 && name; ++i)
         if (stats->attacks[i] && std::strcmp(stats->attacks[i], name) == 0) {
            x = stats->attackInitiativePointsOf[i] / float(speedOf(source));
            break;
         }
      // These maxima get the same value so that addTimerForProxy finds it for any type that reads
      // them; positive points of the proxy itself still take precedence for attacks and summons.
      attackMax = specialAttackMax = itemMax = summonMax = x;
      addTimerForProxy(proxy);
      return;
   }
}
