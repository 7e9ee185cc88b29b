// The script language end to end: text through the parser, the compiler, the compiled-file
// reader and the interpreter, with the in-memory host standing in for the console.
#include "console/script/byteStream.h"
#include "console/script/codeBlock.h"
#include "console/script/memoryHost.h"
#include "console/script/parser.h"
#include "console/script/scriptVM.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Script;

namespace {

// One host and one interpreter for a whole test, so functions, globals and objects made by one run
// are there for the next. The host is declared before the interpreter because members are built in
// declaration order and the interpreter is given the host at construction; it is also destroyed
// last.
struct Runner {
   MemoryHost host;
   ScriptVM vm{host};

   // Compiles and runs text as "<input>"; answers the value of a top-level return.
   std::string run(const std::string& text, const char* file = nullptr)
   {
      // The block lives on the heap under a reference count, since functions declared in the text
      // may hold it long after this call ends.
      auto* block = new CodeBlock;
      block->incRefCount();
      std::string r = block->compileExec(file, text, false, vm);
      // The result has been copied into r before this, as the release may destroy the block. When
      // the text declared functions they still hold it, which is how a later run can call them.
      block->decRefCount();
      return r;
   }
   std::string global(const char* name) { return host.getGlobal(intern(name)).toString(); }
};

// ---- parsing ----

struct ParseCase {
   // Becomes the last part of the test's name, so it has to be unique within the suite and made
   // only of characters that GoogleTest accepts there.
   const char* label;
   const char* text;
};

class ScriptParseTest : public ::testing::TestWithParam<ParseCase> {};

// Each form is checked twice: by the parser alone, whose error text is printed on failure, and
// then by the full path to code in memory. Nothing is executed, so a case shows that a form is
// accepted, not what it means.
TEST_P(ScriptParseTest, Parses)
{
   const ParseResult r = parseScript(GetParam().text, "test.cs");
   EXPECT_TRUE(r.ok) << r.error;
   // A block on the stack will do here, because nothing is executed and so no function takes hold
   // of it.
   CodeBlock block;
   EXPECT_TRUE(block.compileToMemory("test.cs", GetParam().text));
}

// The cases cover a form each, including text as the object writer lays it out, with carriage
// returns and comment lines around it. The last one keeps words such as new, case and default
// usable as field names after a dot and package usable inside an object's body.
INSTANTIATE_TEST_SUITE_P(
   Forms, ScriptParseTest,
   ::testing::Values(
      ParseCase{"function", "function foo(%a, %b) { return %a + %b; }"},
      ParseCase{"nsFunction", "function Foo::bar(%this) { %this.x = 1; }"},
      ParseCase{"package", "package P { function a() {} function B::c(%t) { Parent::c(%t); } };"},
      ParseCase{"globalsAnyCase", "$Pref::Video::Res = \"800 600\"; $pref::video::res++; $::x = 1;"},
      ParseCase{"escapes", "%s = \"a\\tb\\n\\\"q\\\" \\x41 \\c1\";"},
      ParseCase{"tagged", "%t = 'hello'; commandToServer('Go', %t);"},
      ParseCase{"numbers", "%a = 12; %b = 1.5e3; %c = 0xFF; %d = .25; %e = -7;"},
      ParseCase{"stringOps", "%s = %a @ %b SPC %c TAB %d NL %e; %t = %a $= \"x\" || %b !$= \"y\";"},
      ParseCase{"arith", "%x = (1 + 2) * 3 / 4 % 5 - -6; %y = ~%x & 3 | 4 ^ 5 << 1 >> 2; %z = !%x && %y;"},
      ParseCase{"compare", "%c = %a < %b || %a <= %b || %a > %b || %a >= %b || %a == %b || %a != %b;"},
      ParseCase{"ternary", "%m = %a > %b ? %a : %b;"},
      ParseCase{"incdec", "%i++; %i--; ++%i; --%i; $g++; %o.f++; %o.f[1]--;"},
      ParseCase{"controlFlow",
                "if (%a) echo(1); else if (%b) { echo(2); } else echo(3);"
                "while (%i < 10) { %i++; if (%i == 5) continue; if (%i == 8) break; }"
                "for (%i = 0; %i < 3; %i++) {} for (;;) break;"},
      ParseCase{"switch", "switch (%x) { case 1: echo(1); case 2 or 3: echo(2); default: echo(0); }"},
      ParseCase{"switchStr", "switch$ (%s) { case \"a\": break; case \"b\" or \"c\": echo(1); }"},
      ParseCase{"fields", "%o.f = 1; %o.f[2] = 3; %o.f[1, 2] = 4; %v = %o.f[%i].g; Name.field = 5;"},
      ParseCase{"methods", "%this.go(); Name.method(1, 2); 12.method(); getObj().m().n(); \"Name\".m();"},
      ParseCase{"new",
                "%o = new ScriptObject(Thing) { field = \"x\"; list[0] = 1; list[1, 2] = 2;"
                " new SimSet(Inner) { a = 1; }; };"},
      ParseCase{"newForms", "new SimObject(); new SimObject(A : B); %o = new (%cls)(%name); new Foo(X, 1, 2);"},
      ParseCase{"datablock", "datablock SimDataBlock(Db : Base) { speed = 2; class = \"X\"; };"},
      ParseCase{"assignOps", "%a += 1; %a -= 1; %a *= 2; %a /= 2; %a %= 3; %a |= 1; %a &= 1; %a ^= 1;"
                             " %a <<= 1; %a >>= 1; $g += 2; %o.f *= 3;"},
      ParseCase{"arrays", "$a[1, 2] = 3; %l[%i] = %l[%i - 1] + 1;"},
      ParseCase{"comments", "// line\n/* block\n over lines */ %a = 1; // tail"},
      ParseCase{"saveWriter", "//--- OBJECT WRITE BEGIN ---\r\nnew SimGroup(Root) {\r\n   canSaveDynamicFields = \"1\";\r\n"
                              "   internalName = \"\";\r\n\r\n   new ScriptObject(Child) {\r\n      class = \"Foo\";\r\n"
                              "         dyn = \"x\";\r\n   };\r\n};\r\n//--- OBJECT WRITE END ---\r\n"},
      ParseCase{"guiCommand", "Canvas.setContent(MainMenuGui); $Pref::Audio::volume = 0.8;"
                              " MyButton.command = \"Canvas.popDialog(OptionsDlg);\";"},
      ParseCase{"keywordsAsFields", "%o.new = 1; %o.case = %o.default; new SimObject() { package = 1; };"}),
   [](const auto& info) { return std::string(info.param.label); });

struct BadCase {
   const char* text;
   // Counted from 1, and it is the line the error is reported on, which need not be the line where
   // the parser gave up.
   int line;
};

class ScriptParseErrorTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ScriptParseErrorTest, ReportsFileAndLine)
{
   const ParseResult r = parseScript(GetParam().text, "bad.cs");
   // Stops the test here if the text was accepted, since the line and message below are only worth
   // comparing after a failure.
   ASSERT_FALSE(r.ok);
   EXPECT_EQ(r.errorLine, GetParam().line) << r.error;
   // The line is given twice, as a number and inside the message, and both have to agree.
   EXPECT_NE(r.error.find("bad.cs Line: " + std::to_string(GetParam().line)), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Errors, ScriptParseErrorTest,
                         ::testing::Values(BadCase{"%a = 1;\n%b = ;", 2}, BadCase{"\n\nfunction f( { }", 3},
                                           BadCase{"%s = \"open\n;", 1}, BadCase{"/* never closed", 1},
                                           BadCase{"1 = 2;", 1}, BadCase{"function f() {\n", 2},
                                           BadCase{"if (1) { function g() {} }", 1}, BadCase{"%a = 1 # 2;", 1}));

// The 5000 parentheses are balanced, so depth is the only thing to object to. It has to come back
// as an ordinary parse error.
TEST(ScriptParse, NestingIsBounded)
{
   const std::string deep = "%a = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
   // The empty file name is deliberate: the message then has to say "<input>" in its place.
   const ParseResult r = parseScript(deep, "");
   ASSERT_FALSE(r.ok);
   EXPECT_NE(r.error.find("<input>"), std::string::npos);
   EXPECT_NE(r.error.find("nesting too deep"), std::string::npos);
}

// Nothing is wrong with the statement itself; only its place outside a loop makes compilation
// fail.
TEST(ScriptParse, BreakOutsideLoopIsACompileError)
{
   CodeBlock block;
   EXPECT_FALSE(block.compileToMemory("x.cs", "break;"));
}

// Compares function addresses, so an unfamiliar extension and a name with no extension have to
// give the very same parser as ".cs".
TEST(ScriptParse, RegistryFallsBackToTheDefault)
{
   EXPECT_EQ(findParser("a/b.cs"), &parseScript);
   EXPECT_EQ(findParser("a/b.bas"), &parseScript);
   EXPECT_EQ(findParser("noext"), &parseScript);
}

// ---- compiled files ----

std::vector<std::uint8_t> compileBytes(const char* text, const char* name)
{
   const std::string path = std::string(::testing::TempDir()) + "/" + name + ".dso";
   CodeBlock block;
   // This has to be an EXPECT, because GoogleTest's ASSERT macros return without a value and
   // cannot be used in a function that returns one. A failed compile therefore goes on to the read
   // below.
   EXPECT_TRUE(block.compile(path.c_str(), name, text));
   // Binary mode keeps the bytes as written on platforms that would translate line ends in text
   // mode.
   std::ifstream f(path, std::ios::binary);
   return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Compiles the same text twice, once through a file and once straight to memory, and compares the
// line tables before running the one that was read back.
TEST(ScriptCompiledFile, RoundTripKeepsLinesAndBehaviour)
{
   const char* text = "function add(%a, %b)\n{\n   return %a + %b;\n}\n\n$r = add(2, 3);\n";
   const auto bytes = compileBytes(text, "roundtrip.cs");
   // Guards the four index reads below and the begin() + 4 further down, as the helper can return
   // an empty vector.
   ASSERT_GE(bytes.size(), 4u);
   EXPECT_EQ(bytes[0], 0x24);
   EXPECT_EQ(bytes[1], 0);
   EXPECT_EQ(bytes[2], 0);
   EXPECT_EQ(bytes[3], 0);
   // The compiler must leave no temporary file beside its finished output.
   EXPECT_FALSE(std::filesystem::exists(std::string(::testing::TempDir()) + "/roundtrip.cs.dso.tmp"));

   CodeBlock memory;
   ASSERT_TRUE(memory.compileToMemory("roundtrip.cs", text));
   // The reader is handed the bytes after the four checked above, so whoever opens such a file has
   // to consume those first.
   ByteStream s(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));
   auto* read = new CodeBlock;
   read->incRefCount();
   ASSERT_TRUE(read->read("roundtrip.cs", s));
   // The in-memory block was compiled under the same name a moment ago; reading has to register
   // the new block so that a lookup finds it instead.
   EXPECT_EQ(CodeBlock::findByName("roundtrip.cs"), read);
   // Equal sizes are required first, so that every index in the loop is valid for both blocks.
   ASSERT_EQ(read->code().size(), memory.code().size());
   for (std::uint32_t ip = 0; ip < read->code().size(); ++ip)
      EXPECT_EQ(read->findLine(ip), memory.findLine(ip)) << ip;
   EXPECT_STREQ(read->getFileLine(read->function(0).entry), "roundtrip.cs (3)");
   // Close to the end of the top-level code the line is that of the call to add, the sixth line,
   // so the lines inside the function have not shifted it.
   EXPECT_EQ(read->findLine(read->topLevel().end - 2), 6u);

   MemoryHost host;
   ScriptVM vm(host);
   // Running the top level declares add and then sets $r to 2 + 3.
   vm.execute(*read);
   EXPECT_EQ(host.getGlobal(intern("r")).toString(), "5");
   read->decRefCount(); // the function still holds it
   EXPECT_EQ(host.getGlobal(intern("r")).toString(), "5");
}

// Two kinds of damage are tried on one text that has a function, a recursive call, an object and a
// global. Cut files must be refused outright; altered ones may be accepted, but then have to run
// to an end.
TEST(ScriptCompiledFile, CorruptOrTruncatedFilesAreRefused)
{
   const auto bytes = compileBytes("function f(%x) { if (%x) return f(%x - 1) @ \"a\"; return \"\"; }\n"
                                   "new ScriptObject(O) { v = 1; };\n$q = f(3);",
                                   "corrupt.cs");
   const std::vector<std::uint8_t> body(bytes.begin() + 4, bytes.end());
   // Starts at 0, so an empty stream is refused too. Steps of 3 keep the number of reads down
   // while still cutting at many different places.
   for (std::size_t cut = 0; cut < body.size(); cut += 3) {
      ByteStream s(std::vector<std::uint8_t>(body.begin(), body.begin() + std::ptrdiff_t(cut)));
      CodeBlock b;
      EXPECT_FALSE(b.read("corrupt.cs", s)) << "truncated at " << cut;
   }
   // Flip bytes one at a time: whatever read accepts must run without harm.
   for (std::size_t i = 0; i < body.size(); ++i) {
      auto copy = body;
      // XOR with a value other than zero changes the byte whatever it held: 0x00 becomes 0x5a and
      // 0x5a becomes 0x00. As copy is taken afresh on each pass, exactly one byte differs from the
      // good file.
      copy[i] ^= 0x5a;
      ByteStream s(std::move(copy));
      auto* b = new CodeBlock;
      b->incRefCount();
      // No result is expected from read here, since some altered bytes still make a readable file.
      // The test fails by crashing or hanging.
      if (b->read("corrupt.cs", s)) {
         // A fresh host and interpreter for each pass, gone before the block is released below, so
         // one damaged program leaves nothing behind for the next.
         MemoryHost host;
         ScriptVM vm(host);
         // An altered jump or condition can turn into an endless loop; the budget makes such a run
         // end.
         vm.setInstructionBudget(10000);
         vm.execute(*b);
      }
      b->decRefCount();
   }
}

TEST(ScriptCompiledFile, CompileRefusesBadTextAndWritesNothing)
{
   const std::string path = std::string(::testing::TempDir()) + "/bad.cs.dso";
   // A file left by an earlier run would make the check below fail even though compile wrote
   // nothing.
   std::filesystem::remove(path);
   CodeBlock b;
   EXPECT_FALSE(b.compile(path.c_str(), "bad.cs", "function ("));
   EXPECT_FALSE(std::filesystem::exists(path));
}

// Replacing applies to the lookup by name only. The second text does not declare same(), so the
// function from the first block has to stay callable after the name has passed on.
TEST(ScriptCompiledFile, NewerBlockOfTheSameNameReplacesTheOlder)
{
   Runner r;
   auto* first = new CodeBlock;
   first->incRefCount();
   first->compileExec("same.cs", "function same() { return 1; }", false, r.vm);
   auto* second = new CodeBlock;
   second->incRefCount();
   second->compileExec("same.cs", "$x = 2;", false, r.vm);
   EXPECT_EQ(CodeBlock::findByName("same.cs"), second);
   first->decRefCount(); // still held by same()
   EXPECT_EQ(r.run("return same();"), "1");
   second->decRefCount();
}

// ---- running ----

struct RunCase {
   const char* label;
   const char* text;
   // Compared as text, so numbers are written the way the language prints them: 10 / 3 is
   // "3.33333".
   const char* result;
};

class ScriptRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(ScriptRunTest, Result)
{
   Runner r;
   // Declared as derived from ScriptObject, so that a method of Thing can reach the ScriptObject
   // one through Parent.
   r.host.addClass("Thing", "ScriptObject");
   EXPECT_EQ(r.run(GetParam().text), GetParam().result) << r.host.output();
}

// Results that need working out: in countBodySets the body sees 0, 1, 3 and 7, as each value is
// doubled and then stepped, and 7 gives 14, then 15, which ends the loop. In compound, 10 goes
// through 15, 12, 24, 6, 2 and 16 to 17. Taking % by zero gives 0, and ~0 is 4294967295, so bit
// operations work on 32 unsigned bits. 0 / 0 equals nothing, not even itself, and is below
// nothing, so the "c" in localLessThanConstant is not added.
INSTANTIATE_TEST_SUITE_P(
   Programs, ScriptRunTest,
   ::testing::Values(
      RunCase{"arith", "return 1 + 2 * 3 - 8 / 4;", "5"},
      RunCase{"floatText", "return 1 / 4 SPC 10 / 3 SPC 2.5 * 2;", "0.25 3.33333 5"},
      RunCase{"intOps", "return 7 % 3 SPC 5 % 0 SPC (6 & 3) SPC (6 | 1) SPC (6 ^ 3) SPC (1 << 4) SPC (256 >> 4) SPC ~0;",
              "1 0 2 7 5 16 16 4294967295"},
      RunCase{"hex", "return 0x10 + 0xff;", "271"},
      RunCase{"textNumbers", "return \"3 apples\" + \"4.5\" + \"x\";", "7.5"},
      RunCase{"strCompare", "return (\"Abc\" $= \"aBC\") @ (\"a\" !$= \"a\") @ (\"1.0\" == 1) @ (\"1.0\" $= \"1\");",
              "1010"},
      RunCase{"logic", "return (1 && 0) @ (0 || \"true\") @ !\"\" @ (2 > 1 ? \"y\" : \"n\");", "011y"},
      RunCase{"concatEmpty", "%e = \"\"; return (5 @ %e) @ \"|\" @ (%e @ 6) @ \"|\" @ (1.5 SPC %e);", "5|6|1.5 "},
      RunCase{"concatOps", "return \"a\" @ \"b\" SPC \"c\" TAB \"d\" NL \"e\";", "ab c\td\ne"},
      RunCase{"escapes", "return strlenOf(\"\\t\\n\") @ \"\\x41\\\"\";", "A\""},
      RunCase{"recursion", "function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); } return fib(15);",
              "610"},
      RunCase{"localPlusConstant",
              "%t = \"4 cats\"; %u = \"\"; %n = 0 / 0; return (%t - 1) SPC (%t + 0.5) SPC (%u - 2) SPC (%t - -3) SPC (%n + 1 == %n + 1);",
              "3 4.5 -2 7 0"},
      RunCase{"localLessThanConstant",
              "%t = \"5\"; %n = 0 / 0; %r = \"\"; if (%t < 3) %r = \"a\"; else %r = \"b\"; if (%n < 1) %r = %r @ \"c\";"
              " if (!(%t < 6)) %r = %r @ \"d\"; %r = %r @ (%t < 5.5 ? \"e\" : \"f\") @ (%x < 0.5 && %t < 9); return %r;",
              "be1"},
      RunCase{"loops",
              "%s = 0; for (%i = 0; %i < 10; %i++) { if (%i == 3) continue; if (%i == 7) break; %s += %i; }"
              " %j = 0; while (%j < 5) %j++; return %s SPC %j;",
              "18 5"},
      // Counting loops (a local below a constant, stepped by ++ or --) run their own way.
      RunCase{"countNoPass", "%n = 0; for (%i = 5; %i < 5; %i++) %n++; return %n SPC %i;", "0 5"},
      RunCase{"countFraction", "%n = 0; for (%i = 0; %i < 2.5; %i++) %n++; return %n SPC %i;", "3 3"},
      RunCase{"countDown", "%n = 0; for (%i = 3; %i < 4; %i--) { %n++; if (%n > 5) break; } return %n SPC %i;", "6 -2"},
      RunCase{"countBodySets", "%r = \"\"; for (%i = 0; %i < 10; %i++) { %r = %r @ %i; %i = %i * 2; } return %r SPC %i;",
              "0137 15"},
      RunCase{"countTextStart", "%i = \"2 cats\"; %r = \"\"; for (; %i < 4; %i++) %r = %r @ %i; return %r;", "2 cats3"},
      RunCase{"countNested", "%n = 0; for (%i = 0; %i < 3; %i++) for (%j = 0; %j < %i; %j++) { if (%j == 1) continue; %n++; }"
                             " return %n SPC %i SPC %j;",
              "2 3 2"},
      RunCase{"countOtherLocal", "%k = 0; for (%i = 0; %i < 3; %k++) %i++; return %i SPC %k;", "3 3"},
      RunCase{"switchNum", "%r = \"\"; for (%i = 0; %i < 4; %i++) switch (%i) { case 0: %r = %r @ \"a\"; "
                           "case 1 or 2: %r = %r @ \"b\"; default: %r = %r @ \"c\"; } return %r;",
              "abbc"},
      RunCase{"switchStr", "switch$ (\"Two\") { case \"one\": return 1; case \"x\" or \"two\": return 2; } return 0;", "2"},
      RunCase{"globals", "$Game::Count = 2; $game::count++; $GAME::COUNT += 3; return $game::Count;", "6"},
      RunCase{"arrayNames", "$a[1, 2] = \"x\"; %i = 3; %v[%i] = 5; %v4 = 6; return $a1_2 @ %v3 @ %v[%i + 1];", "x56"},
      RunCase{"incdecValues", "%i = 5; %a = %i++; %b = ++%i; %c = %i--; return %a SPC %b SPC %c SPC %i;", "5 7 7 6"},
      RunCase{"compound", "%a = 10; %a += 5; %a -= 3; %a *= 2; %a /= 4; %a %= 4; %a <<= 3; %a |= 1; return %a;", "17"},
      RunCase{"concatSpine", "%s = \"\"; for (%i = 0; %i < 12; %i++) %s = %s SPC \"w\" @ %i; return %s;",
              " w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11"},
      RunCase{"concatInPlace", "%s = \"\"; for (%i = 0; %i < 3; %i++) %s = %s @ %i SPC \"-\"; return %s;", "0 -1 -2 -"},
      RunCase{"namespaces",
              "function ScriptObject::hi(%this) { return \"base\"; } function Thing::hi(%this) { return \"thing\" SPC Parent::hi(%this); }"
              " new Thing(T1); return T1.hi();",
              "thing base"},
      RunCase{"fieldsByNameAndId",
              "%o = new ScriptObject(Box) { size = 3; list[0] = \"a\"; list[1, 2] = \"b\"; };"
              " Box.size++; %o.extra = Box.size * 2; return %o.size SPC Box.extra SPC %o.list0 SPC Box.list[1, 2] SPC (%o == Box.getId());",
              "4 8 a b 1"},
      RunCase{"methodOnId",
              "function ScriptObject::twice(%this, %v) { return %v * 2; } %o = new ScriptObject(); return %o.twice(21) SPC ((%o).getId() == %o);",
              "42 1"},
      RunCase{"scriptClass",
              "function Cls::who(%this) { return \"cls\"; } function Named::who(%this) { return \"named\" SPC Parent::who(%this); }"
              " new ScriptObject(Named) { class = \"Cls\"; }; return Named.who();",
              "named cls"},
      RunCase{"nested",
              "new SimGroup(G) { new ScriptObject(A) { v = 1; }; new SimSet(S) { new ScriptObject(B) { v = 2; }; }; };"
              " return G.getCount() SPC S.getCount() SPC G.getObject(0).v SPC \"G/S/B\".v;",
              "2 1 1 2"},
      RunCase{"datablock", "datablock SimDataBlock(Base) { speed = 3; }; datablock SimDataBlock(Fast : Base) { jump = 1; };"
                           " return Fast.speed SPC Fast.jump SPC (Fast.getId() < 4099);",
              "3 1 1"},
      RunCase{"newByExpression", "%c = \"ScriptObject\"; %o = new (%c)(\"Dyn\" @ 1); return Dyn1.getClassName();", "ScriptObject"},
      RunCase{"tagged", "return 'hello' $= 'hello';", "1"},
      RunCase{"missingArgsEmpty", "function f(%a, %b) { return \"[\" @ %b @ \"]\"; } return f(1) @ f(1, 2, 3);", "[][2]"},
      RunCase{"unknownClassGoesOn", "%o = new NoSuchClass(X) { a = 1; new ScriptObject(Y); }; return %o SPC isObject(Y);", "0 0"}),
   [](const auto& info) { return std::string(info.param.label); });

// Each Parent call goes one layer down, from Louder to Loud to the plain function, so the answer
// shows the order of the layers. Deactivating the top package must uncover the one below it
// unchanged.
TEST(ScriptRun, PackagesLayerOverNamespaces)
{
   Runner r;
   r.run("function greet() { return \"base\"; }\n"
         "package Loud { function greet() { return \"loud\" SPC Parent::greet(); } };\n"
         "package Louder { function greet() { return \"louder\" SPC Parent::greet(); } };");
   // Declaring a package is not enough: until it is activated its functions stay out of the way.
   EXPECT_EQ(r.run("return greet();"), "base");
   r.run("activatePackage(Loud);");
   EXPECT_EQ(r.run("return greet();"), "loud base");
   r.run("activatePackage(Louder);");
   EXPECT_EQ(r.run("return greet();"), "louder loud base");
   r.run("deactivatePackage(Louder);");
   EXPECT_EQ(r.run("return greet();"), "loud base");
}

TEST(ScriptRun, ErrorsNameTheFileAndLineAndGoOn)
{
   Runner r;
   EXPECT_EQ(r.run("$a = 1;\nnoSuchFunction(1);\nNobody.call();\n%o = new ScriptObject();\n%o.noMethod();\nreturn \"done\";"),
             "done");
   const std::string out = r.host.output();
   EXPECT_NE(out.find("<input> (2): Unable to find function noSuchFunction"), std::string::npos) << out;
   EXPECT_NE(out.find("<input> (3): Unable to find object: 'Nobody'"), std::string::npos) << out;
   EXPECT_NE(out.find("<input> (5): Unknown method noMethod"), std::string::npos) << out;
   // Cleared so that the search below can only match what the next run prints.
   r.host.lines.clear();
   r.run("\nmissing();", "scripts/file.cs");
   EXPECT_NE(r.host.output().find("scripts/file.cs (2)"), std::string::npos) << r.host.output();
}

TEST(ScriptRun, RunawayScriptsEnd)
{
   Runner r;
   // Has no bottom, so only the interpreter's own limit can end the calls.
   r.run("function down(%n) { return down(%n + 1); }");
   // Empty rather than "after": the error ends the whole run, not just the call that went too
   // deep.
   EXPECT_EQ(r.run("down(0); return \"after\";"), "");
   EXPECT_NE(r.host.output().find("stack overflow"), std::string::npos);
   // All the abandoned frames have to be gone, or later runs would start on top of them.
   EXPECT_EQ(r.vm.frameCount(), 0u);
   r.host.lines.clear();
   // Set only now, so that it plays no part in how the recursion above ended.
   r.vm.setInstructionBudget(100000);
   EXPECT_EQ(r.run("while (1) {}"), "");
   EXPECT_NE(r.host.output().find("budget"), std::string::npos);
   EXPECT_EQ(r.run("return 1;"), "1"); // the budget is per outermost run
}

// The limit is 67108864 bytes, or 2 to the power 26. With @ the two bytes double to exactly that
// after 25 passes, which is still allowed, and pass 26 goes over. With SPC each pass also adds a
// space, so pass 25 already goes over, at 100663295 bytes. The third program copies the text to
// another local first, so that the two operands are different variables.
TEST(ScriptRun, TextsThatKeepGrowingEndTheRun)
{
   Runner r;
   // Doubled each pass, the text would pass any memory within 40 passes.
   for (const char* text : {"%s = \"ab\"; for (%i = 0; %i < 40; %i++) %s = %s @ %s; return %i;",
                            "%s = \"ab\"; for (%i = 0; %i < 40; %i++) %s = %s SPC %s; return %i;",
                            "%s = \"ab\"; for (%i = 0; %i < 40; %i++) { %t = %s; %s = %s @ %t; } return %i;"}) {
      r.host.lines.clear();
      EXPECT_EQ(r.run(text), "") << text;
      EXPECT_NE(r.host.output().find("<input> (1): text longer than 67108864 bytes; run ended"), std::string::npos)
         << r.host.output();
      // Ending in the middle of an expression must not leave its operands on the stack.
      EXPECT_EQ(r.vm.stackDepth(), 0u);
   }
   // The same interpreter has to work normally after the runs that were ended.
   EXPECT_EQ(r.run("return 1 @ 2;"), "12");
}

TEST(ScriptRun, InterruptEndsEveryNestedRunOfTheScriptRunningNow)
{
   Runner r;
   // The two flags tell native code from script: spin itself must get to its end, while the script
   // that called it must not reach mark().
   bool spinReturned = false, afterSpin = false;
   // "spin" asks for an interrupt (as a signal handler would while a script runs), then runs
   // a loop that never ends and then a second one: both end, and so does the run that called.
   r.host.addFunction(nullptr, "spin", [&](ObjectRef, int, const Value*) {
      ScriptVM::requestInterrupt();
      r.run("while (1) {}");
      // Enters the interpreter a second time under the same request, which must not have been used
      // up by ending the loop before it.
      r.vm.callFunction(nullptr, intern("forever"), 0, nullptr);
      spinReturned = true;
      // The calling script never gets to use this value, because its run ends once spin returns.
      return Value(1.0);
   });
   r.host.addFunction(nullptr, "mark", [&](ObjectRef, int, const Value*) {
      afterSpin = true;
      return Value();
   });
   r.run("function forever() { for (%i = 0; 1; %i++) {} }");
   EXPECT_EQ(r.run("spin(); mark(); return \"after\";"), "");
   EXPECT_TRUE(spinReturned);
   EXPECT_FALSE(afterSpin);
   EXPECT_NE(r.host.output().find("<input> (1): script interrupted; run ended"), std::string::npos) << r.host.output();
   EXPECT_EQ(r.vm.frameCount(), 0u);
   EXPECT_EQ(r.vm.stackDepth(), 0u);

   // Asked for while nothing runs: nothing is kept for the next script.
   ScriptVM::requestInterrupt();
   // A request that had been kept would cut this loop short and give an empty result.
   EXPECT_EQ(r.run("%n = 0; for (%i = 0; %i < 1000; %i++) %n++; return %n;"), "1000");
}

TEST(ScriptRun, NativesCallBackIntoScripts)
{
   Runner r;
   r.host.addFunction(nullptr, "callTwice", [&](ObjectRef, int, const Value* argv) {
      // The first argument written in the script is at index 1, not 0. The bare word inc arrives
      // as text and is turned into a name here.
      const Name fn = intern(argv[1].toString());
      const Value arg(7.0);
      // Going the other way, the arguments start at index 0 and the count covers just those:
      // inc(7) gives 8, and doubled that is 16.
      return Value(r.vm.callFunction(nullptr, fn, 1, &arg).toNumber() * 2);
   });
   EXPECT_EQ(r.run("function inc(%x) { return %x + 1; } return callTwice(inc);"), "16");
   r.run("function ScriptObject::get(%this, %a) { return %this.v + %a; } new ScriptObject(M) { v = 5; };");
   const Value arg(1.0);
   // The object is passed separately and becomes %this, so the count of 1 covers only %a: 5 + 1
   // gives 6.
   EXPECT_EQ(r.vm.callMethod(r.host.findObject(Value(std::string_view("M"))), intern("get"), 1, &arg).toString(), "6");
}

TEST(ScriptRun, TraceAndLocalsOfTheInnermostFrame)
{
   Runner r;
   r.host.addFunction(nullptr, "peek", [&](ObjectRef, int, const Value*) {
      // Writes into the frame of f, the script function that called peek. The script never assigns
      // %b itself, so "set" in the result can only come from here.
      r.vm.setLocalVariable("b", Value(std::string_view("set")));
      // Answers 2, for the top level and f; the native function has no frame of its own.
      return Value(double(r.vm.frameCount()));
   });
   r.vm.setTrace(true);
   EXPECT_EQ(r.run("function f(%a) { %d = peek(); return %a SPC %d SPC %b; } return f(1);"), "1 2 set");
   const std::string out = r.host.output();
   EXPECT_NE(out.find("Entering f(1)"), std::string::npos) << out;
   // The leaving line carries the returned value but no arguments, unlike the entering one.
   EXPECT_NE(out.find("Leaving f() - return 1 2 set"), std::string::npos) << out;
}

} // namespace

// ---- holding code blocks ----

TEST(CodeBlockRefTest, HoldersShareTheBlockAndTheLastOneDestroysIt)
{
   CodeBlockRef first = CodeBlockRef::make();
   ASSERT_TRUE(first);
   // Being in the list does not count as holding: with first and copy the count is 2, not 3.
   first->addToCodeList();
   // A plain pointer adds no reference. Once the block is destroyed it may be compared but not
   // followed.
   const CodeBlock* block = first.get();
   {
      const CodeBlockRef copy = first;
      EXPECT_EQ(block->getRefCount(), 2u);
   }
   EXPECT_EQ(block->getRefCount(), 1u);
   // Moving hands the reference over, so the count stays at 1 and the source is left empty.
   CodeBlockRef moved = std::move(first);
   EXPECT_FALSE(first);
   EXPECT_EQ(moved.get(), block);
   EXPECT_EQ(block->getRefCount(), 1u);

   // Walks the list and compares addresses only, without following the captured pointer, so it can
   // still be called after the block is gone.
   auto inList = [block] {
      for (const CodeBlock* b = CodeBlock::getCodeBlockList(); b; b = b->getNext())
         if (b == block)
            return true;
      return false;
   };
   EXPECT_TRUE(inList());
   moved.reset(); // the last holder: the block is destroyed and leaves the list
   EXPECT_FALSE(moved);
   EXPECT_FALSE(inList());
}
