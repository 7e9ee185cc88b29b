// ScriptObject, ScriptGroup and ScriptClass: namespace links, callbacks and class libraries.

#include "simFixture.h"

#include "console/consoleNamespace.h"
#include "console/sim/scriptObjects.h"

namespace {

// Follows script objects from registration to deletion and checks the namespace links they make
// and undo. makeScripted writes the class fields and then registers the object, after which the
// tests look at parents, link counts and method answers. The onAdd and onRemove commands append to
// this list, which outlives a test and has to be cleared before its contents are compared.
// Namespaces are shared by the tests too, so links left behind by one could change the answers of
// another.
std::vector<std::string> gCallbacks;

} // namespace

namespace {

// Registers small commands on made-up namespaces. whoAmI exists on both the class and the name
// namespace, so its answer tells which one was searched first, while superOnly can be reached only
// through the superclass.
class ScriptObjects : public SimTest {
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      Con::addCommand("TestSoClass", "whoAmI", StringCallback([](SimObject*, int, const char**) { return "class"; }),
                      "", 2, 2);
      Con::addCommand("TestSoSuper", "superOnly", StringCallback([](SimObject*, int, const char**) { return "super"; }),
                      "", 2, 2);
      Con::addCommand("TestSoNamed", "whoAmI", StringCallback([](SimObject*, int, const char**) { return "named"; }),
                      "", 2, 2);
      // argv[1] is the id of the object the callback is for, which is how the tests match an entry
      // to its object.
      Con::addCommand("TestSoClass", "onAdd", VoidCallback([](SimObject*, int, const char** argv) {
                         gCallbacks.push_back(std::string("onAdd ") + argv[1]);
                      }),
                      "", 2, 2);
      Con::addCommand("TestSoClass", "onRemove", VoidCallback([](SimObject*, int, const char** argv) {
                         gCallbacks.push_back(std::string("onRemove ") + argv[1]);
                      }),
                      "", 2, 2);
   }
   // Makes, sets up and registers an object of type T; a null argument leaves out that field or
   // the name. The caller deletes the object.
   template <class T> T* makeScripted(const char* name, const char* cls, const char* super)
   {
      T* object = new T;
      // The fields are written before registration because that is when the links are made from
      // them.
      if (cls)
         object->writeField(StringTable::insert("class"), nullptr, cls);
      if (super)
         object->writeField(StringTable::insert("superClass"), nullptr, super);
      // A failed registration is reported, but the pointer is still returned and the test goes on.
      EXPECT_TRUE(name ? object->registerObjectWithName(name) : object->registerObject());
      return object;
   }
   static Namespace* ns(const char* name) { return Con::lookupNamespace(name); }
};

TEST_F(ScriptObjects, MethodsAreFoundThroughNameClassAndSuperclass)
{
   // Builds the chain TestSoNamed, TestSoClass, TestSoSuper, ScriptObject, each the child of the
   // next. A method is looked up along it from the left, so the object's name wins over its class.
   ScriptObject* obj = makeScripted<ScriptObject>("TestSoNamed", "TestSoClass", "TestSoSuper");
   EXPECT_EQ(call(obj, {"whoAmI"}), "named");
   EXPECT_EQ(call(obj, {"superOnly"}), "super");
   EXPECT_EQ(call(obj, {"getId"}), obj->getIdString());
   EXPECT_EQ(ns("TestSoNamed")->getParent(), ns("TestSoClass"));
   EXPECT_EQ(ns("TestSoClass")->getParent(), ns("TestSoSuper"));
   EXPECT_EQ(ns("TestSoSuper")->getParent(), ns("ScriptObject"));

   obj->deleteObject();
   // Deletion takes the whole chain apart. Other tests reuse TestSoClass and TestSoSuper and would
   // otherwise start with these parents.
   EXPECT_EQ(ns("TestSoNamed")->getParent(), nullptr);
   EXPECT_EQ(ns("TestSoClass")->getParent(), nullptr);
   EXPECT_EQ(ns("TestSoSuper")->getParent(), nullptr);
}

TEST_F(ScriptObjects, CallbacksCarryTheId)
{
   // Other tests also register objects of TestSoClass, and their callbacks land in the same list.
   gCallbacks.clear();
   ScriptObject* obj = makeScripted<ScriptObject>(nullptr, "TestSoClass", nullptr);
   // Copied because the object, and the text it owns, are gone by the time the list is compared.
   const std::string id = obj->getIdString();
   EXPECT_EQ(call(obj, {"whoAmI"}), "class");
   obj->deleteObject();
   EXPECT_EQ(gCallbacks, (std::vector<std::string>{"onAdd " + id, "onRemove " + id}));
}

TEST_F(ScriptObjects, SharedClassLinkIsCountedPerObject)
{
   ScriptObject* a = makeScripted<ScriptObject>(nullptr, "TestSoShared", nullptr);
   ScriptObject* b = makeScripted<ScriptObject>(nullptr, "TestSoShared", nullptr);
   // Both objects ask for the same link, so it is made once and counted twice. The first deletion
   // lowers the count to 1 and keeps the parent; the second removes it.
   EXPECT_EQ(ns("TestSoShared")->getLinkCount(), 2);
   a->deleteObject();
   EXPECT_EQ(ns("TestSoShared")->getParent(), ns("ScriptObject"));
   EXPECT_EQ(ns("TestSoShared")->getLinkCount(), 1);
   b->deleteObject();
   EXPECT_EQ(ns("TestSoShared")->getParent(), nullptr);
}

TEST_F(ScriptObjects, RefusedLinkIsSkippedAndNotUndone)
{
   // The class is already a child of another namespace: the link is refused, the object
   // still registers and answers through the superclass, and removal leaves the foreign link.
   ASSERT_TRUE(Con::linkNamespacesByName("TestSoForeign", "TestSoTaken"));
   ScriptObject* obj = makeScripted<ScriptObject>(nullptr, "TestSoTaken", "TestSoSuper");
   EXPECT_TRUE(obj->isProperlyAdded());
   EXPECT_EQ(call(obj, {"superOnly"}), "super");
   obj->deleteObject();
   EXPECT_EQ(ns("TestSoTaken")->getParent(), ns("TestSoForeign"));
   EXPECT_EQ(ns("TestSoSuper")->getParent(), nullptr);
   // This link was made by hand, so no object's removal undoes it.
   Con::unlinkNamespacesByName("TestSoForeign", "TestSoTaken");
}

TEST_F(ScriptObjects, ScriptGroupOwnsMembersAndLinksOverItsRoot)
{
   ScriptGroup* group = makeScripted<ScriptGroup>(nullptr, "TestSoGroupClass", nullptr);
   EXPECT_EQ(ns("TestSoGroupClass")->getParent(), ns("ScriptGroup"));
   SimObject* member = make<SimObject>();
   group->addObject(member);
   // Taken before the group goes, as deleting the group deletes its members and leaves the pointer
   // dangling.
   const SimObjectId memberId = member->getId();
   group->deleteObject();
   EXPECT_EQ(Sim::findObjectById(memberId), nullptr);
   EXPECT_EQ(ns("TestSoGroupClass")->getParent(), nullptr);
}

TEST_F(ScriptObjects, ScriptClassFilesIntoLibraries)
{
   SimGroup* classes = Sim::getScriptClassGroup();
   ASSERT_NE(classes, nullptr);
   // The group may already hold entries, so the test compares growth and not a fixed size.
   const std::uint32_t before = classes->size();

   ScriptClass* loose = new ScriptClass;
   ASSERT_TRUE(loose->registerObject());
   EXPECT_EQ(loose->getGroup(), classes);

   ScriptClass* first = new ScriptClass;
   first->writeField(StringTable::insert("libraryName"), nullptr, "Weapons");
   ASSERT_TRUE(first->registerObjectWithName("SwordClass"));
   SimGroup* library = first->getGroup();
   ASSERT_NE(library, nullptr);
   EXPECT_EQ(library->getGroup(), classes);
   EXPECT_STREQ(library->getInternalName(), "Weapons");

   // Discards what has been printed so far, so that the check below sees only the output of
   // registering the second class.
   lines();
   ScriptClass* second = new ScriptClass;
   second->writeField(StringTable::insert("libraryName"), nullptr, "Weapons");
   ASSERT_TRUE(second->registerObjectWithName("AxeClass"));
   EXPECT_EQ(second->getGroup(), library);
   EXPECT_TRUE(lines().empty());
   // Two new direct entries: the loose class and the Weapons library. Both named classes sit
   // inside that library, and the second reused it instead of making another.
   EXPECT_EQ(classes->size(), before + 2);
}

} // namespace

TEST_F(ScriptObjects, AnObjectKeepsTheSpellingItWasDeclaredWith)
{
   // The same names interned before in other spellings: a function's parameter, a plain text.
   Con::evaluate("function mwSpellingProbe(%quirkprobeparam) { return %QuirkProbeParam; }", false, "test");
   // Puts an upper-case spelling in the table first. Names there match in any case, so the later
   // declaration finds this entry, and the object has to keep its own spelling apart from it.
   StringTable::insert("QUIRKPROBETEXT");
   for (const char* name : {"QuirkProbeParam", "QuirkProbeText"}) {
      const std::string text = std::string("%o = new ScriptObject(") + name + "); return %o.getName();";
      EXPECT_EQ(std::string(Con::evaluate(text.c_str(), false, "test")), name);
      // Found by any spelling, as before.
      SimObject* object = Sim::findObjectByName(StringTable::insert(name));
      ASSERT_NE(object, nullptr) << name;
      EXPECT_STREQ(object->getDeclaredName(), name);
      object->deleteObject();
   }
   // The function's parameter and its use differ in case and still mean one local, even after an
   // object was declared with a third spelling.
   EXPECT_EQ(std::string(Con::evaluate("return mwSpellingProbe(7);", false, "test")), "7");
}
