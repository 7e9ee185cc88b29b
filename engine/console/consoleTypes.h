#pragma once
// Console types convert between the texts scripts see and the native values behind bound
// variables and persistent fields. Each type registers itself before main through a static
// object; its id (given in registration order, starting at 1) is stored in the type's id
// variable, e.g. TypeBool. Id 0 names no type. Types live for the whole program.
//
// setData receives the texts of one assignment; a wrong count prints the type's message and
// leaves the value as it was. getData answers a text that stays valid until the next console
// call on the main thread (the console's return space). Main thread only.
//
// Adding a type in another file:
//   DeclareConsoleType(TypeWidget)          // in a header
//   ConsoleType(TypeWidget, Widget, "widget") // in one .cpp
//   ConsoleSetType(TypeWidget) { ... }      // sees dptr, argc, argv, tbl, flag
//   ConsoleGetType(TypeWidget) { ... }      // sees dptr, tbl, flag

#include <cstddef>
#include <cstdint>

// Names for the values of an enum field.
struct EnumTable {
   struct Value {
      std::int32_t index;
      const char* label;
   };
   const Value* values = nullptr;
   std::size_t count = 0;

   constexpr EnumTable() = default;
   constexpr EnumTable(const Value* v, std::size_t n) : values(v), count(n) {}
   template <std::size_t N> constexpr EnumTable(const Value (&v)[N]) : values(v), count(N) {}
};

class ConsoleBaseType {
public:
   ConsoleBaseType(std::size_t size, std::int32_t* idVariable, const char* typeName);
   virtual ~ConsoleBaseType() = default;
   ConsoleBaseType(const ConsoleBaseType&) = delete;
   ConsoleBaseType& operator=(const ConsoleBaseType&) = delete;

   // Stores the texts of one assignment into the native value at dptr.
   virtual void setData(void* dptr, int argc, const char** argv, const EnumTable* tbl, std::uint32_t flag) = 0;
   // The value at dptr as text.
   virtual const char* getData(const void* dptr, const EnumTable* tbl, std::uint32_t flag) = 0;
   // The short name shown for the type ("int", "bool", ...).
   virtual const char* getTypeClassName() const = 0;
   virtual bool isDatablockType() const { return false; }
   // A text prepared for storing; the base answers data unchanged.
   virtual const char* prepData(const char* data, char* buffer, std::size_t bufferSize) { return data; }

   std::int32_t getTypeId() const { return mTypeId; }
   std::size_t getTypeSize() const { return mTypeSize; }
   const char* getTypeName() const { return mTypeName; }
   ConsoleBaseType* getNext() const { return mNext; }

   // The type of an id; null for an unknown id.
   static ConsoleBaseType* getType(std::int32_t typeId);
   // The type registered under a name ("TypeBool"), ignoring case; null when none.
   static ConsoleBaseType* getTypeByName(const char* typeName);
   // Number of registered types; ids run from 1 to this.
   static std::int32_t getTypeCount();
   // Head of the list of all types, newest first.
   static ConsoleBaseType* getListHead();
   // Builds the id table; called by Con::init (lookups also build it on demand).
   static void initialize();

private:
   std::int32_t mTypeId;
   std::size_t mTypeSize;
   const char* mTypeName;
   ConsoleBaseType* mNext;
};

#define DeclareConsoleType(T) extern std::int32_t T;

#define ConsoleType(T, NativeType, className)                                                                          \
   std::int32_t T = 0;                                                                                                 \
   namespace {                                                                                                         \
   struct ConsoleType_##T final : ConsoleBaseType {                                                                    \
      ConsoleType_##T() : ConsoleBaseType(sizeof(NativeType), &T, #T) {}                                               \
      void setData(void* dptr, int argc, const char** argv, const EnumTable* tbl, std::uint32_t flag) override;        \
      const char* getData(const void* dptr, const EnumTable* tbl, std::uint32_t flag) override;                        \
      const char* getTypeClassName() const override { return className; }                                              \
   };                                                                                                                  \
   ConsoleType_##T gConsoleType_##T;                                                                                   \
   }

#define ConsoleSetType(T)                                                                                              \
   void ConsoleType_##T::setData([[maybe_unused]] void* dptr, [[maybe_unused]] int argc,                               \
                                 [[maybe_unused]] const char** argv, [[maybe_unused]] const EnumTable* tbl,            \
                                 [[maybe_unused]] std::uint32_t flag)
#define ConsoleGetType(T)                                                                                              \
   const char* ConsoleType_##T::getData([[maybe_unused]] const void* dptr, [[maybe_unused]] const EnumTable* tbl,      \
                                        [[maybe_unused]] std::uint32_t flag)

// The basic types. Texts are interned (StringTableEntry); the vector types hold a
// std::vector of their element; colours are four floats (red, green, blue, alpha / hue,
// saturation, value, alpha) or four bytes laid out in that order.
DeclareConsoleType(TypeString) DeclareConsoleType(TypeCaseString) DeclareConsoleType(TypeFilename)
    DeclareConsoleType(TypeS8) DeclareConsoleType(TypeS32) DeclareConsoleType(TypeS32Vector) DeclareConsoleType(TypeF32)
        DeclareConsoleType(TypeF32Vector) DeclareConsoleType(TypeBool) DeclareConsoleType(TypeBoolVector)
            DeclareConsoleType(TypeEnum) DeclareConsoleType(TypeFlag) DeclareConsoleType(TypeColorF)
                DeclareConsoleType(TypeColorI) DeclareConsoleType(TypeColorHSV)
