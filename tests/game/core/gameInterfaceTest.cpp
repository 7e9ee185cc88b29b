/*
 * Follows events from postEvent() through the queue to the handlers, and through a journal that
 * records a run and plays it back. Posted events wait until processEvents() dispatches them to the
 * overrides of RecordingGame, which log them as text, so a test can compare a whole run with a
 * list of strings. A game object is the global Game and the platform's event sink while it lives,
 * and its destruction also completes a recording. The scopes around game objects are therefore
 * part of what is tested.
 */
#include "game/core/gameInterface.h"

#include "console/console.h"
#include "console/functions/scriptCall.h"
#include "core/stream.h"
#include "game/core/timeManager.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records every handled event as "kind:value".
class RecordingGame : public GameInterface {
public:
   // The entry is logged before the callback runs, so whatever the callback posts or checks comes
   // after it. The test for an empty callback is needed because calling an empty std::function
   // throws.
   void processInputEvent(const InputEvent* e) override
   {
      log.push_back("input:" + std::to_string(e->deviceInst) + "/" + std::to_string(e->objInst));
      if (onInput)
         onInput(*e);
   }
   void processMouseMoveEvent(const MouseMoveEvent* e) override
   {
      log.push_back("mouse:" + std::to_string(e->xPos) + "," + std::to_string(e->yPos));
   }
   void processTimeEvent(const TimeEvent* e) override
   {
      log.push_back("time:" + std::to_string(e->elapsedTime));
      if (onTime)
         onTime(*e);
   }
   void processQuitEvent() override
   {
      log.push_back("quit");
      // The tests read the quit from isRunning(), so this override has to clear the flag itself.
      setRunning(false);
   }
   void processScriptCallEvent(const ScriptCallEvent* e) override { log.push_back(std::string("call:") + e->data); }
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override
   {
      // The payload has no terminator, so its length comes from the record: the size less the 20
      // header bytes. A size below 20 would wrap to a huge length.
      log.push_back("packet:" + std::string(reinterpret_cast<const char*>(e->data), e->size - 20));
   }

   std::vector<std::string> log;
   std::function<void(const InputEvent&)> onInput;
   std::function<void(const TimeEvent&)> onTime;
};

// The two numbers are free labels that come back in the log as "device/seq"; the threaded test
// uses them as thread number and sequence number.
InputEvent input(std::uint32_t device, std::uint16_t seq)
{
   InputEvent e;
   e.deviceInst = device;
   e.objInst = seq;
   return e;
}

TimeEvent timeEvent(std::uint32_t ms)
{
   TimeEvent e;
   e.elapsedTime = ms;
   return e;
}

using Log = std::vector<std::string>;

TEST(GameInterface, IsTheGlobalGameWhileAlive)
{
   {
      RecordingGame game;
      EXPECT_EQ(Game, &game);
      EXPECT_TRUE(game.isRunning());
   }
   // The destructor clears the global pointer, so no stale address is left behind.
   EXPECT_EQ(Game, nullptr);
}

TEST(GameInterface, DispatchesInPostingOrderAndHandlerPostsWaitForTheNextPass)
{
   RecordingGame game;
   // Posts from inside a running pass. The check for event 1 keeps event 99 from posting itself
   // again in the next pass.
   game.onInput = [&](const InputEvent& e) {
      if (e.objInst == 1)
         game.postEvent(input(9, 99));
   };
   // The argument is a temporary that is gone before the pass runs, so the queue has to hold its
   // own copy.
   game.postEvent(input(0, 1));
   MouseMoveEvent move;
   move.xPos = 10;
   move.yPos = -4;
   game.postEvent(move);
   game.postEvent(timeEvent(16));
   game.processEvents();
   // The handler's post was made while the mouse and time events still waited, yet it is not part
   // of this pass.
   EXPECT_EQ(game.log, (Log{"input:0/1", "mouse:10,-4", "time:16"}));

   game.log.clear();
   game.processEvents();
   EXPECT_EQ(game.log, (Log{"input:9/99"}));
   game.log.clear();
   game.processEvents();
   EXPECT_TRUE(game.log.empty());
}

TEST(GameInterface, QuitEndsDispatchAndLaterEventsGoUnhandled)
{
   RecordingGame game;
   game.postEvent(input(0, 1));
   game.postEvent(QuitEvent());
   game.postEvent(input(0, 2));
   game.postEvent(timeEvent(5));
   game.processEvents();
   // The two events behind the quit were queued before the pass began and are still not handled.
   EXPECT_EQ(game.log, (Log{"input:0/1", "quit"}));
   EXPECT_FALSE(game.isRunning());
}

TEST(GameInterface, PacketAndScriptCallRecordsKeepTheirPayload)
{
   RecordingGame game;
   auto packet = std::make_unique<PacketReceiveEvent>();
   std::memcpy(packet->data, "hello", 5);
   // The size must cover the header and the used part of `data`, and must be set before posting,
   // as the handler takes the payload length from it.
   packet->size = std::uint16_t(PacketReceiveEvent::kHeaderSize + 5);
   game.postEvent(*packet);
   ScriptCallEvent call;
   ASSERT_TRUE(ScriptCall::setText(call, "echo(\"x\");"));
   game.postEvent(call);
   game.processEvents();
   EXPECT_EQ(game.log, (Log{"packet:hello", "call:echo(\"x\");"}));
}

TEST(TimeManager, FirstEventCarriesZeroThenTheTimeBetweenPasses)
{
   RecordingGame game;
   // The time manager keeps its last time outside the game object, so an earlier test's value
   // could leak in. After a reset the next call has nothing to compare with and reports 0.
   TimeManager::reset();
   TimeManager::processAt(5000);
   TimeManager::processAt(5016);
   // The same time again still posts an event, with 0 elapsed.
   TimeManager::processAt(5016);
   TimeManager::reset();
   game.processEvents();
   EXPECT_EQ(game.log, (Log{"time:0", "time:16", "time:0"}));
   // Across the counter's wrap.
   TimeManager::processAt(0xfffffff0u);
   // Unsigned subtraction gives the right distance across the wrap: 0x10 - 0xfffffff0 is 0x20
   // modulo 2^32, so 32 ms.
   TimeManager::processAt(0x10u);
   game.log.clear();
   game.processEvents();
   EXPECT_EQ(game.log, (Log{"time:0", "time:32"}));
}

TEST(GameInterfaceThreaded, PostsFromManyThreadsArriveOnceInEachThreadsOrder)
{
   constexpr int kThreads = 8;
   constexpr int kPerThread = 3000;
   // Plain counters are enough although eight threads post: handlers run inside processEvents(),
   // which this test calls from the main thread alone.
   struct SeqGame : GameInterface {
      void processInputEvent(const InputEvent* e) override
      {
         auto& next = expected[e->deviceInst];
         if (e->objInst != next)
            ++outOfOrder;
         // Continues from the number that arrived, so one lost event counts as one fault and not
         // as a fault for each event after it.
         next = std::uint16_t(e->objInst + 1);
         ++received;
      }
      std::uint16_t expected[kThreads] = {};
      int outOfOrder = 0;
      int received = 0;
   } game;

   std::atomic<int> done{0};
   std::vector<std::thread> posters;
   for (int t = 0; t < kThreads; ++t)
      posters.emplace_back([&, t] {
         for (int i = 0; i < kPerThread; ++i)
            game.postEvent(input(std::uint32_t(t), std::uint16_t(i)));
         // Raised after the thread's last post, so once the count reaches 8 all events have been
         // posted.
         ++done;
      });
   // Dispatching while the threads still post is the point of the test: events arrive while the
   // queue is being emptied.
   while (done < kThreads)
      game.processEvents();
   for (auto& p : posters)
      p.join();
   // The last pass of the loop may have begun before the final posts, so one more pass collects
   // what is left.
   game.processEvents();
   EXPECT_EQ(game.received, kThreads * kPerThread);
   EXPECT_EQ(game.outOfOrder, 0);
   // Each thread's sequence must end at its own last event. A correct total alone could hide a
   // loss in one thread behind a duplicate in another.
   for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(game.expected[t], kPerThread);
}

// A temporary folder for journal files.
class JournalTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      mDir = mTemp.path().string();
      mFile = mDir + "/game.jnl";
   }

   // Records three passes, with a seed written during the second pass's time event.
   Log record()
   {
      // The recording is complete when this local game is destroyed on return, so callers can open
      // the file right after record().
      RecordingGame game;
      EXPECT_TRUE(game.startJournalSave(mFile.c_str()));
      EXPECT_EQ(game.getJournalMode(), GameInterface::JournalSave);
      game.onTime = [&](const TimeEvent& e) {
         if (e.elapsedTime == 32) {
            // The value goes into the journal in the middle of a dispatch. A replay has to read it
            // at the same place, in the handler of the same time event, or the reads would no
            // longer line up with the records.
            EXPECT_TRUE(GameInterface::journalWriteInt(0x5eed));
            ScriptCallEvent call;
            const char* args[] = {"a"};
            ScriptCall::setCall(call, "later", 1, args);
            // Posted during the second pass, so it is handled in the third, ahead of that pass's
            // time event of 48.
            game.postEvent(call);
         }
      };
      game.postEvent(input(1, 1));
      game.postEvent(timeEvent(16));
      game.processEvents();
      game.postEvent(input(1, 2));
      game.postEvent(timeEvent(32));
      game.processEvents();
      game.postEvent(timeEvent(48));
      game.processEvents();
      return game.log;
   }

   TestSupport::TempFolder mTemp{"mwJournal"};
   std::string mDir, mFile;
};

TEST_F(JournalTest, ReplayGivesTheRecordedEventsAndValues)
{
   const Log recorded = record();
   ASSERT_EQ(recorded, (Log{"input:1/1", "time:16", "input:1/2", "time:32", "call:later(\"a\");", "time:48"}));

   RecordingGame game;
   std::uint32_t seed = 0;
   // Reads the seed where record() wrote it but does not post the script call again; that call
   // comes back from the journal.
   game.onTime = [&](const TimeEvent& e) {
      if (e.elapsedTime == 32) {
         EXPECT_TRUE(GameInterface::journalReadInt(&seed));
      }
   };
   ASSERT_TRUE(game.startJournalPlay(mFile.c_str(), true));
   int passes = 0;
   // The limit of 20 ends the test if playback never stops the game.
   while (game.isRunning() && passes < 20) {
      game.postEvent(input(7, 7)); // live input is dropped while playing
      game.processEvents();
      ++passes;
   }
   EXPECT_EQ(game.log, recorded);
   EXPECT_EQ(seed, 0x5eedu);
   EXPECT_FALSE(game.isRunning()) << "the break flag ends the program at the journal's end";
   // Three recorded passes, and a fourth that finds the journal's end and stops the game.
   EXPECT_EQ(passes, 4) << "one recorded pass per pass, then the end";
}

TEST_F(JournalTest, WithoutTheBreakFlagLivePlayResumes)
{
   record();
   RecordingGame game;
   ASSERT_TRUE(game.startJournalPlay(mFile.c_str(), false));
   // Three passes replay the recording; the fourth meets its end and switches the journal off.
   for (int i = 0; i < 4; ++i)
      game.processEvents();
   EXPECT_TRUE(game.isRunning());
   EXPECT_EQ(game.getJournalMode(), GameInterface::JournalOff);
   game.log.clear();
   game.postEvent(input(3, 3));
   game.processEvents();
   EXPECT_EQ(game.log, (Log{"input:3/3"}));
}

TEST_F(JournalTest, QuitStillEndsThePlayback)
{
   record();
   RecordingGame game;
   ASSERT_TRUE(game.startJournalPlay(mFile.c_str(), false));
   game.postEvent(input(7, 7));
   game.postEvent(QuitEvent());
   game.processEvents();
   // The live input is dropped but the live quit gets through, after the events of the first
   // recorded pass. The other two recorded passes are not played.
   EXPECT_EQ(game.log, (Log{"input:1/1", "time:16", "quit"}));
   EXPECT_FALSE(game.isRunning());
}

TEST_F(JournalTest, TheOldJournalStaysWholeUntilTheRecordingEnds)
{
   // Opens the file by its path on each call, so it shows what is on disk at that moment,
   // including a replaced file.
   const auto text = [this] {
      std::ifstream in(mFile, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
   };
   // The temporary stream closes at the end of the statement, so the text is on disk before the
   // recording starts.
   std::ofstream(mFile, std::ios::binary) << "the old journal";
   {
      RecordingGame game;
      ASSERT_TRUE(game.startJournalSave(mFile.c_str()));
      game.postEvent(input(1, 1));
      game.postEvent(timeEvent(16));
      game.processEvents();
      EXPECT_EQ(text(), "the old journal") << "a run killed now leaves the old journal";
   }
   // The recording ended with its game object and replaced the old journal.
   std::size_t files = 0;
   for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mDir))
      ++files;
   // The one file is the journal itself; whatever the recording wrote to in the meantime must be
   // gone.
   EXPECT_EQ(files, 1u) << "no temporary file is left";
   RecordingGame game;
   ASSERT_TRUE(game.startJournalPlay(mFile.c_str(), true));
   for (int passes = 0; game.isRunning() && passes < 5; ++passes)
      game.processEvents();
   EXPECT_EQ(game.log, (Log{"input:1/1", "time:16"}));
}

TEST_F(JournalTest, FilesThatDoNotOpenSetNoMode)
{
   RecordingGame game;
   EXPECT_FALSE(game.startJournalPlay((mDir + "/missing.jnl").c_str(), true));
   EXPECT_EQ(game.getJournalMode(), GameInterface::JournalOff);
   std::ofstream(mDir + "/blocker") << "a file, not a folder";
   // A path that leads through a plain file cannot be created, even by code that makes missing
   // folders.
   EXPECT_FALSE(game.startJournalSave((mDir + "/blocker/game.jnl").c_str()));
   EXPECT_FALSE(game.startJournalSave(""));
   EXPECT_EQ(game.getJournalMode(), GameInterface::JournalOff);
   EXPECT_EQ(GameInterface::getJournalStream(), nullptr);
   game.postEvent(input(1, 1));
   game.processEvents();
   EXPECT_EQ(game.log, (Log{"input:1/1"})) << "events flow as without a journal";
}

TEST_F(JournalTest, CorruptRecordsStopPlaybackWithAnError)
{
   struct Case {
      const char* what;
      std::string bytes;
   };
   // The length is given explicitly because the bytes contain zeros, and a plain literal would end
   // at the first one.
   const std::string time16("\x03\x00\x08\x00\x10\x00\x00\x00", 8);
   const Case cases[] = {
       {"size below the header", time16 + std::string("\x00\x00\x02\x00", 4)},
       {"input of the wrong size", time16 + std::string("\x00\x00\x30\x00", 4) + std::string(44, '\0')},
       {"unknown kind", time16 + std::string("\x2a\x00\x08\x00\0\0\0\0", 8)},
       {"record cut short", time16 + std::string("\x03\x00\x08\x00\x10", 5)},
       {"unterminated script text", time16 + std::string("\x06\x00\x04\x02", 4) + std::string(512, 'x')},
   };
   // Each file starts with the same good record, which must still be played. The log has to hold
   // that one entry: nothing of the bad record behind it reaches a handler, and the journal is off
   // afterwards.
   for (const Case& c : cases) {
      std::ofstream(mFile, std::ios::binary | std::ios::trunc) << c.bytes;
      RecordingGame game;
      ASSERT_TRUE(game.startJournalPlay(mFile.c_str(), false)) << c.what;
      // More passes than the file has good records, so playback surely runs into the bad one.
      for (int i = 0; i < 3; ++i)
         game.processEvents();
      EXPECT_EQ(game.log, (Log{"time:16"})) << c.what;
      EXPECT_EQ(game.getJournalMode(), GameInterface::JournalOff) << c.what;
   }
}

} // namespace

TEST(GameEventSink, TheGameObjectIsThePlatformsSinkWhileItLives)
{
   TimeEvent tick;
   tick.elapsedTime = 7;
   {
      RecordingGame game;
      ASSERT_NE(Platform::getEventSink(), nullptr);
      // The platform hands the event to the game's queue, so it is not handled until
      // processEvents() runs.
      EXPECT_TRUE(Platform::postEvent(tick));
      game.processEvents();
      EXPECT_EQ(game.log, std::vector<std::string>{"time:7"});
      EXPECT_FALSE(Journal::isPlaying());
   }
   // Gone with its game object: posts are dropped and the journal answers as switched off.
   EXPECT_EQ(Platform::getEventSink(), nullptr);
   EXPECT_FALSE(Platform::postEvent(tick));
   // Starts at 1 so that the 0 below proves a failed read still writes its output.
   std::uint32_t value = 1;
   EXPECT_FALSE(Journal::readInt(&value));
   EXPECT_EQ(value, 0u);
   EXPECT_FALSE(Journal::writeInt(3));
   EXPECT_EQ(Journal::bytesLeft(), 0u);
}
