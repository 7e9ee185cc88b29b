/*
 * Starts and ends fights between two referenced parties and passes initiative commands on to the
 * timer banks. setParties has to come first: beginCombat refuses to run without both parties, then
 * empties the enemy party, refills it through addEnemy, refreshes hit points, brings in the
 * players and finally raises combatActive. endCombat lowers the flags, empties the queue and takes
 * the members of both parties out of combat. The attack flags and attackDelay set here are the
 * same ones the queue's tick reads. Script is called along the way, so pointers are fetched or
 * tested again after callbacks.
 */
#include "combat/director/combatDirector.h"

#include "combat/behaviour/aiBehaviourModifier.h"
#include "combat/combatRules.h"
#include "combat/initiative/initiativeTimerBank.h"
#include "combat/party/party.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/sim/simObjectTypes.h"
#include "game/player/player.h"
#include "game/world/npcSpawnMarker.h"

#include <vector>

IMPLEMENT_CONOBJECT(CombatDirector);

namespace {

// Written only by the constructor and destructor. With directors A and then B made, deleting A
// leaves B current, while deleting B leaves null even though A still lives.
CombatDirector* gCurrent = nullptr;

// Members of both parties get this same team number while they fight.
constexpr std::int32_t kCombatTeam = 2;

void enterCombat(Player* character)
{
   character->setInCombat(true);
   character->setCombatTeam(kCombatTeam);
}

// The team becomes 0 whatever it was before the fight; enterCombat keeps no copy of the earlier
// value.
void leaveCombat(Player* character)
{
   character->setInCombat(false);
   character->setCombatTeam(0);
}

} // namespace

CombatDirector::CombatDirector()
{
   mDefaultSupportCharacter = StringTable::insert("");
   gCurrent = this;
}

CombatDirector::~CombatDirector()
{
   if (gCurrent == this)
      gCurrent = nullptr;
}

CombatDirector* CombatDirector::current()
{
   return gCurrent;
}

void CombatDirector::initPersistFields()
{
   Parent::initPersistFields();
   addField("DefaultSupportCharacter", TypeString, FieldOf(CombatDirector, mDefaultSupportCharacter));
   addField("MinTimeBetweenAttacks", TypeF32, FieldOf(CombatDirector, minTimeBetweenAttacks),
            "Seconds between two dequeued attacks.");
   // The member is a SimObjectPtr, so it needs the smart pointer type; a plain object type would
   // write past the pointer's bookkeeping of deleted objects.
   addField("opponent", TypeSimObjectSmartPtr, FieldOf(CombatDirector, mOpponent));
   addField("restorePartyHitpoints", TypeBool, FieldOf(CombatDirector, restorePartyHitpoints),
            "The next fight refreshes both parties' hit points.");
   addField("isFullDamageSpecialAttack", TypeBool, FieldOf(CombatDirector, isFullDamageSpecialAttack));
}

//------------------------------------------------------------------------------ parties

void CombatDirector::setParties(Party* playerParty, Party* enemyParty)
{
   // Both or nothing: if either party is null, the earlier pair stays in place.
   if (!playerParty || !enemyParty)
      return;
   mPlayerParty = playerParty;
   mEnemyParty = enemyParty;
}

// The static_cast holds because setParties is the only place that fills this reference and it
// accepts nothing but a Party. Once the party is deleted the reference turns null, so callers test
// the result each time instead of keeping it.
Party* CombatDirector::getPlayerParty() const
{
   return static_cast<Party*>(mPlayerParty.get());
}

Party* CombatDirector::getEnemyParty() const
{
   return static_cast<Party*>(mEnemyParty.get());
}

Party* CombatDirector::findPartyOf(const SimObject* character) const
{
   Party* players = getPlayerParty();
   Party* enemies = getEnemyParty();
   if (!character || !players || !enemies)
      return nullptr;
   return players->isInParty(character) ? players : enemies;
}

// For a player this gives the enemies and for an enemy the players. A character in neither party
// gets the enemy party, and findPartyOf gives the same answer for it.
Party* CombatDirector::findOpposingParty(const SimObject* character) const
{
   Party* players = getPlayerParty();
   Party* enemies = getEnemyParty();
   if (!character || !players || !enemies)
      return nullptr;
   return enemies->isInParty(character) ? players : enemies;
}

// Only the enemy party maps to the players; any other non-null party maps to the enemy party.
Party* CombatDirector::otherParty(const Party* party) const
{
   Party* players = getPlayerParty();
   Party* enemies = getEnemyParty();
   if (!party || !players || !enemies)
      return nullptr;
   return party == enemies ? players : enemies;
}

//------------------------------------------------------------------------------ fights

void CombatDirector::announce(Player* character, std::int32_t index, bool enemy, bool alone, bool announceFlag)
{
   // Sixteen bytes hold any 32-bit value: the longest, -2147483648, takes 11 characters and the
   // terminator.
   char indexText[16];
   std::snprintf(indexText, sizeof indexText, "%d", int(index));
   // This runs script, which may delete the director, so callers must test a guarded reference
   // before touching members again.
   Con::callMethod(this, "onPlayerCombatStart",
                   {character->getIdString(), indexText, enemy ? "true" : "false", alone ? "true" : "false",
                    announceFlag ? "1" : "0"});
}

bool CombatDirector::beginCombat(SimGroup* enemies)
{
   // Tested before anything changes, so a refused start leaves the enemy party and the flags as
   // they were.
   if (!enemies || !getPlayerParty() || !getEnemyParty())
      return false;
   getEnemyParty()->flush();
   // Takes back any increase gained during the previous fight.
   comradeInitiativeMultiplier = 1.0f;

   // The characters are taken first: callbacks may change the group or delete them.
   std::vector<SimObjectPtr<Player>> found;
   // The group may mix characters with spawn markers. A marker adds its NPC only when one has been
   // spawned; other objects are passed over.
   for (SimObject* object : *enemies) {
      if (auto* character = dynamic_cast<Player*>(object))
         found.emplace_back(character);
      else if (auto* marker = dynamic_cast<NPCSpawnMarker*>(object)) {
         if (Player* spawned = marker->getSpawnedNPC())
            found.emplace_back(spawned);
      }
   }
   // Turns null if a callback deletes the director. The loops and the code after them test it
   // before using any member.
   SimObjectPtr<SimObject> self(this);
   for (const SimObjectPtr<Player>& character : found) {
      if (!self)
         return false;
      if (character)
         addEnemy(character, true);
   }
   if (!self)
      return false;

   // Read after the enemies' callbacks, so script can still clear it there. The parties are
   // fetched anew because those callbacks may have replaced or deleted them.
   if (restorePartyHitpoints) {
      if (Party* party = getEnemyParty())
         party->refreshMemberHitPoints();
      if (Party* party = getPlayerParty())
         party->refreshMemberHitPoints();
   }

   if (Party* players = getPlayerParty()) {
      // The count is taken once, so members who join during the callbacks are not visited, and the
      // "alone" argument stays the same for the whole walk.
      const std::int32_t n = std::int32_t(players->getMemberCount());
      SimObjectPtr<SimObject> party(players);
      for (std::int32_t i = 0; i < n && self && party; ++i) {
         Player* member = static_cast<Party*>(party.get())->getMember(i);
         if (!member)
            continue;
         enterCombat(member);
         announce(member, i, false, n == 1, true);
      }
   }
   if (!self)
      return false;
   // With no delay left over, the first queued attack can leave on the next free tick.
   attackDelay = 0.0f;
   combatActive = true;
   // Clearing the flag therefore holds for one fight only; the next one refreshes hit points again
   // unless script clears it once more.
   restorePartyHitpoints = true;
   // Comes last because script may delete the director here; nothing after it touches a member.
   Con::callMethod(this, "onCombatStart");
   return true;
}

void CombatDirector::addEnemy(Player* character, bool announceFlag)
{
   Party* enemies = getEnemyParty();
   // A character already in the enemy party is ignored, so a duplicate gets no second refill or
   // announcement.
   if (!character || !enemies || enemies->isInParty(character))
      return;
   const bool ok = enemies->addMember(character);
   enterCombat(character);
   // The level stats go first so that getMaxHitPoints on the next line reads the maximum that
   // results from them.
   character->applyLevelStats();
   character->changeHitPoints(character->getMaxHitPoints(), false);
   // Marks the character's values as changed so that the next network update sends them to
   // clients.
   character->setMaskBits(ShapeBase::CharacterValuesMask);
   if (!ok)
      Con::printError("Too many enemy combatants, increase max size of parties or remove a dead combatant.");
   character->chooseNextAttack(character->findInitiativeTimerBank());
   // The index is the member count after the add: the first enemy of an emptied party is announced
   // as 1, while players are announced by slot from 0.
   announce(character, std::int32_t(enemies->getMemberCount()), true, false, announceFlag);
}

void CombatDirector::endCombat()
{
   if (!getPlayerParty() || !getEnemyParty())
      return;
   // The flags drop before script hears of the end. Clearing attackInProgress also matters for the
   // next fight, since a set flag would hold the queue until doNextAttack.
   combatActive = false;
   attackInProgress = false;
   enemyBeingTargeted = false;
   preparingSpecialAttackFlag = false;
   flushCombatQueue();
   for (Party* party : {getEnemyParty(), getPlayerParty()})
      for (std::int32_t slot = 0; slot < std::int32_t(party->getMemberCount()); ++slot)
         if (Player* member = party->getMember(slot))
            leaveCombat(member);
   Con::callMethod(this, "onCombatEnd");
}

void CombatDirector::removeEnemy(Player* character)
{
   Party* enemies = getEnemyParty();
   if (!character || !enemies || !enemies->isInParty(character))
      return;
   enemies->removeMember(character);
   leaveCombat(character);
   // A character may have no bank; one that exists is detached once its owner has left the fight.
   if (InitiativeTimerBank* bank = character->findInitiativeTimerBank())
      bank->detach();
}

//------------------------------------------------------------------------------ initiative

template <class F>
void CombatDirector::forEachBank(std::int32_t ownerId, F&& f) const
{
   SimSet* banks = nullptr;
   // The group is looked up by name on each call. Without it there are no banks to visit, and the
   // command passes quietly.
   if (!Sim::findObject("InitiativeTimerGroup", banks))
      return;
   for (SimSetIterator it(banks); it; ++it) {
      // Script may put anything into the set: only banks count.
      auto* bank = dynamic_cast<InitiativeTimerBank*>(*it);
      if (!bank)
         continue;
      // The walk goes on after a match, so several banks with the same owner would all be visited.
      if (ownerId == -1 || std::uint32_t(ownerId) == bank->getOwnerId())
         f(*bank);
   }
}

void CombatDirector::setInitiativeRunning(std::int32_t running, std::int32_t ownerId)
{
   // Only a call for all banks moves the global value; stopping one owner's bank leaves
   // isInitiativeClockRunning as it was.
   if (ownerId == -1)
      initiativeRunning = running;
   forEachBank(ownerId, [&](InitiativeTimerBank& bank) { bank.setTicking(running != 0); });
}

void CombatDirector::changeInitiativePause(bool pause, std::int32_t ownerId)
{
   // Pauses are counted: after two global pauses, one unpause leaves the count at 1 and the clock
   // still held. Calls for a single owner bypass this count.
   if (ownerId == -1) {
      if (pause)
         ++initiativePauseCount;
      else if (initiativePauseCount == 0)
         return;
      else
         --initiativePauseCount;
   }
   forEachBank(ownerId, [&](InitiativeTimerBank& bank) {
      if (pause)
         bank.pause();
      else
         bank.unpause();
   });
}

void CombatDirector::zeroInitiative(std::int32_t ownerId)
{
   forEachBank(ownerId, [](InitiativeTimerBank& bank) { bank.zeroAll(); });
}

void CombatDirector::maxInitiative(std::int32_t ownerId)
{
   forEachBank(ownerId, [](InitiativeTimerBank& bank) { bank.restartAll(); });
}

// Uses the running switch and not the pause count. Resuming sets the switch to 1 even if it was
// stopped separately, but global pauses still outstanding keep the clock held.
void CombatDirector::pauseCombat(bool pause)
{
   combatPaused = pause;
   setInitiativeRunning(pause ? 0 : 1, -1);
}

void CombatDirector::incrementComradeInitiativeMultiplier()
{
   // From the 1.0 set by beginCombat the first call gives 1.2; a second call finds a value above
   // 1.0 and changes nothing.
   if (comradeInitiativeMultiplier <= 1.0f)
      comradeInitiativeMultiplier += 0.2f;
}

void CombatDirector::activateAIBehaviourModifier(AIBehaviourModifier* modifier)
{
   if (!modifier)
      return;
   // The odds have to be in place before the attacks are chosen, or the choice would still follow
   // the old ones.
   modifier->applyToCharacters();
   modifier->chooseAttacks();
}
