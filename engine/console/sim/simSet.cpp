/*
 * Implements ordered sets that refer to objects, groups that own them, and iterators that walk
 * nested sets depth first. A set enters itself as a watcher on its members, so a deleted member
 * drops out of the list. A group relies on the member's mGroup link instead, and an object is in
 * one group at a time. Groups also keep a name dictionary and a list of members with group hooks,
 * which have to stay in step with mObjects.
 */
#include "console/console.h"
#include "console/sim/simBase.h"
#include "console/sim/simInternal.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

IMPLEMENT_CONOBJECT(SimSet);
IMPLEMENT_CONOBJECT(SimGroup);

// --- SimSet ---------------------------------------------------------------------------------

SimSet::~SimSet()
{
   // The set holds no matching entries of its own to clear. After SimSet::onRemove or ~SimGroup
   // the list is already empty and nothing happens here.
   for (SimObject* member : mObjects)
      member->removeNotify(NotifyKind::WatchedBy, this);
}

bool SimSet::isMember(const SimObject* object) const
{
   return object && std::find(mObjects.rbegin(), mObjects.rend(), object) != mObjects.rend();
}

SimObject* SimSet::findObjectByName(StringTableEntry name) const
{
   if (!name)
      return nullptr;
   // Compares string-table pointers, not text, so the name passed in must be interned.
   for (SimObject* member : mObjects)
      if (member->getName() == name)
         return member;
   return nullptr;
}

SimObject* SimSet::findObjectByInternalName(StringTableEntry name, bool searchChildren) const
{
   if (!name)
      return nullptr;
   for (SimObject* member : mObjects) {
      // Each member's subtree is searched before the next sibling, so a match deep inside the
      // first member wins over a later direct member.
      if (member->getInternalName() == name)
         return member;
      if (searchChildren)
         if (SimSet* set = dynamic_cast<SimSet*>(member))
            if (SimObject* found = set->findObjectByInternalName(name, true))
               return found;
   }
   return nullptr;
}

bool SimSet::eraseMember(SimObject* object)
{
   // Members leave mostly from the end (deletions in reverse order of creation).
   auto it = std::find(mObjects.rbegin(), mObjects.rend(), object);
   if (it == mObjects.rend())
      return false;
   // Turns the reverse iterator into a forward one for the same element: in a list of four, a hit
   // on the last gives index 3.
   mObjects.erase(std::next(it).base());
   Sim::detail::noteLookupChange();
   return true;
}

std::vector<SimObject*> SimSet::membersByIdDescending() const
{
   std::vector<SimObject*> sorted = mObjects;
   // Sorts a copy, so callers can change mObjects while they walk the result. Members with equal
   // ids, such as several unregistered ones with id 0, keep their list order.
   std::stable_sort(sorted.begin(), sorted.end(), [](SimObject* a, SimObject* b) { return a->getId() > b->getId(); });
   return sorted;
}

bool SimSet::reorderObject(SimObject* object, SimObject* before)
{
   if (!isMember(object))
      return false;
   if (object == before)
      return true;
   if (before && !isMember(before))
      return false;
   // The list cannot be empty here, because object was found in it above.
   if (!before && mObjects.back() == object)
      return true;
   // Erased before the target position is looked up, since erasing shifts positions. Moving A
   // before C in [A, B, C] gives [B, C] and then [B, A, C].
   eraseMember(object);
   Sim::detail::noteLookupChange();
   if (!before)
      mObjects.push_back(object);
   else
      mObjects.insert(std::find(mObjects.begin(), mObjects.end(), before), object);
   return true;
}

bool SimSet::containsDeep(const SimObject* object) const
{
   if (!object)
      return false;
   // The owning chain first: an object inside groups inside this one is found without a walk.
   for (const SimObject* o = object; o; o = o->getGroup())
      if (o == this)
         return true;
   std::vector<const SimSet*> pending{this};
   // A set can be reached by several routes; remembering those seen means each is scanned once and
   // the walk ends.
   std::unordered_set<const SimSet*> seen{this};
   while (!pending.empty()) {
      const SimSet* set = pending.back();
      pending.pop_back();
      for (const SimObject* member : set->mObjects) {
         if (member == object)
            return true;
         if (const auto* inner = dynamic_cast<const SimSet*>(member); inner && seen.insert(inner).second)
            pending.push_back(inner);
      }
   }
   return false;
}

bool SimSet::mayAdd(const SimObject* object) const
{
   const auto* set = dynamic_cast<const SimSet*>(object);
   // Only another set can contain this one. Adding a set that does would close a loop, and the
   // recursive searches and write would not end. Adding a set to itself is left to the callers,
   // which test for it.
   if (!set || set == this || !set->containsDeep(this))
      return true;
   Con::printError("%s::addObject - (%d) can't add (%d): it contains this set.", getClassName(), int(getId()),
                   int(object->getId()));
   return false;
}

void SimSet::addObject(SimObject* object)
{
   if (!object || object == this || isMember(object) || !mayAdd(object))
      return;
   mObjects.push_back(object);
   Sim::detail::noteLookupChange();
   // This entry is what later brings the call to onWatchedObjectDeleted; each path that drops a
   // living member must remove it again.
   object->addNotify(NotifyKind::WatchedBy, this);
}

void SimSet::removeObject(SimObject* object)
{
   if (object && eraseMember(object))
      object->removeNotify(NotifyKind::WatchedBy, this);
}

void SimSet::pushObject(SimObject* object)
{
   if (!object)
      return;
   // An existing member moves to the end and keeps its single watch entry.
   if (isMember(object))
      reorderObject(object, nullptr);
   else
      addObject(object);
}

void SimSet::popObject()
{
   if (!mObjects.empty())
      removeObject(mObjects.back());
}

void SimSet::onWatchedObjectDeleted(SimObject* object)
{
   // No removeNotify is needed: the object took the entry off its list before making this call.
   eraseMember(object);
   Parent::onWatchedObjectDeleted(object);
}

void SimSet::onRemove()
{
   // A set owns nothing: it only lets go of its members (highest id first), so that an
   // unregistered set never holds a pointer its members no longer know about.
   for (SimObject* member : membersByIdDescending())
      member->removeNotify(NotifyKind::WatchedBy, this);
   mObjects.clear();
   Sim::detail::noteLookupChange();
   Parent::onRemove();
}

SimObject* SimSet::findChildByPath(const char* path) const
{
   if (!path || !*path)
      return nullptr;
   const char* slash = std::strchr(path, '/');
   const std::string element = slash ? std::string(path, slash) : std::string(path);
   StringTableEntry name = StringTable::find(element.c_str());
   SimObject* child = findObjectByName(name);
   if (!child)
      return nullptr;
   // For "a/b/c" this level finds "a" and hands "b/c" to that child.
   return slash ? child->findChildByPath(slash + 1) : child;
}

// --- SimGroup -------------------------------------------------------------------------------

SimGroup::~SimGroup()
{
   std::vector<SimObject*> members = membersByIdDescending();
   for (SimObject* member : members)
      mNameDictionary.remove(member);
   // The lists are emptied before any member dies, so callbacks find an empty group; the local
   // copy drives the loop.
   mObjects.clear();
   Sim::detail::noteLookupChange();
   mHookMembers.clear();
   for (SimObject* member : members) {
      // With no group set, the member's unregisterObject does not call back into this group while
      // it is being destroyed.
      member->mGroup = nullptr;
      // If the group was unregistered first, onRemove has already unregistered its members, and
      // they take the plain delete.
      if (member->mRegistered)
         member->deleteObject();
      else
         delete member;
   }
}

const char* SimGroup::nameForMessages() const
{
   return getDeclaredName() ? getDeclaredName() : "<UNKNOWN>";
}

void SimGroup::addObject(SimObject* object)
{
   if (!object)
      return;
   if (object == this) {
      Con::printError("SimGroup::addObject - (%d) can't add self!", getId());
      return;
   }
   if (!mayAdd(object))
      return;
   // An object already in this group is not inserted again, though the members with hooks are
   // still told below.
   if (object->mGroup != this) {
      if (object->mGroup)
         object->mGroup->removeObject(object);
      if (!mAllowAnonymous && !object->getName())
         Con::printError("Adding anonymous object (%d) to SimGroup '%s'", object->getId(), nameForMessages());
      // The newcomer wins: an older member of the same name is taken out of the group, which frees
      // its dictionary entry and clears its mGroup, and is then deleted.
      if (!mAllowDuplicates && object->getName()) {
         if (SimObject* older = mNameDictionary.find(object->getName())) {
            Con::printError("SimObject '%s' already exists in SimGroup '%s'", object->getDeclaredName(), nameForMessages());
            removeObject(older);
            if (older->mRegistered)
               older->deleteObject();
            else
               delete older;
         }
      }
      mNameDictionary.insert(object);
      mObjects.push_back(object);
      Sim::detail::noteLookupChange();
      addHookMember(object);
      object->mGroup = this;
      // Called once the lists and mGroup are set, so the hook sees a full member.
      object->onGroupAdd();
   }
   // Members may leave while they are told, so tell a snapshot.
   const std::vector<SimObject*> members = mHookMembers;
   for (SimObject* member : members)
      member->onGroupMemberAdded(object);
}

void SimGroup::addHookMember(SimObject* object)
{
   AbstractClassRep* rep = object->getClassRep();
   // Only classes that report such hooks are listed, which spares each add and remove a call to
   // every member.
   if (rep && rep->hasGroupMemberHooks())
      mHookMembers.push_back(object);
}

void SimGroup::removeObject(SimObject* object)
{
   if (object && object->mGroup == this) {
      // Told first, while the object can still reach the group through mGroup.
      object->onGroupRemove();
      mNameDictionary.remove(object);
      eraseMember(object);
      if (auto it = std::find(mHookMembers.begin(), mHookMembers.end(), object); it != mHookMembers.end())
         mHookMembers.erase(it);
      object->mGroup = nullptr;
   }
   const std::vector<SimObject*> members = mHookMembers;
   for (SimObject* member : members)
      member->onGroupMemberRemoved(object);
}

void SimGroup::popObject()
{
   if (!mObjects.empty())
      removeObject(mObjects.back());
}

void SimGroup::onRemove()
{
   // Members are unregistered (highest id first) but stay members; the destructor deletes them.
   // A member's removal may delete others of this group (a data block takes the objects that
   // run on it): once the count drops, each pointer is checked before it is used.
   const std::uint32_t count = size();
   for (SimObject* member : membersByIdDescending()) {
      if (size() != count && !isMember(member))
         continue;
      member->onGroupRemove();
      // A null mGroup stops unregisterObject from removing the member from this group. The link is
      // restored afterwards because the group still owns it.
      member->mGroup = nullptr;
      member->unregisterObject();
      member->mGroup = this;
   }
   // Goes past SimSet::onRemove on purpose: that would clear mObjects and leave the destructor no
   // members to delete.
   SimObject::onRemove();
}

SimObject* SimGroup::findChildByPath(const char* path) const
{
   if (!path || !*path)
      return nullptr;
   const char* slash = std::strchr(path, '/');
   const std::string element = slash ? std::string(path, slash) : std::string(path);
   SimObject* child = mNameDictionary.find(StringTable::find(element.c_str()));
   if (!child)
      return nullptr;
   return slash ? child->findChildByPath(slash + 1) : child;
}

void SimGroup::warnIfMembers() const
{
   // Only a warning; members already present are not checked against the new setting.
   if (!mObjects.empty())
      Con::printWarning("Changing name permissions on non-empty group '%s'", nameForMessages());
}

void SimGroup::setAllowDuplicates(bool allow)
{
   warnIfMembers();
   mAllowDuplicates = allow;
}

void SimGroup::setAllowAnonymous(bool allow)
{
   warnIfMembers();
   mAllowAnonymous = allow;
}

// --- iterators ------------------------------------------------------------------------------

SimSetIterator::SimSetIterator(SimSet* set)
{
   if (set && !set->empty()) {
      // A level pairs a set with the index of its next member. The starting set itself is not
      // returned; the walk begins with its member 0.
      mStack.push_back({set, 0});
      advance();
   }
}

bool SimSetIterator::descendInto(SimObject* object) const
{
   return dynamic_cast<SimSet*>(object) != nullptr;
}

void SimSetIterator::advance()
{
   mCurrent = nullptr;
   while (!mStack.empty()) {
      Level& top = mStack.back();
      // The size is read afresh and the position is an index, so members appended during the walk
      // are still reached.
      if (top.next >= top.set->size()) {
         mStack.pop_back();
         continue;
      }
      mCurrent = top.set->at(top.next++);
      return;
   }
}

SimSetIterator& SimSetIterator::operator++()
{
   // Descending happens on the step after a set was returned, so a set comes before its members:
   // with S holding a and b, the list [S, c] gives S, a, b, c.
   if (mCurrent && descendInto(mCurrent)) {
      // Relies on descendInto accepting nothing but sets.
      SimSet* set = static_cast<SimSet*>(mCurrent);
      if (!set->empty())
         mStack.push_back({set, 0});
   }
   advance();
   return *this;
}

SimGroupIterator::SimGroupIterator(SimGroup* group) : SimSetIterator(group) {}

bool SimGroupIterator::descendInto(SimObject* object) const
{
   // A plain set inside a group is still returned, but its members are not walked.
   return dynamic_cast<SimGroup*>(object) != nullptr;
}
