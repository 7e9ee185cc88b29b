// The file-access and play-test logs through the real console: the dated file names, the
// access log's header and one line per compiled-script read, every play-test record, the
// switches, the first record's truncation and the escaping of names scripts pass.

#include "console/interpFixture.h"

#include "support/tempFolder.h"
#include "tools/fileAccessLog.h"
#include "tools/playtestLog.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// A local date and time as the records print it.
const std::string kStamp = R"(\d{1,2}/\d{1,2}/\d{4} \d\d:\d\d:\d\d)";

// Fixture that gives each test a console, an empty temporary folder as the base folder and both
// logs freshly initialised with their switches off. Tests drive the logs through script text
// passed to eval and then read the files back from the folder.
class ToolLogs : public InterpTest {
protected:
   void SetUp() override
   {
      InterpTest::SetUp();
      mTemp.useAsBaseFolders();
      // The access log records reads of compiled scripts, so the console must not be told to
      // ignore them.
      Con::setVariable("$Scripts::ignoreDSOs", "0");
      initFileAccessLog();
      initPlaytestLog();
   }
   std::filesystem::path pathOf(const std::string& name) const { return mTemp.path() / name; }
   // Reads in binary mode so that the \r\n line ends survive for the comparisons. A file that does
   // not exist gives an empty string, so tests that care about absence use exists() instead.
   std::string read(const std::string& name) const
   {
      std::ifstream in(pathOf(name), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }
   // The name is asked for at each call, because initialising a log again can give it a new dated
   // name.
   std::string accessLog() const { return read(getFileAccessLog().fileName()); }
   std::string playtestLog() const { return read(getPlaytestLog().fileName()); }
   bool exists(const std::string& name) const { return std::filesystem::exists(pathOf(name)); }

   // gtest builds a new fixture object for each test, so no log file carries over from one test to
   // the next.
   TestSupport::TempFolder mTemp{"mw_toollogs"};
};

// Month and day are written without padding, the time parts with two digits: month 2 counted from
// 0 gives 3, and 3:04:05 gives 03-04-05.
TEST(ToolLogFile, NamesCarryTheLocalStartTime)
{
   Platform::LocalTime time;
   time.month = 2; // March
   time.monthday = 7;
   // Years count from 1900, so 109 gives 2009.
   time.year = 109;
   time.hour = 3;
   time.min = 4;
   time.sec = 5;
   ToolLogFile access, playtest;
   access.name("access", time);
   playtest.name("playtest", time);
   EXPECT_EQ(access.fileName(), "access3-7-2009-03-04-05.xml");
   EXPECT_EQ(playtest.fileName(), "playtest3-7-2009-03-04-05.xml");
}

// Both switches start as "0", and a log creates its file with its first record, not at
// initialisation.
TEST_F(ToolLogs, InitPrintsThePlaytestVariableAndCreatesNoFile)
{
   initPlaytestLog();
   EXPECT_TRUE(has(lines(), "Adding playtestlog var"));
   EXPECT_EQ(var("$korub::logFileAccess"), "0");
   EXPECT_EQ(var("$korub::playtestLog"), "0");
   EXPECT_FALSE(exists(getFileAccessLog().fileName()));
   EXPECT_FALSE(exists(getPlaytestLog().fileName()));
   // The group repeated three times is hour, minute and second; the name here comes from the real
   // clock, so the shape alone is checked.
   EXPECT_TRUE(std::regex_match(getFileAccessLog().fileName(), std::regex(R"(access\d+-\d+-\d{4}(-\d\d){3}\.xml)")));
}

// a.cs runs three times (off, on, off) and b.cs once, but the log must hold each name once, from
// the middle stretch.
TEST_F(ToolLogs, AccessLogListsEveryCompiledScriptReadWhileOn)
{
   std::ofstream(pathOf("a.cs")) << "$aRuns = $aRuns + 1;";
   std::ofstream(pathOf("b.cs")) << "$bRuns = 1;";
   EXPECT_EQ(eval("return exec(\"a.cs\");"), "1"); // off: nothing
   EXPECT_FALSE(exists(getFileAccessLog().fileName()));

   eval("$korub::logFileAccess = true;");
   EXPECT_TRUE(getFileAccessLog().isOn());
   // The nested eval compiles text that comes from no file, so it must add no line to the log.
   eval("exec(\"a.cs\"); exec(\"b.cs\"); eval(\"$notACompiledRead = 1;\");");
   eval("$korub::logFileAccess = false; exec(\"a.cs\");");
   // Three runs prove that the scripts did execute while the log was off, so their absence from it
   // is due to the switch.
   EXPECT_EQ(var("$aRuns"), "3");
   // regex_match covers the whole file: a second header, an extra line or a bare \n would fail.
   EXPECT_TRUE(std::regex_match(
       accessLog(),
       std::regex(R"(//-File Access Log------------------------- \d{1,2}/\d{1,2}/\d{4} -- \d\d:\d\d:\d\d -----)"
                  "\r\na.cs\r\nb.cs\r\n")))
       << accessLog();
}

// Two records are written on purpose: the first must truncate the file and the second must append
// to it.
TEST_F(ToolLogs, FirstRecordOfARunReplacesAnOlderFile)
{
   // Names are exact to the second, so a run started in the same second finds this file under its
   // own name.
   std::ofstream(pathOf(getPlaytestLog().fileName())) << "left by an earlier run started in the same second\r\n";
   eval("$korub::playtestLog = true; PlaytestSuccessfulBlock(); PlaytestMissedBlock();");
   EXPECT_EQ(playtestLog(), "\t<block>true</block>\r\n\t<failedblock>true</failedblock>\r\n");
}

// A failed open must stay silent and must not count as the first record. The next record that can
// open the file still truncates it, so "stale" disappears.
TEST_F(ToolLogs, AFileThatDoesNotOpenIsTriedAgainAsTheFirst)
{
   std::filesystem::create_directories(pathOf(getPlaytestLog().fileName())); // a folder takes its place
   // Drops what was printed so far, such as the line from SetUp, so the check below sees the
   // failing record's output alone.
   lines();
   eval("$korub::playtestLog = true; PlaytestSuccessfulBlock();");
   EXPECT_TRUE(lines().empty());
   // filesystem::remove deletes a folder when it is empty, which also means that the failed record
   // put nothing inside it.
   std::filesystem::remove(pathOf(getPlaytestLog().fileName()));
   std::ofstream(pathOf(getPlaytestLog().fileName())) << "stale";
   eval("PlaytestCounterAttack();");
   EXPECT_EQ(playtestLog(), "\t<counterattack>true</counterattack>\r\n");
}

// One script call and the exact text it must add to the play-test log.
struct RecordCase {
   const char* call;
   std::string written; // a regular expression; @ stands for a local date and time
};

class PlaytestRecords : public ToolLogs, public ::testing::WithParamInterface<RecordCase> {};

// Each case runs the call twice: first with the log off, when no file may appear, then with it on,
// when the file must hold that one record and nothing else.
TEST_P(PlaytestRecords, WriteTheirLinesWhileOn)
{
   const RecordCase& c = GetParam();
   eval(std::string(c.call) + ";");
   EXPECT_FALSE(exists(getPlaytestLog().fileName())) << "written while off";

   initPlaytestLog(); // a fresh file
   eval(std::string("$korub::playtestLog = true;") + c.call + ";");
   std::string pattern = c.written;
   // Each @ is replaced from the front until none is left; the loop ends because the stamp pattern
   // contains no @ itself.
   for (std::size_t at; (at = pattern.find('@')) != std::string::npos;)
      pattern.replace(at, 1, kStamp);
   EXPECT_TRUE(std::regex_match(playtestLog(), std::regex(pattern))) << playtestLog();
}

// The expected texts are regular expressions, so a new case whose text has characters such as ( or
// . must escape them. The tests are named by index because gtest names may not hold the quotes and
// brackets of the calls.
INSTANTIATE_TEST_SUITE_P(
    Functions, PlaytestRecords,
    ::testing::Values(
        RecordCase{"PlaytestBegin()", "<!-- Playtest Log d -->\r\n<playtest>\r\n\t<starttime>@</starttime>\r\n\r\n"},
        RecordCase{"PlaytestEnd()", "\t<endtime>@</endtime>\r\n</playtest>\r\n"},
        RecordCase{"PlaytestBeginDialog(\"Ferryman\")", "\t<dialog>Ferryman\r\n\t\t<start>@</start>\r\n"},
        RecordCase{"PlaytestEndDialog()", "\t\t<end>@</end>\r\n\t</dialog>\r\n"},
        RecordCase{"PlaytestCombatBegin(\"Bog\")", "<combat>Bog\r\n\t<start>@</start>\r\n"},
        RecordCase{"PlaytestCombatEnd()", "\t<end>@ </end>\r\n</combat>\r\n"},
        RecordCase{"PlaytestCombatFailed()", "\t<combatfailed>true</combatfailed>\r\n\t<end>@ </end>\r\n</combat>\r\n"},
        RecordCase{"PlaytestSuccessfulBlock()", "\t<block>true</block>\r\n"},
        RecordCase{"PlaytestMissedBlock()", "\t<failedblock>true</failedblock>\r\n"},
        RecordCase{"PlaytestPartialBlock()", "\t<partialblock>true</partialblock>\r\n"},
        RecordCase{"PlaytestCounterAttack()", "\t<counterattack>true</counterattack>\r\n"},
        RecordCase{"PlaytestSpecialAttackFullDmg()", "\t<specialattackfulldmg>true</specialattackfulldmg>\r\n"},
        RecordCase{"PlaytestSpecialAttackPartialDmg()",
                   "\t<specialattackpartialdmg>true</specialattackpartialdmg>\r\n"},
        RecordCase{"PlaytestAttack(\"Swipe\")", "\t<Attack>Swipe\r\n"},
        RecordCase{"PlaytestSpecialAttack(\"Mire Wave\")", "\t<Attack special=\"true\">Mire Wave\r\n"},
        RecordCase{"PlaytestAttackEnd()", "\t</Attack>\r\n"},
        RecordCase{"PlaytestCombatItemUsed(\"Salve\")", "\t<itemused>Salve</itemused>\r\n"},
        // Names are escaped: no text a script passes breaks a record or starts a line.
        RecordCase{"PlaytestCombatItemUsed(\"</itemused>\\r\\n<x a='1'>&\\\"\")",
                   "\t<itemused>&lt;/itemused&gt;&#13;&#10;&lt;x a=&apos;1&apos;&gt;&amp;&quot;</itemused>\r\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The limit applies to the finished line with its closing tag, so the name is what gives way.
// Without a closing tag, as in the two-argument calls, the name may run up to the limit.
TEST(PlaytestRecord, LongNamesAreCutToFitTheLineWithoutHalfAReference)
{
   // Uncut, this would be 11 + 120 + 11 = 142 characters. The closing tag must survive whole,
   // hence the check on the last 11.
   const std::string line = PlaytestRecord::withName("\t<itemused>", std::string(120, 'x'), "</itemused>");
   EXPECT_EQ(line.size(), PlaytestLog::kMaxLine);
   EXPECT_EQ(line.substr(line.size() - 11), "</itemused>");

   // The cut would fall inside "&amp;": the reference goes whole.
   const std::string prefix = "\t<Attack>";
   // The y's leave two characters free, but the escaped & needs five. Cutting by length would
   // leave "&a", so the line ends two characters below the limit instead.
   const std::string name = std::string(PlaytestLog::kMaxLine - prefix.size() - 2, 'y') + "&";
   const std::string cut = PlaytestRecord::withName(prefix, name);
   EXPECT_EQ(cut, prefix + std::string(PlaytestLog::kMaxLine - prefix.size() - 2, 'y'));
   EXPECT_EQ(PlaytestRecord::withName(prefix, "a&b"), prefix + "a&amp;b");
}

} // namespace
