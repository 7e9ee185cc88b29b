/*
 * Checks the console's text helpers: script path expansion, colour stripping, wildcard matching,
 * the string table, variables and tab completion. The path and wildcard tests run one body over a
 * table of cases, while the others trace single calls. Tests that need a running script or an
 * object install hooks in place of the interpreter or simulation and put the old ones back through
 * ConsoleHookGuard. Tab completion edits the line in place and returns the new cursor, which has
 * to be passed to the next call for cycling to work.
 */
#include "consoleFixture.h"
#include "support/consoleHookGuard.h"

#include "console/consoleVariables.h"
#include "console/stringTable.h"

#include <cstring>

namespace {

struct PathCase {
   const char* script; // null: no script running
   const char* src;
   bool ok;
   // What the buffer holds afterwards, also when the call fails.
   const char* expected;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
   // Streaming a null char pointer is undefined, so a case without a script prints a placeholder.
   return os << (c.script ? c.script : "<none>") << " + " << c.src;
}

// The hook is a lambda without captures, so the case's script name reaches it through this
// variable.
const char* gScript = nullptr;

class ExpandScriptPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ExpandScriptPath, Expands)
{
   ConsoleHookGuard hookGuard;
   const PathCase& c = GetParam();
   gScript = c.script;
   Con::InterpreterHooks hooks;
   hooks.currentScriptName = [] { return gScript; };
   Con::setInterpreterHooks(hooks);
   // The starting text shows whether a failed expansion wrote to the buffer.
   char dest[1024] = "untouched";
   EXPECT_EQ(Con::expandScriptPath(dest, sizeof dest, c.src), c.ok);
   hookGuard.restore();
   EXPECT_STREQ(dest, c.expected);
}

// For a script a/b/c.cs, "./" stands for a/b, "../" for a and "~/" for the first directory, also
// a. A colon just becomes a dot, so ":x" gives ".x". A script c.cs has no directory to climb out
// of, so "../x.cs" fails and leaves the buffer as it was.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExpandScriptPath,
    ::testing::Values(PathCase{"a/b/c.cs", "../x.cs", true, "a/x.cs"}, PathCase{"a/b/c.cs", "./x.cs", true, "a/b/x.cs"},
                      PathCase{"a/b/c.cs", "~/x.cs", true, "a/x.cs"}, PathCase{"a/b/c.cs", ":/x.cs", true, "./x.cs"},
                      PathCase{"a/b/c.cs", "plain/x.cs", true, "plain/x.cs"},
                      PathCase{"b/c.cs", "../x.cs", true, "./x.cs"}, PathCase{"c.cs", "../x.cs", false, "untouched"},
                      PathCase{"c.cs", "./x.cs", true, "./x.cs"}, PathCase{"c.cs", "~/x.cs", true, "./x.cs"},
                      PathCase{nullptr, "./x.cs", true, "./x.cs"}, PathCase{nullptr, ":x", true, ".x"}));

TEST(ConsoleText, ExpandRefusesWhatDoesNotFit)
{
   // The path needs 17 bytes with its null. Unlike a "../" that climbs too far, a result that
   // doesn't fit leaves an empty string.
   char dest[8];
   EXPECT_FALSE(Con::expandScriptPath(dest, sizeof dest, "much/too/long.cs"));
   EXPECT_STREQ(dest, "");
}

TEST(ConsoleText, StripColorCharsKeepsLayoutBytes)
{
   // The literal is split because b is a hex digit and would otherwise join the \x08 escape. Bytes
   // 01, 0f, 11 and the two above 7f are removed; tab, newline, return, 08 and 12 stay.
   char text[] = "\x01red\x0fplain\ttab\nlf\rcr\x08"
                 "bs\x11\x12ok\xc3\xa9";
   Con::stripColorChars(text);
   EXPECT_STREQ(text, "redplain\ttab\nlf\rcr\x08"
                      "bs\x12ok");
}

struct MatchCase {
   const char* pattern;
   const char* text;
   bool match;
};

class PatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatch, Matches)
{
   EXPECT_EQ(Con::matchPattern(GetParam().pattern, GetParam().text), GetParam().match)
       << GetParam().pattern << " / " << GetParam().text;
}

// The pattern must cover the whole text, so "abc" doesn't match "abcd". A ? needs exactly one
// character, a * may match none, and case is ignored.
INSTANTIATE_TEST_SUITE_P(Wildcards, PatternMatch,
                         ::testing::Values(MatchCase{"*", "", true}, MatchCase{"$pref::*", "$Pref::Video::mode", true},
                                           MatchCase{"$PREF::*", "$pref::x", true}, MatchCase{"a?c", "abc", true},
                                           MatchCase{"a?c", "ac", false}, MatchCase{"*b*d", "aXbYYd", true},
                                           MatchCase{"*b*d", "aXbYYe", false}, MatchCase{"abc", "abcd", false},
                                           MatchCase{"a**", "a", true}));

TEST(ConsoleText, StringTableIgnoresCaseButCanKeepIt)
{
   const StringTableEntry a = StringTable::insert("StrTabFoo");
   // Entries are compared by pointer. Without the case flag any spelling finds the first one
   // stored, and that spelling is kept.
   EXPECT_EQ(StringTable::insert("strtabfoo"), a);
   EXPECT_STREQ(a, "StrTabFoo");
   EXPECT_EQ(StringTable::find("STRTABFOO"), a);
   const StringTableEntry exact = StringTable::insert("strtabfoo", true);
   EXPECT_NE(exact, a);
   EXPECT_STREQ(exact, "strtabfoo");
   // With both spellings stored, a case-keeping insert returns the entry with exactly this
   // spelling instead of adding a third.
   EXPECT_EQ(StringTable::insert("StrTabFoo", true), a);
   EXPECT_EQ(StringTable::find("neverInsertedXyz"), nullptr);
   EXPECT_EQ(StringTable::find("neverInsertedXyz"), nullptr); // find adds nothing
   EXPECT_STREQ(StringTable::insert(static_cast<const char*>(nullptr)), "");
}

TEST_F(ConsoleTest, VariablesEnumerateAndRemoveByPattern)
{
   Con::setVariable("EnumTest::b", "2");
   Con::setVariable("$enumtest::A", "1");
   Con::setVariable("$EnumTestOther", "3");
   std::vector<VariableDictionary::Entry*> found;
   Con::globalVariables().enumerate("$enumTest::*", found);
   // The name set without a $ is found under one, and A comes before b although it was set later,
   // so the result is sorted.
   ASSERT_EQ(found.size(), 2u);
   EXPECT_STREQ(found[0]->getName(), "$enumtest::A");
   EXPECT_STREQ(found[1]->getStringValue(), "2");
   // This pattern has no colons, so it takes $EnumTestOther as well as the two names above.
   EXPECT_EQ(Con::globalVariables().removeMatching("$ENUMTEST*"), 3u);
   EXPECT_STREQ(Con::getVariable("EnumTestOther"), "");
}

TEST_F(ConsoleTest, VariableConversions)
{
   Con::setFloatVariable("convF", 0.5f);
   Con::setIntVariable("convI", -3);
   Con::setBoolVariable("convB", true);
   EXPECT_STREQ(Con::getVariable("convF"), "0.5");
   EXPECT_EQ(Con::getIntVariable("convI"), -3);
   EXPECT_TRUE(Con::getBoolVariable("convB"));
   // The second argument is returned because the variable doesn't exist.
   EXPECT_EQ(Con::getIntVariable("convMissing", 17), 17);
   EXPECT_FLOAT_EQ(Con::getFloatVariable("convF"), 0.5f);
}

//------------------------------------------------------------------------------ tab completion

ConsoleFunction(tabAlpha, void, 1, 1, "") {}
ConsoleFunction(tabAlphabet, void, 1, 1, "") {}

TEST_F(ConsoleTest, TabCompletesFunctionsAndCycles)
{
   char line[64] = "echo(taba";
   int cursor = Con::tabComplete(line, 9, sizeof line, true);
   EXPECT_STREQ(line, "echo(tabAlpha");
   EXPECT_EQ(cursor, 13);
   cursor = Con::tabComplete(line, cursor, sizeof line, true);
   EXPECT_STREQ(line, "echo(tabAlphabet");
   // The line now holds tabAlphabet, which tabAlpha doesn't start with. Wrapping round works only
   // because the search still uses the "taba" first typed.
   cursor = Con::tabComplete(line, cursor, sizeof line, true);
   EXPECT_STREQ(line, "echo(tabAlpha");
   cursor = Con::tabComplete(line, cursor, sizeof line, false);
   EXPECT_STREQ(line, "echo(tabAlphabet");
   EXPECT_EQ(cursor, 16);
}

TEST_F(ConsoleTest, TabCompletesVariablesAndKeepsTheTail)
{
   Con::setVariable("$tabVarOnly", "1");
   char line[64] = "$tabvar + 1";
   // The cursor stands after "$tabvar", so only that word is replaced and " + 1" moves right. The
   // cursor goes from 7 to 11, the end of the longer name.
   const int cursor = Con::tabComplete(line, 7, sizeof line, true);
   EXPECT_STREQ(line, "$tabVarOnly + 1");
   EXPECT_EQ(cursor, 11);
   char nothing[64] = "zzzNoSuch";
   EXPECT_EQ(Con::tabComplete(nothing, 9, sizeof nothing, true), 9);
   EXPECT_STREQ(nothing, "zzzNoSuch");
   // The full name needs nine bytes with its null; the buffer has eight. The line and the cursor
   // must then stay unchanged.
   char tight[8] = "tabAlp";
   EXPECT_EQ(Con::tabComplete(tight, 6, sizeof tight, true), 6); // "tabAlpha" does not fit
   EXPECT_STREQ(tight, "tabAlp");
}

TEST_F(ConsoleTest, TabCompletesMembersOfAnObjectKeptById)
{
   ConsoleHookGuard hookGuard;
   static std::vector<std::string> asked;
   asked.clear();
   Con::ObjectHooks hooks;
   hooks.getObjectMembers = [](const char* obj, std::vector<std::string>& names, std::uint32_t& id) {
      asked.emplace_back(obj);
      // The object answers to its name and to its id, since the second completion asks by the id
      // returned from the first.
      if (std::string(obj) != "hero" && std::string(obj) != "4100")
         return false;
      names = {"setHealth", "setName", "position"};
      id = 4100;
      return true;
   };
   Con::setObjectHooks(hooks);
   char line[64] = "hero.set";
   int cursor = Con::tabComplete(line, 8, sizeof line, true);
   EXPECT_STREQ(line, "hero.setHealth");
   cursor = Con::tabComplete(line, cursor, sizeof line, true);
   EXPECT_STREQ(line, "hero.setName");
   hookGuard.restore();
   EXPECT_EQ(asked, (std::vector<std::string>{"hero", "4100"}));
}

} // namespace
