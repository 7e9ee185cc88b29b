#pragma once
// The Sim object model: registered objects with ids, names, script namespaces, persistent
// and dynamic fields and deletion notifications; sets (ordered references), groups (owners)
// and data blocks. The Sim manager (Sim::) owns every registered object through the root
// group and keeps the id and name dictionaries and the simulation event queue.
//
// Lifetimes: an object lives from `new` until deleteObject (or its group's deletion).
//
// Which reference to use when:
// - A raw pointer only for the length of a call (arguments, the object being processed).
// - SimObjectRef (id plus registration generation, resolved through the id dictionary) is the
//   default for one subsystem holding another's object across frames: a plain value, no
//   deletion notification, null once the object is gone or its id serves another object.
// - SimObjectPtr where the object model names it (fields, sets, connections): it is told of
//   the deletion and turns null at once, at the cost of a notification entry on the target.
//
// Threads: everything here is main-thread only except Sim::postEvent and the
// queue queries, which take the event-queue mutex. Failures: bad names, ids and indices are
// reported on the console and answered with a safe value (none, −1, false); nothing throws.

#include "console/sim/consoleObject.h"
#include "console/sim/simDictionary.h"
#include "console/sim/simFieldDictionary.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SimObject;
class SimSet;
class SimGroup;
class SimDataBlock;
class SimEvent;
class BitStream;

using SimObjectId = std::uint32_t;
using SimTime = std::uint32_t;

enum : SimObjectId {
   DataBlockObjectIdFirst = 3,
   DataBlockObjectIdBitSize = 12,
   DataBlockObjectIdLast = DataBlockObjectIdFirst + (1u << DataBlockObjectIdBitSize) - 1, // 4098
   DynamicObjectIdFirst = DataBlockObjectIdLast + 1,                                    // 4099
   RootGroupId = 0xFFFFFFFFu,
};

class SimObject : public ConsoleObject {
   typedef ConsoleObject Parent;

public:
   enum Flag : std::uint32_t {
      Deleted = 1u << 0,
      Removed = 1u << 1,
      Added = 1u << 3,
      Selected = 1u << 4,
      ModStaticFields = 1u << 6,  // persistent fields may be set from script
      ModDynamicFields = 1u << 7, // dynamic fields may be set from script
   };

   SimObject();
   ~SimObject() override;

   DECLARE_CONOBJECT(SimObject);
   static void initPersistFields();

   // --- identity -------------------------------------------------------------------------
   SimObjectId getId() const { return mId; }
   // The id as decimal text; valid while the object lives.
   const char* getIdString() const { return mIdString; }
   // The interned name, or null. Names compare without regard to case, so its text keeps the
   // spelling that text was first interned with, which may be another name's.
   StringTableEntry getName() const { return mName; }
   // The name spelled as it was given to this object, for what people read (script getName,
   // messages, saved files); null without a name.
   StringTableEntry getDeclaredName() const { return mDeclaredName; }
   // Renames the object (an empty text or null clears the name) in both name dictionaries.
   void assignName(const char* name);
   // Changes the id; 0 takes the next free object id. Registered objects move in the dictionary
   // (references by SimObjectRef do not follow the move).
   void setId(SimObjectId id);
   // Tells registrations apart: a new, never-0 number at each registration, 0 before the first.
   std::uint32_t getRegistrationGeneration() const { return mRegistrationGeneration; }
   StringTableEntry getInternalName() const { return mInternalName; }
   void setInternalName(const char* name);
   SimGroup* getGroup() const { return mGroup; }
   Namespace* getNamespace() const { return mNamespace; }
   void setNamespace(Namespace* ns) { mNamespace = ns; }
   std::uint32_t getType() const { return mTypeMask; }

   bool isProperlyAdded() const { return (mFlags & Added) != 0; }
   bool isDeleted() const { return (mFlags & Deleted) != 0; }
   bool isRemoved() const { return (mFlags & (Deleted | Removed)) != 0; }
   bool isSelected() const { return (mFlags & Selected) != 0; }
   void setSelected(bool on) { on ? mFlags |= Selected : mFlags &= ~Selected; }
   bool isModStaticFields() const { return (mFlags & ModStaticFields) != 0; }
   bool isModDynamicFields() const { return (mFlags & ModDynamicFields) != 0; }
   void setModStaticFields(bool on) { on ? mFlags |= ModStaticFields : mFlags &= ~ModStaticFields; }
   void setModDynamicFields(bool on) { on ? mFlags |= ModDynamicFields : mFlags &= ~ModDynamicFields; }
   std::uint32_t getFlags() const { return mFlags; }
   bool getCanSaveDynamicFields() const { return mCanSaveDynamicFields; }
   void setCanSaveDynamicFields(bool on) { mCanSaveDynamicFields = on; }

   // True when group is this object or any group that owns it, directly or above.
   bool isChildOfGroup(const SimGroup* group) const;
   // The dynamic field "locked" read as bool.
   bool isLocked() const;
   // Writes the dynamic field "locked" ("1", or removes it).
   void setLocked(bool locked);
   // The object browser's expanded state of this object's row (off for a new object).
   bool isExpanded() const { return mExpanded; }
   void setExpanded(bool expanded) { mExpanded = expanded; }
   // True when the object's namespace chain has a function of that name.
   bool hasMethod(const char* name) const;

   // --- registration ---------------------------------------------------------------------
   // Registers with the next free id (or the id already set); false when onAdd refused.
   bool registerObject();
   bool registerObjectWithId(SimObjectId id);
   bool registerObjectWithName(const char* name);
   void unregisterObject();
   // Marks, unregisters and destroys the object; the pointer is gone afterwards.
   void deleteObject();

   // --- fields ---------------------------------------------------------------------------
   // A field's text: persistent through its console type, else dynamic; "" when absent.
   // The text stays valid until the next console call.
   const char* readField(StringTableEntry name, const char* arrayIndex = nullptr);
   // Stores text into a persistent field or sets a dynamic one (an empty value removes it).
   void writeField(StringTableEntry name, const char* arrayIndex, const char* value);
   // writeField with the number's text as script values print it; a dynamic field keeps the
   // number itself.
   void writeFieldNumber(StringTableEntry name, const char* arrayIndex, double number)
   {
      // Inline for the script loop's case, the dynamic field touched last: no calls but the hook.
      if (!arrayIndex && mFieldDictionary && isModDynamicFields() && mFieldDictionary->setRecentNumber(name, number))
         onDynamicModified(name);
      else
         writeFieldNumberSlow(name, arrayIndex, number);
   }
   // The dynamic field a read of name without an index reaches; null when a persistent field
   // of that name comes first, dynamic fields are off or the field is not set.
   const DynamicFieldDictionary::Entry* findDynamicField(StringTableEntry name) const;
   // The slot findDynamicField would reach when that needs neither a search nor the class (the
   // field touched last, known to be unshadowed), else null.
   const DynamicFieldDictionary::Slot* recentDynamicField(StringTableEntry name) const
   {
      if (!mFieldDictionary || !isModDynamicFields())
         return nullptr;
      const DynamicFieldDictionary::Slot* s = mFieldDictionary->recentSlot(name);
      return s && s->unshadowed() ? s : nullptr;
   }
   // recentDynamicField and writeFieldNumber without an index, through a position hint the
   // caller keeps per use site (see DynamicFieldDictionary::slotAt).
   const DynamicFieldDictionary::Slot* dynamicFieldAt(StringTableEntry name, std::uint32_t& hint) const
   {
      if (!mFieldDictionary || !isModDynamicFields())
         return nullptr;
      const DynamicFieldDictionary::Slot* s = mFieldDictionary->slotAt(name, hint);
      return s && s->unshadowed() ? s : nullptr;
   }
   void writeFieldNumberAt(StringTableEntry name, double number, std::uint32_t& hint)
   {
      if (mFieldDictionary && isModDynamicFields() && mFieldDictionary->setNumberAt(name, number, hint))
         onDynamicModified(name);
      else
         writeFieldNumberSlow(name, nullptr, number);
   }
   // Elements of a dynamic field array by whole index: the field readField(name, "<index>")
   // and writeField reach, found without the joined name once it was found or made by index.
   // findDynamicElement is null when the element is not set or name is a persistent field
   // (the text path answers then); the writes are false, having done nothing, in that case.
   const DynamicFieldDictionary::Slot* findDynamicElement(StringTableEntry name, std::uint32_t index);
   bool writeDynamicElement(StringTableEntry name, std::uint32_t index, double number);
   // findDynamicElement and writeDynamicElement (of a whole number) for an element found or
   // made by index before: no search, no class.
   const DynamicFieldDictionary::Slot* knownDynamicElement(StringTableEntry name, std::uint32_t index) const
   {
      return mFieldDictionary && isModDynamicFields() ? mFieldDictionary->knownElement(name, index) : nullptr;
   }
   bool writeKnownElement(StringTableEntry name, std::uint32_t index, double number)
   {
      if (!mFieldDictionary || !isModDynamicFields() || !mFieldDictionary->storeKnownElement(name, index, number))
         return false;
      onDynamicModified(name);
      return true;
   }
   bool writeDynamicElement(StringTableEntry name, std::uint32_t index, const char* text);
   // Copies every persistent field (same class only) and every dynamic field of other.
   void copyFieldsFrom(SimObject* other);
   // The dynamic fields; null until the first one is set.
   DynamicFieldDictionary* getFieldDictionary() const { return mFieldDictionary; }
   std::uint32_t getDynamicFieldCount() const;

   // --- notifications --------------------------------------------------------------------
   // This object is told onWatchedObjectDeleted when other is deleted.
   void watchForDeletion(SimObject* other);
   void stopWatchingForDeletion(SimObject* other);
   // *ref becomes null when this object is deleted.
   void registerPointer(SimObject** ref);
   void unregisterPointer(SimObject** ref);

   // --- saving ---------------------------------------------------------------------------
   enum WriteFlags : std::uint32_t { SelectedOnly = 1u << 0, ChildrenOnly = 1u << 1, AsDataBlock = 1u << 2 };
   // Writes the object as script text between the object markers of file, keeping the file's
   // other text. False, with a console error and the old file kept, when writing fails.
   virtual bool saveToFile(const char* file, bool selectedOnly, bool childrenOnly, bool asDataBlock);
   // The object's declaration, indented by indent levels of 3 blanks, appended to out.
   virtual void write(std::string& out, std::uint32_t indent, std::uint32_t flags);
   // One line per persistent field element the object accepts, then its dynamic fields.
   virtual void writeFields(std::string& out, std::uint32_t indent);
   virtual bool shouldWriteField(StringTableEntry fieldName, const char* value) { return value && *value; }

   // --- hooks ----------------------------------------------------------------------------
   virtual void printClassChain() const;
   virtual bool processArguments(int argc, const char** argv) { return argc == 0; }
   virtual bool onAdd();
   virtual void onRemove();
   virtual void onGroupAdd() {}
   virtual void onGroupRemove() {}
   virtual void onNameChange(const char* newName) {}
   virtual void onStaticModified(const char* fieldName) {}
   virtual void onDynamicModified(const char* fieldName) {}
   // Told to members of a group when another member joins or leaves; only members of a
   // registered class that overrides one of them are told (see hasGroupMemberHooks).
   virtual void onGroupMemberAdded(SimObject* member) {}
   virtual void onGroupMemberRemoved(SimObject* member) {}
   virtual void onInspectApplying() {}
   virtual void onInspectApplied() {}
   virtual void onWatchedObjectDeleted(SimObject* object) {}
   virtual void onEditorEnable() {}
   virtual void onEditorDisable() {}
   // The object a path below this one names; a plain object has no children.
   virtual SimObject* findChildByPath(const char* path) const { return nullptr; }
   // Where a script `new` puts the object when nothing else is said.
   virtual SimGroup* getDefaultParentGroup() const;
   virtual bool readHiddenField() const;
   virtual void applyHidden(bool hidden);
   virtual void registerLights(std::int32_t) {}

   // Prints the group chain above the object ("dumpContainerHierarchy").
   void dumpGroupChain() const;
   // Prints fields, dynamic fields and methods ("dump").
   void dump();

protected:
   std::uint32_t mTypeMask = 0;

private:
   friend class SimSet;
   friend class SimGroup;
   friend class SimIdDictionary;
   friend class SimNameDictionary;
   friend class SimDataBlock;
   friend struct SimEventQueueAccess;

   enum class NotifyKind : std::uint8_t { WatchesOther = 0, WatchedBy = 1, Pointer = 2 };
   struct Notify {
      NotifyKind kind;
      void* target; // SimObject* for the first two kinds, SimObject** for a pointer
   };
   void addNotify(NotifyKind kind, void* target);
   bool removeNotify(NotifyKind kind, void* target);
   void runDeletionNotifications();
   void releaseSmartFields();
   // findField, remembering the last name asked for.
   const AbstractClassRep::Field* fieldNamed(StringTableEntry name) const
   {
      return name == mLastFieldName ? mLastField : fieldNamedSlow(name);
   }
   const AbstractClassRep::Field* fieldNamedSlow(StringTableEntry name) const;
   // A dynamic field of that name exists and is marked unshadowed.
   bool isKnownDynamic(StringTableEntry name) const;
   // The entry to store an element into, made when missing; null when name is persistent,
   // dynamic fields are off or index is beyond what is remembered.
   DynamicFieldDictionary::Entry* dynamicElementToStore(StringTableEntry name, std::uint32_t index);
   void writeFieldNumberSlow(StringTableEntry name, const char* arrayIndex, double number);
   void updateIdString();

   // What finding the object by id, a method call and a field access touch comes first, on
   // the line of the object's virtual table.
   SimObject* nextIdObject = nullptr;
   SimObjectId mId = 0;
   std::uint32_t mFlags = ModStaticFields | ModDynamicFields;
   Namespace* mNamespace = nullptr;
   DynamicFieldDictionary* mFieldDictionary = nullptr;
   StringTableEntry mName = nullptr;
   StringTableEntry mDeclaredName = nullptr;
   StringTableEntry mInternalName = nullptr;
   bool mExpanded = false;
   SimGroup* mGroup = nullptr;
   SimObject* nextNameObject = reinterpret_cast<SimObject*>(-1); // in its group's name dictionary
   SimObject* nextManagerNameObject = reinterpret_cast<SimObject*>(-1);
   std::uint32_t mRegistrationGeneration = 0;
   mutable StringTableEntry mLastFieldName = nullptr;
   mutable const AbstractClassRep::Field* mLastField = nullptr;
   bool mCanSaveDynamicFields = true;
   bool mRegistered = false;
   // Queued events for this object: changed under the queue mutex, read without it to skip
   // the queue for the many objects that have none.
   std::atomic<std::uint32_t> mPendingEvents = 0;
   std::vector<Notify> mNotify;
   char mIdString[12] = "0";
};

// An ordered list of references; a member that is deleted leaves every set holding it.
class SimSet : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(SimSet);
   ~SimSet() override;

   using iterator = std::vector<SimObject*>::iterator;
   using const_iterator = std::vector<SimObject*>::const_iterator;
   iterator begin() { return mObjects.begin(); }
   iterator end() { return mObjects.end(); }
   const_iterator begin() const { return mObjects.begin(); }
   const_iterator end() const { return mObjects.end(); }
   std::uint32_t size() const { return std::uint32_t(mObjects.size()); }
   bool empty() const { return mObjects.empty(); }
   SimObject* at(std::uint32_t index) const { return mObjects[index]; }
   SimObject* first() const { return mObjects.empty() ? nullptr : mObjects.front(); }
   SimObject* last() const { return mObjects.empty() ? nullptr : mObjects.back(); }
   bool isMember(const SimObject* object) const;
   // True when object is this set or is reached from it through members that are sets.
   bool containsDeep(const SimObject* object) const;
   // The membership rule of every kind of set: false (with one error line) when object is a set
   // that contains this one, so the add would close a loop.
   bool mayAdd(const SimObject* object) const;
   // The member of that name (set members in order), or null.
   SimObject* findObjectByName(StringTableEntry name) const;
   // The first member (depth first below it when searchChildren) with that internal name.
   SimObject* findObjectByInternalName(StringTableEntry name, bool searchChildren = false) const;

   // Moves object in front of before (to the end for null). False when either is no member.
   virtual bool reorderObject(SimObject* object, SimObject* before = nullptr);
   virtual void addObject(SimObject* object);
   virtual void removeObject(SimObject* object);
   virtual void pushObject(SimObject* object);
   virtual void popObject();

   // Moves a member to the front or the end.
   void bringObjectToFront(SimObject* object) { reorderObject(object, first()); }
   void pushObjectToBack(SimObject* object) { reorderObject(object, nullptr); }

   void onRemove() override;
   void onWatchedObjectDeleted(SimObject* object) override;
   SimObject* findChildByPath(const char* path) const override;
   void write(std::string& out, std::uint32_t indent, std::uint32_t flags) override;

protected:
   // Takes object out of the member list only (no notifications); false when absent.
   bool eraseMember(SimObject* object);
   // The members sorted by id, highest first.
   std::vector<SimObject*> membersByIdDescending() const;

   std::vector<SimObject*> mObjects;
};

// A set that owns its members: each member has it as its group and dies with it.
class SimGroup : public SimSet {
   typedef SimSet Parent;

public:
   DECLARE_CONOBJECT(SimGroup);
   ~SimGroup() override;

   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;
   void popObject() override;
   void onRemove() override;
   SimObject* findChildByPath(const char* path) const override;

   // The member of that name from the group's name dictionary (the latest added first).
   SimObject* findObject(StringTableEntry name) const { return mNameDictionary.find(name); }
   bool getAllowDuplicates() const { return mAllowDuplicates; }
   bool getAllowAnonymous() const { return mAllowAnonymous; }
   void setAllowDuplicates(bool allow);
   void setAllowAnonymous(bool allow);

private:
   friend class SimObject;
   const char* nameForMessages() const;
   void warnIfMembers() const;

   void addHookMember(SimObject* object);
   SimNameDictionary mNameDictionary{false};
   // Members whose class overrides the group-member hooks, in member order.
   std::vector<SimObject*> mHookMembers;
   bool mAllowDuplicates = true;
   bool mAllowAnonymous = true;
};

// Depth first over a set's members and the members of the sets among them.
class SimSetIterator {
public:
   explicit SimSetIterator(SimSet* set);
   SimObject* operator*() const { return mCurrent; }
   SimObject* operator->() const { return mCurrent; }
   SimSetIterator& operator++();
   explicit operator bool() const { return mCurrent != nullptr; }

protected:
   struct Level {
      SimSet* set;
      std::uint32_t next;
   };
   virtual bool descendInto(SimObject* object) const;
   void advance();
   std::vector<Level> mStack;
   SimObject* mCurrent = nullptr;
};

// The same walk, descending only into groups.
class SimGroupIterator : public SimSetIterator {
public:
   explicit SimGroupIterator(SimGroup* group);

protected:
   bool descendInto(SimObject* object) const override;
};

// Static data shared with clients; ids 3 to 4098.
class SimDataBlock : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(SimDataBlock);
   SimDataBlock();

   bool onAdd() override;
   void onStaticModified(const char* fieldName) override;
   virtual void packData(BitStream* stream) {}
   virtual void unpackData(BitStream* stream) {}
   // Prepares the data block on one side; false with a reason in errorBuffer (256 bytes).
   virtual bool preload(bool server, char errorBuffer[256]) { return true; }
   // A live object that cannot run without this data block (a script's delete is refused
   // while there is one); null when none.
   virtual SimObject* findLiveUser() const { return nullptr; }
   // Told after a successful preload (its references are resolved then).
   virtual void onPreloaded() {}

   // Gives the data block the next data-block id unless it has one; false (console error)
   // when every data-block id is taken.
   bool assignDataBlockId();
   std::uint32_t getModifiedKey() const { return mModifiedKey; }
   void stampModified();

   static SimObjectId getNextDataBlockId();
   // Back to the first data-block id and modification key ("deleteDataBlocks").
   static void resetDataBlockIds();
   static bool isDataBlockId(SimObjectId id) { return id >= DataBlockObjectIdFirst && id <= DataBlockObjectIdLast; }

private:
   std::uint32_t mModifiedKey = 0;
};

// The "DataBlockGroup".
class SimDataBlockGroup : public SimGroup {
   typedef SimGroup Parent;

public:
   DECLARE_CONOBJECT(SimDataBlockGroup);
};

// A timed call on an object, run by the main thread when simulation time reaches it.
class SimEvent {
public:
   virtual ~SimEvent() = default;
   // Runs the event on its destination (never a deleted object).
   virtual void process(SimObject* object) = 0;

   SimTime startTime = 0;
   SimTime time = 0;
   std::uint32_t sequenceCount = 0;
   SimObject* destObject = nullptr;
};

// A self-clearing reference: null once its target is deleted.
template <class T>
class SimObjectPtr {
public:
   SimObjectPtr() = default;
   SimObjectPtr(T* object) { set(object); }
   SimObjectPtr(const SimObjectPtr& other) { set(other.get()); }
   SimObjectPtr& operator=(const SimObjectPtr& other)
   {
      set(other.get());
      return *this;
   }
   SimObjectPtr& operator=(T* object)
   {
      set(object);
      return *this;
   }
   ~SimObjectPtr() { set(nullptr); }

   T* get() const { return static_cast<T*>(mObject); }
   T* operator->() const { return get(); }
   T& operator*() const { return *get(); }
   operator T*() const { return get(); }
   bool isNull() const { return mObject == nullptr; }

private:
   void set(T* object)
   {
      SimObject* target = object;
      if (target == mObject)
         return;
      if (mObject)
         mObject->unregisterPointer(&mObject);
      mObject = target;
      if (mObject)
         mObject->registerPointer(&mObject);
   }
   SimObject* mObject = nullptr;
};
template <class T>
using SimObjectSmartPtr = SimObjectPtr<T>;

// A generation-checked reference: the object's id and registration generation, looked up in the
// id dictionary on every resolve. Null (never a stale pointer) once the object is unregistered
// or deleted, or when its id has been given to another object. Main thread only.
class SimObjectRef {
public:
   SimObjectRef() = default;
   // A reference to a registered object; an unregistered one (or null) gives a null reference.
   explicit SimObjectRef(const SimObject* object);

   // The object, or null when it is gone.
   SimObject* resolve() const;
   // The object when it is still there and is a T; null otherwise.
   template <class T>
   T* resolveAs() const
   {
      return dynamic_cast<T*>(resolve());
   }
   // The id it was made with (0 for a null reference), e.g. for messages.
   SimObjectId getId() const { return mId; }
   bool isEmpty() const { return mGeneration == 0; }
   bool operator==(const SimObjectRef&) const = default;

private:
   SimObjectId mId = 0;
   std::uint32_t mGeneration = 0;
};

namespace Sim {

// Makes the dictionaries, the event queue, "RootGroup" and the named sets and groups.
void init();
// Deletes the root group with every object it owns, every other registered object, the
// dictionaries and queued events. init may follow again.
void shutdown();
bool isInitialized();

SimGroup* getRootGroup();
SimDataBlockGroup* getDataBlockGroup();
// Named sets and groups made by init (null before init).
SimSet* getActiveActionMapSet();
SimSet* getGhostAlwaysSet();
SimSet* getLightSet();
SimSet* getWayPointSet();
SimSet* getfxReplicatorSet();
SimSet* getfxFoliageSet();
SimGroup* getActionMapGroup();
SimGroup* getClientGroup();
SimGroup* getGuiGroup();
SimGroup* getScriptClassGroup();
SimGroup* getGuiDataGroup();
SimGroup* getTCPGroup();
SimGroup* getClientConnectionGroup();
SimGroup* getChunkFileGroup();
SimSet* getsgMissionLightingFilterSet();

// The registered object of that id, or null.
SimObject* findObjectById(SimObjectId id);
// The registered object of that name (the latest registered first), or null.
SimObject* findObjectByName(StringTableEntry name);
// The object a text names: "/path" below the root, an id (optionally "/path"), a name
// (optionally "/path"); null for none.
SimObject* findObjectByPath(const char* text);
template <class T>
bool findObject(const char* text, T*& out)
{
   out = dynamic_cast<T*>(findObjectByPath(text));
   return out != nullptr;
}
// The next ordinary object id.
SimObjectId getNextObjectId();
// Changes whenever findObjectById, findObjectByName or findObjectByPath could answer
// differently (an object registered, unregistered, renamed or moved between sets), so an
// answer may be cached together with the value read before the lookup. Never 0.
inline std::uint64_t lookupGeneration();

// Queues event for object at time (milliseconds of simulation time), taking it over; the
// event's number, or 0 (event deleted) without an object. Any thread.
std::uint32_t postEvent(SimObject* object, std::unique_ptr<SimEvent> event, SimTime time);
inline std::uint32_t postEvent(SimObjectId id, std::unique_ptr<SimEvent> event, SimTime time)
{
   return postEvent(findObjectById(id), std::move(event), time);
}
void cancelEvent(std::uint32_t sequence);
void cancelPendingEvents(SimObject* object);
bool isEventPending(std::uint32_t sequence);
// Due − now; 0 when not queued.
std::uint32_t getEventTimeLeft(std::uint32_t sequence);
// Due − posted; 0 when not queued.
std::uint32_t getScheduleDuration(std::uint32_t sequence);
// Now − posted; 0 when not queued.
std::uint32_t getTimeSinceStart(std::uint32_t sequence);
SimTime getCurrentTime();
SimTime getTargetTime();
// Runs every event due up to targetTime, then sets the time to it.
void advanceToTime(SimTime targetTime);
void advanceTime(SimTime delta);

namespace detail {
extern std::uint64_t gLookupGeneration;
}
inline std::uint64_t lookupGeneration()
{
   return detail::gLookupGeneration;
}
// Where lookupGeneration is kept, for callers that check it often.
inline const std::uint64_t* lookupGenerationCounter()
{
   return &detail::gLookupGeneration;
}

} // namespace Sim
