// Lines reach whatever receivers exist when they are printed, and a line nobody would
// receive is dropped without being formatted.
#include "consoleFixture.h"
#include "support/consoleHookGuard.h"

#include <array>
#include <thread>

namespace {

enum class Receiver { None, Consumer, LogFile, Backlog };

class ConsolePrintReceivers : public ConsoleTest, public ::testing::WithParamInterface<Receiver> {
protected:
   void SetUp() override
   {
      ConsoleTest::SetUp();
      Con::removeOutputConsumer(&ConsoleCapture::consume);
      Con::setBoolVariable("$Con::logBufferEnabled", false);
   }
   void TearDown() override
   {
      Con::setBoolVariable("$Con::logBufferEnabled", true);
      ConsoleTest::TearDown();
   }

   void enable(Receiver r)
   {
      switch (r) {
      case Receiver::None:
         break;
      case Receiver::Consumer:
         Con::addOutputConsumer(&ConsoleCapture::consume);
         break;
      case Receiver::LogFile:
         Con::setLogMode(2);
         break;
      case Receiver::Backlog:
         Con::setBoolVariable("$Con::logBufferEnabled", true);
         break;
      }
   }

   // Where "needle" ended up: consumer, log file, backlog.
   std::array<bool, 3> found(const std::string& needle)
   {
      bool consumer = false;
      for (const CapturedLine& l : ConsoleCapture::get().take())
         consumer = consumer || l.text == needle;
      bool backlog = false;
      for (const std::string& t : backlogTexts())
         backlog = backlog || t == needle;
      Con::setLogMode(0);
      const bool log = logExists() && readLog().find(needle) != std::string::npos;
      return {consumer, log, backlog};
   }
};

TEST_P(ConsolePrintReceivers, LineReachesExactlyTheReceiverThatIsThere)
{
   const Receiver r = GetParam();
   enable(r);
   int traced = 0;
   static int* sTraced = nullptr;
   sTraced = &traced;
   ConsoleHookGuard guard;
   Con::InterpreterHooks hooks = Con::interpreterHooks();
   hooks.traceDepth = [] {
      ++*sTraced;
      return 0;
   };
   Con::setInterpreterHooks(hooks);

   Con::printError("Adding anonymous object (%d) to SimGroup '%s'", 7, "RootGroup");
   guard.restore();

   // A receiver that comes later does not get the line either.
   if (r == Receiver::None)
      for (Receiver later : {Receiver::Consumer, Receiver::LogFile, Receiver::Backlog})
         enable(later);
   const auto where = found("Adding anonymous object (7) to SimGroup 'RootGroup'");
   EXPECT_EQ(where[0], r == Receiver::Consumer);
   EXPECT_EQ(where[1], r == Receiver::LogFile);
   EXPECT_EQ(where[2], r == Receiver::Backlog);
   // The trace indent is only worked out for a line that is formatted.
   EXPECT_EQ(traced > 0, r != Receiver::None);
   Con::removeOutputConsumer(&ConsoleCapture::consume);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsolePrintReceivers,
                         ::testing::Values(Receiver::None, Receiver::Consumer, Receiver::LogFile, Receiver::Backlog));

using ConsolePrintSkip = ConsolePrintReceivers;

TEST_F(ConsolePrintSkip, LockedBacklogAloneReceivesNothing)
{
   enable(Receiver::Backlog);
   const ConsoleLogLine* lines = nullptr;
   std::uint32_t count = 0;
   Con::lockLogBacklog(lines, count);
   Con::printMessage("while locked %d", 1);
   Con::unlockLogBacklog();
   Con::printMessage("after %d", 2);
   EXPECT_EQ(backlogTexts(), std::vector<std::string>{"after 2"});
}

TEST_F(ConsolePrintSkip, LinesQueuedForAConsumerThatLeftAreDroppedByAnUnheardPrint)
{
   // Queued on another thread for a main-thread consumer, which then leaves: the next main
   // thread print, heard or not, lets the queue go, so a later consumer never sees it.
   Con::addOutputConsumer(&ConsoleCapture::consume);
   std::thread([] { Con::printMessage("from elsewhere"); }).join();
   Con::removeOutputConsumer(&ConsoleCapture::consume);
   Con::printMessage("nobody hears this");
   Con::addOutputConsumer(&ConsoleCapture::consume);
   Con::flushPending();
   Con::printMessage("heard");
   std::vector<std::string> texts;
   for (const CapturedLine& l : ConsoleCapture::get().take())
      texts.push_back(l.text);
   EXPECT_EQ(texts, std::vector<std::string>{"heard"});
   Con::removeOutputConsumer(&ConsoleCapture::consume);
}

} // namespace
