// Field array elements (%obj.f[i]) found by index without joining names, over the real console
// and the in-memory host: an element is the field named "f" followed by the index's text,
// however it is reached (by index, by its full name, by the object's field lists), and a
// declared array field keeps its own elements.

#include "compiledRoundTrip.h"
#include "interpFixture.h"

#include "console/consoleTypes.h"
#include "console/script/memoryHost.h"
#include "console/sim/simFieldDictionary.h"

#include <string>

class FieldArrayProbe : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(FieldArrayProbe);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      addField("slot", TypeS32, FieldOf(FieldArrayProbe, mSlot));
   }
   std::int32_t mSlot[3] = {};
};
IMPLEMENT_CONOBJECT(FieldArrayProbe);

namespace {

struct FieldArrayCase {
   const char* label;
   const char* text;
   const char* expected; // the value of the text's return
};

std::ostream& operator<<(std::ostream& os, const FieldArrayCase& c)
{
   return os << c.label;
}

#define NEW_OBJECT "%o = new ScriptObject() {}; "

const FieldArrayCase kCases[] = {
   {"byIndexThenByName", NEW_OBJECT "%o.f[5] = 7; %o.f[\"x\"] = 1; return %o.f5 @ %o.F5 @ %o.fx @ %o.f[2 + 3];", "7717"},
   {"byNameThenByIndex",
    NEW_OBJECT "%o.f5 = 3; %o.g7 = \"t\"; %a = %o.f[5]; %o.f[5] += 1; return %a @ %o.f5 @ %o.g[7];", "34t"},
   {"lettersInEitherCase", NEW_OBJECT "%o.Ab[1] = 2; %o.AB[2] = 3; return %o.ab1 @ %o.aB[1] @ %o.ab[\"1\"] @ %o.aB2;",
    "2223"},
   {"textNegativeAndFractionIndices",
    NEW_OBJECT "%o.f[-2] = 1; %o.f[1.5] = 2; %o.f[\"05\"] = 3; %o.f[1 / 3] = 4; %o.f[-0] = 5; "
               "return %o.f[-2] @ %o.f[\"-2\"] @ %o.f[3 / 2] @ %o.f[\"1.5\"] @ \"|\" @ %o.f[5] @ %o.f05 @ "
               "%o.f[0.333333] @ %o.f0;",
    "1122|345"},
   {"emptyIndexIsTheBase", NEW_OBJECT "%o.f[\"\"] = 3; return %o.f @ %o.f[%nothing];", "33"},
   {"removal",
    NEW_OBJECT "%o.f[3] = 1; %o.f[4] = 2; %o.f[3] = \"\"; %x = %o.f[3]; %o.f3 = 5; %o.f4 = \"\"; "
               "return %x @ \"|\" @ %o.f[3] @ \"|\" @ %o.f[4] @ %o.f4;",
    "|5|"},
   // Removing a field moves the others: elements found before are found again.
   {"otherFieldsGoMeanwhile",
    NEW_OBJECT "%o.z = 1; %o.f[0] = 10; %o.f[1] = 11; %o.f[2] = 12; %o.z = \"\"; %o.f[0] = \"\"; %o.f[2] += 1; "
               "return %o.f[0] @ \"|\" @ %o.f[1] @ %o.f[2] @ %o.f2;",
    "|111313"},
   {"arraysWhoseNamesMeet",
    NEW_OBJECT "%o.a1[5] = 1; %x = %o.a[15]; %o.a[15] = 2; %o.a[16] = 3; return %x @ %o.a1[5] @ %o.a15 @ %o.a1[6];",
    "1223"},
   {"valuesChangeKind",
    NEW_OBJECT "%o.f[2] = 5; %o.f[2] = \"abc\"; %x = %o.f[2]; %o.f[2] = 6; %y = %o.f[2] @ %o.f2; %o.f[2] = \"007\"; "
               "return %x @ %y @ \"|\" @ %o.f[2] @ \"|\" @ (%o.f[2] + 1);",
    "abc66|007|8"},
   {"numbersThatAreNotWhole", NEW_OBJECT "%o.f[1] = 1 / 3; %o.f[2] = 1000000.5; return %o.f[1] @ \"|\" @ %o.f2;",
    "0.333333|1e+06"},
   {"twoObjectsAtOneSite",
    "function fill(%o, %v) { for (%i = 0; %i < 3; %i++) %o.f[%i] = %v + %i; } "
    "%p = new ScriptObject() {}; %q = new ScriptObject() {}; fill(%p, 10); fill(%q, 20); %q.f[1] = \"\"; "
    "return %p.f[0] @ %p.f[1] @ %q.f[0] @ \"|\" @ %q.f[1] @ \"|\" @ %q.f[2] @ %p.f1;",
    "101120||2211"},
   {"manyElements",
    NEW_OBJECT "for (%i = 0; %i < 3000; %i++) %o.f[%i] = %i; %s = 0; for (%i = 2999; %i >= 0; %i--) %s += %o.f[%i]; "
               "return %s @ \"|\" @ %o.f2999 @ \"|\" @ %o.f[1500];",
    "4498500|2999|1500"},
   {"farIndex", NEW_OBJECT "%o.f[5000000] = 1; %o.f[3] = 2; %o.f[1e20] = 3; return %o.f5000000 @ %o.f[5000000] @ %o.f3;",
    "112"},
   // The object is the one the variable held before the index was worked out.
   {"objectReadBeforeIndex",
    "function pick() { return 1; } %p = new ScriptObject() {}; %q = new ScriptObject() {}; %o = %p; "
    "%o.f[(%o = %q) * 0] = 1; %o = %p; %x = %o.f[(%o = %q) * 0]; %o = %p; %o.f[pick()] = 2; "
    "return %x @ %p.f0 @ \"|\" @ %q.f0 @ \"|\" @ %p.f[pick()] @ %o.f[%o.f[pick()] - 1];",
    "11||22"},
   {"missingObjectReadsEmpty", "%x = 0; %x.f[1] = 2; return \"<\" @ %x.f[1] @ \">\";", "<>"},
};

#undef NEW_OBJECT

class FieldArrayConsoleTest : public InterpTest, public ::testing::WithParamInterface<FieldArrayCase> {};

TEST_P(FieldArrayConsoleTest, GivesItsValue)
{
   EXPECT_EQ(eval(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldArrayConsoleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

class FieldArrayMemoryHostTest : public ::testing::TestWithParam<FieldArrayCase> {};

TEST_P(FieldArrayMemoryHostTest, GivesItsValue)
{
   Script::MemoryHost host;
   Script::ScriptVM vm(host);
   auto* block = new CodeBlock;
   block->incRefCount();
   EXPECT_EQ(block->compileExec(nullptr, GetParam().text, false, vm), GetParam().expected) << host.output();
   block->decRefCount();
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldArrayMemoryHostTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A compiled file keeps what the field element instructions do.
TEST(FieldArrayCompiledFile, RoundTripRunsTheSame)
{
   const char* text = "%o = new ScriptObject() {}; for (%i = 0; %i < 5; %i++) %o.f[%i] = %i * %i; %o.f[1] += 3; "
                      "%o.g[1, 2] = 7; return %o.f[4] + %o.f1 + %o.f[\"3\"] + %o.g1_2;";
   EXPECT_EQ(runThroughCompiledFile(text, "fieldArrays.cs"), "36");
}

class FieldArrayTest : public InterpTest {};

// The object's field list, its saved text and dump see elements made by index as the fields
// they are named.
TEST_F(FieldArrayTest, ElementsAreDynamicFields)
{
   const std::string fields =
      eval("$fa = new ScriptObject() {}; $fa.f[1] = 2; $fa.f[0] = \"a b\"; $fa.f[7] = 1 / 4; $fa.f[0] += 0; "
           "$fa.f[7] = \"\"; %r = $fa.getDynamicFieldCount(); "
           "for (%i = 0; %i < $fa.getDynamicFieldCount(); %i++) %r = %r @ \";\" @ $fa.getDynamicField(%i) @ \";\"; "
           "return %r;");
   EXPECT_EQ(fields.substr(0, 2), "2;") << fields;
   EXPECT_NE(fields.find(";f0\t0;"), std::string::npos) << fields;
   EXPECT_NE(fields.find(";f1\t2;"), std::string::npos) << fields;
   SimObject* o = nullptr;
   ASSERT_TRUE(Sim::findObject(var("$fa").c_str(), o));
   std::string saved;
   o->write(saved, 0, 0);
   EXPECT_NE(saved.find("f0 = \"0\";"), std::string::npos) << saved;
   EXPECT_NE(saved.find("f1 = \"2\";"), std::string::npos) << saved;
   EXPECT_EQ(saved.find("f7"), std::string::npos) << saved;
   lines();
   eval("$fa.dump();");
   const std::vector<std::string> dumped = lines();
   EXPECT_TRUE(has(dumped, "  f1 = \"2\"")) << ::testing::PrintToString(dumped);
   EXPECT_TRUE(has(dumped, "  f0 = \"0\""));
   EXPECT_EQ(std::string(o->readField(StringTable::insert("f1"))), "2");
}

// The object's methods by name reach the elements a script made by index, and the reverse,
// in a fresh process's worth of new names (each element's name is new to the string table).
TEST_F(FieldArrayTest, MethodsByNameMeetElementsByIndex)
{
   EXPECT_EQ(eval("%o = new ScriptObject() {}; for (%i = 0; %i < 2000; %i++) %o.newName[%i] = %i; "
                  "%o.setFieldValue(\"NEWNAME2000\", 7); %o.setFieldValue(\"newName5\", \"t\"); "
                  "return %o.getFieldValue(\"newname1999\") @ %o.getFieldValue(\"newName0\") @ \"|\" @ "
                  "%o.newName[2000] @ %o.newName[\"5\"] @ %o.NewName[5] @ \"|\" @ %o.getDynamicFieldCount();"),
             "19990|7tt|2001");
}

// A declared array field keeps its elements in the object: in range they are its storage,
// beyond it nothing, and no dynamic field is made; the same site reaches dynamic elements of
// an object of another class.
TEST_F(FieldArrayTest, DeclaredArrayFieldKeepsItsElements)
{
   EXPECT_EQ(eval("function setSlots(%o) { for (%i = 0; %i < 4; %i++) %o.slot[%i] = %i * 10 + 1; %o.slot[\"1x\"] += 1; "
                  "return %o.slot[0] @ \"|\" @ %o.slot[1] @ \"|\" @ %o.slot[2] @ \"|\" @ %o.slot[3] @ \"|\" @ "
                  "%o.slot3 @ \"|\" @ %o.getDynamicFieldCount(); } "
                  "$fp = new FieldArrayProbe() {}; $fs = new ScriptObject() {}; "
                  "return setSlots($fp) @ \",\" @ setSlots($fs);"),
             "1|12|21|||0,1|11|21|31|31|5");
   FieldArrayProbe* probe = nullptr;
   ASSERT_TRUE(Sim::findObject(var("$fp").c_str(), probe));
   EXPECT_EQ(probe->mSlot[0], 1);
   EXPECT_EQ(probe->mSlot[1], 12);
   EXPECT_EQ(probe->mSlot[2], 21);
   EXPECT_EQ(eval("$fp.slot[1] = \"\"; $fp.slot[2] = 2.7; return $fp.slot[1] @ \"|\" @ $fp.slot[2];"), "0|2");
}

} // namespace
