// The interpreter through the real console: functions, namespaces, packages, variables,
// objects and their fields, object blocks, errors and the calls between native code and
// scripts.
#include "interpFixture.h"

#include "console/sim/consoleObject.h"
#include "console/taggedStrings.h"

#include <cstdio>
#include <filesystem>

namespace {

// A class with persistent fields, for field access from scripts.
class InterpThing : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(InterpThing);
   // The parent's fields are registered first, then the two of this class. A script write to count
   // goes through TypeS32, so 4 + 0.5 is stored as 4, while a class without such a field would
   // keep 4.5 as a dynamic one.
   static void initPersistFields()
   {
      Parent::initPersistFields();
      addField("count", TypeS32, FieldOf(InterpThing, mCount));
      addField("slots", TypeString, FieldOf(InterpThing, mSlots));
   }
   std::int32_t mCount = 0;
   // Three elements under one field name, reached from scripts as slots[0] to slots[2]. They start
   // as null pointers, so an element that was not set holds no text.
   StringTableEntry mSlots[3] = {};
};
IMPLEMENT_CONOBJECT(InterpThing);

} // namespace

TEST_F(InterpTest, FunctionsLocalsAndGlobals)
{
   // Both recursive calls sit in one expression, so 610 comes out only if %n of the outer call
   // survives the inner one, that is, if locals belong to a call and not to the function.
   EXPECT_EQ(eval("function fib(%n) { if (%n < 2) return %n; return fib(%n - 1) + fib(%n - 2); }"
                  "return fib(15);"),
             "610");
   eval("$Interp::g = 4; function bump(%by) { $Interp::g += %by; return $Interp::g; }");
   // The first entry is the function's name and the count includes it. Arguments arrive as text,
   // and += turns "3" into a number: 4 + 3 gives 7, which comes back as text and stays in the
   // global.
   EXPECT_EQ(Con::executeArgv(2, std::vector<const char*>{"bump", "3"}.data()), std::string("7"));
   EXPECT_EQ(var("$Interp::g"), "7");
   Con::setVariable("$Interp::fromNative", "hello");
   // Variable names match whatever their case, also when native code made the variable. The
   // product is taken before the joins, and 5 prints without a decimal point.
   EXPECT_EQ(eval("return $interp::FROMNATIVE @ \" \" @ 2.5 * 2;"), "hello 5");
   // Extra arguments are dropped, missing ones are empty.
   EXPECT_EQ(eval("function two(%a, %b) { return %a @ \"-\" @ %b; } return two(1) @ two(1, 2, 3);"), "1-1-2");
}

TEST_F(InterpTest, NamespacesParentsAndNativeMethods)
{
   // Parent:: inside the SimSet function leads to the SimObject one with the same %this, so the
   // result holds both prefixes and one id: "set:obj" and then the number.
   eval("function SimObject::describe(%this) { return \"obj\" @ %this.getId(); }"
        "function SimSet::describe(%this) { return \"set:\" @ Parent::describe(%this); }");
   SimSet* set = new SimSet;
   ASSERT_TRUE(set->registerObjectWithName("InterpSet"));
   const std::string id = set->getIdString();
   // The object is reached by bare name, by id and by quoted name in turn. All three must end at
   // the same namespace chain, and the last one at a native method instead of a script function.
   EXPECT_EQ(eval("return InterpSet.describe();"), "set:obj" + id);
   EXPECT_EQ(eval("return " + id + ".describe();"), "set:obj" + id);
   EXPECT_EQ(eval("return \"InterpSet\".getCount();"), "0");
   // From native code, through the object's namespace chain.
   EXPECT_EQ(std::string(Con::callMethod(set, "describe")), "set:obj" + id);
   // A missing method is silent from native code.
   lines();
   // The lines printed so far were dropped just before, so the empty list below speaks for this
   // call alone.
   EXPECT_EQ(std::string(Con::callMethod(set, "noSuchMethod")), "");
   EXPECT_TRUE(lines().empty());
   set->deleteObject();
}

TEST_F(InterpTest, PackagesLayerAndUnlayer)
{
   eval("function greet() { return \"base\"; }"
        "package InterpLoud { function greet() { return \"loud(\" @ Parent::greet() @ \")\"; } };"
        "package InterpQuiet { function greet() { return \"quiet(\" @ Parent::greet() @ \")\"; } };");
   // Declaring a package does not touch greet; its version takes effect only on activation.
   EXPECT_EQ(eval("return greet();"), "base");
   eval("activatePackage(InterpLoud);");
   EXPECT_EQ(eval("return greet();"), "loud(base)");
   eval("activatePackage(InterpQuiet);");
   // Parent::greet() goes to the layer activated just before, so the newest package is outermost
   // and the base function is reached last.
   EXPECT_EQ(eval("return greet();"), "quiet(loud(base))");
   // Redefining the base function while both packages are active changes the bottom only.
   eval("function greet() { return \"base2\"; }");
   EXPECT_EQ(eval("return greet();"), "quiet(loud(base2))");
   eval("deactivatePackage(InterpLoud);"); // takes the later package off too
   // The redefinition made under the two packages outlives them: the result is base2, not the base
   // text from the start.
   EXPECT_EQ(eval("return greet();"), "base2");
}

TEST_F(InterpTest, FieldsOnNamesAndIds)
{
   // A new expression yields the object's id as text, so the block can be returned directly. count
   // and slots are persistent fields here, and note becomes a dynamic one.
   const std::string id = eval("return new InterpThing(InterpFields) { count = 3; slots[1] = \"slotB\"; note = \"n\"; };");
   SimObject* obj = Sim::findObjectByName(StringTable::insert("InterpFields"));
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(id, obj->getIdString());
   // The fields are written through a name, an id and a local variable. Two indices are joined
   // with an underscore, so tag[1, 2] is the dynamic field tag1_2, which is read back below by
   // that plain name.
   eval("InterpFields.count++; " + id + ".slots[2] = \"c\"; %o = InterpFields; %o.tag[1, 2] = \"t\";");
   EXPECT_EQ(std::string(obj->readField(StringTable::insert("count"))), "4");
   // String fields hold interned texts, which keep the case they were first interned in.
   EXPECT_STRCASEEQ(obj->readField(StringTable::insert("slots"), "2"), "c");
   EXPECT_EQ(std::string(obj->readField(StringTable::insert("tag1_2"))), "t");
   // The parts are "slotB", "n", nothing for the field that was not set, and 4, since count was 3
   // and went up by one.
   EXPECT_EQ(eval("return InterpFields.slots[1] @ InterpFields.note @ InterpFields.missing @ " + id + ".count;"),
             "slotBn4");
   // A missing object reads as empty and writes nowhere, with an error naming the input.
   EXPECT_EQ(eval("NoSuchObject.x = 1; return NoSuchObject.x;"), "");
   obj->deleteObject();
}

// One field instruction serves many objects: fields set in other orders, missing, removed
// (which moves the fields added after it) or shadowed by a persistent field of another class.
TEST_F(InterpTest, OneFieldSiteServesObjectsOfEveryMake)
{
   // The field accesses stand inside functions, so all four objects below pass through the same
   // instructions. Written out per object, the script would no longer test one site against
   // differing layouts.
   eval("function fieldSiteRead(%o) { return %o.a @ \",\" @ %o.b @ \",\" @ %o.c @ \",\" @ %o.count; }"
        "function fieldSiteBump(%o) { %o.a = %o.a + 1; %o.b = %o.b + 0.5; %o.c = %o.c + 1; "
        "%o.count = %o.count + 0.5; }");
   // P and Q hold the same names added in opposite order, R lacks b and count, and T has count as
   // a persistent field where the others have it as a dynamic one.
   const std::string made = eval("$siteP = new ScriptObject() { a = 1; b = 2; c = 3; count = 1; };"
                                 "$siteQ = new ScriptObject() { count = 7; c = 30; b = 20; a = 10; };"
                                 "$siteR = new ScriptObject() { a = 100; c = 300; };"
                                 "$siteT = new InterpThing() { a = 5; b = 6; c = 7; count = 4; };"
                                 "return isObject($siteP) && isObject($siteT);");
   ASSERT_EQ(made, "1");
   const std::string bumped =
      eval("fieldSiteBump($siteP); fieldSiteBump($siteQ); fieldSiteBump($siteR); fieldSiteBump($siteT);"
           "fieldSiteBump($siteP); %s = fieldSiteRead($siteP) @ \"|\" @ fieldSiteRead($siteQ) @ \"|\" @ "
           "fieldSiteRead($siteR) @ \"|\" @ fieldSiteRead($siteT); $siteP.a = \"\"; fieldSiteBump($siteP);"
           "fieldSiteBump($siteQ); return %s @ \"|\" @ fieldSiteRead($siteP) @ \"|\" @ fieldSiteRead($siteQ);");
   // P is bumped twice: 1, 2, 3, 1 become 3, 3, 5, 2. R's missing b and count start from empty,
   // which counts as 0, and become 0.5. T's count stays 4 because 4.5 is cut to an integer. After
   // P.a is removed, the next bump makes it again as 1 while b goes from 3 to 3.5, so b must still
   // be found although it moved.
   EXPECT_EQ(bumped, "3,3,5,2|11,20.5,31,7.5|101,0.5,301,0.5|6,6.5,8,4|1,3.5,6,2.5|12,21,32,8");
   SimObject* p = Sim::findObjectById(SimObjectId(std::stoul(var("$siteP"))));
   ASSERT_NE(p, nullptr);
   // Native code reads the same number as text, after the removal has shifted the field.
   EXPECT_EQ(std::string(p->readField(StringTable::insert("b"))), "3.5");
   eval("$siteP.delete(); $siteQ.delete(); $siteR.delete(); $siteT.delete();");
}

// Numbers kept in dynamic fields read back exactly as their text would.
struct FieldNumberCase {
   // Runs with %o set to a fresh InterpThing; the value of its return is compared with expected as
   // text.
   const char* script;
   const char* expected;
};
class InterpFieldNumbers : public InterpTest, public ::testing::WithParamInterface<FieldNumberCase> {};

TEST_P(InterpFieldNumbers, ReadBackAsTheirText)
{
   // A new object per case keeps dynamic fields of one case out of the next.
   eval("$fieldNumbers = new InterpThing();");
   EXPECT_EQ(eval(std::string("%o = $fieldNumbers; ") + GetParam().script), GetParam().expected);
   eval("$fieldNumbers.delete();");
}

// A stored number must act like its printed text. 0.1 + 0.2 is slightly off 0.3 in binary, yet the
// field equals 0.3. 2 / 3 reads as 0.666667, and three times that prints as 2. A kept minus zero
// would give -inf, but its text is 0, so the quotient is inf. Whole numbers such as 123456790 keep
// all their digits. "007" stays text when read and counts as 7 in a sum, and the persistent count
// cuts 2.5 to 2.
INSTANTIATE_TEST_SUITE_P(
   Interp, InterpFieldNumbers,
   ::testing::Values(FieldNumberCase{"%o.f = 0.1 + 0.2; return %o.f @ \"|\" @ (%o.f * 10) @ \"|\" @ (%o.f == 0.3);", "0.3|3|1"},
                     FieldNumberCase{"%o.f = 2 / 3; return %o.f @ \"|\" @ (%o.f * 3);", "0.666667|2"},
                     FieldNumberCase{"%o.n = -1 * 0; return %o.n @ \"|\" @ (1 / %o.n);", "0|inf"},
                     FieldNumberCase{"%o.b = 1e20; return %o.b @ \"|\" @ (%o.b + 1);", "1e+20|1e+20"},
                     FieldNumberCase{"%o.w = 123456789; %o.w++; return %o.w @ \"x\" @ %o.getFieldValue(w);",
                                     "123456790x123456790"},
                     FieldNumberCase{"%o.w = 5; %o.w = \"007\"; return %o.w @ \"|\" @ (%o.w + 1);", "007|8"},
                     FieldNumberCase{"%o.w = 5; %o.w = \"\"; return %o.w @ \"|\" @ %o.getFieldValue(w);", "|"},
                     FieldNumberCase{"%o.count = 2.5; return %o.count;", "2"}));

TEST_F(InterpTest, ObjectLookupsFollowCreationRenamesAndDeletion)
{
   // The same LookLoop.v access meets a new object on each pass, so a lookup remembered from the
   // pass before would give a deleted one. The values are 0, 2 and 4, and the read after the last
   // delete is empty.
   EXPECT_EQ(eval("for (%i = 0; %i < 3; %i++) { %o = new InterpThing(LookLoop) { v = %i * 2; };"
                  " %s = %s @ LookLoop.v; %o.delete(); } return %s @ \"|\" @ LookLoop.v;"),
             "024|");
   const std::string id = eval("return new InterpThing(LookOne) { v = 5; };");
   SimObject* obj = Sim::findObjectByName(StringTable::insert("LookOne"));
   ASSERT_NE(obj, nullptr);
   EXPECT_EQ(eval("return LookOne.v;"), "5");
   // Renamed from native code after a script has already looked the object up by its old name.
   // From here the old name must find nothing, while the new name and the unchanged id find the
   // object.
   obj->assignName("LookTwo");
   EXPECT_EQ(eval("return LookOne.v @ \"|\" @ LookTwo.v @ \"|\" @ " + id + ".v;"), "|5|5");
   // Drops the error printed for the old name, so that the check after the deletion cannot pass on
   // it.
   lines();
   // %o still holds the id after the delete. The reads by id and by name and the method call each
   // give empty text, which leaves just the separator.
   EXPECT_EQ(eval("%o = " + id + "; %o.delete(); return %o.v @ \"|\" @ LookTwo.v @ %o.getName();"), "|");
   EXPECT_TRUE(has(lines(), "Unable to find object"));
}

TEST_F(InterpTest, NestedBlocksAndDataBlocks)
{
   eval("new SimGroup(InterpRoot) { new SimObject(InterpA) { v = 1; }; new SimSet(InterpS) {"
        " new SimObject(InterpB) {}; }; };");
   SimGroup* root = dynamic_cast<SimGroup*>(Sim::findObjectByName(StringTable::insert("InterpRoot")));
   ASSERT_NE(root, nullptr);
   EXPECT_EQ(root->getGroup(), Sim::getRootGroup());
   // The group counts its direct members only, InterpA and InterpS; InterpB belongs to the inner
   // set.
   EXPECT_EQ(root->size(), 2u);
   SimSet* inner = dynamic_cast<SimSet*>(Sim::findObjectByName(StringTable::insert("InterpS")));
   ASSERT_NE(inner, nullptr);
   EXPECT_EQ(inner->getGroup(), root);
   ASSERT_EQ(inner->size(), 1u);
   EXPECT_EQ(std::string(inner->at(0)->getName()), "InterpB");
   // A path of names is followed from container to member, one step per slash.
   EXPECT_EQ(eval("return \"InterpRoot/InterpS/InterpB\".getName();"), "InterpB");

   const std::string db = eval("datablock SimDataBlock(InterpDb) { speed = 2; }; return InterpDb.getId();");
   // Data blocks take their ids from a range of their own, so the number alone tells one from an
   // ordinary object.
   ASSERT_TRUE(SimDataBlock::isDataBlockId(SimObjectId(std::stoul(db))));
   SimObject* block = Sim::findObjectById(SimObjectId(std::stoul(db)));
   ASSERT_NE(block, nullptr);
   EXPECT_EQ(block->getGroup(), Sim::getDataBlockGroup());
   // Declared again: the same object, its fields rewritten.
   EXPECT_EQ(eval("datablock SimDataBlock(InterpDb) { speed = 5; }; return InterpDb.getId() @ InterpDb.speed;"),
             db + "5");
   // The new block starts with a copy of the other's fields. It reads 5, the value from the second
   // declaration, not the 2 from the first.
   EXPECT_EQ(eval("datablock SimDataBlock(InterpDb2 : InterpDb) { extra = 1; }; return InterpDb2.speed;"), "5");
   lines();
   // SimSet is not a data block class: the declaration reports an error with input and line, and
   // no object is left under the name.
   eval("datablock SimSet(InterpNotDb) {};");
   EXPECT_TRUE(has(lines(), "<input> (1)"));
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("InterpNotDb")), nullptr);
   root->deleteObject();
}

TEST_F(InterpTest, SavedTextRecreatesTheObject)
{
   eval("new SimGroup(InterpSaved) { note = \"a \\\"quoted\\\" text\"; new InterpThing(InterpSavedKid) {"
        " count = 7; slots[2] = \"x\"; }; };");
   SimObject* saved = Sim::findObjectByName(StringTable::insert("InterpSaved"));
   ASSERT_NE(saved, nullptr);
   std::string text;
   saved->write(text, 0, 0);
   // Deleting the group takes the child with it, which the next check confirms. Otherwise the
   // lookups after the text is run could find the old objects.
   saved->deleteObject();
   ASSERT_EQ(Sim::findObjectByName(StringTable::insert("InterpSavedKid")), nullptr);
   lines();
   eval(text);
   EXPECT_TRUE(lines().empty()) << text;
   SimGroup* again = dynamic_cast<SimGroup*>(Sim::findObjectByName(StringTable::insert("InterpSaved")));
   ASSERT_NE(again, nullptr) << text;
   // The inner quotes survive only if writing escapes them again; unescaped, they would end the
   // string early in the saved text.
   EXPECT_EQ(std::string(again->readField(StringTable::insert("note"))), "a \"quoted\" text");
   ASSERT_EQ(again->size(), 1u);
   EXPECT_EQ(std::string(again->at(0)->readField(StringTable::insert("count"))), "7");
   // The index is saved with the element, so the text returns to slot 2 and not to the first one.
   EXPECT_EQ(std::string(again->at(0)->readField(StringTable::insert("slots"), "2")), "x");
   again->deleteObject();
}

TEST_F(InterpTest, TaggedStringsAndSwitch)
{
   // Single quotes make a tagged string. The value is a marker byte followed by the tag, not the
   // text itself, which is looked up through the tag.
   const std::string tag = eval("return 'interp tagged';");
   ASSERT_FALSE(tag.empty());
   EXPECT_EQ(tag[0], TaggedStrings::kTagByte);
   EXPECT_STREQ(TaggedStrings::lookup(TaggedStrings::tagOf(tag.c_str())), "interp tagged");
   // The same text gets the same tag again, so tagged values can be compared directly.
   EXPECT_EQ(eval("return 'interp tagged';"), tag);

   // switch$ compares texts and ignores case, so "leek" meets "LEEK". The empty text matches no
   // case and goes to the default, as "stone" does.
   eval("function kind(%s) { switch$ (%s) { case \"apple\" or \"pear\": return \"fruit\";"
        " case \"LEEK\": return \"veg\"; default: return \"?\"; } }");
   EXPECT_EQ(eval("return kind(\"pear\") @ kind(\"leek\") @ kind(\"stone\") @ kind(\"\");"), "fruitveg??");
}

TEST_F(InterpTest, ErrorsNameTheInputAndGoOn)
{
   EXPECT_EQ(eval("nope(1);\n$Interp::after = 1; %x = NoObj.go(); return \"on\";"), "on");
   const std::vector<std::string> printedLines = lines();
   EXPECT_TRUE(has(printedLines, "<input> (1): Unable to find function nope")) << printedLines.size();
   EXPECT_TRUE(has(printedLines, "<input> (2): Unable to find object: 'NoObj'"));
   EXPECT_EQ(var("$Interp::after"), "1");
   // Text that does not parse is different: the result is empty, and the error still names the
   // input.
   EXPECT_EQ(eval("function broken( { "), "");
   EXPECT_TRUE(has(lines(), "<input>"));
   // A named evaluation names its file.
   Con::evaluate("missingFn();", false, "scripts/interp.cs");
   EXPECT_TRUE(has(lines(), "scripts/interp.cs (1): Unable to find function missingFn"));
}

namespace {
// Filled by peekFrame while the script call is running, because the frame, file and object it
// looks at are no longer current once the test can check them.
std::string gSeenLocal, gSeenFile, gSeenRoot, gSeenThis;

// argv[0] is this command's own name and is left out. What remains already has the form
// executeArgv takes, a function name followed by its arguments: "twice", "21".
const char* callBackIntoScript(SimObject*, int argc, const char** argv)
{
   // Native code calling script while script is calling it.
   std::vector<const char*> args(argv + 1, argv + argc);
   return Con::executeArgv(int(args.size()), args.data());
}
// A native command has no script frame of its own, so %secret is the caller's local. It is read
// before it is overwritten, and the script then returns the new value.
void peekFrame(SimObject*, int, const char**)
{
   gSeenLocal = Con::getLocalVariable("%secret");
   Con::setLocalVariable("%secret", "changed");
   gSeenFile = Con::getVariable("$Con::File");
   gSeenRoot = Con::getVariable("$Con::Root");
   SimObject* self = ScriptConsole::thisObject();
   gSeenThis = self ? self->getIdString() : "";
}
} // namespace

TEST_F(InterpTest, NativeAndScriptCallEachOther)
{
   // The two numbers are the least and greatest argument counts, with the command's name included.
   // A greatest count of 0 sets no limit: this command is called with three.
   Con::addCommand(nullptr, "interpCallBack", &callBackIntoScript, "", 2, 0);
   Con::addCommand(nullptr, "interpPeek", &peekFrame, "", 1, 1);
   eval("function twice(%x) { return %x * 2; }");
   EXPECT_EQ(eval("return interpCallBack(twice, 21) + 1;"), "43");

   // Unknown commands warn and leave the interpreter's stack balanced.
   const std::size_t depth = ScriptConsole::vm().stackDepth();
   // Repeated so that even one entry left behind per failed call would show as a depth 100 too
   // high.
   for (int i = 0; i < 100; ++i)
      eval("interpCallBack(interpNoSuchFn, 1);");
   EXPECT_EQ(ScriptConsole::vm().stackDepth(), depth);
   EXPECT_TRUE(has(lines(), "interpNoSuchFn: Unknown command."));

   // Locals of the innermost frame, the running file and the current object.
   Con::evaluate("function SimObject::peek(%this) { %secret = \"s\"; interpPeek(); return %secret; }"
                 "$Interp::peeked = RootGroup.peek();",
                 false, "game/scripts/peek.cs");
   EXPECT_EQ(gSeenLocal, "s");
   EXPECT_EQ(var("$Interp::peeked"), "changed");
   EXPECT_EQ(gSeenFile, "game/scripts/peek.cs");
   // The root is the first part of the running file's path.
   EXPECT_EQ(gSeenRoot, "game");
   EXPECT_EQ(gSeenThis, Sim::getRootGroup()->getIdString());
   // The file name is set only while that file's code runs; it is empty again once the evaluation
   // ends.
   EXPECT_EQ(var("$Con::File"), "");
}

TEST_F(InterpTest, TraceIndentsByFrameAndUndefinedVariablesWarn)
{
   // Names no other test interns in another case (the string table ignores case).
   eval("function traceInner() { return 1; } function traceOuter() { return traceInner(); }");
   eval("trace(1);");
   EXPECT_TRUE(has(lines(), "Console trace is on."));
   eval("traceOuter();");
   // Taken before tracing is switched off, which prints a line of its own.
   const std::vector<std::string> traced = lines();
   eval("trace(0);");
   EXPECT_TRUE(has(lines(), "Console trace is off."));
   // Frames: the evaluated text, outer, inner.
   EXPECT_TRUE(has(traced, "      Entering traceOuter()"));
   // Indentation grows by three spaces per frame: the outer function is the second frame with six,
   // the inner one the third with nine.
   EXPECT_TRUE(has(traced, "         Entering traceInner()"));

   Con::setBoolVariable("$Con::warnUndefinedVariables", true);
   eval("%x = $Interp::neverSet;");
   // Switched off right after the one read, so the same read below must print nothing.
   Con::setBoolVariable("$Con::warnUndefinedVariables", false);
   EXPECT_TRUE(has(lines(), "Variable referenced before assignment: $Interp::neverSet"));
   eval("%x = $Interp::neverSet;");
   EXPECT_TRUE(lines().empty());
}

TEST_F(InterpTest, CompiledFileRuns)
{
   const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mw_interp_dso";
   std::filesystem::create_directories(dir);
   const std::string dso = (dir / "main.cs.dso").string();
   CodeBlock compiler;
   ASSERT_TRUE(compiler.compile(dso.c_str(), "main.cs",
                                "function onStart(%a) { $Interp::started = %a @ $Con::File; }"
                                "onStart(\"run:\");"));
   EXPECT_TRUE(ScriptConsole::execCompiledFile(dso.c_str()));
   // $Con::File comes from where the compiled file lies, with the .dso ending removed, and not
   // from the bare "main.cs" given to the compiler.
   EXPECT_EQ(var("$Interp::started"), "run:" + (dir / "main.cs").string());
   // Functions it defined stay callable after the run.
   Con::callFunction("onStart", {"again:"});
   // Called from native code with no file running, so $Con::File adds nothing and only the
   // argument is left.
   EXPECT_EQ(var("$Interp::started"), "again:");

   // Not a compiled script: refused, nothing runs.
   {
      // Overwrites the compiled file with plain script text, which is valid source but not in the
      // compiled format.
      std::FILE* f = std::fopen(dso.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("function x() {}", f);
      std::fclose(f);
   }
   lines();
   EXPECT_FALSE(ScriptConsole::execCompiledFile(dso.c_str()));
   EXPECT_TRUE(has(lines(), "not a compiled script"));
   std::filesystem::remove_all(dir);
}

TEST_F(InterpTest, GameEventTextsAreEvaluatedUnchanged)
{
   // The percent signs must come through as they are: the text is evaluated, not used as a format
   // string. Unlike a posted line, it runs at once.
   ScriptConsole::runScriptCall("$Interp::call = \"%d %s\";");
   EXPECT_EQ(var("$Interp::call"), "%d %s");
   ScriptConsole::postConsoleLine("$Interp::line = \"%s\" @ 1;");
   EXPECT_EQ(var("$Interp::line"), ""); // waits for the simulation step
   // Advancing to the present moment lets no time pass but runs the events already due, the posted
   // line among them. The join then gives "%s1".
   Sim::advanceToTime(Sim::getCurrentTime());
   EXPECT_EQ(var("$Interp::line"), "%s1");
}
