// The script library seen from script text: exec and compile with their compiled-file rules,
// and one table per function family run through the real console.

#include "interpFixture.h"

#include "console/script/codeBlock.h"
#include "console/sim/scriptObjects.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "game/core/gameInterface.h"
#include "platformSDL/platformFolders.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

// Gives each test a temporary folder that serves as both base folders, with helpers to write
// scripts and inspect the compiled files beside them. Paths given to the helpers are relative to
// that folder, as are those given to exec.
class ScriptLibrary : public InterpTest {
protected:
   void SetUp() override
   {
      InterpTest::SetUp();
      // mkdtemp replaces the X characters in place, so this must be a writable array and not a
      // pointer to a literal.
      char pattern[] = "/tmp/mw_conlib_XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      mFolder = pattern;
      Platform::overrideBaseFolders(mFolder.string(), mFolder.string());
      // Set again for every test because ExecFromSource switches it on. The two extensions decide
      // which files count as saved games in the source-only cases.
      Con::setVariable("$Scripts::ignoreDSOs", "0");
      Con::setVariable("$KORUB::SaveGame::extension", "sav");
      Con::setVariable("$KORUB::SaveGame::ep2extension", "sv2");
   }
   void TearDown() override
   {
      Platform::overrideBaseFolders("", "");
      // With an error code, a failed removal does not throw out of TearDown, so the base class
      // still gets its turn.
      std::error_code ec;
      std::filesystem::remove_all(mFolder, ec);
      InterpTest::TearDown();
   }
   void write(const std::string& rel, const std::string& text)
   {
      // Creates the folders a relative path needs; an output file stream does not create them and
      // would fail without a word.
      std::filesystem::create_directories((mFolder / rel).parent_path());
      std::ofstream(mFolder / rel, std::ios::binary) << text;
   }
   bool exists(const std::string& rel) const { return std::filesystem::exists(mFolder / rel); }
   std::uint32_t versionOf(const std::string& rel) const
   {
      std::ifstream in(mFolder / rel, std::ios::binary);
      // The version is the first four bytes, in the machine's byte order. A missing file leaves 0,
      // which no test expects, so it shows up as a failure.
      std::uint32_t v = 0;
      in.read(reinterpret_cast<char*>(&v), 4);
      return v;
   }

   std::filesystem::path mFolder;
};

TEST_F(ScriptLibrary, ExecCompilesBesideTheSourceAndRunsTheCompiledFile)
{
   // The script adds to the variable instead of setting it, so the value counts the runs: 1 from
   // the source, then 2 once the source is gone.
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

// One kind of script that exec must run without leaving a compiled file; label becomes the test's
// name.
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
   // Both compiled extensions are checked, so nothing may be left under either name.
   EXPECT_FALSE(exists(std::string(c.file) + ".dso"));
   EXPECT_FALSE(exists(std::string(c.file) + ".edso"));
}

// Preference files are excluded in any folder tested here, and saved games by extension. "SAV"
// against the configured "sav" shows that case does not matter. The last case is an ordinary
// script, kept from being compiled by the setting alone.
INSTANTIATE_TEST_SUITE_P(Rules, ExecFromSource,
                         ::testing::Values(SourceOnlyCase{"prefs", "prefs.cs", false},
                                           SourceOnlyCase{"prefsInFolder", "client/prefs.cs", false},
                                           SourceOnlyCase{"savedGame", "saves/slot1.SAV", false},
                                           SourceOnlyCase{"savedGameEp2", "saves/slot1.sv2", false},
                                           SourceOnlyCase{"ignoreDSOs", "scripts/any.cs", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptLibrary, OldCompiledFilesAreIgnoredAndReplaced)
{
   // One version on each side of 36: a higher one is refused just like a lower one. Each round
   // writes a source with its own value, so $oldRan shows that this round's source ran.
   for (std::uint32_t version : {35u, 37u}) {
      write("old.cs", "$oldRan = " + std::to_string(version) + ";");
      {
         // The stream lives in its own block so that the four bytes are on disk before exec opens
         // the file. The file holds a version and nothing else.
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

TEST_F(ScriptLibrary, CorruptCompiledFileNewerThanItsSourceIsReplacedFromIt)
{
   const std::uint32_t version = 36;
   const std::string header(reinterpret_cast<const char*>(&version), 4);
   // All three start with the accepted version, so the version check alone cannot refuse them: one
   // ends there, one goes on with plain text, and one has the letters MWSC followed by 0xff bytes.
   const std::string corruptions[] = {header, header + "garbage that is no code block",
                                      header + "MWSC\xff\xff\xff\xff"};
   for (const std::string& bytes : corruptions) {
      write("bad.cs", "$badRan = $badRan + 1;");
      write("bad.cs.dso", bytes);
      const auto sourceTime = std::filesystem::last_write_time(mFolder / "bad.cs");
      // Ten seconds newer than the source, so the compiled file cannot be refused for its age and
      // its contents have to be found bad.
      std::filesystem::last_write_time(mFolder / "bad.cs.dso", sourceTime + std::chrono::seconds(10));
      // Starting at 0 makes the value a count: the first exec must run the source exactly once,
      // giving 1, and the second the rewritten file, giving 2.
      Con::setVariable("$badRan", "0");
      lines();
      EXPECT_EQ(eval("return exec(\"bad.cs\");"), "1");
      EXPECT_EQ(var("$badRan"), "1");
      EXPECT_TRUE(has(lines(), "bad.cs is not a valid compiled script"));
      // Rewritten whole: the next run reads it without a word.
      EXPECT_EQ(versionOf("bad.cs.dso"), 36u);
      EXPECT_GT(std::filesystem::file_size(mFolder / "bad.cs.dso"), bytes.size());
      EXPECT_EQ(eval("return exec(\"bad.cs\");"), "1");
      EXPECT_EQ(var("$badRan"), "2");
      EXPECT_FALSE(has(lines(), "not a valid compiled script"));
   }
   // Without its source a corrupt compiled file fails with its own error only.
   write("lone.cs.dso", header + "garbage");
   EXPECT_EQ(eval("return exec(\"lone.cs\");"), "0");
   // Kept in a variable because lines() hands the output over once, and two checks need it.
   const std::vector<std::string> printed = lines();
   EXPECT_TRUE(has(printed, "lone.cs is not a valid compiled script"));
   EXPECT_FALSE(has(printed, "exec: Invalid script file"));
}

// A compiled file of an earlier build (same version word, our earlier mark) is never run: its
// source replaces it.
TEST_F(ScriptLibrary, CompiledFileOfAnEarlierBuildIsCompiledAgain)
{
   // Adds 1 and then 10 in each of three turns, so a complete run from 0 gives 31 and a partial
   // run would give something else.
   write("early.cs", "$earlyRan = $earlyRan + 1; for (%i = 0; %i < 3; %i++) $earlyRan = $earlyRan + 10;");
   EXPECT_EQ(eval("return exec(\"early.cs\");"), "1");
   std::string bytes;
   {
      std::ifstream in(mFolder / "early.cs.dso", std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
   }
   ASSERT_GT(bytes.size(), 8u);
   // The mark is the second four-byte word, right after the version. Only this word is changed in
   // an otherwise good file, so the mark alone must cause the refusal.
   const std::uint32_t earlier = CodeBlock::kEarlierMark;
   bytes.replace(4, 4, reinterpret_cast<const char*>(&earlier), 4);
   write("early.cs.dso", bytes);
   const auto sourceTime = std::filesystem::last_write_time(mFolder / "early.cs");
   std::filesystem::last_write_time(mFolder / "early.cs.dso", sourceTime + std::chrono::seconds(10));
   Con::setVariable("$earlyRan", "0");
   lines();
   EXPECT_EQ(eval("return exec(\"early.cs\");"), "1");
   EXPECT_EQ(var("$earlyRan"), "31");
   EXPECT_TRUE(has(lines(), "made by an earlier build"));
   std::ifstream again(mFolder / "early.cs.dso", std::ios::binary);
   // Reads version and mark together: the replacement must carry the current mark, or each later
   // run would compile it again.
   std::uint32_t words[2] = {};
   again.read(reinterpret_cast<char*>(words), sizeof words);
   EXPECT_EQ(words[0], 36u);
   EXPECT_EQ(words[1], CodeBlock::kFormatMark);
}

// A compiled file left in the user folder from before its archive was replaced must not run
// in place of the archive's newer source; one newer than the archive still runs.
TEST_F(ScriptLibrary, LooseCompiledFileOlderThanTheArchiveHoldingItsSourceIsCompiledAgain)
{
   // The compiled file of an earlier source, which then goes.
   write("scripts/p.cs", "$packRan = 1;");
   // Compiles the first source, which sets 1. The loose source is then removed, leaving the
   // archive below as the only place that holds one.
   EXPECT_EQ(eval("return exec(\"scripts/p.cs\");"), "1");
   std::filesystem::remove(mFolder / "scripts/p.cs");
   // Kept in memory because the compiled file is written out again for each case.
   const std::string earlierCompiled = [&] {
      std::ifstream in(mFolder / "scripts/p.cs.dso", std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }();

   ArchiveWriter writer;
   // The archive's script sets 2 where the earlier one set 1, so the variable tells which of them
   // ran.
   const std::string source = "$packRan = 2;";
   ASSERT_TRUE(writer.add("scripts/p.cs", std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()),
                          ArchiveFormat::Deflate));
   const std::string archive = (mFolder / "pack.qxa").string();
   std::string error;
   ASSERT_TRUE(writer.writeFile(archive, error)) << error;
   ASSERT_TRUE(ArchiveMgr::getShared()->mount(archive.c_str(), false));
   // The time of the archive file on disk is the reference for both cases, standing in for a time
   // of the script inside it.
   const auto archiveTime = std::filesystem::last_write_time(archive);

   struct Case {
      std::chrono::seconds compiledAge;
      // A positive age means older than the archive. At 100 seconds older the archive's source is
      // compiled and gives 2; at -100 the file is newer and still runs, giving 1.
      const char* ran;
   } cases[] = {{std::chrono::seconds(100), "2"}, {std::chrono::seconds(-100), "1"}};
   for (const Case& c : cases) {
      // Restores the earlier compiled code, since the first case replaces it with one made from
      // the archive's source.
      write("scripts/p.cs.dso", earlierCompiled);
      std::filesystem::last_write_time(mFolder / "scripts/p.cs.dso", archiveTime - c.compiledAge);
      Con::setVariable("$packRan", "0");
      EXPECT_EQ(eval("return exec(\"scripts/p.cs\");"), "1");
      EXPECT_EQ(var("$packRan"), c.ran) << "compiled file " << c.compiledAge.count() << " s older than the archive";
   }
   // The archive manager is shared and outlives the test, while the archive file goes with the
   // temporary folder, so it must be unmounted here.
   ArchiveMgr::getShared()->unmount(archive.c_str());
}

TEST_F(ScriptLibrary, UnwritableCompiledFileStillRunsTheSource)
{
   write("ro.cs", "$roRan = 1;");
   std::filesystem::create_directories(mFolder / "ro.cs.dso"); // a folder where the file would go
   // Failing to store the compiled form costs only a message: the source still runs and exec still
   // answers "1".
   EXPECT_EQ(eval("return exec(\"ro.cs\");"), "1");
   EXPECT_EQ(var("$roRan"), "1");
   EXPECT_TRUE(has(lines(), "exec: Missing ro.cs"));
}

TEST_F(ScriptLibrary, ExecFailures)
{
   // A source that does not parse makes exec answer "0" and leaves no compiled file that a later
   // run could pick up.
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
   // The file is on disk where exec would find it, yet compile refuses it and writes nothing
   // beside it.
   write("loose.cs", "$x = 1;");
   EXPECT_EQ(eval("return compile(\"loose.cs\");"), "0");
   EXPECT_TRUE(has(lines(), "compile: invalid script file loose.cs."));
   EXPECT_FALSE(exists("loose.cs.dso"));
}

TEST_F(ScriptLibrary, CompiledFilesLandWholeInTheUserFolder)
{
   // Two separate folders here, unlike the shared one from SetUp, so the test can see which of
   // them receives the compiled file.
   const std::filesystem::path user = mFolder / "user", work = mFolder / "work";
   std::filesystem::create_directories(work);
   Platform::overrideBaseFolders(user.string(), work.string());
   CodeBlock block;
   EXPECT_TRUE(block.compile("out/c.cs.dso", "c.cs", "$c = 1;"));
   EXPECT_EQ(versionOf("user/out/c.cs.dso"), 36u);
   EXPECT_FALSE(exists("work/out/c.cs.dso"));
   EXPECT_FALSE(std::filesystem::exists("out/c.cs.dso")); // never the process's current folder
   // Text that does not parse leaves the old compiled file as it was.
   const auto before = std::filesystem::file_size(user / "out/c.cs.dso");
   // The text has to be parsed before the old file is touched; the unchanged size stands for an
   // unchanged file.
   EXPECT_FALSE(block.compile("out/c.cs.dso", "c.cs", "function ("));
   EXPECT_EQ(std::filesystem::file_size(user / "out/c.cs.dso"), before);
   // A place that cannot take the file answers false and leaves nothing beside it.
   std::filesystem::create_directories(user / "out/taken.cs.dso");
   // A folder already has the target's name, so the file cannot be put there and compile must
   // report it.
   EXPECT_FALSE(block.compile("out/taken.cs.dso", "taken.cs", "$t = 1;"));
   // Two entries are the good c.cs.dso and the folder taken.cs.dso. A third would be a partly
   // written file left behind by the failed attempt.
   EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user / "out"), {}), 2);
}

// The event journal around exec: journaled runs record their text and replay it from the
// journal, whatever the disk holds by then.
class ExecJournal : public ScriptLibrary {
protected:
   std::string journalPath() const { return (mFolder / "session.jrn").string(); }
   // What the recording holds so far (it replaces the file when it ends).
   static std::uintmax_t journalSize()
   {
      // There is no stream when nothing is being recorded, and that counts as size 0.
      Stream* journal = GameInterface::getJournalStream();
      return journal ? journal->getStreamSize() : 0;
   }
};

TEST_F(ExecJournal, JournaledRunsRecordTheirTextAndReplayIt)
{
   // outer.cs reaches inner.cs by a path relative to itself and sets its own variable afterwards,
   // so "recorded" in both shows that the nested run finished and control came back.
   write("j/outer.cs", "exec(\"./inner.cs\"); $jOuter = \"recorded\";");
   write("j/inner.cs", "$jInner = \"recorded\";");
   write("j/plain.cs", "$jPlain = 1;");
   {
      // The recording ends with this block, when game is destroyed. It must be over before the
      // same path is opened for replay below.
      GameInterface game;
      ASSERT_TRUE(game.startJournalSave(journalPath().c_str()));
      // Not journaled: nothing recorded, compiled as usual.
      EXPECT_EQ(eval("return exec(\"j/plain.cs\");"), "1");
      EXPECT_EQ(journalSize(), 0u);
      EXPECT_TRUE(exists("j/plain.cs.dso"));
      // Journaled with everything it runs, from source only.
      EXPECT_EQ(eval("return exec(\"j/outer.cs\", 0, 1);"), "1");
      // A failed run is recorded too, so that replay can repeat the failure in its place.
      EXPECT_EQ(eval("return exec(\"j/missing.cs\", 0, 1);"), "0");
      EXPECT_EQ(var("$jInner") + var("$jOuter"), "recordedrecorded");
      EXPECT_FALSE(exists("j/outer.cs.dso"));
      EXPECT_FALSE(exists("j/inner.cs.dso"));
      // The journal flag is spent once its run ends: the next exec is compiled again.
      write("j/later.cs", "$jLater = 1;");
      EXPECT_EQ(eval("return exec(\"j/later.cs\");"), "1");
      EXPECT_TRUE(exists("j/later.cs.dso"));
   }
   // With the sources and compiled files gone and the variables emptied, the values can return
   // only from the journal.
   std::filesystem::remove_all(mFolder / "j");
   Con::setVariable("$jInner", "");
   Con::setVariable("$jOuter", "");
   lines();

   GameInterface game;
   ASSERT_TRUE(game.startJournalPlay(journalPath().c_str(), false));
   // Replay reads the records in order, so the calls must come in the order they were recorded:
   // outer.cs with its nested inner.cs, then missing.cs.
   EXPECT_EQ(eval("return exec(\"j/outer.cs\", 0, 1);"), "1");
   EXPECT_EQ(var("$jInner") + var("$jOuter"), "recordedrecorded");
   const std::vector<std::string> replayed = lines();
   EXPECT_TRUE(has(replayed, "Executing (journal-read) j/outer.cs."));
   EXPECT_TRUE(has(replayed, "Executing (journal-read) j/inner.cs."));
   // The recorded failure replays as a failure, and so does a journal that has run out.
   EXPECT_EQ(eval("return exec(\"j/missing.cs\", 0, 1);"), "0");
   EXPECT_TRUE(has(lines(), "Journal script read (failed) for j/missing.cs"));
   // The same call succeeded a moment ago, but its record has been used up, so it must fail now
   // and not run something else.
   EXPECT_EQ(eval("return exec(\"j/outer.cs\", 0, 1);"), "0");
   EXPECT_TRUE(has(lines(), "Journal script read (failed) for j/outer.cs"));
}

TEST_F(ExecJournal, CorruptLengthIsAFailedReadNotAnAllocation)
{
   {
      std::ofstream out(journalPath(), std::ios::binary);
      // Sixteen bytes in all, laid out for a little-endian machine. The last word claims
      // 4294967280 bytes of text where none follow, so the length has to be checked against what
      // the journal holds before any memory is set aside for it.
      const std::uint32_t record[] = {4, 0x78782F6A /* "j/xx" */, 1, 0xFFFFFFF0u};
      out.write(reinterpret_cast<const char*>(record), sizeof record);
   }
   GameInterface game;
   ASSERT_TRUE(game.startJournalPlay(journalPath().c_str(), false));
   // The bad record must end like any failed read, with "0" and the usual message.
   EXPECT_EQ(eval("return exec(\"j/xx.cs\", 0, 1);"), "0");
   EXPECT_TRUE(has(lines(), "Journal script read (failed) for j/xx.cs"));
}

// A script and the text it must return; label becomes the test's name. Both parameterised suites
// below use it.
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

// Words split at spaces, tabs and newlines, so "a b\tc\nd" has 4 and index 2 is c. Fields split at
// tabs and newlines only, giving 3, and records at newlines only. In setAndRemove, "a b c" becomes
// "a x c" and then "x c". The file name case joins "b", ".cs" and "a" into "b.csa". NextToken
// skips the leading blanks, stores "one" and returns the rest, "two".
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

// Where "NextToken" puts its token: a local of the innermost script function, a global at a
// top level. Each script answers "local|global".
class NextTokenTarget : public ScriptLibrary, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(NextTokenTarget, LandsInTheRightFrame)
{
   // The global outlives a test, so it is emptied first; otherwise a token left by an earlier case
   // could appear after the bar.
   Con::setVariable("$ntTok", "");
   EXPECT_EQ(eval(GetParam().script), GetParam().expected);
}

// The part before the bar is the local and the part after it the global, so "|a" means only the
// global was set and "a|" only the local. With nothing but separators the token is still stored,
// as empty text: "old" is overwritten and the rest is empty too, which gives "[]|".
INSTANTIATE_TEST_SUITE_P(
    Frames, NextTokenTarget,
    ::testing::Values(
        ScriptCase{"textTopLevel", "NextToken(\"a b\", \"ntTok\", \" \"); return %ntTok @ \"|\" @ $ntTok;", "|a"},
        ScriptCase{"function", "function ntF() { NextToken(\"a b\", \"ntTok\", \" \"); return %ntTok; }"
                               "return ntF() @ \"|\" @ $ntTok;",
                   "a|"},
        // Text evaluated inside a function has its own top level; the token still goes to the function.
        ScriptCase{"textInsideFunction",
                   "function ntE() { eval(\"NextToken(\\\"c d\\\", \\\"ntTok\\\", \\\" \\\");\"); return %ntTok; }"
                   "return ntE() @ \"|\" @ $ntTok;",
                   "c|"},
        ScriptCase{"separatorsOnly",
                   "function ntS() { %ntTok = \"old\"; %r = NextToken(\"   \", \"ntTok\", \" \"); return %ntTok @ "
                   "\"[\" @ %r @ \"]\"; } return ntS() @ \"|\" @ $ntTok;",
                   "[]|"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
