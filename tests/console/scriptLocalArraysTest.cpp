// Local array elements (%a[i]) found without building their names, over the real console and
// the in-memory host: an element is the local named "a" followed by the index's text, however
// it is reached (by index, by its full name in the code, or by name from a native), in every
// frame of its own.

#include "compiledRoundTrip.h"
#include "interpFixture.h"

#include "console/script/memoryHost.h"

#include <string>

namespace {

// Runs one table of scripts on two hosts, the real console and the in-memory one, and compares the
// text each script returns, so both are held to the same answers. Many of the scripts write an
// element one way, by index or by a pair of indices, and read it back another, by its full name or
// through getLocal. Each test class registers getLocal and setLocal itself before a text runs.
// Further tests check that element names stay out of the string table, that nextToken can fill
// elements, and that indexed code works from a compiled file.
struct LocalArrayCase {
   // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
   // digits and underscores.
   const char* label;
   // Several cases reuse the function name f, so a text that calls a script function has to define
   // it first.
   const char* text;
   // Results are joined digits, read from left to right. In arraysWhoseNamesMeet, %a1[5] and
   // %a[15] are both the local a15: %x reads 1, then a15 becomes 2, a16 becomes 3, and b21 goes
   // from 4 to 5 through %b2[1], which gives 1, 2, 3, 2, 3, 5.
   const char* expected; // the value of the text's return
};

// GoogleTest prints a failing parameter through this operator, which it finds because it sits in
// the same namespace as the type. The label keeps long scripts out of the report.
std::ostream& operator<<(std::ostream& os, const LocalArrayCase& c)
{
   return os << c.label;
}

// getLocal(name) and setLocal(name, value) reach the innermost frame's locals by name, as
// natives do.
const LocalArrayCase kCases[] = {
   {"elementIsNamedLocal", "function f() { %a[5] = 7; return %a5 @ \"|\" @ getLocal(\"a5\"); } return f();", "7|7"},
   {"namedLocalIsElement", "function f() { %b7 = 3; setLocal(\"b8\", 4); return %b[7] @ %b[8]; } return f();", "34"},
   {"storeByNameAfterIndexedUse",
    "function f() { %a[1] = 1; %x = %a[1]; setLocal(\"a1\", 5); %a0 = 6; %a[0] += 1; return %x @ %a[1] @ %a0; } "
    "return f();",
    "157"},
   {"lettersInEitherCase",
    "function f() { %Ab[1] = 2; setLocal(\"AB2\", 3); return %ab1 @ %aB[2] @ getLocal(\"aB1\"); } return f();", "232"},
   {"arraysWhoseNamesMeet",
    "function f() { %a1[5] = 1; %x = %a[15]; %a[15] = 2; %a[16] = 3; %b[21] = 4; %b2[1] += 1; return %x @ %a1[5] @ "
    "%a1[6] @ getLocal(\"a15\") @ getLocal(\"A16\") @ %b[21]; } return f();",
    "123235"},
   {"laterArraysMeetEarlierElements",
    "function f() { %a[15] = 2; %x = %a1[5]; %a1[6] = 3; %c[7] = 1; setLocal(\"c8\", 5); %c[9] = 4; "
    "return %x @ %a[16] @ %c8 @ %c[8] @ getLocal(\"c9\"); } return f();",
    "23554"},
   {"farThenNear",
    "function f() { %c[3000] = 1; for (%i = 0; %i < 3001; %i++) %c[%i] += 1; return %c[3000] @ getLocal(\"c3000\") @ "
    "getLocal(\"c2999\"); } return f();",
    "221"},
   {"computedIndex", "function f() { %i = 2 + 1; %c[%i] = \"x\"; return %c3 @ %c[\"3\"] @ %c[6 / 2]; } return f();",
    "xxx"},
   {"textIndex", "function f() { %c[\"key\"] = 4; return %ckey @ getLocal(\"ckey\"); } return f();", "44"},
   {"leadingZeroTextIsOtherName", "function f() { %d[\"05\"] = 1; return %d[5] @ \"|\" @ %d05; } return f();", "|1"},
   {"negativeIndex",
    "function f() { %e[-2] = 8; return %e[-2] @ %e[0 - 2] @ %e[\"-2\"] @ getLocal(\"e-2\") @ \"|\" @ %e[2]; } "
    "return f();",
    "8888|"},
   {"fractionIndex",
    "function f() { %g[1.5] = 2; return %g[3 / 2] @ %g[\"1.5\"] @ getLocal(\"g1.5\") @ \"|\" @ %g[1] @ %g[2]; } "
    "return f();",
    "222|"},
   {"negativeZero",
    "function f() { %h[\"-0\"] = 1; %h[0] = 2; return %h[-0] @ %h[0 * -1] @ getLocal(\"h-0\") @ getLocal(\"h0\"); } "
    "return f();",
    "2212"},
   {"sixDigitIndexText", "function f() { %k[1 / 3] = 5; return getLocal(\"k0.333333\") @ %k[0.333333]; } return f();",
    "55"},
   {"farIndex", "function f() { %m[5000000] = 3; %m[1e20] = 4; return %m5000000 @ getLocal(\"m1e+20\"); } return f();",
    "34"},
   {"emptyIndexIsTheBase", "function f() { %n[\"\"] = 3; return %n @ %n[%nothing]; } return f();", "33"},
   {"twoIndicesJoin", "function f() { %p[1, 2] = 5; %p[\"x\", -1] = 6; return %p1_2 @ %p[\"1_2\"] @ getLocal(\"px_-1\"); } "
                      "return f();",
    "556"},
   {"pairsByIndexAndByName",
    "function f() { for (%i = 0; %i < 3; %i++) for (%j = 0; %j < 3; %j++) %g[%i, %j] = %i * 10 + %j; "
    "setLocal(\"g2_1\", 7); return %g[1, 2] @ getLocal(\"g0_0\") @ getLocal(\"G1_1\") @ %g[2, 1] @ %g[\"2\", 1] @ "
    "%g[\"2_1\"]; } return f();",
    "12011777"},
   {"pairNamedFirst",
    "function f() { setLocal(\"h3_4\", 5); %h0_1 = 2; %h[3, 4] += 1; %h[0, 1]++; return %h[3, 4] @ %h[0, 1] @ "
    "getLocal(\"h3_4\") @ %h0_1; } return f();",
    "6363"},
   {"pairsMeetOneIndex",
    "function f() { %n1_[7] = 8; %m[1, 2] = 3; %x = %m1_[2]; %m1_[5] = 4; %y = %m[1, 5]; %k[2, 3] = 1; %k2_[3] += 1; "
    "return %x @ %y @ %n[1, 7] @ getLocal(\"n1_7\") @ %k[2, 3]; } return f();",
    "34882"},
   {"pairsOfOtherTexts",
    "function f() { %p[\"01\", 2] = 5; %p[1.5, 0] = 2; %p[-1, 2] = 1; %r[1, 2, 3] = 4; return %p[1, 2] @ \"|\" @ "
    "getLocal(\"p01_2\") @ getLocal(\"p1.5_0\") @ %p[0 - 1, 2] @ %r1_2_3 @ %r[1, 2, 3]; } return f();",
    "|52144"},
   {"pairsInLoop",
    "function grid() { for (%i = 0; %i < 100; %i++) for (%j = 0; %j < 100; %j++) %a[%i, %j] = %i * 100 + %j; "
    "%s = 0; for (%j = 99; %j >= 0; %j--) for (%i = 0; %i < 100; %i++) %s += %a[%i, %j]; "
    "return %s @ \"|\" @ getLocal(\"a99_98\") @ \"|\" @ %a[50, 0]; } return grid();",
    "49995000|9998|5000"},
   {"compoundOnElement", "function f() { %q[3] = 1; %q[3] += 4; %q[3]++; ++%q[3]; %q[3] *= 2; return %q3; } return f();",
    "14"},
   {"missingElementReadsEmpty", "function f() { %x = %r[4]; %r[4] = 2; return %x @ \"|\" @ %r4; } return f();", "|2"},
   {"textValuesStayTexts", "function f() { %s[0] = \"007\"; %s[1] = %s[0] @ \"x\"; return %s[1] @ (%s[0] + 1); } return f();",
    "007x8"},
   {"topLevel", "%t[2] = 9; %t3 = 1; return %t2 @ %t[3];", "91"},
   {"eachFrameItsOwn",
    "function rec(%n) { for (%i = 0; %i < 3; %i++) %a[%i] = %n * 10 + %i; if (%n > 0) %sub = rec(%n - 1); "
    "return %a[0] @ %a[1] @ %a[2] @ \",\" @ %sub; } return rec(3);",
    "303132,202122,101112,012,"},
   {"callerKeepsItsElements",
    "function inner() { %a[0] = \"in\"; return %a[1]; } function outer() { %a[0] = \"out\"; %a[1] = 1; %r = inner(); "
    "return %a[0] @ %r @ %a0; } return outer();",
    "outout"},
   {"loopOf100k",
    "function big() { for (%i = 0; %i < 100000; %i++) %a[%i] = %i; %s = 0; for (%i = 99999; %i >= 0; %i--) "
    "%s += %a[%i]; return %s @ \"|\" @ getLocal(\"a99999\") @ \"|\" @ %a[50000]; } return big();",
    "4999950000|99999|50000"},
   {"filledFromTheTop",
    "function down() { for (%i = 5000; %i >= 0; %i--) %a[%i] = %i * 2; %s = 0; for (%i = 0; %i <= 5000; %i++) "
    "%s += %a[%i]; for (%i = 0; %i <= 5000; %i++) %s += %a[%i]; return %s; } return down();",
    "50010000"},
};

// The console: natives reach locals through Con::getLocalVariable and Con::setLocalVariable.
class LocalArrayConsoleTest : public InterpTest, public ::testing::WithParamInterface<LocalArrayCase> {
protected:
   void SetUp() override
   {
      InterpTest::SetUp();
      // SetUp runs before each test, but the namespace outlives one, so getLocal is added only
      // while the lookup finds nothing under its name.
      if (!Namespace::global()->lookup(StringTable::insert("getLocal")))
         Con::addCommand(nullptr, "getLocal", [](SimObject*, int, const char** argv) {
            // argv[0] is the function's own name, so the limits 2, 2 mean exactly one script
            // argument, found in argv[1].
            return Con::getLocalVariable(argv[1]);
         }, "", 2, 2);
      // Unlike getLocal this callback returns nothing. Name and value both arrive as text, while
      // the in-memory version below passes the value on as a Script::Value.
      addFallback("setLocal", [](SimObject*, int, const char** argv) { Con::setLocalVariable(argv[1], argv[2]); });
   }
};

TEST_P(LocalArrayConsoleTest, GivesItsValue)
{
   EXPECT_EQ(eval(GetParam().text), GetParam().expected);
   // A right value is not enough: a warning or error printed on the way fails the case too.
   EXPECT_TRUE(lines().empty());
}

// The in-memory suite builds its names the same way, so a case carries the same suffix in both and
// a difference between the hosts shows up as one of the pair failing.
INSTANTIATE_TEST_SUITE_P(Cases, LocalArrayConsoleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Elements, and locals named from natives, keep their names in their frame: none enters the
// program's name table.
TEST_F(LocalArrayConsoleTest, NamesAreNotInterned)
{
   // The three locals are neverNamed900123, neverNamedx_2 and neverNamedToo, holding 1, 2 and 3.
   // Each is read back by a different spelling from the one that stored it, giving 123. As a
   // TEST_F this has no parameter, so GetParam() must not be called here.
   EXPECT_EQ(eval("function f() { %neverNamed[900123] = 1; %neverNamed[\"x\", 2] = 2; setLocal(\"neverNamedToo\", 3); "
                  "return getLocal(\"neverNamed900123\") @ %neverNamed[\"x_2\"] @ %neverNamed[\"Too\"]; } return f();"),
             "123");
   // find looks a name up without adding it. Using insert here would create the very entry whose
   // absence is being checked.
   for (const char* name : {"neverNamed900123", "neverNamedx_2", "neverNamedToo"})
      EXPECT_EQ(StringTable::find(name), nullptr) << name;
}

// nextToken stores into the local its argument names: an element named by text is the
// element the index reaches, before and after the index path has found it.
TEST_F(LocalArrayConsoleTest, NextTokenFillsElements)
{
   // %x reads element 2 before the loop, so the index path has already found it when nextToken
   // stores to w2 by name. The tokens a, b and c land in w0, w1 and w2, and the result is old, a,
   // b, c and then b again through %w1. A stale element would still show old in fourth place.
   EXPECT_EQ(eval("function f() { %w[2] = \"old\"; %x = %w[2]; %rest = \"a b c\"; for (%i = 0; %i < 3; %i++) "
                  "%rest = nextToken(%rest, \"w\" @ %i, \" \"); return %x @ %w[0] @ %w[1] @ %w[2] @ %w1; } return f();"),
             "oldabcb");
}

class LocalArrayMemoryHostTest : public ::testing::TestWithParam<LocalArrayCase> {};

// Needs no console fixture: host, VM and natives are built afresh for each case, so functions
// defined by one text cannot reach the next.
TEST_P(LocalArrayMemoryHostTest, GivesItsValue)
{
   // Declared before the VM because the VM is built on it. Locals are destroyed in reverse order,
   // so the host outlives the VM.
   Script::MemoryHost host;
   Script::ScriptVM vm(host);
   // Captures the VM by reference, which holds because the function is called only while the block
   // below runs, when vm is still alive. As in the console version, the counts include argv[0].
   host.addFunction(nullptr, "getLocal", [&vm](Script::ObjectRef, int, const Script::Value* argv) {
      return vm.getLocalVariable(argv[1].toString());
   }, 2, 2);
   host.addFunction(nullptr, "setLocal", [&vm](Script::ObjectRef, int, const Script::Value* argv) {
      vm.setLocalVariable(argv[1].toString(), argv[2]);
      // Host functions give back a Value, so a native with no result returns an empty one.
      return Script::Value();
   }, 3, 3);
   auto* block = new CodeBlock;
   // The test holds its own reference for the whole run and gives it up with decRefCount, instead
   // of deleting the block itself.
   block->incRefCount();
   // EXPECT rather than ASSERT, since a fatal failure would return early and skip the decRefCount
   // below. The host's output goes into the failure message.
   EXPECT_EQ(block->compileExec(nullptr, GetParam().text, false, vm), GetParam().expected) << host.output();
   block->decRefCount();
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalArrayMemoryHostTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A compiled file keeps what the indexed instructions do.
TEST(LocalArrayCompiledFile, RoundTripRunsTheSame)
{
   // With %n = 10 the sum is 81 from %a[9], 9 from %a3 and 1 from %ax, which is 91. It covers a
   // computed index, a plain name for an indexed element, and a text index.
   const char* text = "function f(%n) { for (%i = 0; %i < %n; %i++) %a[%i] = %i * %i; %a[\"x\"] = 1; "
                      "return %a[%n - 1] + %a3 + %ax; } return f(10);";
   EXPECT_EQ(runThroughCompiledFile(text, "localArrays.cs"), "91");
}

// Two-index elements keep what they do in a compiled file.
TEST(LocalArrayCompiledFile, PairsRoundTripRunTheSame)
{
   // %a[9, 10] holds 9, and a1_2 starts as 1 and grows to 6 through the compound assignment. The
   // element %a["x", 0] was never set and counts as 0, so the sum is 15.
   const char* text = "function f(%n) { for (%i = 0; %i < %n; %i++) %a[%i, %i + 1] = %i; %a[1, 2] += 5; "
                      "return %a[%n - 1, %n] + %a1_2 + %a[\"x\", 0]; } return f(10);";
   EXPECT_EQ(runThroughCompiledFile(text, "localPairs.cs"), "15");
}

} // namespace
