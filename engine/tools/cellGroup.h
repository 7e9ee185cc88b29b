#pragma once
// CellGroup: a plain script object that carries the name of one cell's file, so a scene can
// say which file it came from; the object browser gives it an icon of its own. Not a set: it
// never has members. Main thread only; a bad name is refused by the file-name type with its
// console line and the field keeps its value.

#include "console/sim/simBase.h"

class CellGroup : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(CellGroup);
   CellGroup() = default;
   ~CellGroup() override = default;
   static void initPersistFields();

   // The expanded, interned file name; the empty string until set.
   StringTableEntry getFileName() const { return mFileName; }

private:
   StringTableEntry mFileName = StringTable::empty();
};
