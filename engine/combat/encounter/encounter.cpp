/*
 * Registers an authored fight and ties it to the current game state. On registration the fight
 * looks up its outcome under a field built from its own name, seeds that field when it is empty,
 * and switches itself off if it was already won and does not respawn. The console methods give
 * script access to the script object and the two flags.
 */
#include "combat/encounter/encounter.h"

#include "combat/gameState/gameState.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/sim/simObjectTypes.h"
#include "console/stringTable.h"
#include "platformSDL/platformStrings.h"

IMPLEMENT_CONOBJECT(Encounter);

// The music fields are string-table entries, so the default paths are interned before they are
// stored.
Encounter::Encounter()
    : mEncounterMusic(StringTable::insert(kDefaultMusic)),
      mEncounterSuccessMusic(StringTable::insert(kDefaultSuccessMusic)),
      mEncounterFailMusic(StringTable::insert(kDefaultFailMusic))
{
}

void Encounter::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("script", TypeSimObjectSmartPtr, FieldOf(Encounter, mScript));
   addField("active", TypeBool, FieldOf(Encounter, mActive));
   addField("respawn", TypeBool, FieldOf(Encounter, mRespawn));
   addField("encounterMusic", TypeString, FieldOf(Encounter, mEncounterMusic));
   addField("encounterSuccessMusic", TypeString, FieldOf(Encounter, mEncounterSuccessMusic));
   addField("encounterFailMusic", TypeString, FieldOf(Encounter, mEncounterFailMusic));
   endGroup("Misc");
}

std::string Encounter::getStateFieldName() const
{
   // An encounter named "docks" gives "Encounter_docks". Null and empty names both give an empty
   // string, which onAdd tests for.
   const char* name = getName();
   return name && *name ? std::string("Encounter_") + name : std::string();
}

bool Encounter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const std::string field = getStateFieldName();
   GameState* state = GameState::current();
   // Registration still succeeds here; the encounter works without a stored outcome and mActive
   // stays as authored.
   if (field.empty() || !state) {
      Con::printError("Encounter %s: %s; its outcome is not kept.", getIdString(),
                      field.empty() ? "no name" : "no game state");
      return true;
   }
   const StringTableEntry name = StringTable::insert(field.c_str());
   // An empty value means no outcome yet and is seeded with "0". Only the first character decides
   // a win, and a respawning encounter keeps its authored active flag.
   const char* value = state->readField(name);
   if (!*value)
      state->writeField(name, nullptr, "0");
   else if (value[0] == '1' && !mRespawn)
      mActive = false;
   return true;
}

void Encounter::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   // This only reports that a write to the field left no script object; the write is not undone.
   // The setScript method below assigns directly, so clearing the script there does not pass
   // through this check.
   if (fieldName && compareStringsNoCase(fieldName, "script") == 0 && !mScript)
      Con::printError("Encounter - invalid script!");
}

ConsoleMethod(Encounter, setScript, void, 3, 3, "(object) - the fight's script object (none when nothing is named).")
{
   object->setScript(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(Encounter, getActive, bool, 2, 2, "() - whether the encounter can start.")
{
   return object->isActive();
}

ConsoleMethod(Encounter, getRespawn, bool, 2, 2, "() - whether it stays active once won.")
{
   return object->getRespawn();
}
