// Field reads and writes from scripts, where the object remembers the field it touched last:
// what it remembers must never show a stale or wrong field.
#include "interpFixture.h"

#include "console/sim/consoleObject.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

// A persistent field next to dynamic ones, and a change hook that records what it is told.
class FieldAccessProbe : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(FieldAccessProbe);
   static void initPersistFields()
   {
      Parent::initPersistFields();
      addField("count", TypeS32, FieldOf(FieldAccessProbe, mCount));
   }
   void onDynamicModified(const char* fieldName) override { mChanged.emplace_back(fieldName); }

   std::int32_t mCount = 0;
   std::vector<std::string> mChanged;
};
IMPLEMENT_CONOBJECT(FieldAccessProbe);

class FieldAccess : public InterpTest {
protected:
   void SetUp() override
   {
      InterpTest::SetUp();
      eval("$faFirst = new FieldAccessProbe(FieldProbeA); $faSecond = new FieldAccessProbe(FieldProbeB);"
           "$faPlain = new ScriptObject(FieldProbeC);");
      mProbe = static_cast<FieldAccessProbe*>(Sim::findObjectByName(StringTable::insert("FieldProbeA")));
      ASSERT_NE(mProbe, nullptr);
   }
   std::string dynamicText(const char* name)
   {
      const DynamicFieldDictionary* d = mProbe->getFieldDictionary();
      const char* v = d ? d->getValue(StringTable::insert(name)) : nullptr;
      return v ? v : "<absent>";
   }
   FieldAccessProbe* mProbe = nullptr;
};

} // namespace

// Each script runs with %o, %p (same class) and %s (a class without "count") set.
struct FieldAccessCase {
   const char* script;
   const char* expected;
};
void PrintTo(const FieldAccessCase& c, std::ostream* os)
{
   *os << c.script;
}
class FieldAccessScripts : public FieldAccess, public ::testing::WithParamInterface<FieldAccessCase> {};

TEST_P(FieldAccessScripts, ReadBackWhatWasWritten)
{
   EXPECT_EQ(eval(std::string("%o = $faFirst; %p = $faSecond; %s = $faPlain; ") + GetParam().script),
             GetParam().expected);
   EXPECT_TRUE(lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldAccessScripts,
    ::testing::Values(
        // The persistent field and a dynamic one, touched in turn.
        FieldAccessCase{"%o.count = 2; %o.v = 10; for (%i = 0; %i < 3; %i++) { %o.count = %o.count + 1; %o.v = %o.v + "
                        "%o.count; } return %o.count @ \"|\" @ %o.v @ \"|\" @ %o.getDynamicFieldCount();",
                        "5|22|1"},
        // The same name is persistent on one class and dynamic on another.
        FieldAccessCase{"for (%i = 0; %i < 3; %i++) { %o.count = %o.count + 2; %s.count = %s.count + 1.5; } "
                        "return %o.count @ \"|\" @ %s.count @ \"|\" @ %s.getDynamicFieldCount();",
                        "6|4.5|1"},
        // A dynamic copy of a persistent field's name (copied from another class) stays hidden.
        FieldAccessCase{"%o.count = 3; %s.count = 5; %o.assignFieldsFrom(%s); %o.count = %o.count + 1; "
                        "return %o.count @ \"|\" @ %o.getFieldValue(count) @ \"|\" @ %o.getDynamicFieldCount();",
                        "4|4|1"},
        // An index can join into a persistent field's name: that dynamic field is reached only
        // through the index, never by the plain name.
        FieldAccessCase{"%o.coun[\"t\"] = 5; %o.coun[\"t\"] = %o.coun[\"t\"] + 1; %o.count = %o.count + 1; "
                        "return %o.count @ \"|\" @ %o.coun[\"t\"] @ \"|\" @ %o.getDynamicFieldCount();",
                        "1|6|1"},
        // Another object of the same class keeps its own value.
        FieldAccessCase{"%o.v = 1; %p.v = 100; for (%i = 0; %i < 4; %i++) { %o.v = %o.v + 1; %p.v = %p.v - 1; } "
                        "return %o.v @ \"|\" @ %p.v;",
                        "5|96"},
        // Removed by empty text, read while gone, then made again.
        FieldAccessCase{"%o.v = 7; %o.v = %o.v + 1; %o.v = \"\"; %gone = %o.v @ \"|\" @ %o.getDynamicFieldCount(); "
                        "%o.v = %o.v + 3; return %gone @ \"|\" @ %o.v @ \"|\" @ %o.getDynamicFieldCount();",
                        "|0|3|1"},
        // An index joins the name: a[1] is a1, and a is a field of its own.
        FieldAccessCase{"%o.a[1] = 5; %o.a1 = %o.a1 + 1; %o.a = 2; %o.a[1] = %o.a[1] + %o.a; "
                        "return %o.a @ \"|\" @ %o.a1 @ \"|\" @ %o.a[1] @ \"|\" @ %o.a[2] @ \"|\" @ %o.count[0];",
                        "2|8|8||0"},
        // Numbers become text only when asked, and that text is the one the console prints.
        FieldAccessCase{"%o.v = 41; %o.v = %o.v + 1; %t = %o.getFieldValue(v); %o.v = %o.v + 1; "
                        "return %t @ \"|\" @ %o.v @ \"|\" @ %o.getDynamicField(0);",
                        "42|43|v\t43"},
        // Fields past the first few, texts made before and after they move, stores through
        // every site and a removal in front of them.
        FieldAccessCase{"%o.f0 = 0.5; %o.f1 = \"one\"; %o.f2 = 2; %t = %o.getFieldValue(f0) @ %o.getFieldValue(f2); "
                        "%o.f3 = 3; %o.f4 = \"four\"; %o.f5 = 5.5; %o.f6 = 6; %u = %o.getFieldValue(f5); "
                        "for (%i = 0; %i < 3; %i++) { %o.f0 = %o.f0 + 1; %o.f2 = %o.f2 * 2; %o.f5 = %o.f5 - 1; } "
                        "%o.f1 = \"\"; %o.f6 = %o.f6 + 1; return %t @ \"|\" @ %u @ \"|\" @ %o.getFieldValue(f0) @ "
                        "\"|\" @ %o.f2 @ \"|\" @ %o.getFieldValue(f5) @ \"|\" @ %o.f4 @ \"|\" @ %o.getFieldValue(f6) @ "
                        "\"|\" @ %o.getDynamicFieldCount();",
                        "0.52|5.5|3.5|16|2.5|four|7|6"},
        // A fraction keeps the number its text reads back as; a text that is not that number's
        // own form stays text.
        FieldAccessCase{"%o.f = 1 / 8; %o.g = 999999.5; return %o.f @ \"|\" @ (%o.f * 8) @ \"|\" @ %o.g @ \"|\" @ "
                        "(%o.g + 1);",
                        "0.125|1|1e+06|1000001"},
        // Texts read from a field are shared: changing the copy, the field or removing it leaves
        // the other alone.
        FieldAccessCase{"%o.s = \"abc\"; %a = %o.s; %c = %o.s; %c = %c @ \"q\"; %o.s = \"xyz\"; %a = %a @ \"!\"; "
                        "%k = %o.s; %o.s = \"\"; %o.s = 2; return %a @ \"|\" @ %c @ \"|\" @ %k @ \"|\" @ %o.s;",
                        "abc!|abcq|xyz|2"},
        // A text write after number writes replaces the number, and the other way round.
        FieldAccessCase{"%o.v = 3; %o.v = %o.v + 1; %o.v = \"4 apples\"; %t = %o.v; %o.v = %o.v + 1; "
                        "return %t @ \"|\" @ %o.v;",
                        "4 apples|5"}));

TEST_F(FieldAccess, ChangeHookSeesEveryWrite)
{
   eval("%o = $faFirst; %o.count = 1; for (%i = 0; %i < 5; %i++) %o.v = %o.v + 1; %o.v = \"\"; %o.w = \"x\";");
   std::vector<std::string> expected(6, "v");
   expected.push_back("w");
   EXPECT_EQ(mProbe->mChanged, expected);
   // Adding and removing fields counts; rewriting one does not.
   const DynamicFieldDictionary* d = mProbe->getFieldDictionary();
   ASSERT_NE(d, nullptr);
   const std::uint32_t before = d->getChangeCount();
   eval("%o = $faFirst; for (%i = 0; %i < 5; %i++) %o.w = %o.w @ \"y\";");
   EXPECT_EQ(d->getChangeCount(), before);
   eval("%o = $faFirst; %o.w = \"\"; %o.w = 1;");
   EXPECT_EQ(d->getChangeCount(), before + 2);
   EXPECT_EQ(dynamicText("w"), "1");
}

// Elements of a field array, found by index or by name, are told by their array's name.
TEST_F(FieldAccess, ChangeHookSeesElementWrites)
{
   eval("%o = $faFirst; for (%i = 0; %i < 3; %i++) %o.e[%i] = %i; %o.e[1] += 1; %o.e[2] = \"t\"; %o.e[0] = \"\"; "
        "%o.e[\"x\"] = 1; %o.count[1] = 4;");
   EXPECT_EQ(mProbe->mChanged, std::vector<std::string>(7, "e"));
   EXPECT_EQ(dynamicText("e1") + "|" + dynamicText("e2") + "|" + dynamicText("e0"), "2|t|<absent>");
}

TEST_F(FieldAccess, DynamicFieldsSwitchedOffAfterUse)
{
   EXPECT_EQ(eval("%o = $faFirst; %o.v = 1; %o.v = %o.v + 1; return %o.v;"), "2");
   mProbe->setModDynamicFields(false);
   EXPECT_EQ(eval("%o = $faFirst; %o.v = %o.v + 5; %o.count = 9; return %o.v @ \"|\" @ %o.count;"), "|9");
   EXPECT_EQ(dynamicText("v"), "2");
   mProbe->setModDynamicFields(true);
   EXPECT_EQ(eval("%o = $faFirst; return %o.v;"), "2");
}

TEST_F(FieldAccess, HiddenAndLockedReadNumbersWrittenByScripts)
{
   eval("%o = $faFirst; %o.hidden = 1; %o.locked = 0; %o.locked = %o.locked + 1;");
   EXPECT_TRUE(mProbe->readHiddenField());
   EXPECT_TRUE(mProbe->isLocked());
   EXPECT_EQ(eval("%o = $faFirst; %o.hidden = %o.hidden - 1; return %o.isHidden();"), "0");
   EXPECT_EQ(dynamicText("locked"), "1");
}

TEST_F(FieldAccess, IterationOrderIgnoresHowValuesWereWritten)
{
   // The same names written as texts on one object and as numbers on another list alike.
   eval("%o = $faFirst; %p = $faSecond; %o.b = \"1\"; %o.a = \"2\"; %o.c = \"3\";"
        "%p.b = 0; %p.a = 1; %p.c = 2; %p.b = %p.b + 1; %p.a = %p.a + 1; %p.c = %p.c + 1;");
   std::string first, second;
   for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      first += eval("return $faFirst.getDynamicField(" + n + ");") + ";";
      second += eval("return $faSecond.getDynamicField(" + n + ");") + ";";
   }
   EXPECT_EQ(first, second);
}
