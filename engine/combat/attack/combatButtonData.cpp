/*
 * Registers the button's script fields and, on adding, ties a named button to its own script
 * namespace.
 */
#include "combat/attack/combatButtonData.h"

#include "console/console.h"
#include "console/consoleTypes.h"

IMPLEMENT_CO_DATABLOCK_V1(CombatButtonData);

void CombatButtonData::initPersistFields()
{
   Parent::initPersistFields();
   addField("buttonTextID", TypeS32, FieldOf(CombatButtonData, buttonTextID));
   addField("menuName", TypeString, FieldOf(CombatButtonData, menuName));
}

bool CombatButtonData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Unnamed buttons keep the class namespace, and the own one is set only when linking succeeded.
   if (const char* own = getName(); own && *own)
      if (Con::linkNamespacesByName(getClassName(), own))
         setNamespace(Con::lookupNamespace(own));
   return true;
}
