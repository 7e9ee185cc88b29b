#pragma once
// Objects that scripts make for their own use, with no native behaviour:
//   ScriptObject  a plain object whose methods live in script namespaces,
//   ScriptGroup   the same as a group that owns its members,
//   ScriptClass   declares a script class and files itself into a class library (a group
//                 below "ScriptClassGroup" found by its internal name).
// ScriptObject and ScriptGroup link namespaces on registration so that a method is looked
// up in the object's name, then its "class", then its "superClass", then the root class;
// each link the console refuses (a namespace already linked elsewhere) is skipped with the
// console's error. Removal undoes exactly the links registration made, newest first, so a
// link that other objects still hold stays counted for them.
// Main thread only; lifetimes are the Sim layer's (registered objects live until deleted).

#include "console/sim/simBase.h"

#include <utility>
#include <vector>

// Links made for one object's namespace chain, as (parent, child) pairs in link order.
class ScriptNamespaceLinks {
public:
   // Links class and superClass (and the object's name) below rootName (interned); answers
   // the interned namespace name methods are looked up from (the deepest link that succeeded).
   StringTableEntry link(StringTableEntry rootName, const char* superClass, const char* className, const char* objectName);
   // Unlinks everything link made, in reverse order.
   void unlink();

private:
   std::vector<std::pair<const char*, const char*>> mLinks;
};

class ScriptObject : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(ScriptObject);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;

private:
   StringTableEntry mClassName = StringTable::empty();
   StringTableEntry mSuperClassName = StringTable::empty();
   ScriptNamespaceLinks mLinks;
};

class ScriptGroup : public SimGroup {
   typedef SimGroup Parent;

public:
   DECLARE_CONOBJECT(ScriptGroup);
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;

private:
   StringTableEntry mClassName = StringTable::empty();
   StringTableEntry mSuperClassName = StringTable::empty();
   ScriptNamespaceLinks mLinks;
};

class ScriptClass : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(ScriptClass);
   static void initPersistFields();

   // False, with a console error, without "ScriptClassGroup" or when the library group
   // cannot be made.
   bool onAdd() override;

private:
   StringTableEntry mLibraryName = StringTable::empty();
   StringTableEntry mClassName = StringTable::empty();
};
