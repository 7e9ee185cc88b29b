// The script library's native functions, called through the console's dispatcher.

#include "consoleFixture.h"

#include "console/functions/consoleFunctions.h"
#include "console/sim/simBase.h"
#include "game/core/gameInterface.h"
#include "math/mRandom.h"
#include "platformSDL/platformDialogs.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformServices.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Runs one call the way a script would: argv[0] is the function name and the rest are its
// arguments, numbers included, all passed as text. The result is a std::string, so the tests
// compare it with a literal by content and not by pointer.
std::string run(std::vector<const char*> argv)
{
   return Con::executeArgv(int(argv.size()), argv.data());
}

// One row of a call table. The argv pointers refer to string literals, so they stay valid for the
// whole test run. The label becomes part of the test name, so it must be unique within its table
// and may hold only letters, digits and underscores.
struct CallCase {
   const char* label;
   std::vector<const char*> argv;
   const char* expected;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const CallCase& c)
{
   return os << c.label;
}

// Gives each case a readable name, such as Strings/StockCall.GivesExpectedText/strcmpLess, in
// place of a running index that would shift whenever a row is inserted.
std::string caseName(const ::testing::TestParamInfo<CallCase>& info)
{
   return info.param.label;
}

// Joins the console fixture to the table parameter, so each row runs with its own fixture object
// and set-up.
class StockCall : public ConsoleTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(StockCall, GivesExpectedText)
{
   EXPECT_EQ(run(GetParam().argv), GetParam().expected);
}

// Positions count from the start of the whole text even when a search offset is given: looking for
// "b" in "abcabc" from 2 gives 4, not 2. An offset that is negative or past the end counts as a
// miss and gives -1. strchr returns the rest of the text from the match on, and hasWord also
// matches inside a longer word. The tagged literals are split after "\x01" because a hex escape
// takes in every hex digit that follows, so "\x0112" would not be the byte 1 followed by "12".
INSTANTIATE_TEST_SUITE_P(
    Strings, StockCall,
    ::testing::Values(
        CallCase{"strcmpLess", {"strcmp", "abc", "abd"}, "-1"}, CallCase{"strcmpCase", {"strcmp", "a", "A"}, "1"},
        CallCase{"stricmpEqual", {"stricmp", "HeLLo", "hello"}, "0"}, CallCase{"strlen", {"strlen", "four"}, "4"},
        CallCase{"strstrHit", {"strstr", "hello world", "wor"}, "6"},
        CallCase{"strstrMiss", {"strstr", "hello", "x"}, "-1"},
        CallCase{"strposOffset", {"strpos", "abcabc", "b", "2"}, "4"},
        CallCase{"strposPastEnd", {"strpos", "abc", "b", "9"}, "-1"},
        CallCase{"strposNegative", {"strpos", "abc", "b", "-1"}, "-1"},
        CallCase{"strchr", {"strchr", "path/to/file", "/"}, "/to/file"},
        CallCase{"strchrMiss", {"strchr", "abc", "z"}, ""},
        CallCase{"hasWordInside", {"hasWord", "lockpick", "pick"}, "1"},
        CallCase{"hasWordMiss", {"hasWord", "lock", "key"}, "0"}, CallCase{"ltrim", {"ltrim", " \t\nx y "}, "x y "},
        CallCase{"rtrim", {"rtrim", " x y \r\n"}, " x y"}, CallCase{"trimBlanksOnly", {"trim", " \t "}, ""},
        CallCase{"stripTrailingSpaces", {"stripTrailingSpaces", "name__ _ "}, "name"},
        CallCase{"stripChars", {"stripChars", "a-b_c-d", "-_"}, "abcd"},
        CallCase{"stripColorCodes", {"stripColorCodes", "\x01red\x02 text"}, "red text"},
        CallCase{"strlwr", {"strlwr", "MiXeD 12"}, "mixed 12"}, CallCase{"strupr", {"strupr", "MiXeD 12"}, "MIXED 12"},
        CallCase{"strreplaceAll", {"strreplace", "a.b.c", ".", "::"}, "a::b::c"},
        CallCase{"strreplaceEmptyFrom", {"strreplace", "abc", "", "x"}, "abc"},
        CallCase{"getSubStr", {"getSubStr", "abcdef", "2", "3"}, "cde"},
        CallCase{"getSubStrPastEnd", {"getSubStr", "abc", "5", "2"}, ""},
        CallCase{"getSubStrLongCount", {"getSubStr", "abc", "1", "99"}, "bc"},
        CallCase{"expandEscape", {"expandEscape", "a\"b\n"}, "a\\\"b\\n"},
        CallCase{"collapseEscape", {"collapseEscape", "a\\tb"}, "a\tb"},
        CallCase{"detagTagged",
                 {"detag", "\x01"
                           "12 hello there"},
                 "hello there"},
        CallCase{"detagPlain", {"detag", "plain"}, "plain"},
        CallCase{"getTagTagged",
                 {"getTag", "\x01"
                            "12 hello"},
                 "12"},
        CallCase{"getTagPlain", {"getTag", "plain"}, "plain"}),
    caseName);

// Blank, tab and newline each end a word, and indexes start at 0. Two separators in a row enclose
// an empty word, so "a  b" holds "a", "" and "b", and index 2 gives "b". Setting index 2 of "a"
// pads with the missing empty word in the same way, giving "a  X". A trailing separator does not
// open another word: "a b " counts 2. Replacing a word keeps the separators already present, and
// removing one past the end leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(Words, StockCall,
                         ::testing::Values(CallCase{"wordBlank", {"getWord", "a b\tc\nd", "1"}, "b"},
                                           CallCase{"wordTab", {"getWord", "a b\tc\nd", "2"}, "c"},
                                           CallCase{"wordNewline", {"getWord", "a b\tc\nd", "3"}, "d"},
                                           CallCase{"wordPastEnd", {"getWord", "a b", "2"}, ""},
                                           CallCase{"wordNegative", {"getWord", "a b", "-1"}, ""},
                                           CallCase{"wordEmptyBetween", {"getWord", "a  b", "2"}, "b"},
                                           CallCase{"wordsToEnd", {"getWords", "a b c d", "1"}, "b c d"},
                                           CallCase{"wordsRange", {"getWords", "a b c d", "1", "2"}, "b c"},
                                           CallCase{"wordsEndBeforeStart", {"getWords", "a b c", "2", "1"}, ""},
                                           CallCase{"wordsEndPastEnd", {"getWords", "a b c", "1", "9"}, "b c"},
                                           CallCase{"setWordMiddle", {"setWord", "a b c", "1", "X"}, "a X c"},
                                           CallCase{"setWordPads", {"setWord", "a", "2", "X"}, "a  X"},
                                           CallCase{"setWordKeepsTab", {"setWord", "a\tb", "0", "X"}, "X\tb"},
                                           CallCase{"removeWordFirst", {"removeWord", "a b c", "0"}, "b c"},
                                           CallCase{"removeWordLast", {"removeWord", "a b c", "2"}, "a b"},
                                           CallCase{"removeWordOnly", {"removeWord", "a", "0"}, ""},
                                           CallCase{"removeWordPastEnd", {"removeWord", "a b", "5"}, "a b"},
                                           CallCase{"wordCount", {"getWordCount", "a b\tc\nd"}, "4"},
                                           CallCase{"wordCountEmpty", {"getWordCount", ""}, "0"},
                                           CallCase{"wordCountTrailing", {"getWordCount", "a b "}, "2"},
                                           CallCase{"firstWord", {"firstWord", "one two three"}, "one"},
                                           CallCase{"restWords", {"restWords", "one two three"}, "two three"},
                                           CallCase{"restWordsSingle", {"restWords", "one"}, ""}),
                         caseName);

// The same operations with fewer separators: fields end at tab or newline, records at newline
// alone. The text "a b\tc\nd" therefore has 4 words, 3 fields and 2 records. Padding uses the
// unit's own separator, so setting field 2 of "a" inserts two tabs.
INSTANTIATE_TEST_SUITE_P(FieldsAndRecords, StockCall,
                         ::testing::Values(CallCase{"fieldIgnoresBlank", {"getField", "a b\tc d", "0"}, "a b"},
                                           CallCase{"fieldTab", {"getField", "a b\tc d", "1"}, "c d"},
                                           CallCase{"fieldNewline", {"getField", "a\nb", "1"}, "b"},
                                           CallCase{"fieldsToEnd", {"getFields", "a\tb\tc", "1"}, "b\tc"},
                                           CallCase{"setField", {"setField", "a b\tc", "0", "x y"}, "x y\tc"},
                                           CallCase{"setFieldPadsWithTab", {"setField", "a", "2", "z"}, "a\t\tz"},
                                           CallCase{"removeField", {"removeField", "a\tb\tc", "1"}, "a\tc"},
                                           CallCase{"fieldCount", {"getFieldCount", "a b\tc\nd"}, "3"},
                                           CallCase{"recordIgnoresTab", {"getRecord", "a\tb\nc", "0"}, "a\tb"},
                                           CallCase{"recordSecond", {"getRecord", "a\tb\nc", "1"}, "c"},
                                           CallCase{"recordsRange", {"getRecords", "1\n2\n3", "0", "1"}, "1\n2"},
                                           CallCase{"setRecord", {"setRecord", "1\n2", "1", "x"}, "1\nx"},
                                           CallCase{"removeRecord", {"removeRecord", "1\n2\n3", "1"}, "1\n3"},
                                           CallCase{"recordCount", {"getRecordCount", "a b\tc\nd"}, "2"}),
                         caseName);

// The extension starts at the last dot of the name and includes that dot, so "file.cs.dso" gives
// ".dso" and the dot in the folder "a.b" plays no part. A folder path is returned without its
// closing slash, and is empty when the name has no folder.
INSTANTIATE_TEST_SUITE_P(FileNames, StockCall,
                         ::testing::Values(CallCase{"fileExt", {"fileExt", "data/a.b/file.cs.dso"}, ".dso"},
                                           CallCase{"fileExtNone", {"fileExt", "README"}, ""},
                                           CallCase{"fileBase", {"fileBase", "data/scripts/main.cs"}, "main"},
                                           CallCase{"fileBaseNoFolder", {"fileBase", "main.cs"}, "main"},
                                           CallCase{"fileName", {"fileName", "data/scripts/main.cs"}, "main.cs"},
                                           CallCase{"filePath", {"filePath", "data/scripts/main.cs"}, "data/scripts"},
                                           CallCase{"filePathNone", {"filePath", "main.cs"}, ""},
                                           CallCase{"executableName", {"getExecutableName"}, "main"}),
                         caseName);

// A colour arrives either as one text or as three or four arguments. In a text, missing parts
// count as zero while alpha stays full, so "0 1" has value 0 and gives opaque black. Two separate
// arguments fit neither form and give all zeroes, alpha included. Scaling to bytes cuts off the
// fraction: 0.5 * 255 = 127.5 becomes 127. Integer arguments keep their low byte, so 511 acts as
// 255.
INSTANTIATE_TEST_SUITE_P(
    Colours, StockCall,
    ::testing::Values(CallCase{"hsvRedText", {"HSV2RGBI", "0 1 1"}, "255 0 0 255"},
                      CallCase{"hsvCyanHalfAlpha", {"HSV2RGBI", "0.5", "1", "1", "0.5"}, "0 255 255 127"},
                      CallCase{"hsvThreeArguments", {"HSV2RGBI", "0", "0", "1"}, "255 255 255 255"},
                      CallCase{"hsvShortTextZeroes", {"HSV2RGBI", "0 1"}, "0 0 0 255"},
                      CallCase{"hsvEmptyText", {"HSV2RGBI", ""}, "0 0 0 255"},
                      CallCase{"hsvTwoArgumentsZero", {"HSV2RGBI", "0", "1"}, "0 0 0 0"},
                      CallCase{"rgbRedText", {"RGBI2HSV", "255 0 0"}, "0 1 1 1"},
                      CallCase{"rgbArgumentsLowByte", {"RGBI2HSV", "511", "0", "0"}, "0 1 1 1"},
                      CallCase{"rgbShortTextZeroes", {"RGBI2HSV", "255"}, "0 1 1 1"},
                      CallCase{"rgbTwoArgumentsZero", {"RGBI2HSV", "1", "2"}, "0 0 0 0"}),
    caseName);

using StockFunctions = ConsoleTest;

TEST_F(StockFunctions, GetSubStrNegativeReportsBothValues)
{
   EXPECT_EQ(run({"getSubStr", "abc", "-1", "2"}), "");
   EXPECT_TRUE(ConsoleCapture::get().contains(
       Con::Error, "getSubStr(...): error, starting position and desired length must be >= 0: (-1, 2)"));
}

// Two arguments are the rejected form, so each call prints its usage line, at Normal level and not
// as an error.
TEST_F(StockFunctions, ColourMessagesArePrintedAtNormalLevel)
{
   run({"HSV2RGBI", "1", "2"});
   run({"RGBI2HSV", "1", "2"});
   auto& cap = ConsoleCapture::get();
   EXPECT_TRUE(cap.contains(Con::Normal, "Color must be set as { h, s, v [,a] }"));
   EXPECT_TRUE(cap.contains(Con::Normal, "Color must be set as { r, g, b [,a] }"));
}

// Arguments are joined with nothing between them, which is why "careful " brings its own blank.
// The echoSpew line must not show up in the capture, and the exact count of three checks that.
TEST_F(StockFunctions, PrintFunctionsJoinArgumentsAtTheirLevels)
{
   run({"echo", "a", "b", "1"});
   run({"warn", "careful ", "now"});
   run({"error", "bad"});
   run({"echoSpew", "never"});
   const auto lines = ConsoleCapture::get().take();
   // An ASSERT, because the lines below index into the vector and would read past its end if fewer
   // lines had been captured.
   ASSERT_EQ(lines.size(), 3u);
   EXPECT_EQ(lines[0].level, Con::Normal);
   EXPECT_EQ(lines[0].text, "ab1");
   EXPECT_EQ(lines[1].level, Con::Warning);
   EXPECT_EQ(lines[1].text, "careful now");
   EXPECT_EQ(lines[2].level, Con::Error);
   EXPECT_EQ(lines[2].text, "bad");
}

// Every character of the last argument is a delimiter by itself. In ",,alpha, beta" the leading
// commas are skipped, "alpha" goes into the variable, the ", " after it is skipped too, and "beta"
// is returned as the remainder.
TEST_F(StockFunctions, NextTokenStoresTokenAndLeavesArgumentAlone)
{
   // Held in a named string so that the buffer can be inspected after the call; a tokenizer that
   // cut its input in place would show up in the comparison below.
   std::string text = ",,alpha, beta";
   EXPECT_EQ(run({"NextToken", text.c_str(), "tok", ", "}), "beta");
   EXPECT_EQ(text, ",,alpha, beta");
   EXPECT_STREQ(Con::getVariable("$tok"), "alpha");

   // With nothing but delimiters the variable is set to empty and does not keep "alpha" from the
   // call before.
   EXPECT_EQ(run({"NextToken", " ,, ", "tok", ", "}), "");
   EXPECT_STREQ(Con::getVariable("$tok"), "");
}

TEST_F(StockFunctions, CallsAndVariables)
{
   Con::setVariable("$pref::volume", "7");
   EXPECT_EQ(run({"getVariable", "$pref::volume"}), "7");
   EXPECT_EQ(run({"call", "strlen", "abcd"}), "4");
   EXPECT_EQ(run({"isFunction", "strlen"}), "1");
   EXPECT_EQ(run({"isFunction", "noSuchFunctionAnywhere"}), "0");

   // Two names match the pattern and one does not, so the deletion is checked for reach as well as
   // for restraint.
   Con::setVariable("$pref::other", "x");
   Con::setVariable("$keep", "y");
   run({"deleteVariables", "$pref::*"});
   EXPECT_STREQ(Con::getVariable("$pref::volume"), "");
   EXPECT_STREQ(Con::getVariable("$pref::other"), "");
   EXPECT_STREQ(Con::getVariable("$keep"), "y");
}

TEST_F(StockFunctions, ExportWritesEscapedAssignmentsAndAppends)
{
   Con::setVariable("$exp::b", "say \"hi\"");
   Con::setVariable("$exp::a", "1");
   // Without a file name the assignments go to the console.
   run({"export", "$exp::*"});
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Normal, "$exp::a = \"1\";"));

   const std::string file = (mFolder / "exported.cs").string();
   run({"export", "$exp::a", file.c_str()});
   // The extra "1" asks for appending, so the line from the previous call stays in the file ahead
   // of this one.
   run({"export", "$exp::b", file.c_str(), "1"});
   std::ifstream in(file);
   std::stringstream ss;
   ss << in.rdbuf();
   EXPECT_EQ(ss.str(), "$exp::a = \"1\";\n$exp::b = \"say \\\"hi\\\"\";\n");
}

// The generator's state moves on with each draw, so it is seeded again before the second one.
// Drawing directly from MRandomLCG::shared() shows that the script function seeds the same
// generator that engine code uses.
TEST_F(StockFunctions, SetRandomSeedRestartsTheSharedSequence)
{
   run({"setRandomSeed", "1234"});
   const std::int32_t first = MRandomLCG::shared().randI();
   run({"setRandomSeed", "1234"});
   EXPECT_EQ(MRandomLCG::shared().randI(), first);
   // The first value is one step of the generator: 1234 * 16807 = 20739838, which is below the
   // modulus 2147483647 and so stays as it is. The arithmetic is done in 64 bits so that larger
   // seeds would not overflow before the modulo.
   EXPECT_EQ(first, std::int32_t((1234ull * 16807ull) % 2147483647ull));
}

TEST_F(StockFunctions, PathCopyIsRefused)
{
   EXPECT_EQ(run({"pathCopy", "a", "b"}), "0");
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Error, "pathCopy: Not implemented."));
}

// Records the script-call events the library posts.
class CallRecorder : public GameInterface {
public:
   // Copies the text into a string of its own, so the list does not depend on the event after the
   // handler returns.
   void processScriptCallEvent(const ScriptCallEvent* e) override { calls.emplace_back(e->data); }
   std::vector<std::string> calls;
};

// Like CallCase, but the expectation is the script text handed to the game and not a return value.
struct YieldCase {
   const char* label;
   std::vector<const char*> argv;
   const char* posted; // "" when nothing may be posted
};

std::ostream& operator<<(std::ostream& os, const YieldCase& c)
{
   return os << c.label;
}

class YieldCall : public ConsoleTest, public ::testing::WithParamInterface<YieldCase> {};

// The recorder is created before the call, and processEvents runs before the checks so that a
// posted call has reached processScriptCallEvent by then.
TEST_P(YieldCall, PostsTheCallText)
{
   CallRecorder game;
   run(GetParam().argv);
   game.processEvents();
   if (*GetParam().posted) {
      ASSERT_EQ(game.calls.size(), 1u);
      EXPECT_EQ(game.calls[0], GetParam().posted);
   }
   else {
      EXPECT_TRUE(game.calls.empty());
      bool error = false;
      // A refused call must say so: one captured line at Error level is enough, whatever its
      // wording.
      for (const CapturedLine& l : ConsoleCapture::get().take())
         error |= l.level == Con::Error;
      EXPECT_TRUE(error);
   }
}

// Arguments are quoted and joined with commas, and quotes inside them are escaped. The argument
// a"); quit(); (" therefore remains a single string literal and does not end the call early. The
// name is not quoted, so it has to be an identifier, with "::" allowed for a namespace; a missing
// or empty name, or one holding other characters, posts nothing.
INSTANTIATE_TEST_SUITE_P(
    Yield, YieldCall,
    ::testing::Values(
        YieldCase{"nameOnly", {"yield", "onLater"}, "onLater();"},
        YieldCase{"twoArguments", {"yield", "onLater", "1", "2"}, "onLater(\"1\",\"2\");"},
        YieldCase{"quotesEscaped", {"yield", "onLater", "a\"); quit(); (\""}, "onLater(\"a\\\"); quit(); (\\\"\");"},
        YieldCase{"namespaced", {"yield", "Game::tick"}, "Game::tick();"}, YieldCase{"noName", {"yield"}, ""},
        YieldCase{"emptyName", {"yield", ""}, ""}, YieldCase{"notAnIdentifier", {"yield", "quit();echo"}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A dialog back end that answers with a fixed path (or a cancel).
class FixedDialog : public DialogBackend {
public:
   void alert(const char*) override {}
   int choice(const char*, const char*, const char*) override { return 1; }
   // Stores what the caller passed, even when the dialog is cancelled, so tests can check how the
   // arguments were prepared. An empty answer plays the cancel: it returns false and leaves out
   // untouched.
   bool chooseFile(const char* title, const char* filter, const char* startFile, std::string& out) override
   {
      lastTitle = title;
      lastFilter = filter;
      lastStart = startFile;
      if (answer.empty())
         return false;
      out = answer;
      return true;
   }
   std::string answer, lastTitle, lastFilter, lastStart;
};

class FileDialogs : public ConsoleTest {
protected:
   void SetUp() override
   {
      ConsoleTest::SetUp();
      // Keeps the back end that was active so that TearDown can put it back.
      mPrevious = Platform::setDialogBackend(&mDialog);
   }
   void TearDown() override
   {
      // The platform layer holds a pointer to mDialog, a member of this fixture, so it has to be
      // swapped out before the fixture is destroyed.
      Platform::setDialogBackend(mPrevious);
      ConsoleTest::TearDown();
   }
   FixedDialog mDialog;
   DialogBackend* mPrevious = nullptr;
};

// A path below the working folder comes back relative, without the leading slash. Of the filter
// "Saves|*.sav" only the pattern after the bar reaches the dialog.
TEST_F(FileDialogs, LoadStripsWorkingFolderOnlyAtAFolderBoundary)
{
   const std::string work = Platform::getCurrentDirectory();
   mDialog.answer = work + "/saves/slot1.sav";
   EXPECT_EQ(run({"getLoadFilename", "Saves|*.sav", ""}), "saves/slot1.sav");
   EXPECT_EQ(mDialog.lastFilter, "*.sav");

   // Begins with the same characters as the working folder but names a sibling of it, so a plain
   // prefix comparison would wrongly shorten it.
   mDialog.answer = work + "Other/slot1.sav";
   EXPECT_EQ(run({"getLoadFilename", "*.sav", ""}), work + "Other/slot1.sav");

   // Backslashes come back as forward slashes, and a path outside the working folder stays whole.
   mDialog.answer = "C:\\games\\slot.sav";
   EXPECT_EQ(run({"getLoadFilename", "*.sav", ""}), "C:/games/slot.sav");
}

// The dialog is given only the file name of the default "saves/slot2.sav", without its folder.
TEST_F(FileDialogs, SaveStartsFromDefaultNameAndCancelGivesEmpty)
{
   mDialog.answer = "";
   EXPECT_EQ(run({"getSaveFilename", "*.sav", "", "saves/slot2.sav"}), "");
   EXPECT_EQ(mDialog.lastStart, "slot2.sav");
}

// A refused callback does not discard the choice: the path is still returned, next to the error.
TEST_F(FileDialogs, CallbackNameMustBeAnIdentifier)
{
   mDialog.answer = "/tmp/x.sav";
   EXPECT_EQ(run({"getLoadFilename", "*.sav", "echo(1);quit"}), "/tmp/x.sav");
   EXPECT_TRUE(ConsoleCapture::get().contains(Con::Error, "getLoadFilename: \"echo(1);quit\" is not a function name."));
}

TEST_F(FileDialogs, CallbackMayBeAnObjectMethodAndGetsTheEscapedPath)
{
   Sim::init();
   // A local guard, so that Sim::shutdown runs on every way out of the test body, and before the
   // fixture's TearDown.
   struct SimDown {
      ~SimDown() { Sim::shutdown(); }
   } simDown;
   // The method records its object's id and the path it received, so a single variable shows that
   // the right object was called and that the path arrived whole.
   Con::evaluate("new ScriptObject(Picker); function Picker::take(%this, %p) { $picked = %this.getId() SPC %p; }", false, nullptr);
   // The callback is built from the numeric id, giving text of the form "<id>.take".
   const std::string id = Con::evaluate("return Picker.getId();", false, nullptr);
   mDialog.answer = "/tmp/a\"b\".sav";
   const std::string take = id + ".take";
   run({"getLoadFilename", "*.sav", take.c_str()});
   // The quotes in the path are escaped for the call and turned back when the script parses it, so
   // the method sees the original characters.
   EXPECT_EQ(std::string(Con::getVariable("$picked")), id + " /tmp/a\"b\".sav");
   // Anything past the method name is refused, as for function names.
   for (const std::string& bad : std::vector<std::string>{id + ".take;quit", id + ".", ".take", id + ".a.b", id + ".x::y"}) {
      // Emptied on each round so that an error from an earlier name cannot satisfy the check for
      // this one.
      ConsoleCapture::get().clear();
      run({"getLoadFilename", "*.sav", bad.c_str()});
      EXPECT_TRUE(ConsoleCapture::get().contains(Con::Error, ("getLoadFilename: \"" + bad + "\" is not a function name.").c_str())) << bad;
   }
}

class StockFiles : public ConsoleTest {
protected:
   // Creates a file below the test folder together with any parent folders it needs. The temporary
   // stream closes at the end of its statement, so the contents are written out before the next
   // console call looks at the file.
   void write(const std::string& rel, const std::string& text = "x")
   {
      std::filesystem::create_directories((mFolder / rel).parent_path());
      std::ofstream(mFolder / rel) << text;
   }
};

// The steps share one file, so the deletion has to come last. A missing file has size -1, which
// keeps it apart from an empty one. A file that does not exist yet counts as writeable if its
// folder does, which is why "data/new.txt" passes and "nofolder/new.txt" fails.
TEST_F(StockFiles, QueriesOnLooseFiles)
{
   write("data/a.txt", "hello");
   EXPECT_EQ(run({"isFile", "data/a.txt"}), "1");
   EXPECT_EQ(run({"isFile", "data/none.txt"}), "0");
   EXPECT_EQ(run({"fileSize", "data/a.txt"}), "5");
   EXPECT_EQ(run({"fileSize", "data/none.txt"}), "-1");
   EXPECT_EQ(run({"getFileCRC", "data/a.txt"}), "-1");
   EXPECT_EQ(run({"isWriteableFileName", "data/a.txt"}), "1");
   EXPECT_EQ(run({"isWriteableFileName", "data/new.txt"}), "1");
   EXPECT_EQ(run({"isWriteableFileName", "nofolder/new.txt"}), "0");
   EXPECT_EQ(run({"fileDelete", "data/a.txt"}), "1");
   EXPECT_EQ(run({"isFile", "data/a.txt"}), "0");
}

TEST_F(StockFiles, ListingsJoinNamesWithBlanks)
{
   std::filesystem::create_directories(mFolder / "empty");
   write("lists/one.txt");
   write("lists/sub/two.txt");
   EXPECT_EQ(run({"getFileList", "empty"}), "");
   EXPECT_EQ(run({"getDirectoryList", "lists/sub"}), "");
   EXPECT_EQ(run({"getDirectoryList", "lists"}), "sub");
   // Listing a folder does not descend into it: "one.txt" is found, while "two.txt" in the
   // subfolder must be absent.
   std::string files = run({"getFileList", "lists"});
   EXPECT_NE(files.find("one.txt"), std::string::npos);
   EXPECT_EQ(files.find("two.txt"), std::string::npos);
   // The last part of the path is taken as a file name, so "made/deeper/file" creates the folders
   // "made/deeper".
   EXPECT_EQ(run({"createPath", "made/deeper/file"}), "1");
   EXPECT_TRUE(std::filesystem::is_directory(mFolder / "made/deeper"));
}

TEST_F(StockFiles, WebPageGoesToTheBrowserOpener)
{
   const std::filesystem::path opener = mFolder / "opener.sh";
   const std::filesystem::path out = mFolder / "opened.txt";
   std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << out.string() << ".tmp' && mv '" << out.string()
                         << ".tmp' '" << out.string() << "'\n";
   // The script needs execute permission before it can be started as a program.
   std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
   Platform::setWebBrowserOpener(opener.c_str());
   // Opens one address and returns what the opener received. The old result is removed first, or
   // it would be taken for the new one. The opener may still be running when the call returns, so
   // the loop waits up to 500 * 10 ms = 5 seconds; after that the file cannot be read and the
   // empty text fails the comparison.
   auto opened = [&](const char* arg) {
      std::filesystem::remove(out);
      run({"gotoWebPage", arg});
      for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(out);
      std::stringstream ss;
      ss << in.rdbuf();
      return ss.str();
   };
   write("manual/index.html");
   EXPECT_EQ(opened("https://example.org/a?b"), "https://example.org/a?b");
   EXPECT_EQ(opened("example.org"), "http://example.org");
   EXPECT_EQ(opened("manual/index.html"),
             "file://" + std::string(Platform::getCurrentDirectory()) + "/manual/index.html");
   // Resets the opener so that later tests in the same process do not start this script.
   Platform::setWebBrowserOpener(nullptr);
}

} // namespace
