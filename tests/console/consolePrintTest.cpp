/*
 * Prints lines through the console and checks what reaches a consumer, the backlog and the log
 * file, which keep different forms of the same text. The tests print first and then read back
 * through ConsoleCapture, backlogTexts() or readLog(). A log mode has to be set before the lines a
 * test expects in the file; mode 6 is the exception, since it also writes lines already in the
 * backlog. The later tests print from a second thread, where a flush or the next main-thread print
 * decides when a queued line is delivered.
 */
#include "consoleFixture.h"
#include "support/consoleHookGuard.h"

#include <regex>
#include <thread>

namespace {

// Matches the header written when logging starts. It ends in \r\n like the log lines matched
// below, so a change of line ending breaks these tests too.
const std::string kHeader = R"(//-------------------------- \d{1,2}/\d{1,2}/\d{4} -- \d\d:\d\d:\d\d -----\r\n)";
// The two trailing spaces belong to the stamp; the line's own text starts right after them.
const std::string kStamp = R"(\d\d\.\d\d\.\d\d  )";

using ConsolePrint = ConsoleTest;

TEST_F(ConsolePrint, ConsumersGetWholeTextBacklogGetsPiecesWithCarets)
{
   // One print gives the consumer one line with tab and newline intact, but gives the backlog two
   // entries: it splits at the newline and turns the tab into a caret.
   Con::printWarning("a\tb\nsecond %d", 2);
   const auto lines = ConsoleCapture::get().take();
   ASSERT_EQ(lines.size(), 1u);
   EXPECT_EQ(lines[0].level, Con::Warning);
   EXPECT_EQ(lines[0].text, "a\tb\nsecond 2");
   EXPECT_EQ(backlogTexts(), (std::vector<std::string>{"a^b", "second 2"}));

   // The raw entries are read only between lock and unlock. Each entry carries its own level, and
   // a print that names no category is stored with category 0.
   const ConsoleLogLine* raw = nullptr;
   std::uint32_t count = 0;
   Con::lockLogBacklog(raw, count);
   ASSERT_EQ(count, 2u);
   EXPECT_EQ(raw[0].mLevel, Con::Warning);
   EXPECT_EQ(raw[0].mCategory, 0);
   Con::unlockLogBacklog();
}

TEST_F(ConsolePrint, BacklogOffAndLogOffKeepsNothing)
{
   Con::setBoolVariable("$Con::logBufferEnabled", false);
   Con::printMessage("x\ty");
   EXPECT_EQ(ConsoleCapture::get().take()[0].text, "x\ty");
   EXPECT_TRUE(backlogTexts().empty());
}

TEST_F(ConsolePrint, LongOutputIsCutToTheLineBuffer)
{
   // 5000 characters are cut to 4095, which with the terminating null makes 4096 bytes. Consumer
   // and backlog get the same cut text.
   const std::string big(5000, 'q');
   Con::printMessage("%s", big.c_str());
   EXPECT_EQ(ConsoleCapture::get().take()[0].text.size(), 4095u);
   EXPECT_EQ(backlogTexts()[0].size(), 4095u);
}

TEST_F(ConsolePrint, BacklogLockStopsAppendsAndCls)
{
   Con::printMessage("kept");
   const ConsoleLogLine* lines = nullptr;
   std::uint32_t count = 0;
   // While the lock is held a new line is dropped rather than postponed, and cls does nothing. The
   // same cls empties the backlog once the lock is released.
   Con::lockLogBacklog(lines, count);
   Con::printMessage("not kept");
   Con::executeArgv(1, std::array<const char*, 1>{"cls"}.data());
   Con::unlockLogBacklog();
   EXPECT_EQ(backlogTexts(), std::vector<std::string>{"kept"});
   Con::executeArgv(1, std::array<const char*, 1>{"cls"}.data());
   EXPECT_TRUE(backlogTexts().empty());
}

TEST_F(ConsolePrint, BacklogSpansManyChunks)
{
   // About 20,000 characters in all. The number in front of each line shows that none is lost,
   // repeated or out of order.
   const std::string text(1000, 'z');
   for (int i = 0; i < 20; ++i)
      Con::printMessage("%d%s", i, text.c_str());
   const auto lines = backlogTexts();
   ASSERT_EQ(lines.size(), 20u);
   for (int i = 0; i < 20; ++i)
      EXPECT_EQ(lines[std::size_t(i)], std::to_string(i) + text);
}

TEST_F(ConsolePrint, BacklogKeepsTheNewestLinesOnly)
{
   // Three limits' worth of script output (long lines fill many chunks): the newest limit stay.
   const std::uint32_t total = 3 * Con::kBacklogLineLimit + 7;
   Con::evaluate(("for (%i = 0; %i < " + std::to_string(total) +
                  "; %i++) echo(\"line \" @ %i @ \" " + std::string(200, 'w') + "\");")
                     .c_str(),
                 false, "test");
   const auto lines = backlogTexts();
   ASSERT_EQ(lines.size(), std::size_t(Con::kBacklogLineLimit));
   const std::string tail = " " + std::string(200, 'w');
   EXPECT_EQ(lines.front(), "line " + std::to_string(total - Con::kBacklogLineLimit) + tail);
   // Index L / 2 holds line total - L + L / 2, which equals total - L / 2 only while the limit is
   // even.
   EXPECT_EQ(lines[lines.size() / 2], "line " + std::to_string(total - Con::kBacklogLineLimit / 2) + tail);
   EXPECT_EQ(lines.back(), "line " + std::to_string(total - 1) + tail);
   Con::printMessage("one more");
   const auto after = backlogTexts();
   ASSERT_EQ(after.size(), std::size_t(Con::kBacklogLineLimit));
   EXPECT_EQ(after.back(), "one more");
   // One line in pushes exactly one line out: the front moves on by one, so trimming doesn't throw
   // away a whole chunk.
   EXPECT_EQ(after.front(), "line " + std::to_string(total - Con::kBacklogLineLimit + 1) + tail);
}

TEST_F(ConsolePrint, ModeOneCreatesTheLogAndAppendsEachLine)
{
   // Mode 1 doesn't bring along what was printed before it, so this line must be absent from the
   // file.
   Con::printMessage("before logging");
   EXPECT_FALSE(logExists());
   Con::executeArgv(2, std::array<const char*, 2>{"setLogMode", "1"}.data());
   Con::printMessage("one\ttab\ntwo");
   Con::printError("three");
   // The file gets the backlog's form, split at newlines and with carets for tabs. The caret is
   // escaped because it is an anchor in a regex.
   EXPECT_TRUE(std::regex_match(readLog(), std::regex(kHeader + "one\\^tab\r\ntwo\r\nthree\r\n")));
}

// A finished line printed through "%s" is taken as it is, cut at the line size like others.
TEST_F(ConsolePrint, FinishedLineKeepsTabsForConsumersAndCutsAtTheLineSize)
{
   Con::executeArgv(2, std::array<const char*, 2>{"setLogMode", "1"}.data());
   // The %d is in the argument, not in the format, so it has to come through literally.
   Con::printMessage("%s", "a\tb\nc %d");
   const std::string longLine(5000, 'x');
   Con::printMessage("%s", longLine.c_str());
   const auto lines = ConsoleCapture::get().take();
   ASSERT_EQ(lines.size(), 2u);
   EXPECT_EQ(lines[0].text, "a\tb\nc %d");
   EXPECT_EQ(lines[1].text, std::string(4095, 'x'));
   EXPECT_TRUE(std::regex_match(readLog(), std::regex(kHeader + "a\\^b\r\nc %d\r\nx{4095}\r\n")));
}

TEST_F(ConsolePrint, ModeTwoKeepsTheFileAndIgnoresRepeats)
{
   Con::setLogMode(2);
   Con::printMessage("first");
   // Asking for mode 2 again, or for mode 6 while mode 2 is on, must not empty the file, add a
   // header or write the backlog.
   Con::setLogMode(2);
   Con::setLogMode(6);
   Con::printMessage("second");
   EXPECT_EQ(Con::getLogMode(), 2);
   EXPECT_TRUE(std::regex_match(readLog(), std::regex(kHeader + "first\r\nsecond\r\n")));
}

TEST_F(ConsolePrint, ModeSixFromOffWritesHeaderBacklogThenLine)
{
   Con::printMessage("early a");
   Con::printMessage("early b");
   Con::setLogMode(6);
   Con::printMessage("now");
   Con::printMessage("later");
   EXPECT_TRUE(std::regex_match(readLog(), std::regex(kHeader + "early a\r\nearly b\r\nnow\r\nlater\r\n")));
   // Mode 6 reports itself as 2 once the backlog has been written, so that copy happens once and
   // "later" simply follows "now".
   EXPECT_EQ(Con::getLogMode(), 2);
}

TEST_F(ConsolePrint, TimestampsFollowTheHeaderNotPrecedeIt)
{
   Con::setBoolVariable("$Con::logTimestamps", true);
   Con::setLogMode(1);
   Con::printMessage("a");
   Con::printMessage("b");
   EXPECT_TRUE(std::regex_match(readLog(), std::regex(kHeader + kStamp + "a\r\n" + kStamp + "b\r\n")));
}

TEST_F(ConsolePrint, SwitchingOffAndOnWritesANewHeader)
{
   Con::setLogMode(1);
   Con::printMessage("a");
   // Passing through mode 0 ends the session. Mode 1 then appends to the same file under a second
   // header, and the line printed in between is lost to the log.
   Con::setLogMode(0);
   Con::printMessage("unlogged");
   Con::setLogMode(1);
   Con::printMessage("b");
   EXPECT_TRUE(std::regex_match(readLog(), std::regex(kHeader + "a\r\n" + kHeader + "b\r\n")));
}

TEST_F(ConsolePrint, ModeTwoAfterModeOneEmptiesTheFile)
{
   Con::setLogMode(1);
   Con::printMessage("old");
   // Going straight from mode 1 to mode 2 empties the file but writes no header, as logging never
   // stopped.
   Con::setLogMode(2);
   Con::printMessage("new");
   EXPECT_TRUE(std::regex_match(readLog(), std::regex("new\r\n")));
}

TEST_F(ConsolePrint, ConsoleVariablesStartAsDocumented)
{
   EXPECT_STREQ(Con::getVariable("$Con::prompt"), "% ");
   // Variable names ignore case, and the leading $ may be left out.
   EXPECT_STREQ(Con::getVariable("con::PROMPT"), "% ");
   EXPECT_STREQ(Con::getVariable("$Con::logBufferEnabled"), "1");
   EXPECT_STREQ(Con::getVariable("$Con::printLevel"), "10");
   EXPECT_STREQ(Con::getVariable("$Con::warnUndefinedVariables"), "0");
   EXPECT_STREQ(Con::getVariable("$Con::File"), "");
   EXPECT_STREQ(Con::getVariable("$Con::shipping"), "1");
}

TEST_F(ConsolePrint, MainOnlyConsumersGetOtherThreadsLinesOnTheMainThread)
{
   static std::vector<std::thread::id> anyThreads;
   // The plus sign turns the lambda into a plain function pointer, and the same pointer is needed
   // to remove the consumer. Such a lambda can't capture, hence the static vector.
   auto anyConsumer = +[](Con::ConsoleLogLevel, const char*) { anyThreads.push_back(std::this_thread::get_id()); };
   anyThreads.clear();
   Con::addOutputConsumer(anyConsumer, Con::ConsumerThreads::Any);
   std::thread worker([] { Con::printMessage("from worker"); });
   worker.join();
   Con::removeOutputConsumer(anyConsumer);

   ASSERT_EQ(anyThreads.size(), 1u);
   EXPECT_NE(anyThreads[0], std::this_thread::get_id());
   // The capture consumer is served on the main thread only, so the worker's line waits in a queue
   // until flushPending().
   EXPECT_TRUE(ConsoleCapture::get().take().empty());
   EXPECT_EQ(backlogTexts(), std::vector<std::string>{"from worker"}); // written at once
   Con::flushPending();
   const auto lines = ConsoleCapture::get().take();
   ASSERT_EQ(lines.size(), 1u);
   EXPECT_EQ(lines[0].text, "from worker");
}

TEST_F(ConsolePrint, QueuedLinesArriveBeforeTheNextMainThreadLine)
{
   std::thread([] { Con::printMessage("queued"); }).join();
   Con::printMessage("main");
   const auto lines = ConsoleCapture::get().take();
   ASSERT_EQ(lines.size(), 2u);
   EXPECT_EQ(lines[0].text, "queued");
   EXPECT_EQ(lines[1].text, "main");
}

TEST_F(ConsolePrint, TraceIndentsThreeSpacesPerFrame)
{
   ConsoleHookGuard hookGuard;
   Con::InterpreterHooks hooks;
   // Two frames at three spaces each give the six spaces expected below.
   hooks.traceDepth = [] { return 2; };
   Con::setInterpreterHooks(hooks);
   Con::printMessage("traced");
   hookGuard.restore();
   EXPECT_EQ(ConsoleCapture::get().take()[0].text, "      traced");
}

} // namespace
