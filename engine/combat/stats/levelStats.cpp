/*
 * Holds one row of character statistics as script fields and finds rows by name and difficulty.
 * mType mirrors the name as a string table entry and is refreshed both at registration and when
 * the field changes, while toRecord copies the row into a plain record that carries it. Lookups
 * walk the "LevelStatObjects" set in order, so the order of its rows decides between several
 * matches.
 */
#include "combat/stats/levelStats.h"

#include "combat/attack/attack.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "combat/gameState/gameState.h"

#include <cstring>

IMPLEMENT_CONOBJECT(LevelStats);

void LevelStats::initPersistFields()
{
   Parent::initPersistFields();
   addField("name", TypeCaseString, FieldOf(LevelStats, statName));
   addField("difficulty", TypeS32, FieldOf(LevelStats, difficulty));
   addField("level", TypeS32, FieldOf(LevelStats, level));
   addField("XP", TypeS32, FieldOf(LevelStats, xp));
   addField("hitPoints", TypeS32, FieldOf(LevelStats, hitPoints));
   addField("combat", TypeS32, FieldOf(LevelStats, combat));
   addField("magic", TypeS32, FieldOf(LevelStats, magic));
   addField("toughness", TypeS32, FieldOf(LevelStats, toughness));
   addField("speed", TypeS32, FieldOf(LevelStats, speed));
   addField("minSpeed", TypeS32, FieldOf(LevelStats, minSpeed));
   addField("maxSpeed", TypeS32, FieldOf(LevelStats, maxSpeed));
   addField("blockProbability", TypeF32, FieldOf(LevelStats, blockProbability));
   addField("criticalHitProbability", TypeF32, FieldOf(LevelStats, criticalHitProbability));
   addField("attackInitiativePoints", TypeF32, FieldOf(LevelStats, attackInitiativePoints));
   addField("specialAttackInitiativePoints", TypeF32, FieldOf(LevelStats, specialAttackInitiativePoints));
   addField("itemInitiativePoints", TypeF32, FieldOf(LevelStats, itemInitiativePoints));
   addField("summonInitiativePoints", TypeF32, FieldOf(LevelStats, summonInitiativePoints));
   static const char* const kAttackNames[kAttackCount] = {"attack1", "attack2", "attack3",
                                                           "attack4", "attack5", "attack6"};
   static const char* const kPointNames[kAttackCount] = {
       "attack1InitiativePoints", "attack2InitiativePoints", "attack3InitiativePoints",
       "attack4InitiativePoints", "attack5InitiativePoints", "attack6InitiativePoints"};
   // The script names count from 1 and the arrays from 0: "attack1" and "attack1InitiativePoints"
   // both land at index 0.
   for (int i = 0; i < kAttackCount; ++i) {
      addField(kAttackNames[i], TypeString, FieldOfElement(LevelStats, attacks, std::uint32_t(i)));
      addField(kPointNames[i], TypeF32, FieldOfElement(LevelStats, attackInitiativePointsOf, std::uint32_t(i)));
   }
   addField("item1", TypeString, FieldOf(LevelStats, item1));
}

bool LevelStats::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Fields copied from a parent object arrive without the hook.
   mType = statName && *statName ? StringTable::insert(statName) : nullptr;
   return true;
}

void LevelStats::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   static const StringTableEntry kName = StringTable::insert("name");
   // Both names are string table entries, so comparing pointers is enough. Other fields leave
   // mType as it is.
   if (StringTable::insert(fieldName) == kName)
      mType = statName && *statName ? StringTable::insert(statName) : nullptr;
}

Attack* LevelStats::findAttack(std::int32_t index) const
{
   // The index is the array's, not the number in the field name: 2 reads the field "attack3".
   // Anything outside 1 to 5 falls back to index 0, so 0, -1 and 6 all give "attack1".
   const StringTableEntry name = attacks[index >= 1 && index <= 5 ? index : 0];
   if (!name || !*name)
      return nullptr;
   // Looked up by name at each call, so the attack may be created after this object. The result is
   // null when the name finds nothing or an object of another type.
   return dynamic_cast<Attack*>(Sim::findObjectByName(name));
}

LevelStatRecord LevelStats::toRecord() const
{
   LevelStatRecord record;
   // The record's pointer is not const, hence the cast; it refers to this object and does not own
   // it.
   record.object = const_cast<LevelStats*>(this);
   record.name = mType;
   record.difficulty = difficulty;
   record.level = level;
   record.xp = xp;
   record.hitPoints = hitPoints;
   record.combat = combat;
   record.magic = magic;
   record.toughness = toughness;
   record.speed = speed;
   record.minSpeed = minSpeed;
   record.maxSpeed = maxSpeed;
   record.blockProbability = blockProbability;
   record.criticalHitProbability = criticalHitProbability;
   // Empty names become null, so readers of the record have one form of "no attack" to test.
   for (int i = 0; i < kAttackCount; ++i)
      record.attacks[i] = attacks[i] && *attacks[i] ? attacks[i] : nullptr;
   return record;
}

SimSet* LevelStats::group()
{
   SimSet* set = nullptr;
   // The set stays null when no such group exists, and findFor then finds nothing.
   Sim::findObject("LevelStatObjects", set);
   return set;
}

LevelStats* LevelStats::findFor(const char* name, std::int32_t wanted)
{
   const SimSet* set = group();
   if (!set || !name)
      return nullptr;
   const LevelStats* found = nullptr;
   // A row of difficulty 0 fits every wanted difficulty and gets no lower rank than an exact one.
   // If a row of difficulty 0 stands before one of difficulty 2, a search for 2 returns the
   // former, so specific rows belong first.
   walk(set, [&](const LevelStats& stats) {
      if (stats.statName && std::strcmp(stats.statName, name) == 0 &&
          (stats.difficulty == 0 || stats.difficulty == wanted))
         found = &stats;
      // True keeps the walk going, so it ends at the first match.
      return found == nullptr;
   });
   return const_cast<LevelStats*>(found);
}

ConsoleFunction(FindLevelStatForCurrentDifficulty, std::int32_t, 2, 2,
                "(name) - the first level stats of that name for the game's difficulty; 0 when none.")
{
   // Without a game state this stays 0, which matches just the rows of difficulty 0; the search
   // still runs after the error is printed.
   std::int32_t difficulty = 0;
   if (const GameState* state = GameState::current())
      difficulty = state->GameDifficulty;
   else
      Con::printError("FindLevelStatForCurrentDifficulty: there is no game state; only level stats of any "
                      "difficulty match.");
   const LevelStats* stats = LevelStats::findFor(argv[1], difficulty);
   return stats ? std::int32_t(stats->getId()) : 0;
}
