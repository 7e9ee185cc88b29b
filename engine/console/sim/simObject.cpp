/*
 * Gives objects their identity, registration, deletion notices and the locked and hidden flags.
 * Registering assigns an id and a fresh generation number, enters the object in the id and name
 * dictionaries and then runs onAdd; unregistering undoes this only after hooks and watchers have
 * been told. The mNotify list holds the ties between objects: watches, and the addresses of
 * pointer variables to null when the object goes. Deleting a registered object goes through
 * deleteObject, which unregisters it before destroying it.
 */
#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/sim/simBase.h"
#include "console/sim/simFieldDictionary.h"
#include "console/sim/simInternal.h"
#include "console/sim/simObjectTypes.h"
#include "platformSDL/platformAssert.h"
#include "platformSDL/platformStrings.h"

#include <algorithm>
#include <charconv>
#include <strings.h>
#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(SimObject);

namespace {
// Registrations so far; 0 stays "never registered".
std::uint32_t gRegistrations = 0;
std::uint32_t nextRegistrationGeneration()
{
   // When the 32-bit counter wraps from 4294967295 to 0 it steps on to 1, because
   // SimObjectRef::resolve treats generation 0 as an empty reference.
   if (++gRegistrations == 0)
      ++gRegistrations;
   return gRegistrations;
}
} // namespace

SimObject::SimObject()
{
   // Recorded at construction rather than at registration, so Sim::isLiveObject also answers for
   // objects that were never registered.
   Sim::detail::noteObjectBorn(this);
}

SimObject::~SimObject()
{
   // Objects destroyed without deleteObject (never registered) still release their watchers
   // and references.
   if (!mNotify.empty())
      runDeletionNotifications();
   delete mFieldDictionary;
   Sim::detail::noteObjectGone(this);
}

void SimObject::initPersistFields()
{
   addGroup("SimBase");
   addField("canSaveDynamicFields", TypeBool, FieldOf(SimObject, mCanSaveDynamicFields),
            "True if dynamic fields (added at runtime) should be saved. Defaults to true.");
   addField("internalName", TypeString, FieldOf(SimObject, mInternalName), "Non-unique name used by child objects of a group.");
   endGroup("SimBase");
}

// Must follow each change of mId. One byte of the buffer is held back because to_chars writes no
// terminator itself.
void SimObject::updateIdString()
{
   *std::to_chars(mIdString, mIdString + sizeof mIdString - 1, mId).ptr = '\0';
}

// --- identity -------------------------------------------------------------------------------

void SimObject::assignName(const char* name)
{
   // Null and empty names both become a null entry, so a null mName is the one sign of an unnamed
   // object.
   StringTableEntry newName = name && *name ? StringTable::insert(name) : nullptr;
   // Both dictionaries are left while mName still holds the old name and entered again once it has
   // changed: remove is given only the object, not the name it was filed under.
   if (mGroup)
      mGroup->mNameDictionary.remove(this);
   if (mRegistered)
      Sim::detail::nameDictionary()->remove(this);
   mName = newName;
   mDeclaredName = newName ? StringTable::insert(name, true) : nullptr;
   Sim::detail::noteLookupChange();
   if (mGroup)
      mGroup->mNameDictionary.insert(this);
   if (mRegistered)
      Sim::detail::nameDictionary()->insert(this);
}

SimObjectRef::SimObjectRef(const SimObject* object)
{
   // The members are set only if the id leads back to this very address, so a reference made from
   // an unregistered object never resolves.
   if (object && Sim::findObjectById(object->getId()) == object) {
      mId = object->getId();
      mGeneration = object->getRegistrationGeneration();
   }
}

SimObject* SimObjectRef::resolve() const
{
   if (mGeneration == 0)
      return nullptr;
   SimObject* object = Sim::findObjectById(mId);
   // The id alone is not enough, since another object may hold it later. A reference taken at
   // generation 7 fails if the object under that id was registered as generation 9, even when it
   // is the same object registered again.
   return object && object->getRegistrationGeneration() == mGeneration ? object : nullptr;
}

void SimObject::setId(SimObjectId id)
{
   // Before registration the id is only stored, and 0 makes registerObject draw a fresh one. A
   // registered object cannot go without an id, so there 0 draws one at once and the id dictionary
   // is updated around the change.
   if (!mRegistered) {
      mId = id;
      updateIdString();
      return;
   }
   Sim::detail::idDictionary()->remove(this);
   mId = id ? id : Sim::detail::takeNextObjectId();
   updateIdString();
   Sim::detail::idDictionary()->insert(this);
}

void SimObject::setInternalName(const char* name)
{
   mInternalName = name && *name ? StringTable::insert(name) : nullptr;
}

bool SimObject::isChildOfGroup(const SimGroup* group) const
{
   if (!group)
      return false;
   // A group counts as its own child here; otherwise the mGroup links are followed upwards, so
   // nested groups match too.
   if (static_cast<const SimObject*>(group) == this)
      return true;
   for (const SimGroup* walk = mGroup; walk; walk = walk->getGroup())
      if (walk == group)
         return true;
   return false;
}

bool SimObject::isLocked() const
{
   if (!mFieldDictionary)
      return false;
   // The state is a dynamic field, not a member, so an object without a field dictionary is
   // unlocked.
   const char* v = mFieldDictionary->getValue(StringTable::insert("locked"));
   return stringToBool(v);
}

void SimObject::setLocked(bool locked)
{
   writeField(StringTable::insert("locked"), nullptr, locked ? "1" : "");
}

bool SimObject::readHiddenField() const
{
   if (!mFieldDictionary)
      return false;
   const char* v = mFieldDictionary->getValue(StringTable::insert("hidden"));
   return stringToBool(v);
}

void SimObject::applyHidden(bool hidden)
{
   writeField(StringTable::insert("hidden"), nullptr, hidden ? "true" : "false");
}

bool SimObject::hasMethod(const char* name) const
{
   StringTableEntry key = StringTable::find(name);
   // Needs mNamespace, which onAdd fills in. A name missing from the string table ends the test
   // before the namespace is searched.
   return mNamespace && key && mNamespace->lookup(key) != nullptr;
}

SimGroup* SimObject::getDefaultParentGroup() const
{
   return Sim::getRootGroup();
}

// --- registration ---------------------------------------------------------------------------

bool SimObject::registerObject()
{
   if (!Sim::isInitialized()) {
      Con::printError("SimObject::registerObject - the simulation is not running; %s not registered.", getClassName());
      return false;
   }
   if (mRegistered)
      return true;
   // Clears what an earlier unregisterObject left behind, so the same object can be registered
   // again.
   mFlags &= ~(Deleted | Removed);
   if (mId == 0)
      mId = Sim::detail::takeNextObjectId();
   updateIdString();
   mRegistrationGeneration = nextRegistrationGeneration();
   Sim::detail::idDictionary()->insert(this);
   Sim::detail::nameDictionary()->insert(this);
   // Set before onAdd so that the hook sees a registered object, and so that unregisterObject does
   // not return early when onAdd fails.
   mRegistered = true;
   const bool ok = onAdd();
   if (!ok)
      unregisterObject();
   return ok;
}

bool SimObject::registerObjectWithId(SimObjectId id)
{
   setId(id);
   return registerObject();
}

bool SimObject::registerObjectWithName(const char* name)
{
   assignName(name);
   return registerObject();
}

void SimObject::unregisterObject()
{
   if (!mRegistered)
      return;
   mFlags |= Removed;
   // Runs while both dictionaries still hold the object, so hooks can look it up.
   onRemove();

   // Drop the watches this object holds on others.
   for (std::size_t i = mNotify.size(); i-- > 0;) {
      if (i >= mNotify.size())
         continue;
      Notify n = mNotify[i];
      // A watch has an entry on both objects and both are dropped. Going from the back, an erase
      // leaves the lower, unvisited entries in place.
      if (n.kind == NotifyKind::WatchesOther) {
         static_cast<SimObject*>(n.target)->removeNotify(NotifyKind::WatchedBy, this);
         mNotify.erase(mNotify.begin() + std::ptrdiff_t(i));
      }
   }
   // SimGroup::onRemove nulls mGroup around this call, so its members skip this step and stay in
   // the group's list.
   if (mGroup)
      mGroup->removeObject(this);
   runDeletionNotifications();
   releaseSmartFields();

   Sim::detail::nameDictionary()->remove(this);
   Sim::detail::idDictionary()->remove(this);
   mRegistered = false;
   Sim::cancelPendingEvents(this);
}

void SimObject::deleteObject()
{
   if (mFlags & Deleted)
      return; // already on its way out (deleted again from a notification)
   mFlags |= Deleted;
   unregisterObject();
   delete this;
}

bool SimObject::onAdd()
{
   // Overrides need to reach this version, or mNamespace stays unset.
   mFlags |= Added;
   if (AbstractClassRep* rep = getClassRep())
      mNamespace = rep->getNameSpace();
   return true;
}

void SimObject::onRemove()
{
   mFlags &= ~Added;
}

void SimObject::releaseSmartFields()
{
   // Registered references held in this object's fields must not outlive it.
   for (const AbstractClassRep::Field& f : getFieldList()) {
      if (f.type != TypeSimObjectSmartPtr)
         continue;
      for (std::uint32_t i = 0; i < f.elementCount; ++i) {
         // The slot's own address identifies the registration, so each array element is released
         // separately.
         SimObject** slot = static_cast<SimObject**>(f.storage(this, i));
         if (*slot)
            (*slot)->unregisterPointer(slot);
         *slot = nullptr;
      }
   }
}

// --- notifications --------------------------------------------------------------------------

void SimObject::addNotify(NotifyKind kind, void* target)
{
   mNotify.push_back({kind, target});
}

bool SimObject::removeNotify(NotifyKind kind, void* target)
{
   // Removes a single match, the newest, so an object watched twice needs two removals.
   for (std::size_t i = mNotify.size(); i-- > 0;) {
      if (mNotify[i].kind == kind && mNotify[i].target == target) {
         mNotify.erase(mNotify.begin() + std::ptrdiff_t(i));
         return true;
      }
   }
   return false;
}

void SimObject::runDeletionNotifications()
{
   // Taken one at a time from the live list, in order: a watcher told here may delete other
   // objects, whose own entries (their watches, their references to this object) then leave
   // the list before they could be used.
   while (!mNotify.empty()) {
      // Copied and erased before use, because the callbacks below may change mNotify.
      const Notify n = mNotify.front();
      mNotify.erase(mNotify.begin());
      switch (n.kind) {
      case NotifyKind::Pointer:
         *static_cast<SimObject**>(n.target) = nullptr;
         break;
      case NotifyKind::WatchedBy: {
         SimObject* watcher = static_cast<SimObject*>(n.target);
         // Sets record only the WatchedBy side for their members, so for them this finds nothing
         // to remove.
         watcher->removeNotify(NotifyKind::WatchesOther, this);
         watcher->onWatchedObjectDeleted(this);
         break;
      }
      case NotifyKind::WatchesOther:
         static_cast<SimObject*>(n.target)->removeNotify(NotifyKind::WatchedBy, this);
         break;
      }
   }
}

void SimObject::watchForDeletion(SimObject* other)
{
   if (!other || other == this)
      return;
   other->addNotify(NotifyKind::WatchedBy, this);
   addNotify(NotifyKind::WatchesOther, other);
}

void SimObject::stopWatchingForDeletion(SimObject* other)
{
   if (!other)
      return;
   // The other side is touched only if a watch existed here. A set's membership entry has no
   // counterpart in the set, and would otherwise be removed by mistake.
   if (removeNotify(NotifyKind::WatchesOther, other))
      other->removeNotify(NotifyKind::WatchedBy, this);
}

void SimObject::registerPointer(SimObject** ref)
{
   // The address of the variable is stored, so the variable must stay in place until it is
   // unregistered or this object goes.
   if (ref)
      addNotify(NotifyKind::Pointer, ref);
}

void SimObject::unregisterPointer(SimObject** ref)
{
   removeNotify(NotifyKind::Pointer, ref);
}

// --- diagnostics ----------------------------------------------------------------------------

void SimObject::printClassChain() const
{
   for (AbstractClassRep* rep = getClassRep(); rep; rep = rep->getParentClass())
      Con::printWarning("%s ->", rep->getClassName());
}

void SimObject::dumpGroupChain() const
{
   Con::printMessage("%d: %s %s", mId, getClassName(), mDeclaredName ? mDeclaredName : "");
   for (SimGroup* walk = mGroup; walk; walk = walk->getGroup())
      Con::printMessage("   in %d: %s %s", walk->getId(), walk->getClassName(),
                        walk->getDeclaredName() ? walk->getDeclaredName() : "");
}
