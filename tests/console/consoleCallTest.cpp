/*
 * Exercises calls from C++ into the console and the namespaces that calls are resolved through.
 * Small test commands are registered at file scope, run by name through Con::executeArgv or
 * Con::callFunction, and judged by their returned text and the captured warnings. Where objects or
 * the interpreter are involved, a test installs its own hooks under a ConsoleHookGuard, so that
 * they do not outlast it. The later tests link, unlink and layer namespaces and check which entry
 * a lookup finds. Each of these uses namespace names of its own, because the fixture does not
 * remove namespaces between tests.
 */
#include "consoleFixture.h"
#include "support/consoleHookGuard.h"

#include "console/consoleNamespace.h"
#include "console/consoleRegistration.h"
#include "console/stringTable.h"

#include <thread>

namespace {

// Counts how often the body of testCounted really ran, so that a refused call can be told from one
// that ran and returned nothing.
int gCountedRuns = 0;

} // namespace

// The limits count the command name as well, so 2 to 3 means one or two script arguments.
// Returning argc lets a test see that same count.
ConsoleFunction(testCounted, std::int32_t, 2, 3, "testCounted(a [, b])")
{
   ++gCountedRuns;
   return argc;
}
// A maximum of 0 means no upper limit: the call with five arguments below runs and returns 6.
ConsoleFunction(testUnbounded, std::int32_t, 0, 0, "")
{
   return argc;
}
ConsoleFunction(testFloat, float, 1, 1, "")
{
   return 2.5f;
}
ConsoleFunction(testBool, bool, 1, 1, "")
{
   return true;
}
ConsoleFunction(testVoid, void, 1, 1, "") {}
ConsoleFunction(testText, const char*, 2, 2, "")
{
   // The joined text is a temporary that ends with this statement, so it is handed to
   // Con::returnString instead of being returned by its own pointer.
   return Con::returnString(std::string("<") + argv[1] + ">");
}

namespace {

const char* run(std::initializer_list<const char*> args)
{
   // The elements of an initializer list are const, while executeArgv takes an array of changeable
   // pointers, hence the copy. The first element is the command name.
   std::vector<const char*> argv(args);
   return Con::executeArgv(int(argv.size()), argv.data());
}

using ConsoleCalls = ConsoleTest;

TEST_F(ConsoleCalls, WrongArgumentCountWarnsTwiceAndRunsNothing)
{
   gCountedRuns = 0;
   // One and four entries, name included, lie just outside the allowed 2 to 3.
   EXPECT_STREQ(run({"testCounted"}), "");
   EXPECT_STREQ(run({"testCounted", "1", "2", "3"}), "");
   EXPECT_EQ(gCountedRuns, 0);
   auto& cap = ConsoleCapture::get();
   EXPECT_TRUE(cap.contains(Con::Warning, "::testCounted - wrong number of arguments."));
   EXPECT_TRUE(cap.contains(Con::Warning, "usage: testCounted(a [, b])"));
   const ConsoleLogLine* lines = nullptr;
   std::uint32_t count = 0;
   // The lines may be read only between lock and unlock. At least two are expected, the warning
   // and the usage text.
   Con::lockLogBacklog(lines, count);
   ASSERT_GE(count, 2u);
   EXPECT_EQ(lines[0].mCategory, Con::Script);
   Con::unlockLogBacklog();

   // The name plus one argument makes 2. The call after it, in capitals, shows that command names
   // ignore case.
   EXPECT_STREQ(run({"testCounted", "1"}), "2");
   EXPECT_STREQ(run({"TESTCOUNTED", "1", "2"}), "3");
   EXPECT_EQ(gCountedRuns, 2);
   EXPECT_STREQ(run({"testUnbounded", "a", "b", "c", "d", "e"}), "6");
}

struct ReturnCase {
   std::vector<const char*> argv;
   const char* expected;
};

class ConsoleReturns : public ConsoleTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ConsoleReturns, ResultBecomesText)
{
   const ReturnCase& c = GetParam();
   // The test parameter is const, so the cast is needed to pass its array on; the command name is
   // its first entry.
   EXPECT_STREQ(Con::executeArgv(int(c.argv.size()), const_cast<const char**>(c.argv.data())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConsoleReturns,
                         ::testing::Values(ReturnCase{{"testFloat"}, "2.5"}, ReturnCase{{"testBool"}, "1"},
                                           ReturnCase{{"testVoid"}, ""}, ReturnCase{{"testText", "x"}, "<x>"},
                                           ReturnCase{{"testCounted", "a", "b"}, "3"}));

TEST_F(ConsoleCalls, UnknownCommandWarnsAndDropsTheFrame)
{
   ConsoleHookGuard hookGuard;
   // Static so that a lambda without captures can reach it, and set to 0 by hand because a static
   // keeps its value when the test is run again.
   static int drops = 0;
   drops = 0;
   Con::InterpreterHooks hooks;
   hooks.dropArgumentFrame = [] { ++drops; };
   Con::setInterpreterHooks(hooks);
   EXPECT_STREQ(Con::callFunction("noSuchThing", {"1"}), "");
   hookGuard.restore();
   // The argument frame must be dropped exactly once even though no command ran; otherwise a
   // misspelt call would leave its arguments behind.
   EXPECT_EQ(drops, 1);
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Warning, "noSuchThing: Unknown command."));
}

TEST_F(ConsoleCalls, ScriptTextIsNeverAFormat)
{
   // The name is made of printf directives and must come out letter for letter in the warning.
   // Used as a format string, its %n would make printf write to memory.
   EXPECT_STREQ(Con::callFunction("%s%n%d"), "");
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Warning, "%s%n%d: Unknown command."));
}

TEST_F(ConsoleCalls, CallFromAnotherThreadWithoutSimulationIsRefused)
{
   const char* result = nullptr;
   // The join makes the thread's write to result visible before it is checked.
   std::thread([&] { result = Con::callFunction("testVoid"); }).join();
   EXPECT_STREQ(result, "");
}

TEST_F(ConsoleCalls, CallFromAnotherThreadGoesThroughTheCrossThreadHook)
{
   ConsoleHookGuard hookGuard;
   Con::ObjectHooks hooks;
   // The hook receives the command name in argv[0] and the argument after it, so argc is 2.
   // Getting "posted" rather than "<x>" shows that the hook's answer is returned in place of the
   // command's own.
   hooks.crossThreadCall = [](SimObject*, int argc, const char** argv) -> const char* {
      return argc == 2 && std::string(argv[0]) == "testText" ? "posted" : "wrong";
   };
   Con::setObjectHooks(hooks);
   const char* result = nullptr;
   std::thread([&] { result = Con::callFunction("testText", {"x"}); }).join();
   hookGuard.restore();
   EXPECT_STREQ(result, "posted");
}

// Objects are only handles to the console: a fake object is an id and a namespace.
struct FakeObject {
   std::uint32_t id;
   Namespace* ns;
};

SimObject* asSim(FakeObject& o)
{
   // The pointer is only carried through the console and turned back by asFake in the hooks.
   // Nothing may use it as a real SimObject, because no such object exists behind it.
   return reinterpret_cast<SimObject*>(&o);
}

FakeObject* asFake(SimObject* o)
{
   return reinterpret_cast<FakeObject*>(o);
}

FakeObject gInner{6, nullptr};
// Copies of the text rather than pointers, since the test is about whether the text behind argv
// changes during a nested call.
std::string gOuterArgBefore, gOuterArgAfter, gInnerArg;

const char* outerMethod(SimObject* obj, int argc, const char** argv)
{
   // argv[1] is the text of the object's id. It is read before and after a call on another object;
   // if both calls shared one buffer for the id, the second reading would give 6 instead of 5.
   gOuterArgBefore = argv[1];
   Con::callMethod(asSim(gInner), "inner");
   gOuterArgAfter = argv[1];
   return "outer done";
}

void innerMethod(SimObject*, int, const char** argv)
{
   gInnerArg = argv[1];
}

void installObjectHooks()
{
   // Both hooks are needed for method calls: one supplies the id passed as argv[1], the other the
   // namespace where the method is looked up. Callers must hold a ConsoleHookGuard.
   Con::ObjectHooks hooks;
   hooks.getId = [](SimObject* o) { return asFake(o)->id; };
   hooks.getNamespace = [](SimObject* o) { return asFake(o)->ns; };
   Con::setObjectHooks(hooks);
}

TEST_F(ConsoleCalls, NestedMethodCallsKeepTheirOwnObjectId)
{
   ConsoleHookGuard hookGuard;
   installObjectHooks();
   // Exactly two entries are allowed, the method name and the object id, because callMethod adds
   // the id itself.
   Con::addCommand("TestWidget", "outer", &outerMethod, "", 2, 2);
   Con::addCommand("TestWidget", "inner", &innerMethod, "", 2, 2);
   FakeObject outer{5, Con::lookupNamespace("TestWidget")};
   gInner.ns = outer.ns;
   EXPECT_STREQ(Con::callMethod(asSim(outer), "outer"), "outer done");
   EXPECT_EQ(gOuterArgBefore, "5");
   EXPECT_EQ(gInnerArg, "6");
   EXPECT_EQ(gOuterArgAfter, "5");
   EXPECT_STREQ(Con::callMethod(asSim(outer), "missing"), "");
   EXPECT_TRUE(ConsoleCapture::get().take().empty()); // a missing method is silent

   // An object without a namespace is reported by its id, unlike a method missing from an existing
   // namespace, which prints nothing.
   FakeObject bare{9, nullptr};
   EXPECT_STREQ(Con::callMethod(asSim(bare), "outer"), "");
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Warning, "Con::execute - 9 has no namespace: outer"));
   hookGuard.restore();
}

TEST_F(ConsoleCalls, ObjectFieldPathsResolveThroughTheHook)
{
   ConsoleHookGuard hookGuard;
   Con::ObjectHooks hooks;
   // Knows two single steps only. "player.target.health" works because the value of the first
   // step, "enemy", becomes the object of the next; a null answer reads as empty text.
   hooks.getObjectField = [](const char* obj, const char* field) -> const char* {
      if (std::string(obj) == "player" && std::string(field) == "target")
         return "enemy";
      if (std::string(obj) == "enemy" && std::string(field) == "health")
         return "40";
      return nullptr;
   };
   Con::setObjectHooks(hooks);
   EXPECT_STREQ(Con::getVariable("player.target"), "enemy");
   EXPECT_STREQ(Con::getVariable("player.target.health"), "40");
   EXPECT_STREQ(Con::getVariable("player.nothing"), "");
   hookGuard.restore();
}

//------------------------------------------------------------------------------ namespaces

struct NamespaceLinks : ConsoleTest {
   static Namespace* ns(const char* name) { return Con::lookupNamespace(name); }
};

TEST_F(NamespaceLinks, LinkTwiceNeedsTwoUnlinks)
{
   // Linking the same pair again succeeds and raises the count to 2. The first unlink only lowers
   // it, so the parent stays until the second.
   EXPECT_STREQ(run({"consoleLinkNamespaces", "LinkA", "LinkB"}), "1");
   EXPECT_STREQ(run({"consoleLinkNamespaces", "LinkA", "LinkB"}), "1");
   EXPECT_EQ(ns("LinkB")->getLinkCount(), 2);
   EXPECT_STREQ(run({"consoleUnlinkNamespaces", "LinkA", "LinkB"}), "1");
   EXPECT_EQ(ns("LinkB")->getParent(), ns("LinkA"));
   EXPECT_STREQ(run({"consoleUnlinkNamespaces", "LinkA", "LinkB"}), "1");
   EXPECT_EQ(ns("LinkB")->getParent(), nullptr);
}

TEST_F(NamespaceLinks, ConflictsPrintTheirErrors)
{
   ASSERT_TRUE(Con::linkNamespacesByName("ConfA", "ConfB"));
   // A namespace has one parent at a time. Linking ConfB under ConfC, or unlinking it from ConfC,
   // must fail and leave ConfA in place.
   EXPECT_FALSE(Con::linkNamespacesByName("ConfC", "ConfB"));
   EXPECT_TRUE(ConsoleCapture::get().contains(
       Con::Error, "Error: cannot change namespace parent linkage for ConfB from ConfA to ConfC."));
   EXPECT_FALSE(Con::unlinkNamespacesByName("ConfC", "ConfB"));
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Error,
                                              "Error, cannot unlink namespace parent linkage for ConfB for ConfA."));
   EXPECT_EQ(ns("ConfB")->getParent(), ns("ConfA"));
}

TEST_F(NamespaceLinks, LoopsAreRefused)
{
   ASSERT_TRUE(Con::linkNamespacesByName("LoopA", "LoopB"));
   // LoopA is already the parent of LoopB, so the reverse link would close a circle and a lookup
   // that walks parents would never end. A namespace cannot be its own parent either.
   EXPECT_FALSE(Con::linkNamespacesByName("LoopB", "LoopA"));
   EXPECT_FALSE(Con::linkNamespacesByName("LoopC", "LoopC"));
   EXPECT_EQ(ns("LoopA")->getParent(), nullptr);
}

TEST_F(NamespaceLinks, LookupWalksParentsAndCachesSafely)
{
   // The plus sign turns the lambda into a plain function pointer, which lets addCommand select
   // its overload by the callback's return type.
   Con::addCommand(
       "BaseThing", "speak", +[](SimObject*, int, const char**) -> const char* { return "base"; }, "", 0, 0);
   ASSERT_TRUE(Con::linkNamespacesByName("BaseThing", "DerivedThing"));
   const StringTableEntry speak = StringTable::insert("speak");
   Namespace::Entry* e = ns("DerivedThing")->lookup(speak);
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->mNamespace, ns("BaseThing"));
   // The first lookup found the parent's entry. Adding a command must change the generation, and
   // the same lookup must then find the new entry instead of a remembered one.
   const std::uint32_t gen = Namespace::generation();
   Con::addCommand(
       "DerivedThing", "speak", +[](SimObject*, int, const char**) -> const char* { return "derived"; }, "", 0, 0);
   EXPECT_NE(Namespace::generation(), gen);
   EXPECT_STREQ(ns("DerivedThing")->lookup(speak)->execute(1, std::array<const char*, 1>{"speak"}.data(), nullptr),
                "derived");

   std::vector<Namespace::Entry*> list;
   // The command exists in both namespaces but is listed once, with the entry nearest to the
   // namespace that was asked.
   ns("DerivedThing")->getEntryList(list);
   ASSERT_EQ(list.size(), 1u);
   EXPECT_EQ(list[0]->mNamespace, ns("DerivedThing"));
}

TEST_F(NamespaceLinks, PackagesLayerOverTheirNamespaceAndComeOffInOrder)
{
   Namespace* base = ns("PackThing");
   Con::addCommand(
       "PackThing", "who", +[](SimObject*, int, const char**) -> const char* { return "base"; }, "", 0, 0);
   const StringTableEntry p1 = StringTable::insert("PackOne");
   const StringTableEntry p2 = StringTable::insert("PackTwo");
   const StringTableEntry who = StringTable::insert("who");
   // The package's version is stored under the same namespace name plus the package name, and
   // takes effect only once the package is activated.
   Namespace::find(base->getName(), p1)
       ->addCommand(
           who, +[](SimObject*, int, const char**) -> const char* { return "one"; }, "", 0, 0);
   Namespace::find(base->getName(), p2)
       ->addCommand(
           who, +[](SimObject*, int, const char**) -> const char* { return "two"; }, "", 0, 0);
   const char* argv[] = {"who"};
   // Looks the command up afresh on each call, so it follows every package change below.
   auto call = [&] { return std::string(base->lookup(who)->execute(1, argv, nullptr)); };

   Namespace::activatePackage(p1);
   Namespace::activatePackage(p2);
   EXPECT_EQ(call(), "two");
   // The parent of the package's entry holds the previous layer.
   EXPECT_EQ(std::string(base->getParent()->lookup(who)->execute(1, argv, nullptr)), "one");
   // The link is made while both packages are active. After they come off, PackRoot must be the
   // direct parent, so the link has to attach beneath the layers and not to one of them.
   ASSERT_TRUE(Con::linkNamespacesByName("PackRoot", "PackThing"));
   Namespace::deactivatePackage(p1); // takes PackTwo off too
   EXPECT_EQ(call(), "base");
   EXPECT_FALSE(Namespace::isPackageActive(p2));
   EXPECT_EQ(base->getParent(), ns("PackRoot"));
}

} // namespace

namespace {

TEST_F(ConsoleCalls, ClipboardRoundTrip)
{
   // Goes through the real commands both ways: setClipboard answers "1" on success, and the text
   // must come back unchanged.
   EXPECT_STREQ(run({"setClipboard", "copied text"}), "1");
   EXPECT_STREQ(run({"getClipboard"}), "copied text");
}

} // namespace
