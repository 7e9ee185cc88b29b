// The script library seen from script text: exec and compile with their compiled-file rules,
// and one table per function family run through the real console.

#include "interpFixture.h"

#include "console/scriptObjects.h"
#include "platformSDL/platformFolders.h"

#include <filesystem>
#include <fstream>

namespace {

class ScriptLibrary : public InterpTest {
protected:
   void SetUp() override
   {
      InterpTest::SetUp();
      char pattern[] = "/tmp/mw_conlib_XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      mFolder = pattern;
      Platform::overrideBaseFolders(mFolder.string(), mFolder.string());
      Con::setVariable("$Scripts::ignoreDSOs", "0");
      Con::setVariable("$KORUB::SaveGame::extension", "sav");
      Con::setVariable("$KORUB::SaveGame::ep2extension", "sv2");
   }
   void TearDown() override
   {
      Platform::overrideBaseFolders("", "");
      std::error_code ec;
      std::filesystem::remove_all(mFolder, ec);
      InterpTest::TearDown();
   }
   void write(const std::string& rel, const std::string& text)
   {
      std::filesystem::create_directories((mFolder / rel).parent_path());
      std::ofstream(mFolder / rel, std::ios::binary) << text;
   }
   bool exists(const std::string& rel) const { return std::filesystem::exists(mFolder / rel); }
   std::uint32_t versionOf(const std::string& rel) const
   {
      std::ifstream in(mFolder / rel, std::ios::binary);
      std::uint32_t v = 0;
      in.read(reinterpret_cast<char*>(&v), 4);
      return v;
   }

   std::filesystem::path mFolder;
};

TEST_F(ScriptLibrary, ExecCompilesBesideTheSourceAndRunsTheCompiledFile)
{
   write("scripts/a.cs", "$ranA = $ranA + 1;");
   EXPECT_EQ(eval("return exec(\"scripts/a.cs\");"), "1");
   EXPECT_EQ(var("$ranA"), "1");
   EXPECT_TRUE(exists("scripts/a.cs.dso"));
   EXPECT_EQ(versionOf("scripts/a.cs.dso"), 36u);
   // The compiled file alone is enough once it exists.
   std::filesystem::remove(mFolder / "scripts/a.cs");
   EXPECT_EQ(eval("return exec(\"scripts/a.cs\");"), "1");
   EXPECT_EQ(var("$ranA"), "2");
}

struct SourceOnlyCase {
   const char* label;
   const char* file;
   bool ignoreDSOs;
};

class ExecFromSource : public ScriptLibrary, public ::testing::WithParamInterface<SourceOnlyCase> {};

TEST_P(ExecFromSource, RunsAndLeavesNoCompiledFile)
{
   const SourceOnlyCase& c = GetParam();
   Con::setBoolVariable("$Scripts::ignoreDSOs", c.ignoreDSOs);
   write(c.file, "$ranSource = \"yes\";");
   EXPECT_EQ(eval(std::string("return exec(\"") + c.file + "\");"), "1");
   EXPECT_EQ(var("$ranSource"), "yes");
   EXPECT_FALSE(exists(std::string(c.file) + ".dso"));
   EXPECT_FALSE(exists(std::string(c.file) + ".edso"));
}

INSTANTIATE_TEST_SUITE_P(Rules, ExecFromSource,
                         ::testing::Values(SourceOnlyCase{"prefs", "prefs.cs", false},
                                           SourceOnlyCase{"prefsInFolder", "client/prefs.cs", false},
                                           SourceOnlyCase{"savedGame", "saves/slot1.SAV", false},
                                           SourceOnlyCase{"savedGameEp2", "saves/slot1.sv2", false},
                                           SourceOnlyCase{"ignoreDSOs", "scripts/any.cs", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptLibrary, OldCompiledFilesAreIgnoredAndReplaced)
{
   for (std::uint32_t version : {35u, 37u}) {
      write("old.cs", "$oldRan = " + std::to_string(version) + ";");
      {
         std::ofstream out(mFolder / "old.cs.dso", std::ios::binary);
         out.write(reinterpret_cast<const char*>(&version), 4);
      }
      lines();
      EXPECT_EQ(eval("return exec(\"old.cs\");"), "1");
      EXPECT_EQ(var("$oldRan"), std::to_string(version));
      EXPECT_TRUE(
          has(lines(), "exec: Found an old DSO (old.cs.dso, ver " + std::to_string(version) + " < 36), ignoring"));
      EXPECT_EQ(versionOf("old.cs.dso"), 36u);
   }
}

TEST_F(ScriptLibrary, UnwritableCompiledFileStillRunsTheSource)
{
   write("ro.cs", "$roRan = 1;");
   std::filesystem::create_directories(mFolder / "ro.cs.dso"); // a folder where the file would go
   EXPECT_EQ(eval("return exec(\"ro.cs\");"), "1");
   EXPECT_EQ(var("$roRan"), "1");
   EXPECT_TRUE(has(lines(), "exec: Missing ro.cs"));
}

TEST_F(ScriptLibrary, ExecFailures)
{
   write("broken.cs", "this is not { script");
   EXPECT_EQ(eval("return exec(\"broken.cs\");"), "0");
   EXPECT_FALSE(exists("broken.cs.dso"));
   EXPECT_EQ(eval("return exec(\"missing.cs\");"), "0");
   EXPECT_TRUE(has(lines(), "exec: Invalid script file missing.cs"));
   EXPECT_EQ(eval("return exec(\"noextension\");"), "0");
   EXPECT_TRUE(has(lines(), "exec: invalid script file name noextension"));
   // ".." above a script that has no folder cannot be expanded: the argument is named.
   Con::evaluate("$climb = exec(\"../up.cs\");", false, "top.cs");
   EXPECT_EQ(var("$climb"), "0");
   EXPECT_TRUE(has(lines(), "exec: invalid script file name ../up.cs"));
}

TEST_F(ScriptLibrary, CompileReadsOnlyTheArchives)
{
   write("loose.cs", "$x = 1;");
   EXPECT_EQ(eval("return compile(\"loose.cs\");"), "0");
   EXPECT_TRUE(has(lines(), "compile: invalid script file loose.cs."));
   EXPECT_FALSE(exists("loose.cs.dso"));
}

struct ScriptCase {
   const char* label;
   const char* script; // evaluated; its return value is compared
   const char* expected;
};

class ScriptFamilies : public ScriptLibrary, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptFamilies, ReturnsExpected)
{
   EXPECT_EQ(eval(GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Stock, ScriptFamilies,
    ::testing::Values(
        ScriptCase{"wordSeparators", "return getWord(\"a b\\tc\\nd\", 2) @ getWordCount(\"a b\\tc\\nd\");", "c4"},
        ScriptCase{"fieldSeparators", "return getField(\"a b\\tc\", 0) @ \"|\" @ getFieldCount(\"a b\\tc\\nd\");",
                   "a b|3"},
        ScriptCase{"recordSeparators", "return getRecord(\"a\\tb\\nc\", 0) @ \"|\" @ getRecordCount(\"a\\tb\\nc\");",
                   "a\tb|2"},
        ScriptCase{"setAndRemove", "return removeWord(setWord(\"a b c\", 1, \"x\"), 0);", "x c"},
        ScriptCase{"hsvToRgb", "return HSV2RGBI(\"0 1 1\");", "255 0 0 255"},
        ScriptCase{"rgbToHsv", "return RGBI2HSV(255, 0, 0);", "0 1 1 1"},
        ScriptCase{"evalAndCall", "return eval(\"return strlen(\\\"abc\\\");\") @ call(\"strupr\", \"q\");", "3Q"},
        ScriptCase{"nextTokenInFunction",
                   "function nt(%s) { %r = NextToken(%s, \"tok\", \" \"); return %tok @ \"/\" @ %r; } return nt(\"  "
                   "one two\");",
                   "one/two"},
        ScriptCase{"fileNames", "return fileBase(\"a/b.cs\") @ fileExt(\"a/b.cs\") @ filePath(\"a/b.cs\");", "b.csa"},
        ScriptCase{"taggedStrings", "%t = 'hello'; return detag(%t) @ (getTag(%t) > 0);", "hello1"},
        ScriptCase{"scriptObjectClass",
                   "function SoBar::hi(%this) { return \"hi\" @ (%this == Foo.getId()); }"
                   "new ScriptObject(Foo) { class = \"SoBar\"; }; %r = Foo.hi(); Foo.delete(); return %r;",
                   "hi1"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
