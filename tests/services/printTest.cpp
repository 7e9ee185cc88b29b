/*
 * Checks that lines printed through the Print layer end up exactly where the console's own prints
 * do. A line goes from Print to the installed sink, and from there to the console's consumers, its
 * backlog and its log file; the tests read all three and compare them with direct console prints.
 * The sink and the backlog are shared by the whole program, so the tests clear the backlog before
 * they compare it and put the console's sink back after taking it out.
 */
#include "services/print.h"

#include "console/console.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TestSupport::ConsoleCapture;

// Gives each backlog line as its level number and text, such as "2 mount failed: a.zip" for an
// error. The lines are copied while the backlog is locked, so the result no longer depends on the
// console's storage.
std::vector<std::string> backlogTexts()
{
   const ConsoleLogLine* lines = nullptr;
   std::uint32_t count = 0;
   Con::lockLogBacklog(lines, count);
   std::vector<std::string> out;
   for (std::uint32_t i = 0; i < count; ++i)
      out.push_back(std::to_string(int(lines[i].mLevel)) + " " + lines[i].mString);
   Con::unlockLogBacklog();
   return out;
}

std::string readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream ss;
   ss << in.rdbuf();
   return ss.str();
}

// Each test runs in a program of its own (ctest), so the console has not started here.
TEST(PrintPath, BeforeConsoleInitLinesReachTheConsoleAsItsOwn)
{
   ASSERT_FALSE(Con::isActive());
   ASSERT_NE(Print::sink(), nullptr) << "the console installs itself before main";
   Con::clearLogBacklog();
   ConsoleCapture capture;
   Print::error("mount failed: %s", "a.zip");
   Con::printMessage("console's own");
   Print::warning("w\tx");
   Print::message("one\ntwo");

   const auto lines = capture.lines();
   ASSERT_EQ(lines.size(), 4u);
   const std::vector<std::pair<Con::ConsoleLogLevel, std::string>> want = {{Con::Error, "mount failed: a.zip"},
                                                                           {Con::Normal, "console's own"},
                                                                           {Con::Warning, "w\tx"},
                                                                           {Con::Normal, "one\ntwo"}};
   for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(lines[i].level, want[i].first) << i;
      EXPECT_EQ(lines[i].text, want[i].second) << i;
   }
   // Consumers get a print whole, but the backlog splits it at line breaks and shows a tab as ^,
   // so four prints make five entries.
   EXPECT_EQ(backlogTexts(),
             (std::vector<std::string>{"2 mount failed: a.zip", "0 console's own", "1 w^x", "0 one", "0 two"}));
}

// A line from below the console and the same line printed by the console itself leave the
// same text on the consumers, in the backlog and in "console.log".
TEST(PrintPath, SameLinesAsConsolePrintsInLogAndBacklog)
{
   Con::init();
   TestSupport::TempFolder temp{"mw_print"};
   temp.useAsBaseFolders();
   Con::clearLogBacklog();
   Con::setLogMode(1);
   {
      ConsoleCapture capture;
      struct Case {
         void (*console)(const char*, ...);
         void (*below)(const char*, ...);
      };
      for (const Case c : {Case{&Con::printMessage, &Print::message}, Case{&Con::printWarning, &Print::warning},
                           Case{&Con::printError, &Print::error}}) {
         c.console("%d\t%s\nend", 7, "seven");
         c.below("%d\t%s\nend", 7, "seven");
      }
      const auto lines = capture.lines();
      ASSERT_EQ(lines.size(), 6u);
      for (std::size_t i = 0; i < lines.size(); i += 2) {
         EXPECT_EQ(lines[i].level, lines[i + 1].level) << i;
         EXPECT_EQ(lines[i].text, lines[i + 1].text) << i;
      }
   }
   Con::setLogMode(0);
   const auto backlog = backlogTexts();
   ASSERT_EQ(backlog.size(), 12u);
   // Each print leaves two entries, "7^seven" and "end". In a group of four, i and i + 1 come from
   // the console and i + 2 and i + 3 from Print: 3 levels * 2 printers * 2 lines = 12.
   for (std::size_t i = 0; i < backlog.size(); i += 4) {
      EXPECT_EQ(backlog[i], backlog[i + 2]) << i;
      EXPECT_EQ(backlog[i + 1], backlog[i + 3]) << i;
   }
   const std::string log = readFile(temp / "console.log");
   // Drops the first line of the log, which is not one of the prints; the 2 steps over its "\r\n".
   const std::string body = log.substr(log.find("\r\n") + 2);
   std::string want;
   for (int i = 0; i < 6; ++i)
      want += "7^seven\r\nend\r\n";
   EXPECT_EQ(body, want);
   Con::shutdown();
}

// With no sink a line goes to stderr and is kept; the next sink takes the kept lines first.
TEST(PrintPath, WithoutSinkLinesGoToStderrAndWaitForTheSink)
{
   ConsoleCapture capture;
   const PrintSink console = Print::setSink(nullptr);
   ASSERT_NE(console, nullptr);
   testing::internal::CaptureStderr();
   Print::error("early %d", 1);
   Print::message("early two");
   EXPECT_EQ(testing::internal::GetCapturedStderr(), "early 1\nearly two\n");
   EXPECT_TRUE(capture.lines().empty());

   // Returns null because no sink was installed. The kept lines are delivered during this call,
   // with their levels, which is why they come before "after".
   EXPECT_EQ(Print::setSink(console), nullptr);
   Print::warning("after");
   const auto lines = capture.lines();
   ASSERT_EQ(lines.size(), 3u);
   EXPECT_EQ(lines[0].level, Con::Error);
   EXPECT_EQ(lines[0].text, "early 1");
   EXPECT_EQ(lines[1].level, Con::Normal);
   EXPECT_EQ(lines[1].text, "early two");
   EXPECT_EQ(lines[2].level, Con::Warning);
   EXPECT_EQ(lines[2].text, "after");

   // Handed over once: a second install finds nothing kept.
   Print::setSink(Print::setSink(console));
   // The inner setSink returns the console's sink, which the outer call installs again, so two
   // installs have run and neither may repeat a line.
   EXPECT_EQ(capture.lines().size(), 3u);
}

} // namespace
