// Script text that once crashed the game or gave wrong values, through the real console:
// numbers as native arguments, call sites shared by a function and a method of one name,
// values left behind on the interpreter's stack, and expressions of 100,000 terms.

#include "interpFixture.h"

#include "console/script/compiler.h"
#include "console/script/opcodes.h"
#include "console/script/parser.h"
#include "support/tempFolder.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace {

constexpr std::uint32_t kNoSite = ~0u;

struct ScriptCase {
   const char* label;
   std::string text;
   std::string expected; // the value of the text's return
};

std::ostream& operator<<(std::ostream& os, const ScriptCase& c)
{
   return os << c.label;
}

class ScriptCaseTest : public InterpTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptCaseTest, GivesItsValue)
{
   EXPECT_EQ(eval(GetParam().text), GetParam().expected);
}

// A number equal to -1 is no object's id: a global native gets it as the text "-1".
INSTANTIATE_TEST_SUITE_P(
   NativeArguments, ScriptCaseTest,
   ::testing::Values(ScriptCase{"strlen", "return strlen(-1);", "2"},
                     ScriptCase{"firstWord", "return firstWord(-1);", "-1"},
                     ScriptCase{"fromALocal", "%m = 0 - 1; return getSubStr(%m, 0, 1) @ getSubStr(\"abc\", 0, %m + 2);",
                                "-a"}),
   [](const auto& info) { return std::string(info.param.label); });

TEST_F(InterpTest, EchoPrintsMinusOne)
{
   eval("echo(-1); echo(-1, -1);");
   const std::vector<std::string> printed = lines();
   EXPECT_EQ(std::count(printed.begin(), printed.end(), "-1"), 1) << ::testing::PrintToString(printed);
   EXPECT_EQ(std::count(printed.begin(), printed.end(), "-1-1"), 1);
}

// A global call finds the global function even where a method of the same name was called
// before, from the same compiled text.
INSTANTIATE_TEST_SUITE_P(
   CallSites, ScriptCaseTest,
   ::testing::Values(
      ScriptCase{"scriptFunctionAfterMethod",
                 "function sameName() { return \"global\"; }"
                 "function ScriptObject::sameName(%this) { return \"method\"; }"
                 "%so = new ScriptObject(); %a = %so.sameName(); %b = sameName(); %c = %so.sameName();"
                 " %so.delete(); return %a SPC %b SPC %c;",
                 "method global method"},
      ScriptCase{"nativeFunctionAfterMethod",
                 "%so = new ScriptObject(); %m = %so.schedule(50, \"noSuch\"); %e = schedule(300, 0, \"noSuch\");"
                 " %p = isEventPending(%e) && %e != %m; cancel(%e); %so.delete(); return %p;",
                 "1"}),
   [](const auto& info) { return std::string(info.param.label); });

// A compiled file from before function and method calls got sites of their own may share
// one: the interpreter still tells them apart.
TEST_F(InterpTest, SharedCallSiteStillFindsTheGlobalFunction)
{
   const std::string text = "function sharedSite() { return \"global\"; }"
                            "function ScriptObject::sharedSite(%this) { return \"method\"; }"
                            "%so = new ScriptObject(); %a = %so.sharedSite(); %b = sharedSite(); %so.delete();"
                            "return %a SPC %b;";
   Script::ParseResult parsed = Script::parseScript(text, "shared.cs");
   ASSERT_TRUE(parsed.ok) << parsed.error;
   CodeBlock::Image img;
   std::string error;
   ASSERT_TRUE(Script::compileProgram(parsed.statements, "shared.cs", img, error)) << error;
   std::uint32_t funcSite = kNoSite, methodAt = kNoSite;
   for (std::size_t i = 0; i < img.code.size(); i += 1 + Script::kOpInfo[img.code[i] & 0xff].extra) {
      const Script::Op op = Script::wordOp(img.code[i]);
      if (op == Script::Op::CallFunc)
         funcSite = Script::wordA(img.code[i]);
      else if (op == Script::Op::CallMethod && methodAt == kNoSite)
         methodAt = std::uint32_t(i);
   }
   ASSERT_NE(funcSite, kNoSite);
   ASSERT_NE(methodAt, kNoSite);
   img.code[methodAt] = Script::makeWord(Script::Op::CallMethod, funcSite);

   auto* block = new CodeBlock;
   block->incRefCount();
   ASSERT_TRUE(block->load(std::move(img), error)) << error;
   EXPECT_EQ(ScriptConsole::vm().execute(*block).toString(), "method global");
   block->decRefCount();
}

// An empty value, an object block's missing name or copy source, a function's unset local
// and a field of no object are empty, whatever the call before left on the stack.
INSTANTIATE_TEST_SUITE_P(
   EmptyValues, ScriptCaseTest,
   ::testing::Values(
      ScriptCase{"emptyArgument",
                 "function sumOf(%a, %b) { return %a + %b; }"
                 "%r = sumOf(3, 4); return getSubStr(\"abcdefghij\", 0, \"\");",
                 ""},
      ScriptCase{"noCopySource",
                 "function firstOf(%a, %b) { return %a; }"
                 "%src = new ScriptObject() { color = \"red\"; }; %r = firstOf(%src, 0);"
                 "%o = new ScriptObject(FreshObject) {}; %c = %o.color; %src.delete(); %o.delete(); return %c;",
                 ""},
      ScriptCase{"noName",
                 "function same(%a) { return %a; }"
                 "%r = same(6); %o = new ScriptObject() {}; %n = %o.getName(); %o.delete(); return %n;",
                 ""},
      ScriptCase{"unsetLocal",
                 "function sumOf(%a, %b) { return %a + %b; }"
                 "function third() { %p = 1; %q = 2; return %z; }"
                 "%r = sumOf(3, 4); return third();",
                 ""},
      ScriptCase{"fieldOfNoObject",
                 "function sumOf(%a, %b) { return %a + %b; }"
                 "%r = sumOf(3, 4); %none = 0; return getSubStr(\"abcdefghij\", 0, %none.field);",
                 ""}),
   [](const auto& info) { return std::string(info.param.label); });

// Chains of 100,000 terms compile in a loop, not a call per term.
constexpr int kTerms = 100000;

std::string repeat(const std::string& piece, int times)
{
   std::string s;
   s.reserve(piece.size() * std::size_t(times));
   for (int i = 0; i < times; ++i)
      s += piece;
   return s;
}

INSTANTIATE_TEST_SUITE_P(
   LongChains, ScriptCaseTest,
   ::testing::Values(
      ScriptCase{"sum", "return 1" + repeat("+1", kTerms - 1) + ";", std::to_string(kTerms)},
      ScriptCase{"mixedArithmetic", "%x = 2; return %x" + repeat("*1-%x+%x", kTerms / 3) + ";", "2"},
      ScriptCase{"concat", "return strlen(\"a\"" + repeat(" @ \"a\"", kTerms - 1) + ");", std::to_string(kTerms)},
      ScriptCase{"logicAnd", "%t = 1; return %t" + repeat(" && %t", kTerms - 1) + ";", "1"},
      ScriptCase{"logicOr", "%f = 0; return %f" + repeat(" || %f", kTerms - 2) + " || 1;", "1"},
      ScriptCase{"fields",
                 "%o = new ScriptObject(); %o.next = %o; %r = %o" + repeat(".next", kTerms) +
                    "; %same = %r == %o; %o.delete(); return %same;",
                 "1"},
      ScriptCase{"methods",
                 "function ScriptObject::self(%this) { return %this; }"
                 "%o = new ScriptObject(); %r = %o" +
                    repeat(".self()", kTerms) + "; %same = %r == %o; %o.delete(); return %same;",
                 "1"},
      ScriptCase{"fieldTarget",
                 "%o = new ScriptObject(); %o.next = %o; %o" + repeat(".next", kTerms) +
                    ".v = 5; %v = %o.v; %o.delete(); return %v;",
                 "5"}),
   [](const auto& info) { return std::string(info.param.label); });

// Nesting that would take a call per level is refused with the parse error; the console goes on.
TEST_F(InterpTest, DeepNestingIsRefusedWithTheParseError)
{
   const std::string texts[] = {
      "return " + repeat("(", kTerms) + "1" + repeat(")", kTerms) + ";",
      "return " + repeat("!", kTerms) + "1;",
      repeat("%a = ", kTerms) + "1;",
      "return " + repeat("f(", kTerms) + repeat(")", kTerms) + ";",
      repeat("if (1) ", kTerms) + "%x = 1;",
      repeat("{", kTerms) + repeat("}", kTerms),
   };
   for (const std::string& text : texts) {
      EXPECT_EQ(eval(text), "") << text.substr(0, 20);
      EXPECT_TRUE(has(lines(), "Syntax error: nesting too deep")) << text.substr(0, 20);
   }
   EXPECT_EQ(eval("return 1 + 1;"), "2");
}

// exec of a file holding a long chain compiles it, writes the compiled file and runs it.
TEST_F(InterpTest, ExecRunsAFileWithALongChain)
{
   TestSupport::TempFolder folder("mw_longchain");
   folder.useAsBaseFolders();
   std::ofstream(folder / "long.cs", std::ios::binary) << "$longChain = 1" + repeat("+1", kTerms - 1) + ";\n";
   EXPECT_EQ(eval("return exec(\"long.cs\");"), "1");
   EXPECT_EQ(var("$longChain"), std::to_string(kTerms));
}

} // namespace
