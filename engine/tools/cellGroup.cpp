/*
 * Exposes one script-visible field, fileName, on top of the inherited ones.
 */
#include "tools/cellGroup.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(CellGroup);

void CellGroup::initPersistFields()
{
   Parent::initPersistFields();
   addField("fileName", TypeFilename, FieldOf(CellGroup, mFileName));
}
