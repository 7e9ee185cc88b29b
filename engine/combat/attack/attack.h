#pragma once
// Attack: one thing a character can do, built by script. Triggered, it gathers its character
// and prop targets (the kinds decide how); then script asks it for blocks, computes the
// damage through the characters' rules and applies it. A named attack gets a script
// namespace under its class, so per-attack callbacks can be written under its name.
//
// Lifetimes: the Sim layer's; targets are only referenced and clear themselves when deleted.
// Script callbacks may delete targets: walks re-read each reference. Main thread only.

#include "console/sim/simBase.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <vector>

class AttackDebugRenderer;
class AttackPropTarget;
class Party;
class Player;
class SimGroup;

class Attack : public SimObject {
   typedef SimObject Parent;

public:
   static constexpr std::uint32_t kMaxTargets = 8;
   static constexpr std::uint32_t kMaxProps = 8;
   enum BlockState : std::int32_t { Unblockable = 0, PartiallyBlockable = 1, Blockable = 2, Counterattack = 3 };

   DECLARE_CONOBJECT(Attack);
   static void initPersistFields();
   bool onAdd() override;

   // --- the kinds' hooks (the base gathers nothing and draws nothing) ----------------------
   virtual void gatherTargets(Player* attacker, Party* party);
   virtual void gatherOpponentTarget(Player* attacker, Party* party);
   virtual void gatherPropTargets(Player* attacker, SimGroup* props);
   virtual void buildDebugShape(std::vector<Point3F>& points, const Player* attacker) const;

   // --- the attack's steps ----------------------------------------------------------------
   // The renderer, when given, shows the outline (also without a party).
   void attackTrigger(Player* attacker, Party* party, bool useOpponent, SimGroup* props,
                      AttackDebugRenderer* renderer = nullptr);
   void selectTarget(Player* character);
   void selectProp(SimObject* prop);
   void aimAtPoint(const Point3F& point);
   std::int32_t calculateDamage(std::int32_t combat, std::int32_t percent, std::int32_t magic, bool targetsArePlayers,
                                float addend, float targetFactor);
   void applyDamage();
   void modifyDamage(float factor);
   std::int32_t attemptBlock(std::int32_t targetIndex, bool final);
   void checkForAIBlock(Player* character);

   // --- targets ---------------------------------------------------------------------------
   // False when full or already a target.
   bool addTarget(Player* character);
   bool addProp(SimObject* prop);
   std::uint32_t getTargetCount() const { return mTargetCount; }
   std::uint32_t getPropCount() const { return mPropCount; }
   // Null outside the counts or for a deleted target.
   Player* getTarget(std::uint32_t index) const;
   SimObject* getProp(std::uint32_t index) const;
   Player* getAttacker() const;
   Player* getTargetedPlayer() const;
   SimObject* getTargetedProp() const { return mTargetedProp; }
   const Point3F& getTargetPosition() const { return mTargetPosition; }
   std::int32_t getNumProps() const;
   // Whether a party member may be taken: not shielded, alive (or the attack heals).
   bool isEligible(const Player& member) const;
   // Whether the object is a prop the attack can take.
   static AttackPropTarget* asPropTarget(SimObject* object);

   // Script fields.
   bool canDamageFriends = false;
   bool isRanged = false;
   bool isHealing = false;
   std::int32_t weaponRatingMin = 10;
   std::int32_t weaponRatingMax = 20;
   std::int32_t hardDamageAmount = 0;
   float closeDistance = 2.0f;
   float damageModifier = 1.0f;
   std::int32_t movementTime = 250;
   std::int32_t anticipationTime = 1000;
   std::int32_t counterattackTime = 100;
   std::int32_t blockFailureTime = 500;
   std::int32_t blockSuccessTime = 500;
   std::int32_t blockPartialSuccessTime = 500;
   std::int32_t initiativePoints = -1;
   bool isMagic = false;
   bool blockable = true;
   bool appliesForce = false;
   bool turnTowardTarget = true;
   bool scriptedDamage = false;
   bool modifiedScriptedDamage = false;
   bool debugRenderingOn = true;
   StringTableEntry minigame = nullptr;
   StringTableEntry propName[kMaxProps] = {};

   // Working state.
   float damageScale = 1.0f;
   bool blockLocked = false;
   std::int32_t blockResult = -1;
   bool damageApplied = false;
   bool damageCached = false;
   std::int32_t cachedDamage = 0;
   std::int32_t blockState = Unblockable;

protected:
   void clearTargets();
   // The integer answer of an attack callback ("" reads as 0).
   std::int32_t callForInt(const char* callback);
   // "exploitsWeakness" and "isResisted" for a target.
   void factorsFor(Player& target, float& weakness, float& resistance);

   SimObjectPtr<SimObject> mTargets[kMaxTargets];
   std::uint32_t mTargetCount = 0;
   SimObjectPtr<SimObject> mProps[kMaxProps];
   std::uint32_t mPropCount = 0;
   Point3F mTargetPosition;
   SimObjectPtr<SimObject> mTargetedPlayer;
   SimObjectPtr<SimObject> mTargetedProp;
   SimObjectPtr<SimObject> mAttacker;
};
