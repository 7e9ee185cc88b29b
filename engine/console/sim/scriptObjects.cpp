/*
 * Builds an object's method lookup chain when it is registered and takes it apart when it is
 * removed. ScriptObject and ScriptGroup share one sequence: the base onAdd, then link, then
 * setNamespace with the result, then the script's own onAdd. The pairs recorded in mLinks carry
 * over to onRemove, which undoes them. ScriptClass links nothing and only chooses the group that
 * will hold it.
 */
#include "console/sim/scriptObjects.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/consoleTypes.h"
#include "console/stringTable.h"

IMPLEMENT_CONOBJECT(ScriptObject);
IMPLEMENT_CONOBJECT(ScriptGroup);
IMPLEMENT_CONOBJECT(ScriptClass);

namespace {

constexpr const char* kClassesDocs = "Script objects have the ability to inherit and have class information.";

bool hasText(const char* s)
{
   return s && *s;
}

// The namespace an object ends up in; most objects link nothing and stay in their class's
// own (namespaces live for the program, so that one is looked up once).
Namespace* linkedNamespace(StringTableEntry linked, StringTableEntry root, Namespace* rootNamespace)
{
   // Comparing pointers is enough because both names are interned; they are also equal when every
   // link was refused.
   return linked == root ? rootNamespace : Namespace::find(linked);
}

} // namespace

//------------------------------------------------------------------------------ namespace links

StringTableEntry ScriptNamespaceLinks::link(StringTableEntry rootName, const char* superClass, const char* className,
                                       const char* objectName)
{
   if (!hasText(superClass) && !hasText(className) && !hasText(objectName))
      return rootName; // the common anonymous object
   StringTableEntry current = rootName;
   // Goes from the root outwards, each success becoming the parent of the next. With superClass
   // Base, class Lamp and name desk under ScriptObject, the pairs are ScriptObject-Base, Base-Lamp
   // and Lamp-desk, and desk is returned. If Base-Lamp is refused, current stays Base and desk is
   // tried below Base instead.
   for (const char* child : {superClass, className, objectName}) {
      if (!hasText(child))
         continue;
      const char* interned = StringTable::insert(child);
      if (Con::linkNamespacesByName(current, interned)) {
         mLinks.emplace_back(current, interned);
         current = interned;
      }
   }
   return current;
}

void ScriptNamespaceLinks::unlink()
{
   for (auto it = mLinks.rbegin(); it != mLinks.rend(); ++it)
      Con::unlinkNamespacesByName(it->first, it->second);
   // With the list empty, a second unlink does nothing and a later link starts afresh.
   mLinks.clear();
}

//------------------------------------------------------------------------------ ScriptObject

void ScriptObject::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Classes", kClassesDocs);
   // onAdd reads both names to build the chain, so they must be set before registration to take
   // part in it.
   addField("class", TypeString, FieldOf(ScriptObject, mClassName), "Class of object.");
   addField("superClass", TypeString, FieldOf(ScriptObject, mSuperClassName), "Superclass of object.");
   endGroup("Classes");
}

bool ScriptObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Registration runs for every object a script makes: names go in interned, so no text lookups.
   static const StringTableEntry sRoot = StringTable::insert("ScriptObject");
   static Namespace* const sRootNamespace = Namespace::find(sRoot);
   setNamespace(linkedNamespace(mLinks.link(sRoot, mSuperClassName, mClassName, getName()), sRoot, sRootNamespace));
   // Called only once the namespace is set, since the script's onAdd may live in the class or
   // object namespace just linked.
   Con::callMethod(this, "onAdd");
   return true;
}

void ScriptObject::onRemove()
{
   // The script's onRemove runs while the links still stand, so inherited methods can be found; an
   // object not properly added gets no call.
   if (isProperlyAdded())
      Con::callMethod(this, "onRemove");
   mLinks.unlink();
   Parent::onRemove();
}

//------------------------------------------------------------------------------ ScriptGroup

void ScriptGroup::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Classes");
   addField("class", TypeString, FieldOf(ScriptGroup, mClassName));
   addField("superClass", TypeString, FieldOf(ScriptGroup, mSuperClassName));
   endGroup("Classes");
}

bool ScriptGroup::onAdd()
{
   if (!Parent::onAdd())
      return false;
   static const StringTableEntry sRoot = StringTable::insert("ScriptGroup");
   static Namespace* const sRootNamespace = Namespace::find(sRoot);
   setNamespace(linkedNamespace(mLinks.link(sRoot, mSuperClassName, mClassName, getName()), sRoot, sRootNamespace));
   Con::callMethod(this, "onAdd");
   return true;
}

void ScriptGroup::onRemove()
{
   if (isProperlyAdded())
      Con::callMethod(this, "onRemove");
   // Unlike in ScriptObject, the base removal runs before the links are undone, so the group's
   // chain is still whole during it.
   Parent::onRemove();
   mLinks.unlink();
}

//------------------------------------------------------------------------------ ScriptClass

void ScriptClass::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("ClassLibrary", kClassesDocs);
   addField("libraryName", TypeString, FieldOf(ScriptClass, mLibraryName), "Class Library This Belongs to.");
   addField("className", TypeString, FieldOf(ScriptClass, mClassName), "Script Class Namespace this object defines.");
   endGroup("ClassLibrary");
}

bool ScriptClass::onAdd()
{
   // Checked before the base onAdd, so a missing group fails before any other registration work.
   SimGroup* classes = Sim::getScriptClassGroup();
   if (!classes) {
      Con::printError("ScriptClass::onAdd - No ScriptClassGroup found!");
      return false;
   }
   if (!Parent::onAdd())
      return false;
   if (!hasText(mLibraryName)) {
      classes->addObject(this);
      return true;
   }
   for (SimObject* member : *classes) {
      SimGroup* library = dynamic_cast<SimGroup*>(member);
      // Interned names are compared by pointer; members that are not groups are passed over.
      if (library && library->getInternalName() == mLibraryName) {
         library->addObject(this);
         return true;
      }
   }
   // The first class to name a library creates its group; later ones find it in the loop above.
   SimGroup* library = new SimGroup;
   if (!library->registerObject()) {
      delete library;
      Con::printError("ScriptClass::onAdd - Unable to create non-existent Script ClassLibrary %s!", mLibraryName);
      return false;
   }
   // The internal name is what the search compares, so without it the next class of this library
   // would make a second group.
   library->setInternalName(mLibraryName);
   classes->addObject(library);
   library->addObject(this);
   return true;
}
