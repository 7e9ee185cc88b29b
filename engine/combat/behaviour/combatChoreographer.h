#pragma once
// CombatChoreographer: the behaviour of an encounter's group that stages a fight. Enabled by
// script when the fight begins, it spawns the missing enemies, gives every fighter a mover to
// its own marker (character i to marker i; those beyond the last marker to the last one) and,
// once no mover is active, raises "onAttackPhaseStart" and "onAttackPhaseStarted" (once per
// enable). A character brought in later (addNPCToCombat) restarts the initiative of every
// bank when its move ends. Names matching teleportPlayers, walkPlayers or jumpPlayers (in that
// order) choose the mover; others take defaultMovementType.
//
// Ghost: always in scope; the movers are mirrored on the client (mover slots and their init
// data under MoverSlotsMask, their states under MoverStatesMask).
//
// Lifetimes: the Sim layer's; characters and markers are only referenced; the movers are
// owned. Script callbacks may delete the choreographer: the tick holds it by id across them.
// Main thread only.

#include "combat/behaviour/behaviourBase.h"
#include "combat/behaviour/combatMover.h"

#include <cstdint>
#include <memory>

class Marker;
class NPCSpawnMarker;
class Player;

class CombatChoreographer : public BehaviourBase {
   typedef BehaviourBase Parent;

public:
   static constexpr std::uint32_t kMaxSlots = 24;
   static constexpr std::uint32_t kChoreographerTypeBit = 0x800;
   static constexpr std::uint32_t MoverSlotsMask = 0x40000;
   static constexpr std::uint32_t MoverStatesMask = 0x80000;

   CombatChoreographer();
   ~CombatChoreographer() override;
   DECLARE_CONOBJECT(CombatChoreographer);
   static void initPersistFields();

   void onGroupMemberAdded(SimObject* member) override;
   void onGroupMemberRemoved(SimObject* member) override;
   void addObject(SimObject* object) override;
   void clear() override;
   void reset() override;
   void processTick(const Move* move) override;
   void interpolateTick(float delta) override;
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* conn, BitStream* stream) override;

   // Enabled and launched go back to false.
   void restart();
   // False when neither a character nor a spawn marker is held; otherwise enabled, with the
   // attack phase to be announced again.
   bool enable();
   // Brings a character into the running fight toward marker (none: a default one).
   void addNPCToCombat(Player* character, Marker* marker);

   // The mover type a name chooses.
   std::int32_t chooseMoverType(const char* name) const;

   std::uint32_t getMarkerCount() const { return mMarkerCount; }
   Marker* getMarker(std::uint32_t slot) const;
   std::uint32_t getCharacterCount() const { return mCharacterCount; }
   Player* getCharacter(std::uint32_t slot) const;
   std::uint32_t getSpawnMarkerCount() const { return mSpawnMarkerCount; }
   CombatMover* getMover(std::uint32_t slot) const { return slot < kMaxSlots ? mMovers[slot].get() : nullptr; }
   bool isLaunched() const { return mLaunched; }
   bool isAttackPhaseStarted() const { return mAttackPhaseStarted; }

   std::int32_t defaultMovementType = CombatMover::TeleportType;
   StringTableEntry teleportPlayers = nullptr;
   StringTableEntry walkPlayers = nullptr;
   StringTableEntry jumpPlayers = nullptr;
   float jumpTime = 1.0f;
   bool provideDefaultReturnMarkers = true;

private:
   // The first free mover slot, or kMaxSlots.
   std::uint32_t freeMoverSlot() const;
   // Puts the mover of the character's choice into the slot.
   CombatMover* assignMover(std::uint32_t slot, const Player* character);
   // The first tick after enable and the launched ticks; false when a script callback deleted
   // the choreographer.
   bool launch();
   bool tickMovers();
   void appendCharacter(Player* character);

   SimObjectPtr<Marker> mMarkers[kMaxSlots];
   std::uint32_t mMarkerCount = 0;
   SimObjectPtr<Player> mCharacters[kMaxSlots];
   std::uint32_t mCharacterCount = 0;
   SimObjectPtr<NPCSpawnMarker> mSpawnMarkers[kMaxSlots];
   std::uint32_t mSpawnMarkerCount = 0;
   std::shared_ptr<CombatMover> mMovers[kMaxSlots]; // shared so a mover outlives a choreographer its own script deletes
   bool mMoverChanged[kMaxSlots] = {};
   bool mLaunched = false;
   bool mAttackPhaseStarted = false;
   bool mMoverAddedSincePhase = false;
   // Set while the tick spawns: a spawn marker rejoining its group must not collect again.
   bool mSpawning = false;
};
