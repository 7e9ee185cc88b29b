// Global variables holding numbers and texts, and global array elements found without
// building their names, through the real console: what scripts and natives see, bound
// variables, removed variables, and names of elements that were never created.

#include "interpFixture.h"

#include "console/consoleTypes.h"
#include "console/consoleVariables.h"
#include "console/stringTable.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// What a number stored as its printed text reads back as: the reference printedNumber keeps to.
Script::Value readBackOfText(double n)
{
   char buf[32];
   const std::string_view text(buf, std::size_t(Script::formatNumber(n, buf)));
   const double back = Script::parseNumber(text);
   if (!std::isfinite(n) || (Script::isPrintedWhole(back) && text.find('e') != std::string_view::npos))
      return Script::Value(text);
   return Script::Value(back);
}

TEST(PrintedNumber, IsWhatItsTextReadsBackAs)
{
   std::vector<double> values = {0.5,       1.0000005, 0.1234565,  123456.5, 999999.5,  99999.95,  0.00012345675,
                                 1e-4,      9.9999996e-5, 0.99999949, 0.9999995, 1.5e15,  -2.0000004, 1.0 / 3,
                                 1e300,     5e-324,    -0.0001,    999999.49, 100000.05, 12345.675, 2.675};
   std::mt19937_64 rng(12345);
   std::uniform_real_distribution<double> mantissa(1.0, 10.0);
   std::uniform_int_distribution<int> exponent(-7, 8);
   for (int i = 0; i < 200000; ++i) {
      const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
      values.push_back(i % 2 ? v : -v);
      // Near ties of the sixth digit.
      values.push_back(std::round(v * 1e3) / 1e3 + 5e-4 * (i % 3 == 0 ? 1 : -1) * std::pow(10.0, exponent(rng) % 3));
   }
   for (double v : values) {
      const Script::Value got = Script::printedNumber(v), want = readBackOfText(v);
      ASSERT_EQ(got.isNumber(), want.isNumber()) << v;
      if (got.isNumber())
         ASSERT_EQ(got.number(), want.number()) << std::hexfloat << v;
      else
         ASSERT_EQ(got.toString(), want.toString()) << v;
   }
}

struct GlobalCase {
   const char* label;
   std::string text;
   std::string expected; // the value of the text's return
};

std::ostream& operator<<(std::ostream& os, const GlobalCase& c)
{
   return os << c.label;
}

class GlobalCaseTest : public InterpTest, public ::testing::WithParamInterface<GlobalCase> {};

TEST_P(GlobalCaseTest, GivesItsValue)
{
   EXPECT_EQ(eval(GetParam().text), GetParam().expected);
}

// A number stored in a global reads back as its printed text would.
INSTANTIATE_TEST_SUITE_P(
   StoredNumbers, GlobalCaseTest,
   ::testing::Values(GlobalCase{"wholeStaysExact", "$gv = 123456789; return $gv + 1;", "123456790"},
                     GlobalCase{"fractionToSixDigits", "$gv = 1 / 3; return $gv * 3;", "0.999999"},
                     GlobalCase{"fractionText", "$gv = 2 / 3; return $gv @ \"|\" @ strlen($gv);", "0.666667|8"},
                     GlobalCase{"roundsUpToExponent", "$gv = 999999.5; return $gv @ \"|\" @ ($gv + 0);", "1e+06|1000000"},
                     GlobalCase{"infinity", "$gv = 1 / 0; return $gv;", "inf"},
                     GlobalCase{"largeWhole", "$gv = 1e20; return $gv;", "1e+20"},
                     GlobalCase{"negativeZero", "$gv = -0; return $gv;", "0"},
                     GlobalCase{"textStaysText", "$gv = \"0012\"; return $gv @ \"|\" @ ($gv + 1);", "0012|13"},
                     GlobalCase{"compoundAssign", "$gv = 10; $gv += 0.25; $gv *= 2; return $gv;", "20.5"},
                     GlobalCase{"storeValueIsUnrounded", "%x = ($gv = 1 / 3) * 3; return %x;", "1"}),
   [](const auto& info) { return std::string(info.param.label); });

// $a[i] is the global named "a" followed by the index's text, however it is reached.
INSTANTIATE_TEST_SUITE_P(
   ArrayElements, GlobalCaseTest,
   ::testing::Values(
      GlobalCase{"elementIsNamedVariable", "$ga[5] = 7; return $ga5;", "7"},
      GlobalCase{"namedVariableIsElement", "$gb7 = 3; return $gb[7];", "3"},
      GlobalCase{"textIndex", "$gc[\"x\"] = 4; $gc[\"3\"] = 9; return $gcx @ $gc[3];", "49"},
      GlobalCase{"leadingZeroTextIsOtherName", "$gd[\"05\"] = 1; return $gd[5] @ \"|\" @ $gd05;", "|1"},
      GlobalCase{"fractionIndex", "$ge[1.5] = 2; return $ge[3 / 2] @ \"|\" @ getVariable(\"$ge1.5\");", "2|2"},
      GlobalCase{"negativeIndex", "$gf[-2] = 8; return $gf[-2] @ \"|\" @ $gf[0 - 2];", "8|8"},
      GlobalCase{"twoIndicesJoin", "$gg[1, 2] = 5; return $gg1_2;", "5"},
      GlobalCase{"loopFillsAndReads",
                 "for (%i = 0; %i < 50; %i++) $gh[%i] = %i * %i; %s = 0; for (%i = 49; %i >= 0; %i--) %s += $gh[%i];"
                 " return %s @ \"|\" @ $gh49;",
                 "40425|2401"},
      GlobalCase{"compoundOnElement", "$gi[3] = 1; $gi[3] += 4; $gi[3]++; return $gi3;", "6"},
      GlobalCase{"deletedElementReadsEmpty",
                 "$gj[1] = 5; %a = $gj[1]; deleteVariables(\"$gj*\"); %b = $gj[1]; $gj[1] = 6; return %a @ \"|\" @ %b @ "
                 "\"|\" @ $gj1;",
                 "5||6"},
      GlobalCase{"removedVariablesMakeRoomForOthers",
                 "function gnRead() { return $gn[1] @ $gn2; } $gn[1] = 5; $gn2 = 6; %a = gnRead(); "
                 "deleteVariables(\"$gn*\"); $go[1] = 7; $go2 = 8; %b = gnRead(); return %a @ \"|\" @ %b @ \"|\" @ "
                 "$go1 @ $go[2];",
                 "56||78"},
      GlobalCase{"emptyIndexIsTheBase", "$gm[\"\"] = 3; return $gm @ \"|\" @ $gm[%nothing];", "3|3"},
      GlobalCase{"exportSeesElements", "$gk[2] = 11; export(\"$gk*\"); return $gk2;", "11"}),
   [](const auto& info) { return std::string(info.param.label); });

// Elements kept by index are the same variables as the names they spell, however the name
// splits into a base and digits, and patterns see their whole names.
INSTANTIATE_TEST_SUITE_P(
   ArrayElementNames, GlobalCaseTest,
   ::testing::Values(
      GlobalCase{"baseEndingInDigitMeetsShorterBase", "$ka1[2] = 4; $ka[12] += 1; return $ka12 @ $ka1[2];", "55"},
      GlobalCase{"indexAsTextOrNumberIsOneElement",
                 "function kgRead(%i) { return $kg[%i]; } $kg[1] = 7; $kg[\"2\"] = 8; "
                 "return kgRead(\"1\") @ kgRead(1) @ $kg[\"2\"] @ $kg[2] @ $kg[\"01\"] @ \"|\" @ $kg[\"1 \"];",
                 "7788|"},
      GlobalCase{"caseOfBaseIgnored", "$KB[3] = 2; return $kb[3] @ $Kb3;", "22"},
      GlobalCase{"farAndNearIndices",
                 "$kc[4000000000] = 1; $kc[4294967295] = 2; $kc[4294967296] = 3; $kc[0] = 4; $kc[70] = 5; "
                 "return $kc4000000000 @ $kc4294967295 @ $kc4294967296 @ $kc0 @ $kc70;",
                 "12345"},
      GlobalCase{"patternMatchesDigitsOfIndex",
                 "for (%i = 0; %i < 25; %i++) $kd[%i] = %i; deleteVariables(\"$kd1*\"); %s = \"\"; "
                 "for (%i = 0; %i < 25; %i++) %s = %s @ ($kd[%i] $= \"\" ? \"-\" : \"x\"); return %s;",
                 "x-xxxxxxxx----------xxxxx"},
      GlobalCase{"questionMarkPattern",
                 "$ke[5] = 1; $ke[55] = 2; $ke[555] = 3; deleteVariables(\"$ke??\"); return $ke5 @ \"|\" @ $ke55 @ "
                 "\"|\" @ $ke555;",
                 "1||3"},
      GlobalCase{"getVariableReachesElement", "$kf[8] = 6; return getVariable(\"$kf8\") @ getVariable(\"kf8\");", "66"},
      GlobalCase{"refilledAfterDelete",
                 "for (%i = 0; %i < 300; %i++) $kg[%i] = %i; deleteVariables(\"$kg*\"); "
                 "for (%i = 0; %i < 300; %i++) $kg[%i] = %i * 2; return $kg[299] @ \"|\" @ $kg150;",
                 "598|300"}),
   [](const auto& info) { return std::string(info.param.label); });

// Listing sorts elements among the other variables by name.
TEST_F(InterpTest, ElementsAreListedByName)
{
   eval("$kl[10] = 1; $kl[9] = 2; $klx = 3; $kl[100] = 4;");
   std::vector<VariableDictionary::Entry*> found;
   Con::globalVariables().enumerate("$kl*", found);
   std::vector<std::string> names;
   for (const VariableDictionary::Entry* e : found)
      names.emplace_back(e->getName());
   EXPECT_EQ(names, (std::vector<std::string>{"$kl10", "$kl100", "$kl9", "$klx"}));
   EXPECT_EQ(StringTable::find("$kl100"), Con::globalVariables().lookup(StringTable::insert("$KL100"))->getName());
}

// Reading elements that were never created makes no names for them.
TEST_F(InterpTest, MissingElementsAreNotInterned)
{
   EXPECT_EQ(eval("%s = \"\"; for (%i = 900; %i < 903; %i++) %s = %s @ $neverMade[%i]; return %s @ \"end\";"), "end");
   for (const char* name : {"neverMade900", "$neverMade900", "neverMade902", "$neverMade902"})
      EXPECT_EQ(StringTable::find(name), nullptr) << name;
}

// A variable bound to a native value after scripts used it as a plain one: later stores and
// loads, remembered or not, reach the native value.
TEST_F(InterpTest, BindingAfterUseReachesTheNativeValue)
{
   static std::int32_t sPlain = 0, sElement = 0;
   const char* script = "function useBound(%v) { $boundLater = %v; $boundArr[2] = %v + 1; return $boundLater + $boundArr[2]; }";
   eval(script);
   EXPECT_EQ(eval("return useBound(1);"), "3");
   ASSERT_TRUE(Con::bindVariable("$boundLater", TypeS32, &sPlain));
   ASSERT_TRUE(Con::bindVariable("$boundArr2", TypeS32, &sElement));
   EXPECT_EQ(eval("return useBound(20);"), "41");
   EXPECT_EQ(sPlain, 20);
   EXPECT_EQ(sElement, 21);
   sPlain = 5;
   EXPECT_EQ(eval("return $boundLater @ \"|\" @ $boundArr[2];"), "5|21");
   Con::removeVariable("$boundLater");
   Con::removeVariable("$boundArr2");
}

// Natives and the console's variable calls see a stored number as its text.
TEST_F(InterpTest, StoredNumbersReadAsTextFromNative)
{
   eval("$nativeSees = 0.1 + 0.2; $nativeWhole = 40 + 2; $nativeArr[4] = 2.5;");
   EXPECT_EQ(var("$nativeSees"), "0.3");
   EXPECT_EQ(var("$nativeWhole"), "42");
   EXPECT_EQ(var("$nativeArr4"), "2.5");
   EXPECT_EQ(Con::getIntVariable("$nativeWhole"), 42);
   Con::setVariable("$nativeWhole", "7 apples");
   EXPECT_EQ(eval("return $nativeWhole + 1 @ \"|\" @ $nativeWhole;"), "8|7 apples");
}

} // namespace

namespace {

// Number natives hand numbers to scripts; what scripts see is the text the console printed
// for them before.
struct NativeAnswer {
   const char* label;
   float value;
   const char* expected; // the answer as text
};

class FloatNativeTest : public InterpTest, public ::testing::WithParamInterface<NativeAnswer> {};

float gFloatAnswer = 0;

TEST_P(FloatNativeTest, AnswerReadsAsItsText)
{
   if (!Namespace::global()->lookup(StringTable::insert("floatAnswer")))
      Con::addCommand(nullptr, "floatAnswer", [](SimObject*, int, const char**) { return gFloatAnswer; }, "", 1, 1);
   gFloatAnswer = GetParam().value;
   EXPECT_EQ(eval("return floatAnswer() @ \"\";"), GetParam().expected);
   // Used as a number it is the number of that text.
   EXPECT_EQ(eval("return floatAnswer() * 1;"), eval(std::string("return \"") + GetParam().expected + "\" * 1;"));
}

INSTANTIATE_TEST_SUITE_P(Floats, FloatNativeTest,
                         ::testing::Values(NativeAnswer{"whole", 42.0f, "42"}, NativeAnswer{"third", 1.0f / 3, "0.333333"},
                                           NativeAnswer{"largeWhole", 1234567.0f, "1.23457e+06"},
                                           NativeAnswer{"negativeZero", -0.0f, "-0"},
                                           NativeAnswer{"infinity", 1.0f / 0.0f, "inf"},
                                           NativeAnswer{"small", 0.000012f, "1.2e-05"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(InterpTest, IntAndBoolNativesAnswerNumbers)
{
   eval("new SimSet(NativeNumbers); NativeNumbers.add(new SimObject()); NativeNumbers.add(new SimObject());");
   EXPECT_EQ(eval("%o = NativeNumbers.getObject(1); return (%o == NativeNumbers.getObject(1)) @ isObject(%o) @ "
                  "NativeNumbers.getCount() * 2 @ strlen(\"abc\") + 1;"),
             "1144");
   // Too many arguments still print the usage and give "".
   EXPECT_EQ(eval("return NativeNumbers.getCount(1, 2) @ \"|\";"), "|");
   EXPECT_TRUE(has(lines(), "wrong number of arguments"));
   eval("NativeNumbers.deleteObject();");
}

// A native over whole-number arguments answers as its text form would, whichever way a script
// passes the argument.
TEST_F(InterpTest, WholeNumberNativesReadArgumentsAsTheirTexts)
{
   eval("new SimSet(IndexedSet); for (%i = 0; %i < 3; %i++) IndexedSet.add(new SimObject(\"Member\" @ %i));");
   struct Case {
      const char* argument;
      const char* member; // "" for none
   };
   const Case cases[] = {
       {"1", "Member1"},        {"\"1\"", "Member1"},    {"\" 2\"", "Member2"}, {"\"02\"", "Member2"},
       {"1.9", "Member1"},      {"\"1.9\"", "Member1"},  {"0", "Member0"},        {"\"abc\"", "Member0"},
       {"2000000 / 1e6", "Member2"}, {"1e15 + 1", "Member1"}, {"-1", ""},          {"3", ""},
       {"4294967297", ""},      {"%v", "Member2"},         {"$v", "Member1"},
   };
   eval("$v = 1;");
   for (const Case& c : cases) {
      const std::string got = eval(std::string("%v = 2; %o = IndexedSet.getObject(") + c.argument +
                                   "); return %o == -1 ? \"\" : %o.getName();");
      EXPECT_EQ(got, c.member) << c.argument;
   }
   // Out of range, from numbers as from texts: the message each time.
   lines();
   eval("IndexedSet.getObject(-1); IndexedSet.getObject(\"-1\");");
   EXPECT_EQ(lines(), (std::vector<std::string>{"Set::getObject index out of range.", "Set::getObject index out of range."}));
   eval("IndexedSet.deleteObject();");
}

// The event queries over whole-number ids: an id given as a number, as a text, with a fraction
// or past 32 bits reaches the same event as its text would.
TEST_F(InterpTest, EventQueriesReadIdsAsTheirTexts)
{
   Sim::advanceTime(100);
   const std::string id = eval("return schedule(50, 0, \"out\", \"x\");");
   ASSERT_NE(id, "0");
   Sim::advanceTime(20);
   eval("$ev = " + id + ";");
   const char* forms[] = {"$ev", "\"\" @ $ev", "\" \" @ $ev", "$ev + 0.75", "\"\" @ ($ev + 0.75)",
                          "$ev + 4294967296", "\"\" @ ($ev + 4294967296)"};
   for (const char* form : forms) {
      const std::string f = form;
      EXPECT_EQ(eval("return getEventTimeLeft(" + f + ") @ \"|\" @ getScheduleDuration(" + f + ") @ \"|\" @ "
                     "getTimeSinceStart(" + f + ");"),
                "30|50|20")
          << form;
   }
   // Ids of no event: none found, whichever way.
   const std::string none = eval("return getEventTimeLeft(\"0\") @ \"|\" @ getScheduleDuration(\"0\");");
   for (const char* form : {"0", "\"abc\"", "-1", "\"-1\""})
      EXPECT_EQ(eval(std::string("return getEventTimeLeft(") + form + ") @ \"|\" @ getScheduleDuration(" + form + ");"),
                none)
          << form;
   eval("cancel($ev);");
}

// A method's %this is its object's id however the call names the object: by name, by the id as
// a number or as a text, or through what a native answered.
TEST_F(InterpTest, MethodsSeeTheirObjectsIdWhateverNamesIt)
{
   eval("function Probe::me(%this) { return %this; } new ScriptObject(ProbeObj) { class = \"Probe\"; }; "
        "new SimSet(ProbeSet); ProbeSet.add(ProbeObj);");
   const std::string id = eval("return ProbeObj.getId();");
   ASSERT_NE(id, "0");
   eval("$pid = " + id + ";");
   for (const char* form : {"ProbeObj", "$pid", "\"\" @ $pid", "\"0\" @ $pid", "$pid * 1", "ProbeSet.getObject(0)",
                            "\"/ProbeObj\""})
      EXPECT_EQ(eval(std::string("return (") + form + ").me();"), id) << form;
   // An id with a fraction names no object.
   lines();
   EXPECT_EQ(eval("return ($pid + 0.5).me();"), "");
   EXPECT_TRUE(has(lines(), "Unable to find object"));
   eval("ProbeSet.deleteObject(); ProbeObj.delete();");
}

} // namespace
