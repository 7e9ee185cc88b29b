#include "combat/combatRules.h"

#include "console/sim/simBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::unique_ptr<CombatRules>& installed()
{
   static std::unique_ptr<CombatRules> rules = std::make_unique<NullCombatRules>();
   return rules;
}

SimSet* levelStatGroup()
{
   SimSet* group = nullptr;
   Sim::findObject("LevelStatObjects", group);
   return group;
}

// Field names interned once.
struct RecordFields {
   StringTableEntry name = StringTable::insert("name");
   StringTableEntry difficulty = StringTable::insert("difficulty");
   StringTableEntry level = StringTable::insert("level");
   StringTableEntry xp = StringTable::insert("XP");
   StringTableEntry hitPoints = StringTable::insert("hitPoints");
   StringTableEntry combat = StringTable::insert("combat");
   StringTableEntry magic = StringTable::insert("magic");
   StringTableEntry toughness = StringTable::insert("toughness");
   StringTableEntry speed = StringTable::insert("speed");
   StringTableEntry minSpeed = StringTable::insert("minSpeed");
   StringTableEntry maxSpeed = StringTable::insert("maxSpeed");
   StringTableEntry blockProbability = StringTable::insert("blockProbability");
   StringTableEntry criticalHitProbability = StringTable::insert("criticalHitProbability");
   StringTableEntry attacks[LevelStatRecord::kAttackCount] = {
       StringTable::insert("attack1"), StringTable::insert("attack2"), StringTable::insert("attack3"),
       StringTable::insert("attack4"), StringTable::insert("attack5"), StringTable::insert("attack6")};
};

const RecordFields& fields()
{
   static const RecordFields names;
   return names;
}

void readInt(SimObject* object, StringTableEntry field, std::int32_t& value)
{
   const char* text = object->readField(field);
   if (text && *text)
      value = std::int32_t(std::strtol(text, nullptr, 10));
}

void readFloat(SimObject* object, StringTableEntry field, float& value)
{
   const char* text = object->readField(field);
   if (text && *text)
      value = std::strtof(text, nullptr);
}

StringTableEntry readName(SimObject* object, StringTableEntry field)
{
   const char* text = object->readField(field);
   return text && *text ? StringTable::insert(text) : nullptr;
}

} // namespace

CombatRules& CombatRules::current()
{
   return *installed();
}

std::unique_ptr<CombatRules> CombatRules::install(std::unique_ptr<CombatRules> rules)
{
   std::unique_ptr<CombatRules> previous = std::move(installed());
   installed() = rules ? std::move(rules) : std::make_unique<NullCombatRules>();
   return previous;
}

LevelStatRecord NullCombatRules::readRecord(SimObject* object)
{
   LevelStatRecord record;
   record.object = object;
   const RecordFields& f = fields();
   record.name = readName(object, f.name);
   readInt(object, f.difficulty, record.difficulty);
   readInt(object, f.level, record.level);
   readInt(object, f.xp, record.xp);
   readInt(object, f.hitPoints, record.hitPoints);
   readInt(object, f.combat, record.combat);
   readInt(object, f.magic, record.magic);
   readInt(object, f.toughness, record.toughness);
   readInt(object, f.speed, record.speed);
   readInt(object, f.minSpeed, record.minSpeed);
   readInt(object, f.maxSpeed, record.maxSpeed);
   readFloat(object, f.blockProbability, record.blockProbability);
   readFloat(object, f.criticalHitProbability, record.criticalHitProbability);
   for (int i = 0; i < LevelStatRecord::kAttackCount; ++i)
      record.attacks[i] = readName(object, f.attacks[i]);
   return record;
}

void NullCombatRules::forEachLevelStat(StringTableEntry type,
                                       const std::function<bool(const LevelStatRecord&)>& visit)
{
   SimSet* group = levelStatGroup();
   if (!group)
      return;
   // The name first: records of other types are not read further.
   for (SimSetIterator it(group); it; ++it)
      if (readName(*it, fields().name) == type && !visit(readRecord(*it)))
         return;
}

bool NullCombatRules::findDefaultLevelStat(LevelStatRecord& out)
{
   SimSet* group = levelStatGroup();
   if (!group)
      return false;
   const StringTableEntry wanted = StringTable::insert("defaultLevelStat");
   for (SimSetIterator it(group); it; ++it)
      if ((*it)->getName() == wanted) {
         out = readRecord(*it);
         return true;
      }
   return false;
}

bool NullCombatRules::isAttack(StringTableEntry name)
{
   return name && *name && Sim::findObjectByName(name) != nullptr;
}

bool CombatRules::isEncounter(SimObject* object)
{
   return object && std::strcmp(object->getClassName(), "Encounter") == 0;
}

bool CombatRules::getAttackProbability(SimObject* modifier, std::int32_t attackCount, std::int32_t column,
                                       std::int32_t& out)
{
   // Script objects serve as modifiers today: row n is the field "AttackProbabilities"[n - 1].
   if (!modifier || attackCount < 1 || attackCount > 6 || column < 0 || column > 5)
      return false;
   char index[4];
   std::snprintf(index, sizeof(index), "%d", int(attackCount - 1));
   const char* row = modifier->readField(StringTable::insert("AttackProbabilities"), index);
   if (!row || !*row)
      return false;
   std::int32_t values[6] = {};
   std::sscanf(row, "%d %d %d %d %d %d", &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
   out = values[column];
   return true;
}
