// The sample game with both test logs switched on in its preferences: the access log lists the
// compiled script it reads, and shutdown ends the play-test log.
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// The whole text of the one file in folder whose name matches pattern; "" when none.
std::string readOnlyMatch(const std::filesystem::path& folder, const std::regex& pattern)
{
   std::string found;
   int count = 0;
   for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (std::regex_match(entry.path().filename().string(), pattern)) {
         std::ifstream in(entry.path(), std::ios::binary);
         found.assign(std::istreambuf_iterator<char>(in), {});
         ++count;
      }
   return count == 1 ? found : "";
}

} // namespace

TEST(ToolLogsProgram, SampleWritesTheLogsItsPreferencesSwitchOn)
{
   TestSupport::TempFolder prefs{"mw_prefs"};
   std::ofstream(prefs / "prefs.cs") << "$korub::logFileAccess = true;\n$korub::playtestLog = true;\n";
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}, {prefs.path(), "."}};
   options.args = {"-quitafter", "1500"}; // counted from the start: room for the sample to load
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Adding playtestlog var")) << run.consoleLog;

   const std::string access = readOnlyMatch(run.folder, std::regex(R"(access\d+-\d+-\d{4}(-\d\d){3}\.xml)"));
   EXPECT_TRUE(std::regex_match(
       access, std::regex(R"(//-File Access Log------------------------- \d+/\d+/\d{4} -- \d\d:\d\d:\d\d -----)"
                          "\r\nscripts/start.cs\r\nscripts/story.cs\r\nscripts/preferences.cs\r\n")))
       << access;
   const std::string playtest = readOnlyMatch(run.folder, std::regex(R"(playtest\d+-\d+-\d{4}(-\d\d){3}\.xml)"));
   EXPECT_TRUE(std::regex_match(playtest, std::regex("\t<endtime>[0-9/ :]+</endtime>\r\n</playtest>\r\n"))) << playtest;
}
