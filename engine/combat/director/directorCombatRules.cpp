/*
 * Answers the general combat rules from the current director, the game state and the level stat,
 * attack and weapon objects. installForProgram puts it in place together with the hook that aims
 * attacks for state props. It keeps no state of its own: each call looks up the current director
 * or game state again, so a replaced or deleted one is noticed at once. Where the object asked for
 * is missing or of another class, the answer is false, 0 or null, and setters do nothing.
 */
#include "combat/director/directorCombatRules.h"

#include "combat/attack/attack.h"
#include "combat/director/combatDirector.h"
#include "combat/gameState/gameState.h"
#include "combat/stats/gameStateBonusCalculator.h"
#include "combat/stats/levelStats.h"
#include "combat/stats/weaponData.h"
#include "console/consoleTypes.h"
#include "combat/party/party.h"
#include "game/player/player.h"
#include "game/stateProp/statePropEvents.h"


namespace {

// A state prop's attack event aims the attack it names at the prop.
SimObjectId aimAttack(SimObject* found, const Point3F& point)
{
   // A null object or one that is not an Attack gives 0 and nothing is aimed.
   auto* attack = dynamic_cast<Attack*>(found);
   if (!attack)
      return 0;
   attack->aimAtPoint(point);
   return attack->getId();
}

// The storage of a game-state integer or flag element; null when there is none.
void* gameStateSlot(const char* field, std::int32_t index, std::int32_t& type)
{
   GameState* state = GameState::current();
   if (!state || !field)
      return nullptr;
   // The name is interned first because fields are looked up by string table entry.
   const AbstractClassRep::Field* f = state->findField(StringTable::insert(field));
   // Only these two types pass, because getGameStateValue and setGameStateValue treat whatever is
   // not a flag as a 32-bit integer.
   if (!f || !f->hasStorage() || (f->type != TypeS32 && f->type != TypeBool))
      return nullptr;
   // A negative index means the first element, which suits fields that are no arrays. With an
   // elementCount of 4, -1 and 0 both give element 0, 3 is the last one accepted and 4 gives null.
   const std::int32_t element = index < 0 ? 0 : index;
   if (std::uint32_t(element) >= f->elementCount)
      return nullptr;
   // Written only on success, so callers must test the slot before they rely on the type.
   type = f->type;
   return f->storage(state, std::uint32_t(element));
}

} // namespace

std::unique_ptr<CombatRules> DirectorCombatRules::installForProgram()
{
   // The aimer is a hook of its own, apart from the rules object, so both have to be set for state
   // props to aim attacks.
   StatePropAttackEvent::setAttackAimer(&aimAttack);
   return CombatRules::install(std::make_unique<DirectorCombatRules>());
}

bool DirectorCombatRules::isInitiativeClockRunning()
{
   const CombatDirector* director = CombatDirector::current();
   // Without a director the clock counts as stopped.
   return director && director->isInitiativeClockRunning();
}

bool DirectorCombatRules::isCombatActive()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->combatActive;
}

bool DirectorCombatRules::isEnemyBeingTargeted()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->enemyBeingTargeted;
}

// Null means no director, no character or a missing party. A character in neither party is
// reported as belonging to the enemies.
Party* DirectorCombatRules::findPartyOf(SimObject* character)
{
   const CombatDirector* director = CombatDirector::current();
   return director ? director->findPartyOf(character) : nullptr;
}

bool DirectorCombatRules::queueMentionsId(std::uint32_t id)
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->queueMentionsId(id);
}

bool DirectorCombatRules::isFullDamageSpecialAttack()
{
   const CombatDirector* director = CombatDirector::current();
   return director && director->isFullDamageSpecialAttack;
}

// Raises the flag only; unlike beginCombat it gathers no enemies and calls no script.
void DirectorCombatRules::setCombatActive()
{
   if (CombatDirector* director = CombatDirector::current())
      director->combatActive = true;
}

SimObject* DirectorCombatRules::pickRandomLivingMember(SimObject* party)
{
   auto* members = dynamic_cast<Party*>(party);
   return members ? members->pickRandomLivingMember() : nullptr;
}

bool DirectorCombatRules::isAttack(StringTableEntry name)
{
   // Null and empty names are turned away before the lookup. An object of that name but of another
   // class is no attack either.
   return name && *name && dynamic_cast<Attack*>(Sim::findObjectByName(name)) != nullptr;
}

std::int32_t DirectorCombatRules::getAttackBlockResult(SimObject* attack)
{
   const auto* played = dynamic_cast<Attack*>(attack);
   // 0 also stands for an object that is no Attack, so callers cannot tell that case from a stored
   // 0.
   return played ? played->blockResult : 0;
}

void DirectorCombatRules::forEachLevelStat(StringTableEntry type,
                                           const std::function<bool(const LevelStatRecord&)>& visit)
{
   // A true result continues the walk, so records of other types answer true, and visit ends it by
   // returning false. Types are compared as string table entries, so the caller must pass an
   // interned one.
   if (const SimSet* group = LevelStats::group())
      // The type first: records of other types are not copied.
      LevelStats::walk(group, [&](const LevelStats& stats) { return stats.getType() != type || visit(stats.toRecord()); });
}

bool DirectorCombatRules::findDefaultLevelStat(LevelStatRecord& out)
{
   const SimSet* group = LevelStats::group();
   if (!group)
      return false;
   const StringTableEntry wanted = StringTable::insert("defaultLevelStat");
   bool found = false;
   // Stops at the first record of that name. Without a match, out keeps what the caller had in it.
   LevelStats::walk(group, [&](const LevelStats& stats) {
      if (stats.getName() == wanted) {
         out = stats.toRecord();
         found = true;
      }
      return !found;
   });
   return found;
}

std::int32_t DirectorCombatRules::getGameDifficulty()
{
   const GameState* state = GameState::current();
   return state ? state->GameDifficulty : 0;
}

SimObject* DirectorCombatRules::findStatBonusCalculator(const char* name)
{
   return name && *name ? dynamic_cast<GameStateBonusCalculator*>(Sim::findObjectByPath(name)) : nullptr;
}

// Takes any object and checks its class again, so a null from findStatBonusCalculator can be
// passed straight in and gives a bonus of 0.
std::int32_t DirectorCombatRules::getStatBonus(SimObject* calculator, std::int32_t stat)
{
   const auto* bonus = dynamic_cast<const GameStateBonusCalculator*>(calculator);
   return bonus ? bonus->getStatBonus(stat) : 0;
}

bool DirectorCombatRules::getStoredAppearance(StoredAppearance& out)
{
   const GameState* state = GameState::current();
   if (!state)
      return false;
   out.partCount = state->NumCrapParts;
   out.bodyType = state->bodyType;
   // Copies the full fixed range, whatever partCount says, so no entry of out keeps an old value.
   for (int i = 0; i < StoredAppearance::kMaxParts; ++i) {
      out.variants[i] = state->Crap_Parts[i];
      out.colorR[i] = state->Crap_ColorR[i];
      out.colorG[i] = state->Crap_ColorG[i];
      out.colorB[i] = state->Crap_ColorB[i];
   }
   return true;
}

bool DirectorCombatRules::getWeapon(SimObject* object, WeaponRecord& out)
{
   auto* weapon = dynamic_cast<WeaponData*>(object);
   // Leaves before out is touched, so the record is valid only when the result is true.
   if (!weapon)
      return false;
   out.propName = weapon->propName;
   out.secondPropName = weapon->secondPropName;
   out.lockNode = weapon->lockNode;
   out.secondLockNode = weapon->secondLockNode;
   out.propMountNodeIndex = weapon->propMountNodeIndex;
   out.secondPropMountNodeIndex = weapon->secondPropMountNodeIndex;
   out.unmountSecondProp = weapon->unmountSecondProp;
   out.persistent = weapon->persistent;
   out.isGun = weapon->isGun;
   // The one value here that the weapon works out on request; the others are plain copies of its
   // fields.
   out.adjustedPowerRating = weapon->getAdjustedWeaponPowerRating();
   return true;
}

std::int32_t DirectorCombatRules::getGameStateValue(const char* field, std::int32_t index)
{
   std::int32_t type = 0;
   const void* slot = gameStateSlot(field, index, type);
   if (!slot)
      return 0;
   // Reads through the field's real type, as a flag may take less room than an integer. Flags come
   // back as 0 or 1, and 0 also stands for a field or element that was not found.
   return type == TypeBool ? std::int32_t(*static_cast<const bool*>(slot)) : *static_cast<const std::int32_t*>(slot);
}

void DirectorCombatRules::setGameStateValue(const char* field, std::int32_t index, std::int32_t value)
{
   std::int32_t type = 0;
   void* slot = gameStateSlot(field, index, type);
   if (!slot)
      return;
   // A flag must be written as bool, since a 32-bit write could run over the fields beside it. Any
   // value but 0 sets it: storing 5 reads back as 1.
   if (type == TypeBool)
      *static_cast<bool*>(slot) = value != 0;
   else
      *static_cast<std::int32_t*>(slot) = value;
}
