// Register instructions through the real console: operations on locals and constants,
// comparisons that jump, counting loops of every shape, with texts and odd numbers as operands.

#include "interpFixture.h"

#include <string>

namespace {

// Runs short scripts whose operations, jumps and loops work on locals and constants, and compares
// the returned text. Each RegisterCase is evaluated first as top-level text and then as a function
// body called twice, so one row covers both ways of holding locals. The switch tests go further
// and compare a long switch with an if chain built from the same cases. Expected values often join
// several results in one string, so a wrong digit points to the expression that failed.
struct RegisterCase {
   // Also becomes part of a script function's name, so it may hold only characters that are valid
   // in one.
   const char* label;
   // Runs three times in all, so a text that uses a global must set it at the start, as
   // globalBoundChangesInside does with $regBound.
   std::string text;
   std::string expected; // the value of the text's return
};

std::ostream& operator<<(std::ostream& os, const RegisterCase& c)
{
   return os << c.label;
}

class RegisterCaseTest : public InterpTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterCaseTest, GivesItsValue)
{
   EXPECT_EQ(eval(GetParam().text), GetParam().expected);
   // The same text as a function body (its own slots and registers, called twice).
   const std::string fn = std::string("function regCase") + GetParam().label + "() { " + GetParam().text + " }";
   // Only defines the function; the calls follow in a separate text.
   eval(fn);
   // The first result is dropped and the second compared, so a value left over from the first call
   // would show up as a wrong answer.
   EXPECT_EQ(eval(std::string("regCase") + GetParam().label + "(); return regCase" + GetParam().label + "();"),
             GetParam().expected);
}

// Integer operators work on 32 bits. In modAndShifts, -7 >> 28 shifts the unsigned pattern and
// gives 15, 1 << 33 wraps the count to 1 and gives 2, and a remainder by zero is 0. The last part
// is 249 | 1027, which is 1275. In destinationIsOperand, %x becomes 3 - 10 = -7 and then 49 - 3 =
// 46, so both operands must be read before the result is stored.
INSTANTIATE_TEST_SUITE_P(
   Operations, RegisterCaseTest,
   ::testing::Values(
      RegisterCase{"textOperands", "%a = \"3x\"; %b = \" 4\"; %c = %a * %b + %a; return %c;", "15"},
      RegisterCase{"destinationIsOperand", "%x = 10; %y = 3; %x = %y - %x; %x = %x * %x - %y; return %x;", "46"},
      RegisterCase{"nested", "%a = 7; %b = 2; %s = (%a + %b) * (%a - %b) / (%b + 2) + %a % %b; return %s;", "12.25"},
      RegisterCase{"constantFirst", "%a = 4; %b = 10 - %a; %c = 1 / %a; %d = 2 << %a; return %b @ %c @ %d;",
                   "60.2532"},
      RegisterCase{"modAndShifts", "%a = -7; %z = 0; return (%a % 3) @ \"|\" @ (%a % %z) @ \"|\" @ (%a >> 28) @ "
                                   "\"|\" @ (1 << 33 + %z) @ \"|\" @ (%a & 255 | 1024 ^ 3);",
                   "-1|0|15|2|1275"},
      RegisterCase{"comparisonValues", "%a = 2; %b = \"2\"; %n = 0 / 0; return (%a < 3) @ (%a <= %b) @ (%a == %b) @ "
                                       "(%a != %b) @ (%n == %n) @ (%n != %n) @ (5 > %a);",
                   "1110011"},
      RegisterCase{"compoundAssign", "%x = 3; %y = 4; %x *= %y + 1; %x -= 5; %x /= %y; %x %= 3; %x += \"1.5\"; return %x;",
                   "3.5"},
      RegisterCase{"assignmentAsValue", "%a = 1; %b = (%c = %a + 2) * 2; return %b @ %c;", "63"},
      RegisterCase{"emptyAndUndefined", "%e = \"\"; return (%e + 1) @ (%undefined * 2) @ (%e == 0);", "101"}),
   [](const auto& info) { return std::string(info.param.label); });

// NaN is the trap for jumps: %n < 1 and %n >= 1 are both false, so a negated test cannot be turned
// into the opposite comparison. Doing that would lose the "b", the one branch that should be
// taken.
INSTANTIATE_TEST_SUITE_P(
   Jumps, RegisterCaseTest,
   ::testing::Values(
      RegisterCase{"nanNeverCompares",
                   "%n = 0 / 0; %r = \"\"; if (%n < 1) %r = %r @ \"a\"; if (!(%n < 1)) %r = %r @ \"b\"; "
                   "if (%n >= 1) %r = %r @ \"c\"; if (1 > %n) %r = %r @ \"d\"; while (%n < 1) { %r = %r @ \"e\"; break; } "
                   "return %r;",
                   "b"},
      RegisterCase{"andOr", "%a = 2; %b = 5; return (%a < 3 && %b > 4) @ (%a > 3 || %b < 4) @ (%a < %b && !(%b < %a));",
                   "101"},
      RegisterCase{"whileWithLocalBound", "%n = 5; %i = 0; %s = 0; while (%i < %n) { %s += %i; %i = %i + 1; } return %s;",
                   "10"},
      RegisterCase{"ternary", "%a = 3; return (%a >= 3 ? \"y\" : \"n\") @ (%a != 3 ? \"y\" : \"n\");", "yn"}),
   [](const auto& info) { return std::string(info.param.label); });

// The counter and bound must be read again on each pass, since the body may change either. In
// bodyMovesTheCounter, %i enters the body as 0, 3, 6 and 9 and leaves the loop at 12 after four
// passes. Several cases also return %i, to pin down the value left after the loop.
INSTANTIATE_TEST_SUITE_P(
   CountingLoops, RegisterCaseTest,
   ::testing::Values(
      RegisterCase{"lessEqual", "%s = 0; for (%i = 1; %i <= 10; %i++) %s += %i; return %s @ \"|\" @ %i;", "55|11"},
      RegisterCase{"downwards", "%s = \"\"; for (%i = 5; %i > 0; %i--) %s = %s @ %i; return %s @ \"|\" @ %i;", "54321|0"},
      RegisterCase{"downToZero", "%s = 0; for (%i = 9; %i >= 0; %i -= 3) %s += %i; return %s @ \"|\" @ %i;", "18|-3"},
      RegisterCase{"fractionStep", "%s = 0; for (%i = 0; %i < 2; %i = %i + 0.5) %s += %i; return %s;", "3"},
      RegisterCase{"neverEntered", "%s = 7; for (%i = 5; %i < 5; %i++) %s = 0; return %s @ \"|\" @ %i;", "7|5"},
      RegisterCase{"boundChangesInside",
                   "%n = 3; %c = 0; for (%i = 0; %i < %n; %i++) { %c++; if (%i == 1) %n = 6; } return %c;", "6"},
      RegisterCase{"globalBoundChangesInside",
                   "$regBound = 2; %c = 0; for (%i = 0; %i < $regBound; %i++) { %c++; if (%c == 2) $regBound = 4; } "
                   "return %c;",
                   "4"},
      RegisterCase{"bodyMovesTheCounter", "%c = 0; for (%i = 0; %i < 10; %i++) { %c++; %i += 2; } return %c @ \"|\" @ %i;",
                   "4|12"},
      RegisterCase{"continueRunsTheStep",
                   "%s = 0; for (%i = 0; %i < 6; %i++) { if (%i % 2) continue; %s += %i; } return %s;", "6"},
      RegisterCase{"textCounter", "%s = 0; for (%i = \"2\"; %i < 4; %i++) %s += %i; return %s;", "5"},
      RegisterCase{"nested",
                   "%s = 0; for (%i = 0; %i < 4; %i++) for (%j = %i; %j <= 4; %j++) %s += %i * %j; return %s;", "49"}),
   [](const auto& info) { return std::string(info.param.label); });

// Whole-number cases close together jump through a table: the same answers as comparing in turn.
const char* const kSwitchFunction =
   "function pick(%v) { switch (%v) { case 1: return \"one\"; case 2 or 3: return \"few\"; case 3: return \"three\"; "
   "case -1: return \"minus\"; case 5: %r = \"five\"; default: %r = %r @ \"other\"; } return %r; }";

TEST_F(InterpTest, SwitchTableAnswersAsComparingInTurn)
{
   eval(kSwitchFunction);
   // 3 is listed twice and the earlier case answers "few". pick(5) gives "five" without "other",
   // so a case does not run on into the default. 1.5 and 2.0000001 must reach the default and not
   // be cut to a whole number, while the text "2" counts as 2.
   EXPECT_EQ(eval("return pick(1) SPC pick(3) SPC pick(-1) SPC pick(5) SPC pick(4) SPC pick(9) SPC pick(\"2\") SPC "
                  "pick(1.5) SPC pick(0 / 0) SPC pick(\"\") SPC pick(\"abc\") SPC pick(2.0000001);"),
             "one few minus five other other few other other other other other")
      << ::testing::PrintToString(lines());
}

// A switch of many close whole-number cases (a jump table) answers as the same cases compared in
// turn (an if chain).
TEST_F(InterpTest, LongSwitchAnswersAsAnIfChain)
{
   // Both functions are built side by side from the same numbers, so the two can differ only in
   // how a case is found.
   std::string table = "function longSwitch(%v) { switch (%v) {";
   std::string chain = "function longChain(%v) {";
   for (int k = -3; k < 22; ++k) {
      // Leaves out 5, 12 and 19. A negative k has a remainder of zero or less, so none of those is
      // skipped.
      if (k % 7 == 5)
         continue; // gaps answer as the default
      const std::string v = std::to_string(k);
      // 20 also lists 2, which already has a case of its own. The earlier one must win, so 2
      // answers c2 and not c20.
      table += " case " + v + (k == 20 ? " or 2" : "") + ": return \"c" + v + "\";";
      // The first branch has no else before it, as there is nothing yet to continue.
      chain += std::string(k == -3 ? " " : " else ") + "if (%v == " + v + (k == 20 ? " || %v == 2" : "") +
               ") return \"c" + v + "\";";
   }
   table += " default: return \"none\"; } }";
   chain += " return \"none\"; }";
   eval(table + chain);
   // Covers both ends of the range (-3 and 21) and the values just outside, two gaps, the repeated
   // 2, a fraction, texts and NaN. An empty text equals 0 in a comparison, so the chain answers c0
   // for it and the switch has to agree.
   const char* subjects[] = {"-3", "-4", "0", "2", "5", "12", "20", "21", "22", "2.5", "\"7\"", "\"x\"", "\"\"", "0/0"};
   for (const char* v : subjects)
      EXPECT_EQ(eval(std::string("return longSwitch(") + v + ");"), eval(std::string("return longChain(") + v + ");"))
         << v;
   // The loop shows only that the two agree. These fixed answers catch both being wrong in the
   // same way.
   EXPECT_EQ(eval("return longSwitch(20) @ longSwitch(2) @ longSwitch(-3) @ longSwitch(12);"), "c20c2c-3none");
}

// In breakAndContinue, continue at 0 goes on to the loop's next step and adds nothing, while break
// at 3 leaves just the switch, so the 3 is still added. Values 1 and 2 give a1 and a2, 4 gives b4,
// and 5 matches no case and adds only itself.
INSTANTIATE_TEST_SUITE_P(
   Switches, RegisterCaseTest,
   ::testing::Values(
      RegisterCase{"breakAndContinue",
                   "%s = \"\"; for (%i = 0; %i < 6; %i++) { switch (%i) { case 0: continue; case 1 or 2: %s = %s @ \"a\"; "
                   "case 3: break; case 4: %s = %s @ \"b\"; } %s = %s @ %i; } return %s;",
                   "a1a23b45"},
      RegisterCase{"noDefaultFallsOut", "%s = 0; switch (7) { case 0: %s = 1; case 1: %s = 2; case 2: %s = 3; } return %s;",
                   "0"}),
   [](const auto& info) { return std::string(info.param.label); });

} // namespace
