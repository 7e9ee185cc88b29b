#pragma once
// The class registry: one record per native class that scripts can name. A record holds the
// class name, its parent, a factory, the persistent fields and the network class ids. Records
// are static objects built before main; AbstractClassRep::initialize (called by the console's
// start-up, after the console types exist) links parents, builds each class's field list by
// running its initPersistFields, numbers the hierarchy so that "is-a" is a range check, makes
// the class namespaces and hands out network class ids. Main thread only.
//
//   class Lamp : public SimObject {
//      typedef SimObject Parent;          // the registry follows this link
//      std::int32_t mLevel = 0;
//      bool mLit[4] = {};
//   public:
//      DECLARE_CONOBJECT(Lamp);
//      static void initPersistFields();
//   };
//   IMPLEMENT_CONOBJECT(Lamp);
//   void Lamp::initPersistFields()
//   {
//      Parent::initPersistFields();                      // inherited fields first
//      addGroup("Light", "How bright it is.");
//      addField("level", TypeS32, FieldOf(Lamp, mLevel), "Brightness.");
//      addField("lit", TypeBool, FieldOf(Lamp, mLit));   // array: element count from the member
//      addField("firstLit", TypeBool, FieldOfElement(Lamp, mLit, 0)); // names one element
//      endGroup("Light");
//   }
//
// Registration mistakes (a field outside initPersistFields, a storage size that does not match
// the console type, a class that skips its parent's fields) stop the program at start-up
// with an assertion; they are never data errors.

#include "console/consoleTypes.h"
#include "console/stringTable.h"

#include <cstddef>
#include <cstdint>
#include <bit>
#include <type_traits>
#include <vector>

class ConsoleObject;
class SimObject;
class Namespace;

// Where a field's storage lies inside its object: use FieldOf / FieldOfElement, never by hand.
struct FieldSlot {
   std::size_t offset = 0;
   std::uint32_t elementSize = 0;
   std::uint32_t elementCount = 1;
};

namespace FieldSlotDetail {
template <class P>
struct MemberOf;
template <class M, class C>
struct MemberOf<M C::*> {
   using type = M;
};

// The registering class Cls owns the member (maybe through a base); a data member pointer is
// its byte offset in the Itanium ABI that every target of this port uses.
template <class Cls, class P>
FieldSlot make(P member)
{
   using M = typename MemberOf<P>::type;
   M Cls::*own = member;
   static_assert(sizeof(own) == sizeof(std::ptrdiff_t), "data member pointers must be plain offsets");
   FieldSlot slot;
   slot.offset = std::size_t(std::bit_cast<std::ptrdiff_t>(own));
   slot.elementSize = std::uint32_t(sizeof(std::remove_all_extents_t<M>));
   slot.elementCount = std::is_array_v<M> ? std::uint32_t(std::extent_v<M>) : 1u;
   static_assert(std::rank_v<M> <= 1, "fields hold single values or one-dimensional arrays");
   return slot;
}

FieldSlot element(FieldSlot whole, std::uint32_t index);
} // namespace FieldSlotDetail

// The storage of member (a value or a fixed array) of class Cls.
#define FieldOf(Cls, member) ::FieldSlotDetail::make<Cls>(&Cls::member)
// One element of the array member, as a field of one value (an alias of that element).
#define FieldOfElement(Cls, member, index) ::FieldSlotDetail::element(FieldOf(Cls, member), (index))

// Checks or corrects a field's stored value after each write from script.
class TypeValidator {
public:
   virtual ~TypeValidator() = default;
   // The field's storage (one element) of object has just been written.
   virtual void validateType(SimObject* object, const char* fieldName, void* storage) const = 0;
};

// Holds a float field inside [min, max], warning when a value had to be moved.
class FRangeValidator final : public TypeValidator {
public:
   FRangeValidator(float min, float max) : mMin(min), mMax(max) {}
   void validateType(SimObject* object, const char* fieldName, void* storage) const override;

private:
   float mMin, mMax;
};

// Holds a signed 32-bit field inside [min, max], warning when a value had to be moved.
class IRangeValidator final : public TypeValidator {
public:
   IRangeValidator(std::int32_t min, std::int32_t max) : mMin(min), mMax(max) {}
   void validateType(SimObject* object, const char* fieldName, void* storage) const override;

private:
   std::int32_t mMin, mMax;
};

// Network class groups and kinds; each (group, kind) numbers its classes from 0 by name.
enum NetClassGroup : std::uint32_t { NetClassGroupGame = 0, NetClassGroupCommunity, NetClassGroup3, NetClassGroup4, NetClassGroupsCount };
enum NetClassType : std::uint32_t { NetClassTypeObject = 0, NetClassTypeDataBlock, NetClassTypeEvent, NetClassTypesCount, NetClassTypeNone = NetClassTypesCount };
enum NetClassMask : std::uint32_t {
   NetClassGroupGameMask = 1u << NetClassGroupGame,
   NetClassGroupCommunityMask = 1u << NetClassGroupCommunity,
   NetClassGroupsAllMask = (1u << NetClassGroupsCount) - 1,
};

class AbstractClassRep {
public:
   // Console type markers of the records that are not stored values.
   static constexpr std::int32_t DeprecatedFieldType = -1;
   static constexpr std::int32_t EndGroupFieldType = -2;
   static constexpr std::int32_t StartGroupFieldType = -3;

   using GenericFn = void (*)();

   // One record of a class's field list.
   struct Field {
      StringTableEntry name = nullptr;      // interned; for markers the group name
      StringTableEntry groupName = nullptr; // the group the field was declared in, or null
      const char* docs = "";
      std::int32_t type = 0;                // console type id or one of the markers
      std::size_t offset = 0;
      std::uint32_t elementSize = 0;
      std::uint32_t elementCount = 1;
      const EnumTable* enumTable = nullptr;
      std::uint32_t flagMask = 0;
      const TypeValidator* validator = nullptr;
      // Protected setter: asked before a write from script; false keeps the stored value.
      GenericFn setFn = nullptr;
      bool (*setThunk)(GenericFn fn, ConsoleObject* object, const char* data) = nullptr;
      // Getter: turns the stored text into the text scripts read.
      GenericFn getFn = nullptr;
      const char* (*getThunk)(GenericFn fn, ConsoleObject* object, const char* data) = nullptr;

      bool isGroupStart() const { return type == StartGroupFieldType; }
      bool isGroupEnd() const { return type == EndGroupFieldType; }
      bool isDeprecated() const { return type == DeprecatedFieldType; }
      // A field that holds a value (not a marker, not deprecated).
      bool hasStorage() const { return type >= 0; }
      bool hasSetter() const { return setThunk != nullptr; }
      bool hasGetter() const { return getThunk != nullptr; }
      // The setter's verdict; true without a setter.
      bool allowsWrite(ConsoleObject* object, const char* data) const
      {
         return !setThunk || setThunk(setFn, object, data);
      }
      // The text after the getter; text itself without one.
      const char* filterRead(ConsoleObject* object, const char* text) const
      {
         return getThunk ? getThunk(getFn, object, text) : text;
      }
      void* storage(void* object, std::uint32_t index) const
      {
         return static_cast<char*>(object) + offset + std::size_t(index) * elementSize;
      }
   };
   using FieldList = std::vector<Field>;

   AbstractClassRep(const char* className, std::uint32_t netGroupMask, NetClassType netType);
   virtual ~AbstractClassRep() = default;
   AbstractClassRep(const AbstractClassRep&) = delete;
   AbstractClassRep& operator=(const AbstractClassRep&) = delete;

   // True when the class (or a parent below SimObject) overrides the group-member hooks;
   // groups tell only such members about joins and departures.
   bool hasGroupMemberHooks() const { return mGroupMemberHooks; }

   // A new object of this class, or null (never for a registered concrete class).
   virtual ConsoleObject* create() const = 0;

   const char* getClassName() const { return mClassName; }
   AbstractClassRep* getParentClass() const { return mParent; }
   // The class namespace (made at initialize); null before.
   Namespace* getNameSpace() const { return mNamespace; }
   const FieldList& getFieldList() const { return mFields; }
   // The first field record of that name (any case); null when the class has none.
   const Field* findField(StringTableEntry name) const;
   // True when this class is base or derives from it (a range check after initialize).
   bool isClass(const AbstractClassRep* base) const
   {
      return base && mClassIdStart >= base->mClassIdStart && mClassIdStart < base->mClassIdEnd;
   }
   // True when a class of that name (any case) is this one or a parent.
   bool isClassNamed(const char* name) const;

   std::uint32_t getNetClassGroupMask() const { return mNetGroupMask; }
   NetClassType getNetClassType() const { return mNetType; }
   // The class's id within group; −1 when the class is not part of that group.
   std::int32_t getNetClassId(NetClassGroup group) const { return mNetClassId[group]; }

   // Every record, in no set order; valid for the program's life.
   static AbstractClassRep* getClassList() { return sFirst; }
   // The record of a class name (any case), or null.
   static AbstractClassRep* findClassRep(const char* className);
   // The record of a network class id, or null when out of range.
   static AbstractClassRep* findClassRep(NetClassGroup group, NetClassType type, std::uint32_t id);
   // A new object of the named class; null (no message: the caller reports) when unknown.
   static ConsoleObject* createByName(const char* className);
   // A new object of the network class id; null when out of range.
   static ConsoleObject* createByNetId(NetClassGroup group, NetClassType type, std::uint32_t id);
   // Number of classes of (group, type), and the bits that carry their ids on the wire.
   static std::uint32_t getNetClassCount(NetClassGroup group, NetClassType type) { return sNetClassCount[group][type]; }
   static std::uint32_t getNetClassBitSize(NetClassGroup group, NetClassType type) { return sNetClassBits[group][type]; }

   // Start-up (see the header comment); repeatable, the second call does nothing.
   static void initialize();
   static bool isInitialized() { return sInitialized; }

protected:
   // Runs the class's initPersistFields; ConcreteClassRep supplies it.
   virtual void buildFieldList() = 0;
   // The parent's record, through the class's Parent typedef.
   virtual AbstractClassRep* findParent() const = 0;
   bool mGroupMemberHooks = false;

private:
   friend class ConsoleObject;
   static void numberHierarchy(AbstractClassRep* rep, std::uint32_t& counter);
   void checkFieldList() const;

   const char* mClassName;
   AbstractClassRep* mNext = nullptr;
   AbstractClassRep* mParent = nullptr;
   std::vector<AbstractClassRep*> mChildren;
   FieldList mFields;
   std::vector<std::pair<StringTableEntry, std::uint32_t>> mFieldIndex; // sorted by name address
   Namespace* mNamespace = nullptr;
   std::uint32_t mClassIdStart = 0;
   std::uint32_t mClassIdEnd = 0;
   std::uint32_t mNetGroupMask;
   NetClassType mNetType;
   std::int32_t mNetClassId[NetClassGroupsCount];

   static AbstractClassRep* sFirst;
   static bool sInitialized;
   static std::uint32_t sNetClassCount[NetClassGroupsCount][NetClassTypesCount];
   static std::uint32_t sNetClassBits[NetClassGroupsCount][NetClassTypesCount];
   static std::vector<AbstractClassRep*> sNetClassTable[NetClassGroupsCount][NetClassTypesCount];
};

// The record of class T; made by IMPLEMENT_CONOBJECT and its network forms.
template <class T>
class ConcreteClassRep final : public AbstractClassRep {
public:
   ConcreteClassRep(const char* name, std::uint32_t netGroupMask = 0, NetClassType netType = NetClassTypeNone)
      : AbstractClassRep(name, netGroupMask, netType)
   {
      using Hook = void (SimObject::*)(SimObject*);
      if constexpr (requires { &T::onGroupMemberAdded; &T::onGroupMemberRemoved; })
         mGroupMemberHooks = !std::is_same_v<decltype(&T::onGroupMemberAdded), Hook> ||
                             !std::is_same_v<decltype(&T::onGroupMemberRemoved), Hook>;
   }
   ConsoleObject* create() const override { return new T; }

protected:
   void buildFieldList() override { T::initPersistFields(); }
   AbstractClassRep* findParent() const override { return T::getParentStaticClassRep(); }
};

// Base of every class the registry knows.
class ConsoleObject {
public:
   ConsoleObject() = default;
   virtual ~ConsoleObject() = default;
   ConsoleObject(const ConsoleObject&) = delete;
   ConsoleObject& operator=(const ConsoleObject&) = delete;

   // The record of the object's most derived registered class.
   virtual AbstractClassRep* getClassRep() const { return nullptr; }
   static AbstractClassRep* getStaticClassRep() { return nullptr; }
   static AbstractClassRep* getParentStaticClassRep() { return nullptr; }
   static void initPersistFields() {}

   // The class name; "" for a class the registry does not know.
   const char* getClassName() const;
   // The field list of the object's class; empty for an unknown class.
   const AbstractClassRep::FieldList& getFieldList() const;
   // The first field record of that name, or null.
   const AbstractClassRep::Field* findField(StringTableEntry name) const;

protected:
   // Field registration, only from inside a static initPersistFields.
   static void addField(const char* name, std::int32_t type, FieldSlot slot, const char* docs = "");
   static void addFieldV(const char* name, std::int32_t type, FieldSlot slot, const TypeValidator* validator,
                         const char* docs = "");
   // An enumerated field: stored as a signed 32-bit value, shown by the table's names.
   static void addEnumField(const char* name, FieldSlot slot, const EnumTable& table, const char* docs = "");
   // One bit (mask) of a 32-bit word, shown as "true"/"false".
   static void addFlagField(const char* name, FieldSlot slot, std::uint32_t mask, const char* docs = "");
   // A field whose writes from script go through setter (false refuses) and whose reads may go
   // through getter. Both receive the object as its own class.
   template <class T>
   static void addProtectedField(const char* name, std::int32_t type, FieldSlot slot,
                                 bool (*setter)(T* object, const char* data),
                                 const char* (*getter)(T* object, const char* data) = nullptr,
                                 const char* docs = "")
   {
      static_assert(std::is_base_of_v<ConsoleObject, T>, "setters take the registering class");
      AbstractClassRep::Field f = makeField(name, type, slot, docs);
      if (setter) {
         f.setFn = reinterpret_cast<AbstractClassRep::GenericFn>(setter);
         f.setThunk = &setThunk<T>;
      }
      if (getter) {
         f.getFn = reinterpret_cast<AbstractClassRep::GenericFn>(getter);
         f.getThunk = &getThunk<T>;
      }
      appendField(f);
   }
   // A name that old scripts may still assign; it stores nothing.
   static void addDeprecatedField(const char* name);
   // Group markers around the fields that follow (the inspector shows them as one group).
   static void addGroup(const char* groupName, const char* docs = "");
   static void endGroup(const char* groupName);

private:
   static AbstractClassRep::Field makeField(const char* name, std::int32_t type, FieldSlot slot, const char* docs);
   static void appendField(const AbstractClassRep::Field& field);
   template <class T>
   static bool setThunk(AbstractClassRep::GenericFn fn, ConsoleObject* object, const char* data)
   {
      return reinterpret_cast<bool (*)(T*, const char*)>(fn)(static_cast<T*>(object), data);
   }
   template <class T>
   static const char* getThunk(AbstractClassRep::GenericFn fn, ConsoleObject* object, const char* data)
   {
      return reinterpret_cast<const char* (*)(T*, const char*)>(fn)(static_cast<T*>(object), data);
   }
   friend class AbstractClassRep;
};

// Declares the registry hooks inside class className (which must have a Parent typedef).
#define DECLARE_CONOBJECT(className)                                                     \
   static ConcreteClassRep<className> dynClassRep;                                       \
   static AbstractClassRep* getParentStaticClassRep() { return Parent::getStaticClassRep(); } \
   static AbstractClassRep* getStaticClassRep() { return &dynClassRep; }                 \
   AbstractClassRep* getClassRep() const override { return &className::dynClassRep; }

// Registers className for scripts (create by name, fields, namespace).
#define IMPLEMENT_CONOBJECT(className) ConcreteClassRep<className> className::dynClassRep(#className)
// The same for a ghosted object, a data block or a network event of the given class groups.
#define IMPLEMENT_CO_NETOBJECT_V1(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, NetClassGroupGameMask, NetClassTypeObject)
#define IMPLEMENT_CO_DATABLOCK_V1(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, NetClassGroupGameMask, NetClassTypeDataBlock)
#define IMPLEMENT_CO_NETEVENT_V1(className) \
   ConcreteClassRep<className> className::dynClassRep(#className, NetClassGroupGameMask, NetClassTypeEvent)
