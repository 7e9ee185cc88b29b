/*
 * Stages a fight in steps driven by the tick. Objects are first collected into lists of markers,
 * characters and spawn markers, and reset drops the characters whose names the filter rejects.
 * After enable, the first processTick runs launch, which spawns and starts the movers, and later
 * ticks run tickMovers until no mover is active and the attack phase is announced. mLaunched and
 * mAttackPhaseStarted hold the place in that sequence. Since spawning, landing and the
 * announcements run script, the code looks itself up by id afterwards and leaves at once if it is
 * gone.
 */
#include "combat/behaviour/combatChoreographer.h"

#include "combat/director/combatDirector.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/player/player.h"
#include "game/world/npcSpawnMarker.h"
#include "sim/marker.h"

#include <algorithm>

IMPLEMENT_CO_NETOBJECT_V1(CombatChoreographer);

namespace {

const EnumTable::Value kMovementTypes[] = {
   {CombatMover::JumpType, "Jump"}, {CombatMover::TeleportType, "Teleport"}, {CombatMover::WalkType, "Walk"}};
const EnumTable kMovementTypeTable(kMovementTypes);

// A null or empty pattern matches nobody, so an unset name field claims no character. A character
// without a name is compared as an empty string.
bool matches(StringTableEntry pattern, const char* name)
{
   return pattern && *pattern && Con::matchPattern(pattern, name ? name : "");
}

} // namespace

CombatChoreographer::CombatChoreographer()
{
   setGhostable(true);
   setScopeAlways(true);
   addTypeMask(kChoreographerTypeBit);
}

CombatChoreographer::~CombatChoreographer() = default;

void CombatChoreographer::initPersistFields()
{
   Parent::initPersistFields();
   addEnumField("defaultMovementType", FieldOf(CombatChoreographer, defaultMovementType), kMovementTypeTable,
                "Jump, Teleport or Walk: the mover of characters no pattern names.");
   addField("teleportPlayers", TypeString, FieldOf(CombatChoreographer, teleportPlayers), "Names that teleport.");
   addField("walkPlayers", TypeString, FieldOf(CombatChoreographer, walkPlayers), "Names that walk.");
   addField("jumpPlayers", TypeString, FieldOf(CombatChoreographer, jumpPlayers), "Names that jump.");
   addField("jumpTime", TypeF32, FieldOf(CombatChoreographer, jumpTime), "Seconds a jump takes.");
   addField("provideDefaultReturnMarkers", TypeBool, FieldOf(CombatChoreographer, provideDefaultReturnMarkers),
            "A character brought in without a marker takes one of the held markers.");
}

// Null has two meanings here: the slot is past the count, or the marker in it has since been
// deleted. Deletion does not close the gap, so callers must test the result even for slots below
// the count.
Marker* CombatChoreographer::getMarker(std::uint32_t slot) const
{
   return slot < mMarkerCount ? mMarkers[slot].get() : nullptr;
}

Player* CombatChoreographer::getCharacter(std::uint32_t slot) const
{
   return slot < mCharacterCount ? mCharacters[slot].get() : nullptr;
}

//------------------------------------------------------------------------------ collecting

void CombatChoreographer::onGroupMemberAdded(SimObject* member)
{
   // While launch spawns, it appends the new characters itself and walks mSpawnMarkers by index,
   // so group changes are kept from the parent until it is done.
   if (!mSpawning)
      Parent::onGroupMemberAdded(member);
}

void CombatChoreographer::onGroupMemberRemoved(SimObject* member)
{
   if (!mSpawning)
      Parent::onGroupMemberRemoved(member);
}

// The casts are tried in order and the first that fits decides the list. Each list holds at most
// kMaxSlots entries; once it is full, further objects of that kind are ignored.
void CombatChoreographer::addObject(SimObject* object)
{
   if (auto* marker = dynamic_cast<Marker*>(object)) {
      if (mMarkerCount < kMaxSlots)
         mMarkers[mMarkerCount++] = marker;
   }
   else if (auto* character = dynamic_cast<Player*>(object))
      appendCharacter(character);
   else if (auto* spawn = dynamic_cast<NPCSpawnMarker*>(object)) {
      if (mSpawnMarkerCount < kMaxSlots)
         mSpawnMarkers[mSpawnMarkerCount++] = spawn;
   }
}

void CombatChoreographer::appendCharacter(Player* character)
{
   if (mCharacterCount < kMaxSlots)
      mCharacters[mCharacterCount++] = character;
}

// Empties the collected lists only. Movers already in their slots and the enabled and launched
// states are left as they are.
void CombatChoreographer::clear()
{
   for (std::uint32_t i = 0; i < kMaxSlots; ++i) {
      mMarkers[i] = nullptr;
      mCharacters[i] = nullptr;
      mSpawnMarkers[i] = nullptr;
   }
   mMarkerCount = mCharacterCount = mSpawnMarkerCount = 0;
}

void CombatChoreographer::reset()
{
   // The name filter: the last character takes a rejected one's slot (and is examined in
   // turn); the marker in that slot goes the same way.
   for (std::uint32_t i = 0; i < mCharacterCount;) {
      Player* character = mCharacters[i];
      if (nameAccepts(character ? character->getName() : nullptr)) {
         ++i;
         continue;
      }
      // With characters A, B, C and B rejected, C moves to slot 1, the count drops to 2 and C is
      // examined next because i has not advanced. When the rejected one is last, it is copied onto
      // itself and then nulled, which ends the loop.
      mCharacters[i] = mCharacters[--mCharacterCount];
      mCharacters[mCharacterCount] = nullptr;
      if (i < mMarkerCount) {
         mMarkers[i] = mMarkers[--mMarkerCount];
         mMarkers[mMarkerCount] = nullptr;
      }
   }
}

//------------------------------------------------------------------------------ movers

std::int32_t CombatChoreographer::chooseMoverType(const char* name) const
{
   if (matches(teleportPlayers, name))
      return CombatMover::TeleportType;
   if (matches(walkPlayers, name))
      return CombatMover::WalkType;
   if (matches(jumpPlayers, name))
      return CombatMover::JumpType;
   // Any value other than Jump or Walk, even one outside the enum, ends as Teleport, so the result
   // is a type that make can build.
   if (defaultMovementType == CombatMover::JumpType || defaultMovementType == CombatMover::WalkType)
      return defaultMovementType;
   return CombatMover::TeleportType;
}

// Slots are reused as soon as tickMovers frees them, so a mover's slot says nothing about its
// character's index.
std::uint32_t CombatChoreographer::freeMoverSlot() const
{
   for (std::uint32_t slot = 0; slot < kMaxSlots; ++slot)
      if (!mMovers[slot])
         return slot;
   return kMaxSlots;
}

// The character must not be null and the slot must be below kMaxSlots. Marking the slot as changed
// makes packUpdate send the new mover, and mMoverAddedSincePhase lets tickMovers restart the
// initiative if the attack phase has already begun.
CombatMover* CombatChoreographer::assignMover(std::uint32_t slot, const Player* character)
{
   mMovers[slot] = CombatMover::make(chooseMoverType(character->getName()));
   mMoverChanged[slot] = true;
   mMoverAddedSincePhase = true;
   setMaskBits(MoverSlotsMask);
   return mMovers[slot].get();
}

// Movers keep their slots but are no longer ticked, because processTick returns while mEnabled is
// false. The attack phase flag is left for enable to clear.
void CombatChoreographer::restart()
{
   mEnabled = false;
   mLaunched = false;
}

bool CombatChoreographer::enable()
{
   // Markers are not part of this test: without one, enable succeeds but processTick stays idle
   // until a marker is held.
   if (mCharacterCount == 0 && mSpawnMarkerCount == 0)
      return false;
   mEnabled = true;
   mAttackPhaseStarted = false;
   return true;
}

void CombatChoreographer::addNPCToCombat(Player* character, Marker* marker)
{
   CombatDirector* director = CombatDirector::current();
   if (!character || mCharacterCount >= kMaxSlots || !director || !director->combatActive)
      return;
   // k picks the default marker and is counted before the newcomer joins the list. With 2
   // characters held and 1 other spawned NPC, k is 3: of 6 markers the one at index 3 is taken, of
   // 3 markers the last, at index 2.
   std::uint32_t k = mCharacterCount;
   for (std::uint32_t i = 0; i < mSpawnMarkerCount; ++i)
      if (NPCSpawnMarker* spawn = mSpawnMarkers[i].get())
         if (Player* spawned = spawn->getSpawnedNPC(); spawned && spawned != character)
            ++k;
   appendCharacter(character);
   const std::uint32_t slot = freeMoverSlot();
   // The character is on the list by now, so with every slot busy it is held but gets no mover.
   if (slot == kMaxSlots)
      return;
   CombatMover* mover = assignMover(slot, character);
   const std::shared_ptr<CombatMover> held = mMovers[slot]; // a landing's script may delete us
   if (!marker) {
      // Without a marker to give, the mover stays unstarted and goes on the next tick.
      if (!provideDefaultReturnMarkers || mMarkerCount == 0)
         return;
      marker = mMarkers[std::min(k, mMarkerCount - 1)];
   }
   // A jump with a jumpTime of 0 lands inside this call and so runs script; nothing of the
   // choreographer is touched after it.
   mover->start(character, marker, jumpTime);
}

bool CombatChoreographer::launch()
{
   // Spawning and the movers' starts call script, which may delete the choreographer.
   const SimObjectId id = getId();
   // The counts are compared once, before the loop, so spawning can go past the marker count. With
   // 2 characters, 4 markers and 3 unspawned spawn markers there are 5 characters afterwards, and
   // those at index 3 and 4 share the marker at index 3.
   if (mCharacterCount < mMarkerCount) {
      mSpawning = true;
      for (std::uint32_t i = 0; i < mSpawnMarkerCount; ++i) {
         NPCSpawnMarker* spawn = mSpawnMarkers[i];
         if (!spawn || spawn->isSpawned())
            continue;
         Player* spawned = spawn->onSpawnNPC();
         // The id was copied to a local, and this is only compared, not dereferenced, so the test
         // works even when the object is gone.
         if (Sim::findObjectById(id) != this)
            return false;
         if (spawned)
            appendCharacter(spawned);
         else
            Con::printWarning("Couldn't spawn NPC for some reason.  Missing datablock?");
      }
      mSpawning = false;
   }
   for (std::uint32_t i = 0; i < mCharacterCount; ++i) {
      Player* character = mCharacters[i];
      // A deleted character is skipped but keeps its index, so the others keep their markers. The
      // marker count is tested because mMarkerCount - 1 would wrap around at 0.
      if (!character || mMarkerCount == 0)
         continue;
      const std::uint32_t slot = freeMoverSlot();
      if (slot == kMaxSlots)
         break;
      CombatMover* mover = assignMover(slot, character);
      const std::shared_ptr<CombatMover> held = mMovers[slot]; // a landing's script may delete us
      mover->start(character, mMarkers[std::min(i, mMarkerCount - 1)], jumpTime);
      if (Sim::findObjectById(id) != this)
         return false;
   }
   mLaunched = true;
   return true;
}

bool CombatChoreographer::tickMovers()
{
   const SimObjectId id = getId();
   bool anyActive = false;
   for (std::uint32_t slot = 0; slot < kMaxSlots; ++slot) {
      // Held while it ticks: a landing calls script, which may delete the choreographer.
      const std::shared_ptr<CombatMover> mover = mMovers[slot];
      if (!mover)
         continue;
      // A mover that finishes during its tick still counts as active for this pass and is dropped
      // on the next one. A teleport is never active, so its slot is freed on the first pass after
      // launch.
      if (mover->isStarted() && mover->isActive()) {
         anyActive = true;
         mover->tick();
         // A landing calls script, which may delete the choreographer.
         if (Sim::findObjectById(id) != this)
            return false;
         setMaskBits(MoverStatesMask);
      }
      else {
         mMovers[slot].reset();
         mMoverChanged[slot] = true;
         setMaskBits(MoverSlotsMask);
      }
   }
   if (anyActive)
      return true;
   // The characters are idle before script hears of the phase. The flag is set between the two
   // callbacks, so isAttackPhaseStarted is false in the first and true in the second.
   if (!mAttackPhaseStarted) {
      for (std::uint32_t i = 0; i < mCharacterCount; ++i)
         if (Player* character = mCharacters[i].get())
            character->setAnimState(Player::IdleState);
      Con::callMethod(this, "onAttackPhaseStart");
      if (Sim::findObjectById(id) != this)
         return false;
      mAttackPhaseStarted = true;
      Con::callMethod(this, "onAttackPhaseStarted");
      if (Sim::findObjectById(id) != this)
         return false;
      // Movers from the launch itself must not count as late arrivals, or the next pass would
      // restart the initiative.
      mMoverAddedSincePhase = false;
   }
   else if (mMoverAddedSincePhase) {
      if (CombatDirector* director = CombatDirector::current())
         director->setInitiativeRunning(1, -1);
      mMoverAddedSincePhase = false;
   }
   return true;
}

void CombatChoreographer::processTick(const Move* move)
{
   Parent::processTick(move);
   // Ghosts stop here, so the staging runs on the server alone.
   if (isGhost() || !mEnabled || mMarkerCount == 0 || (mCharacterCount == 0 && mSpawnMarkerCount == 0))
      return;
   // Launching and moving fall in different ticks. Both results can be ignored because nothing
   // touches the object afterwards.
   if (!mLaunched)
      launch();
   else
      tickMovers();
}

void CombatChoreographer::interpolateTick(float delta)
{
   Parent::interpolateTick(delta);
   if (!isGhost())
      return;
   // Ghosts do not run tickMovers, so between state updates a jump on the client advances only
   // through this call.
   for (const std::shared_ptr<CombatMover>& mover : mMovers)
      if (mover && mover->isActive())
         mover->interpolate(delta);
}
