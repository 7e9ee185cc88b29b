#include "combat/combatRules.h"

#include "console/sim/simBase.h"

#include <cstdlib>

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

void readInt(SimObject* object, const char* field, std::int32_t& value)
{
   const char* text = object->readField(StringTable::insert(field));
   if (text && *text)
      value = std::int32_t(std::strtol(text, nullptr, 10));
}

void readFloat(SimObject* object, const char* field, float& value)
{
   const char* text = object->readField(StringTable::insert(field));
   if (text && *text)
      value = std::strtof(text, nullptr);
}

StringTableEntry readName(SimObject* object, const char* field)
{
   const char* text = object->readField(StringTable::insert(field));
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
   record.name = readName(object, "name");
   readInt(object, "difficulty", record.difficulty);
   readInt(object, "level", record.level);
   readInt(object, "XP", record.xp);
   readInt(object, "hitPoints", record.hitPoints);
   readInt(object, "combat", record.combat);
   readInt(object, "magic", record.magic);
   readInt(object, "toughness", record.toughness);
   readInt(object, "speed", record.speed);
   readInt(object, "minSpeed", record.minSpeed);
   readInt(object, "maxSpeed", record.maxSpeed);
   readFloat(object, "blockProbability", record.blockProbability);
   readFloat(object, "criticalHitProbability", record.criticalHitProbability);
   static const char* const kAttackFields[LevelStatRecord::kAttackCount] = {"attack1", "attack2", "attack3",
                                                                            "attack4", "attack5", "attack6"};
   for (int i = 0; i < LevelStatRecord::kAttackCount; ++i)
      record.attacks[i] = readName(object, kAttackFields[i]);
   return record;
}

void NullCombatRules::forEachLevelStat(const std::function<bool(const LevelStatRecord&)>& visit)
{
   SimSet* group = levelStatGroup();
   if (!group)
      return;
   for (SimSetIterator it(group); it; ++it)
      if (!visit(readRecord(*it)))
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
