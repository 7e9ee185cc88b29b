/*
 * Checks how each basic console type turns script arguments into a native value and back into
 * text. The table-driven test sets a value in raw storage, reads it back through the same type and
 * compares both the text and the message printed on the way. The remaining tests cover the type
 * registry, variables bound to C++ storage and filenames that depend on the running script. Type
 * ids are given out at registration, so the tables hold pointers to the id variables and read them
 * only when a test runs.
 */
#include "consoleFixture.h"
#include "support/consoleHookGuard.h"

#include "console/consoleTypes.h"
#include "console/stringTable.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Storage big enough for every basic type's native value.
struct Storage {
   // Zeroed, so a case with no initial value starts from a known state. Vectors and strings need
   // more than zero bytes and are set up in the test body.
   alignas(16) unsigned char bytes[64] = {};
};

// The values have a gap, so "Run" must be found by its value 4 and not by its position 2.
const EnumTable::Value kModes[] = {{0, "Off"}, {1, "Walk"}, {4, "Run"}};
const EnumTable kModeTable(kModes);

struct TypeCase {
   const char* name;
   // Points at the id variable because a copy made while the table is built could be taken before
   // the type is registered.
   std::int32_t* type;
   std::vector<const char*> initial; // set first (empty: none)
   std::vector<const char*> argv;
   // Text read back after the second set. Where that set is refused, this is the initial value.
   const char* expected;
   const char* message; // printed by the second set; "" for none
   // Passed to both the set and the get. Only the TypeFlag cases give it a value, the bit they
   // switch.
   std::uint32_t flag = 0;
};

std::ostream& operator<<(std::ostream& os, const TypeCase& c)
{
   // Failing cases are then shown by name instead of as raw bytes.
   return os << c.name;
}

class ConsoleTypeSet : public ConsoleTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ConsoleTypeSet, TextsInTextOutMessages)
{
   const TypeCase& c = GetParam();
   ConsoleBaseType* type = ConsoleBaseType::getType(*c.type);
   ASSERT_NE(type, nullptr);
   Storage s;
   // Stops before anything can be written past the 64 bytes.
   if (type->getTypeSize() > sizeof s.bytes)
      GTEST_FAIL() << "storage too small";
   // The vector types are constructed in the storage.
   if (*c.type == TypeS32Vector)
      new (s.bytes) std::vector<std::int32_t>();
   else if (*c.type == TypeF32Vector)
      new (s.bytes) std::vector<float>();
   else if (*c.type == TypeBoolVector)
      new (s.bytes) std::vector<bool>();
   else if (*c.type == TypeString || *c.type == TypeCaseString || *c.type == TypeFilename)
      *reinterpret_cast<StringTableEntry*>(s.bytes) = StringTable::empty();

   // Only the enum type gets a table; the other types are passed null.
   const EnumTable* tbl = *c.type == TypeEnum ? &kModeTable : nullptr;
   auto set = [&](const std::vector<const char*>& args) {
      // The cast only satisfies the parameter type; the argument texts stay const.
      Con::setTypedData(*c.type, s.bytes, 0, int(args.size()), const_cast<const char**>(args.data()), tbl, c.flag);
   };
   if (!c.initial.empty())
      set(c.initial);
   // Throws away what the initial set printed, so the message check sees only the second set.
   ConsoleCapture::get().take();
   set(c.argv);
   EXPECT_STREQ(Con::getTypedData(*c.type, s.bytes, 0, tbl, c.flag), c.expected);
   const auto lines = ConsoleCapture::get().take();
   // A case without a message requires silence, so an unexpected warning fails it too.
   if (*c.message) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].text, c.message);
   }
   else {
      EXPECT_TRUE(lines.empty());
   }

   // These vectors were built with placement new in plain bytes, so nothing else runs their
   // destructors and their memory would leak.
   if (*c.type == TypeS32Vector)
      std::destroy_at(reinterpret_cast<std::vector<std::int32_t>*>(s.bytes));
   else if (*c.type == TypeF32Vector)
      std::destroy_at(reinterpret_cast<std::vector<float>*>(s.bytes));
   else if (*c.type == TypeBoolVector)
      std::destroy_at(reinterpret_cast<std::vector<bool>*>(s.bytes));
}

const char* kMany = "(TypeS32) Cannot set multiple args to a single S32.";

INSTANTIATE_TEST_SUITE_P(
    Basic, ConsoleTypeSet,
    ::testing::Values(
        TypeCase{"string", &TypeString, {}, {"Hello World"}, "Hello World", ""},
        TypeCase{"stringMany",
                 &TypeString,
                 {"keep"},
                 {"a", "b"},
                 "keep",
                 "(TypeString) Cannot set multiple args to a single string."},
        TypeCase{"caseString", &TypeCaseString, {}, {"MiXeD"}, "MiXeD", ""},
        TypeCase{"caseStringMany",
                 &TypeCaseString,
                 {"keep"},
                 {"a", "b"},
                 "keep",
                 "(TypeCaseString) Cannot set multiple args to a single string."},
        TypeCase{"filename", &TypeFilename, {}, {"data/a.png"}, "data/a.png", ""},
        TypeCase{"filenameMany",
                 &TypeFilename,
                 {"x"},
                 {"a", "b"},
                 "x",
                 "(TypeFilename) Cannot set multiple args to a single filename."},
        TypeCase{"s8LowByte", &TypeS8, {}, {"300"}, "44", ""},
        TypeCase{"s8Many", &TypeS8, {"7"}, {"1", "2"}, "7", "(TypeU8) Cannot set multiple args to a single S32."},
        TypeCase{"s32", &TypeS32, {}, {"-42"}, "-42", ""}, TypeCase{"s32NotANumber", &TypeS32, {"5"}, {"abc"}, "0", ""},
        TypeCase{"s32Many", &TypeS32, {"5"}, {"1", "2"}, "5", kMany},
        TypeCase{"f32", &TypeF32, {}, {"0.25"}, "0.25", ""},
        TypeCase{
            "f32Many", &TypeF32, {"1.5"}, {"1", "2"}, "1.5", "(TypeF32) Cannot set multiple args to a single F32."},
        TypeCase{"boolTrueWord", &TypeBool, {}, {"TRUE"}, "1", ""},
        TypeCase{"boolNumber", &TypeBool, {}, {"-1"}, "1", ""},
        TypeCase{"boolYesIsFalse", &TypeBool, {"1"}, {"yes"}, "0", ""},
        TypeCase{
            "boolMany", &TypeBool, {"1"}, {"0", "0"}, "1", "(TypeBool) Cannot set multiple args to a single bool."},
        TypeCase{"s32VectorText", &TypeS32Vector, {}, {"1 2 x 4"}, "1 2", ""},
        TypeCase{"s32VectorArgs", &TypeS32Vector, {}, {"3", "4", "5"}, "3 4 5", ""},
        TypeCase{"s32VectorNone",
                 &TypeS32Vector,
                 {"9 9"},
                 {},
                 "",
                 "Vector<S32> must be set as { a, b, c, ... } or \"a b c ...\""},
        TypeCase{"f32Vector", &TypeF32Vector, {}, {"0.5 1.25"}, "0.5 1.25", ""},
        TypeCase{"f32VectorNone",
                 &TypeF32Vector,
                 {},
                 {},
                 "",
                 "Vector<F32> must be set as { a, b, c, ... } or \"a b c ...\""},
        TypeCase{"boolVector", &TypeBoolVector, {}, {"1 0 2"}, "1 0 1", ""},
        TypeCase{"boolVectorArgs", &TypeBoolVector, {}, {"true", "no"}, "1 0", ""},
        TypeCase{"boolVectorNone",
                 &TypeBoolVector,
                 {},
                 {},
                 "",
                 "Vector<bool> must be set as { a, b, c, ... } or \"a b c ...\""},
        TypeCase{"enumAnyCase", &TypeEnum, {}, {"rUN"}, "Run", ""},
        TypeCase{"enumUnknownIsZero", &TypeEnum, {"Run"}, {"Fly"}, "Off", ""},
        TypeCase{"enumManyKeeps", &TypeEnum, {"Walk"}, {"Run", "Off"}, "Walk", ""},
        TypeCase{"flagSet", &TypeFlag, {}, {"true"}, "true", "", 4},
        TypeCase{"flagClear", &TypeFlag, {"1"}, {"0"}, "false", "", 4},
        TypeCase{"flagManySets", &TypeFlag, {"0"}, {"0", "0"}, "true", "flag must be true or false", 4},
        TypeCase{"colorFText", &TypeColorF, {}, {"0.5 0.25"}, "0.5 0.25 0 1", ""},
        TypeCase{"colorFThree", &TypeColorF, {}, {"1", "0", "0.5"}, "1 0 0.5 1", ""},
        TypeCase{"colorFFour", &TypeColorF, {}, {"1", "0", "0.5", "0.1"}, "1 0 0.5 0.1", ""},
        TypeCase{"colorFTwo", &TypeColorF, {"1 1 1 1"}, {"1", "0"}, "1 1 1 1", "Color must be set as { r, g, b [,a] }"},
        TypeCase{"colorILowByte", &TypeColorI, {}, {"300 0 0"}, "44 0 0 255", ""},
        TypeCase{"colorIFour", &TypeColorI, {}, {"1", "2", "3", "4"}, "1 2 3 4", ""},
        TypeCase{"colorITwo", &TypeColorI, {"9 9 9 9"}, {"1", "2"}, "9 9 9 9", "Color must be set as { r, g, b [,a] }"},
        TypeCase{"colorHsvDefaultAlpha", &TypeColorHSV, {}, {"0.5 1 1"}, "0.5 1 1 255", ""},
        TypeCase{"colorHsvAlpha", &TypeColorHSV, {}, {"0.5 1 1 0.25"}, "0.5 1 1 0.25", ""},
        TypeCase{"colorHsvThree", &TypeColorHSV, {}, {"0.5", "1", "1"}, "0.5 1 1 255", ""},
        TypeCase{"colorHsvTwo",
                 &TypeColorHSV,
                 {"0.1 0.2 0.3"},
                 {"0.5", "1"},
                 "0.1 0.2 0.3 255",
                 "Color must be set as { h, s, v [,a] }"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, TypeRegistryNamesSizesAndElements)
{
   ConsoleBaseType::initialize();
   struct Expect {
      const char* name;
      const char* className;
      std::int32_t* id;
   } table[] = {{"TypeString", "string", &TypeString},
                {"TypeCaseString", "caseString", &TypeCaseString},
                {"TypeFilename", "filename", &TypeFilename},
                {"TypeS8", "char", &TypeS8},
                {"TypeS32", "int", &TypeS32},
                {"TypeS32Vector", "intList", &TypeS32Vector},
                {"TypeF32", "float", &TypeF32},
                {"TypeF32Vector", "floatList", &TypeF32Vector},
                {"TypeBool", "bool", &TypeBool},
                {"TypeBoolVector", "boolList", &TypeBoolVector},
                {"TypeEnum", "enumval", &TypeEnum},
                {"TypeFlag", "flag", &TypeFlag},
                {"TypeColorF", "ColorF", &TypeColorF},
                {"TypeColorI", "ColorI", &TypeColorI},
                {"TypeColorHSV", "ColorHSV", &TypeColorHSV}};
   // Goes round the registry in full: name to type, type to id, and id back to the same type
   // object.
   for (const Expect& e : table) {
      ConsoleBaseType* t = ConsoleBaseType::getTypeByName(e.name);
      ASSERT_NE(t, nullptr) << e.name;
      EXPECT_EQ(t->getTypeId(), *e.id);
      EXPECT_EQ(ConsoleBaseType::getType(*e.id), t);
      EXPECT_STREQ(t->getTypeClassName(), e.className);
      EXPECT_FALSE(t->isDatablockType());
   }
   EXPECT_LT(TypeString, TypeColorHSV); // ids follow registration order
   // Id 0 belongs to no type, which is also why bindVariable refuses it in the next test.
   EXPECT_EQ(ConsoleBaseType::getType(0), nullptr);

   std::int32_t values[3] = {1, 2, 3};
   const char* seven[] = {"7"};
   // The third argument counts elements, not bytes: index 2 writes the last S32, and index 1 still
   // reads 2.
   Con::setTypedData(TypeS32, values, 2, 1, seven);
   EXPECT_EQ(values[2], 7);
   EXPECT_STREQ(Con::getTypedData(TypeS32, values, 1), "2");
}

TEST_F(ConsoleTest, BoundVariablesGoThroughTheirType)
{
   float speed = 1.0f;
   // From here the variable has no value of its own; sets and gets go through TypeF32 to the
   // float.
   ASSERT_TRUE(Con::bindVariable("testSpeed", TypeF32, &speed));
   Con::setVariable("$TESTSPEED", "2.5");
   EXPECT_EQ(speed, 2.5f);
   // A change made in C++ shows up in the next read, so the text is made from the float each time
   // and not kept from the last set.
   speed = 4.0f;
   EXPECT_STREQ(Con::getVariable("testSpeed"), "4");
   EXPECT_EQ(Con::getIntVariable("testSpeed"), 4);
   // Removing takes away only the console name. The second call returns false because nothing is
   // left to remove, and reading the name gives an empty string.
   EXPECT_TRUE(Con::removeVariable("testSpeed"));
   EXPECT_FALSE(Con::removeVariable("testSpeed"));
   EXPECT_STREQ(Con::getVariable("$testSpeed"), "");
   EXPECT_FALSE(Con::bindVariable("bad", 0, &speed));
}

TEST_F(ConsoleTest, FilenameExpandsAgainstTheRunningScript)
{
   ConsoleHookGuard hookGuard;
   Con::InterpreterHooks hooks;
   hooks.currentScriptName = [] { return "game/ui/menu.cs"; };
   Con::setInterpreterHooks(hooks);
   StringTableEntry value = StringTable::empty();
   // "./" is resolved when the value is set, against the directory of the running script, so the
   // full path is what gets stored.
   const char* rel[] = {"./art.png"};
   Con::setTypedData(TypeFilename, &value, 0, 1, rel);
   EXPECT_STREQ(value, "game/ui/art.png");
   const char* bad[] = {"../../../x"};
   // This script has no directory, so "../" has nowhere to go and the expansion fails.
   hooks.currentScriptName = [] { return "top.cs"; };
   Con::setInterpreterHooks(hooks);
   Con::setTypedData(TypeFilename, &value, 0, 1, bad);
   hookGuard.restore();
   // A refused filename leaves the earlier value in place, and the warning quotes the text as it
   // was given.
   EXPECT_STREQ(value, "game/ui/art.png");
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Warning, "(TypeFilename) illegal filename detected: ../../../x"));
}

} // namespace
