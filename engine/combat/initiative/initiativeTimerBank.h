#pragma once
// InitiativeTimerBank: one fighting character's countdown timers, one per action it can take
// (each attack, team-up attack and summon; one shared special-attack timer and one shared
// item timer) plus the timers GUI buttons make. While the bank is attached to an inventory,
// switched on and not paused, its timers count down on the 32 ms ticks; a timer reaching 0
// makes its action ready and raises "onTimerExpiration" on the bank. The combat director
// switches, pauses and refills the banks of the set "InitiativeTimerGroup"; characters find
// theirs there by owner. The bank is a network object: its client copy receives the timers
// and smooths them between updates (it never runs the countdown itself).
//
// Lifetimes: the Sim layer's. The inventory, the owner and each timer's proxy are
// self-clearing references. Handles name timers across all banks (one process-wide counter);
// a handle no timer has makes every operation do nothing (getters answer -1 or 0). The timer
// list handed out is valid until the bank's next change. "onTimerExpiration" may clear or
// delete the bank: the countdown stops at once when it does.
// Threads: main thread only. Failures: missing level stats print "Stats not found for
// character" and keep the maxima; a speed below 1 counts as 1 (one console error per bank);
// a client update whose timer count overruns the packet is dropped with a connection error.

#include "combat/inventory/inventoryProxy.h"
#include "net/netObject.h"
#include "sim/tickable.h"

#include <cstdint>
#include <vector>

class Attack;
class Inventory;
class LevelStats;
class ShapeBase;

enum class InitiativeTimerType : std::int32_t {
   Free = 0,
   Attack = 1,
   SpecialAttack = 2,
   Item = 3,
   TeamUp = 4,
   Summon = 5,
   Button = 11,
};

struct InitiativeTimer {
   SimObjectPtr<InventoryProxy> proxy; // none for button timers and on the client copy
   std::int32_t menuId = 0;
   InitiativeTimerType type = InitiativeTimerType::Free;
   float current = 0.0f;  // seconds left; 0 or less: ready
   float previous = 0.0f; // client smoothing base
   float max = 0.0f;      // seconds
   std::int32_t handle = -1;
   // A button timer the client copy made itself (kept across updates).
   bool clientOwned = false;

   bool isUsed() const { return std::int32_t(type) > 0; }
};

class InitiativeTimerBank : public NetObject, public ITickable {
   typedef NetObject Parent;

public:
   static constexpr std::uint32_t StateMask = 1u << 1;
   static constexpr std::size_t kReservedTimers = 21;
   static constexpr float kTickSeconds = 0.032f;
   static constexpr float kTeamUpMax = 15.0f;
   static constexpr float kZeroedValue = 0.001f;
   // Bits one timer takes in an update: menu id, handle, current, max, type.
   static constexpr std::uint32_t kTimerBits = 32 + 32 + 32 + 32 + 8;

   InitiativeTimerBank();
   ~InitiativeTimerBank() override;
   DECLARE_CONOBJECT(InitiativeTimerBank);
   bool onAdd() override;
   void onRemove() override;

   // The bank in "InitiativeTimerGroup" (nested sets included) whose owner has this id; null
   // when the set is missing or holds none.
   static InitiativeTimerBank* findByOwner(SimObjectId ownerId);

   // --- ITickable --------------------------------------------------------------------------
   // The countdown (server copy).
   void processTick() override;
   // Client smoothing; backDelta is the part of a tick that remains.
   void interpolateTick(float backDelta) override;
   void advanceTime(float) override {}

   // --- state ------------------------------------------------------------------------------
   // Sets state bit 1 so that the client copy gets the bank.
   void markChanged();
   // The tick switch with the change mark (activate, deactivate, the director's stop/restart).
   void setTicking(bool on);
   bool isInUse() const;
   // In use: the pause count rises; otherwise it falls unless it is 0. Marks changed.
   void pause();
   // The pause count falls unless it is 0. Marks changed.
   void unpause();
   std::uint32_t getPauseCount() const { return mPauseCount; }
   ShapeBase* getOwner() const;
   // The owner's id; 0 when none.
   SimObjectId getOwnerId() const;
   Inventory* getInventory() const;
   void setCallbacksEnabled(bool on) { mCallbacksEnabled = on; }
   bool areCallbacksEnabled() const { return mCallbacksEnabled; }
   const std::vector<InitiativeTimer>& getTimers() const { return mTimers; }

   // --- whole-bank operations --------------------------------------------------------------
   // Every used timer to 0.001 (each runs out on the next tick); the zeroed flag. Marks changed.
   void zeroAll();
   // Every used timer to its maximum; the restarted flag. Marks changed.
   void restartAll();
   // Every used timer to its maximum, marking changed once per timer; flags untouched.
   void resetAllTimers();
   // restartAll, then every used timer lowered by the item maximum (it may go below 0).
   void resetToItemInitiative();
   // Amount above 0: every used timer grows by it (not beyond its maximum). Does not mark changed.
   void calculatePostCombatInitiative(float amount);
   // Every used timer lowered by (low + r (high - low)) of its maximum, not below 0; r from the
   // shared random generator. Does not mark changed.
   void subtractRandomInitiative(float high, float low = 0.0f);
   // Drops every timer, the owner and the inventory; ticks off. Marks changed.
   void detach();

   // --- single timers ----------------------------------------------------------------------
   // Handle of the first timer of the type; -1 when none.
   std::int32_t findTimerOfType(InitiativeTimerType type) const;
   // current / max of the used timer; -1 when none or its max is not above 0.
   float getTimerFraction(std::int32_t handle) const;
   // current = fraction × max for that used timer (every used timer for a negative handle);
   // the post-combat flag. Does not mark changed.
   void setTimerFraction(std::int32_t handle, float fraction);
   // current / max of the first TeamUp timer with a max above 0; -1 when none.
   float getTeamUpFraction() const;
   // Some SpecialAttack timer is at 0 or below.
   bool isSpecialAttackReady() const;
   // That used timer back to its max. Marks changed.
   void resetSingleTimerInitiative(std::int32_t handle);
   // Using the action of that timer: every used timer grows by its max. Marks changed.
   void resetInitiative(std::int32_t handle);
   // resetInitiative with the first SpecialAttack timer; nothing when there is none.
   void resetTeamUpInitiative();
   // That used timer's max. Marks changed.
   void setTimerMax(std::int32_t handle, float max);
   // Type of the timer with the handle (a Free one answers Free too); Free when none.
   InitiativeTimerType getTimerType(std::int32_t handle) const;
   // A Button timer of that max and menu id; its handle.
   std::int32_t createButtonTimer(float max, std::int32_t menuId);

   // --- inventory --------------------------------------------------------------------------
   // Needs the inventory and one of the characters (else nothing): takes the maxima from the
   // level stats and gives every proxy of the inventory its timer.
   void attachToInventory(Inventory* inventory, ShapeBase* character, ShapeBase* statsCharacter);
   // Timers for the proxies no timer serves; timers whose proxy left the inventory become Free.
   void refreshFromInventory();
   // Drops every timer and keeps only the timer of the inventory's proxy of this attack, its
   // maxima from the level stats' attack1..attack4 points.
   void syncToAttack(const Attack* attack);
   // The handle of the timer that serves the proxy; -1 when none.
   std::int32_t handleForProxy(InventoryProxy* proxy) const;

   // --- network ----------------------------------------------------------------------------
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;

   // The next handle of the process-wide counter (0 again after the largest).
   static std::int32_t takeNextHandle();

   float postCombatAmount = 0.0f;
   float attackMax = 1.0f;
   float specialAttackMax = 1.0f;
   float itemMax = 1.0f;
   float summonMax = 1.0f;

private:
   InitiativeTimer* findUsed(std::int32_t handle);
   const InitiativeTimer* findUsed(std::int32_t handle) const;
   const InitiativeTimer* findTimerForProxy(const InventoryProxy* proxy) const;
   InitiativeTimerType typeFor(const InventoryProxy& proxy) const;
   std::int32_t addTimer(InitiativeTimer timer);
   std::int32_t addTimerForProxy(InventoryProxy* proxy);
   void clearTimers();
   // The character whose stats and speed count: the owner, else the stats character.
   ShapeBase* statsSource() const;
   // That character's speed, at least 1 (a lower one prints once per bank); 1 without one.
   std::int32_t speedOf(const ShapeBase* character);
   LevelStats* findLevelStats(const ShapeBase* character) const;
   void setFlags(bool restarted, bool zeroed, bool postCombat);
   float stepSeconds() const;

   std::vector<InitiativeTimer> mTimers;
   SimObjectPtr<Inventory> mInventory;
   bool mCallbacksEnabled = true;
   bool mRestartedFlag = false;
   bool mZeroedFlag = false;
   bool mPostCombatFlag = false;
   std::uint32_t mPauseCount = 0;
   SimObjectPtr<ShapeBase> mOwner;
   SimObjectPtr<ShapeBase> mStatsCharacter;
   bool mSpeedErrorShown = false;
};
