// The class registry and persistent fields, through a small registered test class.
#include "simFixture.h"

#include "console/consoleTypes.h"
#include "console/sim/simObjectTypes.h"
#include "support/tempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each row pairs the stored number with the text scripts see. Lookup ignores case, but reading
// gives the spelling used here, so "high" is stored as 2 and read back as "High".
const EnumTable::Value kModes[] = {{0, "Off"}, {1, "Low"}, {2, "High"}};
const EnumTable kModeTable(kModes);
// Out-of-range values are clamped instead of refused: writing 99 stores 10.
const IRangeValidator kLevelRange(0, 10);

} // namespace

// Registers one field for each kind of registration under test. The members are public so that a
// test can compare the raw storage with what readField returns.
class SimFieldProbe : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(SimFieldProbe);
   static void initPersistFields();

   std::int32_t mLevel = 0;
   bool mLit[4] = {};
   std::int32_t mMode = 0;
   std::uint32_t mFlags = 0;
   // Starts at a value other than the one the test writes, so a refused write of "3" shows as an
   // unchanged 10.
   std::int32_t mVersion = 10;
   StringTableEntry mText = StringTable::insert("");
   StringTableEntry mFile = StringTable::insert("");
   SimObject* mPlain = nullptr;
   SimObject* mSmart = nullptr;
   std::int32_t mFirst = 0;
   std::int32_t mShadow = 0;

   // Returning false keeps the console from storing the value, so the member stays as it was.
   static bool refuse(SimFieldProbe*, const char*) { return false; }
   // Changes only what is read; mText keeps the plain text. The result goes through
   // Con::returnString because a pointer into the temporary std::string would dangle after the
   // return.
   static const char* shout(SimFieldProbe*, const char* data) { return Con::returnString(std::string(data) + "!"); }
};
IMPLEMENT_CONOBJECT(SimFieldProbe);

void SimFieldProbe::initPersistFields()
{
   // Must come first: it puts the SimBase entries at the head of the list, and the registry test
   // checks both that order and the index of the "Light" marker.
   Parent::initPersistFields();
   addGroup("Light", "How it shines.");
   addFieldV("level", TypeS32, FieldOf(SimFieldProbe, mLevel), &kLevelRange, "Brightness.");
   addField("lit", TypeBool, FieldOf(SimFieldProbe, mLit));
   // Shares storage with lit[0], so a write through either name is seen through the other.
   addField("firstLit", TypeBool, FieldOfElement(SimFieldProbe, mLit, 0));
   addEnumField("mode", FieldOf(SimFieldProbe, mMode), kModeTable);
   // The field stands for the single bit 0x4 of mFlags and reads as a bool. Writing "true" to a
   // zero mFlags gives 4.
   addFlagField("blink", FieldOf(SimFieldProbe, mFlags), 0x4);
   endGroup("Light");
   addProtectedField("revision", TypeS32, FieldOf(SimFieldProbe, mVersion), &refuse);
   addProtectedField<SimFieldProbe>("text", TypeString, FieldOf(SimFieldProbe, mText), nullptr, &shout);
   addField("file", TypeFilename, FieldOf(SimFieldProbe, mFile));
   addField("plain", TypeSimObjectPtr, FieldOf(SimFieldProbe, mPlain));
   addField("smart", TypeSimObjectSmartPtr, FieldOf(SimFieldProbe, mSmart));
   addField("twice", TypeS32, FieldOf(SimFieldProbe, mFirst));
   // Same name, other storage. Both entries stay in the field list, but lookup by name stops at
   // the first, so writing "twice" reaches mFirst and leaves mShadow at 0.
   addField("twice", TypeS32, FieldOf(SimFieldProbe, mShadow));
   // Reserves the name without any storage: a write is dropped, a read gives "", and no dynamic
   // field appears in its place.
   addDeprecatedField("retiredSetting");
}

// Adds no fields, so its list must be as long as its parent's. It exists to test inheritance in
// the registry and in script namespaces.
class SimFieldProbeChild : public SimFieldProbe {
   typedef SimFieldProbe Parent;

public:
   DECLARE_CONOBJECT(SimFieldProbeChild);
};
IMPLEMENT_CONOBJECT(SimFieldProbeChild);

namespace {

class SimFieldTest : public SimTest {
protected:
   const char* read(SimObject* o, const char* name, const char* index = nullptr)
   {
      // Fields are looked up by interned name, and interning ignores case, which is why "LEVEL"
      // reads the field registered as "level".
      return o->readField(StringTable::insert(name), index);
   }
   void write(SimObject* o, const char* name, const char* value, const char* index = nullptr)
   {
      o->writeField(StringTable::insert(name), index, value);
   }
};

TEST_F(SimFieldTest, RegistryKnowsClassesFieldsAndHierarchy)
{
   AbstractClassRep* probe = AbstractClassRep::findClassRep("simfieldprobe");
   AbstractClassRep* child = AbstractClassRep::findClassRep("SimFieldProbeChild");
   ASSERT_NE(probe, nullptr);
   ASSERT_NE(child, nullptr);
   EXPECT_EQ(child->getParentClass(), probe);
   EXPECT_TRUE(child->isClass(probe));
   EXPECT_TRUE(child->isClass(SimObject::getStaticClassRep()));
   EXPECT_FALSE(probe->isClass(child));
   EXPECT_FALSE(SimSet::getStaticClassRep()->isClass(probe));
   EXPECT_EQ(child->getFieldList().size(), probe->getFieldList().size()) << "inherits the parent's list";

   // Inherited fields come first, then the class's own, with their group markers.
   std::vector<std::string> names;
   // Group starts and ends are entries in the same list as the fields. The prefixes "+" and "-"
   // make them visible in the comparison.
   for (const auto& f : probe->getFieldList())
      names.push_back(std::string(f.isGroupStart() ? "+" : f.isGroupEnd() ? "-" : "") + f.name);
   EXPECT_EQ(names, (std::vector<std::string>{"+SimBase", "canSaveDynamicFields", "internalName", "-SimBase", "+Light",
                                              "level", "lit", "firstLit", "mode", "blink", "-Light", "revision", "text",
                                              "file", "plain", "smart", "twice", "twice", "retiredSetting"}));
   const auto* lit = probe->findField(StringTable::insert("LIT"));
   ASSERT_NE(lit, nullptr);
   EXPECT_EQ(lit->elementCount, 4u);
   EXPECT_STREQ(lit->groupName, "Light");
   // The four SimBase entries take indices 0 to 3, so index 4 is the start marker of "Light",
   // which carries the group's description.
   EXPECT_STREQ(probe->getFieldList()[4].docs, "How it shines.");

   ConsoleObject* made = AbstractClassRep::createByName("SimFieldProbeChild");
   ASSERT_NE(made, nullptr);
   EXPECT_STREQ(made->getClassName(), "SimFieldProbeChild");
   // createByName only constructs the object. It was never registered, so it is deleted directly
   // and not through deleteObject.
   delete made;
   EXPECT_EQ(AbstractClassRep::createByName("NoSuchClass"), nullptr);

   SimObject* o = make<SimFieldProbeChild>();
   EXPECT_EQ(call(o, {"isMemberOfClass", "simfieldprobe"}), "1");
   EXPECT_EQ(call(o, {"isMemberOfClass", "SimSet"}), "0");
   EXPECT_EQ(call(o, {"getClassName"}), "SimFieldProbeChild");
   EXPECT_EQ(call(o, {"isMethod", "getId"}), "1") << "class namespaces reach SimObject's methods";
   call(o, {"dumpClassHierarchy"});
   EXPECT_EQ(lines(), (std::vector<std::string>{"SimFieldProbeChild ->", "SimFieldProbe ->", "SimObject ->"}));
   o->deleteObject();
}

TEST_F(SimFieldTest, PersistentFieldsReadAndWriteThroughTheirTypes)
{
   auto* o = make<SimFieldProbe>();
   write(o, "level", "7");
   EXPECT_STREQ(read(o, "LEVEL"), "7");
   write(o, "level", "99"); // the validator holds it in range
   EXPECT_EQ(o->mLevel, 10);
   lines();

   write(o, "lit", "1", "2");
   write(o, "lit", "1", "9");  // past the end: ignored
   write(o, "lit", "1", "-1"); // negative: ignored
   EXPECT_STREQ(read(o, "lit", "2"), "1");
   EXPECT_STREQ(read(o, "lit", "9"), "");
   EXPECT_STREQ(read(o, "lit"), "") << "an array read needs an index";
   write(o, "firstLit", "1");
   EXPECT_TRUE(o->mLit[0]) << "the alias writes the array's element";

   write(o, "mode", "high");
   EXPECT_EQ(o->mMode, 2);
   EXPECT_STREQ(read(o, "mode"), "High");
   write(o, "blink", "true");
   EXPECT_EQ(o->mFlags, 0x4u);
   EXPECT_STREQ(read(o, "blink"), "true");

   write(o, "revision", "3");
   EXPECT_EQ(o->mVersion, 10) << "the protected setter refuses";
   write(o, "text", "hi");
   EXPECT_STREQ(read(o, "text"), "hi!") << "the getter shapes what scripts read";
   write(o, "twice", "5");
   EXPECT_EQ(o->mFirst, 5);
   EXPECT_EQ(o->mShadow, 0) << "the first registration of a name wins";
   write(o, "retiredSetting", "1");
   EXPECT_STREQ(read(o, "retiredSetting"), "");
   EXPECT_EQ(o->getDynamicFieldCount(), 0u) << "declared names never become dynamic fields";

   auto* copy = make<SimFieldProbe>();
   // The copy starts with default values, so mode 2 and a lit third element can only have come
   // from o.
   copy->copyFieldsFrom(o);
   EXPECT_EQ(copy->mMode, 2);
   EXPECT_TRUE(copy->mLit[2]);
   o->deleteObject();
   copy->deleteObject();
}

TEST_F(SimFieldTest, ObjectReferenceFields)
{
   auto* holder = make<SimFieldProbe>();
   SimObject* target = make("RefTarget");
   SimObject* unnamed = make();
   write(holder, "plain", "RefTarget");
   write(holder, "smart", "RefTarget");
   EXPECT_STREQ(read(holder, "plain"), "RefTarget");
   EXPECT_STREQ(read(holder, "smart"), "RefTarget");
   // Both fields hold the same target, but only the smart one is cleared by the deletion.
   target->deleteObject();
   EXPECT_EQ(holder->mSmart, nullptr);
   // The pointer is compared and never followed, since its object is already gone.
   EXPECT_NE(holder->mPlain, nullptr) << "a plain reference keeps its stale value";
   EXPECT_STREQ(read(holder, "plain"), "") << "but reading it never reaches the dead object";
   EXPECT_STREQ(read(holder, "smart"), "");

   // An object without a name is written and read back by its id.
   write(holder, "plain", unnamed->getIdString());
   EXPECT_STREQ(read(holder, "plain"), unnamed->getIdString());
   write(holder, "smart", unnamed->getIdString());
   holder->deleteObject(); // its registered reference leaves with it
   unnamed->deleteObject();
}

TEST_F(SimFieldTest, SaveWritesEscapedScriptBetweenMarkers)
{
   // Scripts may save only into the user data folder.
   TestSupport::TempFolder folder{"mw_sim_save"};
   folder.useAsBaseFolders();
   const std::string file = folder / "probe.cs";
   {
      std::ofstream out(file, std::ios::binary);
      // The file already holds a marked block. Saving must replace what lies between the markers
      // and keep the lines around them. Binary mode keeps the "\r\n" endings exactly as written on
      // each platform.
      out << "// kept above\r\n//--- OBJECT WRITE BEGIN ---\r\nold text\r\n//--- OBJECT WRITE END ---\r\n// kept below\r\n";
   }

   SimGroup* group = make<SimGroup>("SaveGroup");
   auto* probe = make<SimFieldProbe>("Probe");
   group->addObject(probe);
   write(probe, "level", "3");
   write(probe, "lit", "1", "1");
   write(probe, "text", "say \"hi\"\n");
   // No field is registered as "note", so this makes a dynamic field. It is saved after the
   // registered ones, with a deeper indent.
   write(probe, "note", "tab\there");
   ASSERT_EQ(call(group, {"save", file.c_str()}), "1");

   std::ifstream in(file, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   // Fields that read as empty, such as file, plain and smart, are left out, while zeros and
   // "false" are written. Protected fields are saved as their getter returns them, so the "!" that
   // shout adds lands after the escaped newline.
   const std::string expected = "// kept above\r\n"
                                "//--- OBJECT WRITE BEGIN ---\r\n"
                                "new SimGroup(SaveGroup) {\r\n"
                                "   canSaveDynamicFields = \"1\";\r\n"
                                "\r\n"
                                "   new SimFieldProbe(Probe) {\r\n"
                                "      canSaveDynamicFields = \"1\";\r\n"
                                "      level = \"3\";\r\n"
                                "      lit[0] = \"0\";\r\n"
                                "      lit[1] = \"1\";\r\n"
                                "      lit[2] = \"0\";\r\n"
                                "      lit[3] = \"0\";\r\n"
                                "      firstLit = \"0\";\r\n"
                                "      mode = \"Off\";\r\n"
                                "      blink = \"false\";\r\n"
                                "      revision = \"10\";\r\n"
                                "      text = \"say \\\"hi\\\"\\n!\";\r\n"
                                // A name registered twice is written once.
                                "      twice = \"0\";\r\n"
                                "         note = \"tab\\there\";\r\n"
                                "   };\r\n"
                                "};\r\n"
                                "//--- OBJECT WRITE END ---\r\n"
                                "// kept below\r\n";
   EXPECT_EQ(text.str(), expected);
   // The variable must be empty again once the save is over.
   EXPECT_STREQ(Con::getVariable("$DocRoot"), "");
   // The group owns the probe, so this deletes both.
   group->deleteObject();
}

} // namespace
