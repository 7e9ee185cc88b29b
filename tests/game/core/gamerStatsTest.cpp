/*
 * Drives the gamer stats code through its console functions and checks the calls that reach a
 * recording client, the results printed on the console and the notices handed to the script
 * display. A worker thread makes the client calls for sign-in, achievements and saves, so a test
 * has to synchronise before it looks: waitForCalls shows that a call has begun, settle that
 * results were handed back, and GamerStats::shutdown that the worker has finished. Notices come
 * out on the main thread, when a test calls displayNextAchievement. The last two tests use the
 * real client instead of the fake, one with a local cache file and one with a TLS server on
 * loopback.
 */
#include "lwFelsparkTestSupport.h"

#include "console/consoleRegistration.h"
#include "game/core/gamerStats.h"
#include "platformSDL/lwFelspark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>

namespace {

using namespace std::chrono_literals;

// ---- the scripts' notice display --------------------------------------------------------

std::vector<std::string> gNotices;
// Lets a test prove that the display was not even asked, which an empty notice list alone would
// not show.
int gReadyChecks = 0;
// The answer given to the stats code; while it is false, a waiting notice has to stay queued for a
// later pass.
bool gDisplayReady = true;
std::function<void()> gOnNotice;

} // namespace

// The two limits count the function name as an argument, so 1, 1 means a call without arguments.
ConsoleFunction(LWAchievementDisplayIsReady, bool, 1, 1, "")
{
   ++gReadyChecks;
   return gDisplayReady;
}

// Takes one to three arguments besides its name and joins them with spaces, so a call with 0, 0
// and 1 is kept as "0 0 1" and a call with just 4 as "4". The expected notice lists use this
// joined form.
ConsoleFunction(LWAchievementDisplayNotify, void, 2, 4, "")
{
   std::string text = argv[1];
   for (int i = 2; i < argc; ++i)
      text += std::string(" ") + argv[i];
   gNotices.push_back(text);
   // Runs after the notice is stored and still inside the script call, so a hook can call back
   // into the stats functions. The check is needed because calling an empty std::function throws.
   if (gOnNotice)
      gOnNotice();
}

namespace {

// ---- a stats client that records its calls ----------------------------------------------

class FakeClient : public GamerStats::StatsClient {
public:
   std::int32_t initialize(const char* cachePath, std::uint32_t valueCount) override
   {
      // Made first so that its lifetime spans the whole call, including the time the call is held;
      // a second caller arriving during the hold is then noticed.
      Enter enter(*this);
      // record() takes mLock itself and the mutex is not recursive, so it has to run before the
      // lock below. Recording before the hold also lets waitForCalls(1) return while the start-up
      // call is still held.
      record("init " + std::to_string(valueCount));
      std::unique_lock lock(mLock);
      mPath = cachePath;
      holdWhile(lock, [this] { return mHoldInit; });
      return mInitCode;
   }
   // Answers from the queued codes first and from mValues after that. On any failure value is left
   // as the caller set it.
   std::int32_t getValuePair(std::uint32_t id, float& value) override
   {
      Enter enter(*this);
      record("get " + std::to_string(id));
      std::lock_guard lock(mLock);
      // Each read uses up one queued code. A queued SuccessGettingValue does not force a success:
      // it lets this read go on to the lookup, which can still report that the id was not found.
      if (!mGetCodes.empty()) {
         const std::int32_t code = mGetCodes.front();
         mGetCodes.pop_front();
         if (code != LWFelspark::SuccessGettingValue)
            return code;
      }
      const auto it = mValues.find(id);
      if (it == mValues.end())
         return LWFelspark::ErrorValuePairNotFound;
      value = it->second;
      return LWFelspark::SuccessGettingValue;
   }
   std::int32_t setValuePair(std::uint32_t id, float value) override
   {
      Enter enter(*this);
      char text[64];
      // %g keeps six significant digits and drops trailing zeros, so 3.0 is recorded as "set 24 3"
      // and 4294967296 as "4.29497e+09". Expected call lists have to use the same form.
      std::snprintf(text, sizeof text, "set %u %g", unsigned(id), double(value));
      record(text);
      std::unique_lock lock(mLock);
      // mHeld is set under the lock before the wait, so waitUntilHeld returns once the worker
      // really sits in this call and not merely once the call was requested.
      if (id == mHoldSetId) {
         mHeld = true;
         mGate.notify_all();
         // Released by holdSet(0), not by naming another id: the condition tests for zero, not for
         // this call's id.
         holdWhile(lock, [this] { return mHoldSetId != 0; });
      }
      std::int32_t code = LWFelspark::SuccessSetValuePairLocalOnly;
      // Without a queued code a store succeeds locally, so a test queues only the failures or
      // special results it needs.
      if (!mSetCodes.empty()) {
         code = mSetCodes.front();
         mSetCodes.pop_front();
      }
      // A failed store leaves the old value in place, so the next read of the same id returns what
      // was there before.
      if (code == LWFelspark::SuccessSetValuePairLocalOnly || code == LWFelspark::SuccessSetValuePairLocalAndServer)
         mValues[id] = value;
      return code;
   }
   void shutdown() override
   {
      Enter enter(*this);
      record("shutdown");
   }
   // Uses the real name table, so the lines the worker prints carry the same names as with the
   // real client.
   const char* resultName(std::int32_t code) const override { return LWFelspark::getResultName(code); }

   // Waits (bounded) until n calls were recorded.
   bool waitForCalls(std::size_t n)
   {
      std::unique_lock lock(mLock);
      return mGate.wait_for(lock, 10s, [&] { return mCalls.size() >= n; });
   }
   // Waits (bounded) until the worker sits in the held set call.
   bool waitUntilHeld()
   {
      std::unique_lock lock(mLock);
      return mGate.wait_for(lock, 10s, [&] { return mHeld; });
   }
   // Returns a copy made under the lock, because the worker may still be adding calls while the
   // test compares.
   std::vector<std::string> calls()
   {
      std::lock_guard lock(mLock);
      return mCalls;
   }
   // The calls after initialisation.
   std::vector<std::string> callsAfterInit()
   {
      // Drops the first entry only if it is the start-up call, so the list stays whole when the
      // client was never started.
      std::vector<std::string> all = calls();
      if (!all.empty() && all.front().starts_with("init"))
         all.erase(all.begin());
      return all;
   }
   void holdInit(bool hold)
   {
      std::lock_guard lock(mLock);
      mHoldInit = hold;
      mGate.notify_all();
   }
   void holdSet(std::uint32_t id)
   {
      // The flag changes under the lock and is followed by a wake-up, so a call waiting in
      // holdWhile cannot miss the release.
      std::lock_guard lock(mLock);
      mHoldSetId = id;
      // Forgets an earlier hold; otherwise waitUntilHeld would return at once for a call that has
      // already left.
      mHeld = false;
      mGate.notify_all();
   }
   // The four setters below take no lock, so they belong before sign-in, while the worker has no
   // reason to call the client. The tests here use them that way.
   void setInitCode(std::int32_t code) { mInitCode = code; }
   void queueGetCode(std::int32_t code) { mGetCodes.push_back(code); }
   void queueSetCode(std::int32_t code) { mSetCodes.push_back(code); }
   void store(std::uint32_t id, float value) { mValues[id] = value; }
   std::string cachePath()
   {
      std::lock_guard lock(mLock);
      return mPath;
   }
   // Stays true after the first overlap, so a test can check it once at the end.
   bool overlapped() const { return mOverlapped.load(); }
   // True when a held call was never released: the test's main thread was stuck.
   bool holdTimedOut() const { return mHoldTimedOut.load(); }

private:
   // Notes a call entered while another was still inside the client.
   struct Enter {
      // fetch_add returns the count before this call entered: 0 means the client was empty,
      // anything else means another call is still inside.
      explicit Enter(FakeClient& c) : client(c)
      {
         if (client.mInside.fetch_add(1) != 0)
            client.mOverlapped = true;
      }
      ~Enter() { client.mInside.fetch_sub(1); }
      FakeClient& client;
   };

   // Holds a call while held() is true, but never for ever: a glue that blocks the main
   // thread meanwhile must fail the test, not hang it.
   template <class Held> void holdWhile(std::unique_lock<std::mutex>& lock, Held held)
   {
      // wait_for returns the condition's last value, so false means the five seconds passed with
      // the hold still on. The call then goes on, and TearDown fails the test through
      // holdTimedOut().
      if (!mGate.wait_for(lock, 5s, [&] { return !held(); }))
         mHoldTimedOut = true;
   }

   // Must be called without mLock held.
   void record(const std::string& call)
   {
      std::lock_guard lock(mLock);
      mCalls.push_back(call);
      mGate.notify_all();
   }

   // Guards the recorded calls, the path and the hold flags, which the test and the worker both
   // touch.
   std::mutex mLock;
   // Shared by the waits for recorded calls, for a held call and for the release of a hold, which
   // is why changes use notify_all: notify_one could wake a waiter whose condition is still false.
   std::condition_variable mGate;
   std::vector<std::string> mCalls;
   std::map<std::uint32_t, float> mValues;
   std::deque<std::int32_t> mGetCodes;
   std::deque<std::int32_t> mSetCodes;
   std::string mPath;
   std::int32_t mInitCode = LWFelspark::SuccessInitialize;
   bool mHoldInit = false;
   // Zero means that no store is held.
   std::uint32_t mHoldSetId = 0;
   bool mHeld = false;
   // Atomic and not under mLock, because a held call releases the lock while it waits yet still
   // has to count as inside.
   std::atomic<int> mInside{0};
   std::atomic<bool> mOverlapped{false};
   std::atomic<bool> mHoldTimedOut{false};
};

using Calls = std::vector<std::string>;

// Gives each test a fresh client, folder and running worker. The members are built before SetUp
// runs, so the console is already initialised when the preference is set.
class GamerStatsThreaded : public ::testing::Test {
protected:
   void SetUp() override
   {
      // Console variables outlive a test, so the preference is reset in case an earlier test left
      // the feature switched off.
      Con::setVariable("$pref::LanternwayGamerStats", "");
      gNotices.clear();
      gReadyChecks = 0;
      gDisplayReady = true;
      gOnNotice = nullptr;
      // The fake goes in before the worker starts, so the worker's first client call already lands
      // in it.
      GamerStats::setClient(&mClient);
      GamerStats::startWorker();
   }
   void TearDown() override
   {
      // Both holds are lifted first, because shutdown waits for the worker and a held call would
      // keep it there until the hold timed out. The client is unset after the worker has stopped.
      // Tests that have already called shutdown come through here as well.
      mClient.holdInit(false);
      mClient.holdSet(0);
      GamerStats::shutdown();
      EXPECT_FALSE(mClient.holdTimedOut());
      GamerStats::setClient(nullptr);
      gOnNotice = nullptr;
   }

   // Runs a console function by name, with the name as the first argument, and returns its result
   // as text.
   static const char* call(std::initializer_list<const char*> args)
   {
      std::vector<const char*> argv(args);
      return Con::executeArgv(int(argv.size()), argv.data());
   }
   // Signs in and waits until the worker has started the client.
   void signIn()
   {
      // Returns once the start-up call was recorded, which may be before it has finished. A test
      // that needs its result has to use settle.
      call({"GamerStatsSignIn"});
      ASSERT_TRUE(mClient.waitForCalls(1));
   }
   // Waits until the worker has handed back the results of n calls in all (it prints each
   // result after handing it back).
   void settle(std::size_t n) { ASSERT_TRUE(mConsole.waitForLines("****** LWFelspark::", n)); }

   // Declared first, so it is built before the folder and the client and destroyed after them; its
   // constructor also initialises the console.
   StatsTest::ConsoleLines mConsole;
   StatsTest::TempUserFolder mFolder;
   FakeClient mClient;
};

// Achievements 1 to 12 are valid. Of the numbers sent, 0, 13, -1 and abc are refused and the
// second 5 is dropped as a repeat, which leaves 5, 12 and 3. The 3 gets through although it was
// already asked for before sign-in.
TEST_F(GamerStatsThreaded, AchievementsOutOfRangeOrRepeatedNeverReachTheClient)
{
   call({"WriteAchievement", "3"}); // before sign-in: ignored, and not marked as written
   signIn();
   for (const char* number : {"0", "13", "-1", "abc", "5", "5", "12", "3"})
      call({"WriteAchievement", number});
   GamerStats::shutdown();
   // Requests taken in different passes may come in any order.
   Calls calls = mClient.callsAfterInit();
   // The sort compares text, so "set 12 1" comes before "set 3 1", and "shutdown" comes last.
   std::sort(calls.begin(), calls.end());
   EXPECT_EQ(calls, (Calls{"set 12 1", "set 3 1", "set 5 1", "shutdown"}));
   // The cache lies in the user folder, which the TempUserFolder member has redirected.
   EXPECT_EQ(mClient.cachePath(), (mFolder.path() / "lwd.lwd").string());
}

TEST_F(GamerStatsThreaded, WorkerPrintsEveryResultByName)
{
   mClient.setInitCode(LWFelspark::ErrorInitCouldNotContactServer);
   // Fails whichever store comes first; the other one gets the default success. Both set results
   // are therefore printed in either order.
   mClient.queueSetCode(LWFelspark::ErrorCacheFileWrite);
   signIn();
   call({"WriteAchievement", "2"});
   // Nothing is stored for this counter, so the read before the store gives the "not found" line.
   call({"AddToLeaderboardKillCount", "4", "0"});
   call({"SaveLeaderboardScore"});
   GamerStats::shutdown();
   const std::vector<std::string> lines = mConsole.take();
   for (const char* expected :
        {"\n\n****** LWFelspark::Initialize returned: LWFelspark_ErrorInitCouldNotContactServer",
         "\n\n****** LWFelspark::SetValuePair returned: LWFelspark_ErrorCacheFileWrite",
         "\n\n****** LWFelspark::GetValuePair returned: LWFelspark_ErrorValuePairNotFound",
         "\n\n****** LWFelspark::SetValuePair returned: LWFelspark_SuccessSetValuePairLocalOnly"})
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
}

// ---- leaderboard counters ---------------------------------------------------------------

struct KillCountCase {
   const char* name;
   // Kept as text because it is passed to the console function as written, including values that
   // name no counter.
   const char* index;
   Calls calls; // after initialisation
   friend void PrintTo(const KillCountCase& c, std::ostream* os) { *os << c.name; }
};

class GamerStatsCounterThreaded : public GamerStatsThreaded, public ::testing::WithParamInterface<KillCountCase> {};

// Counter 0 is kept under id 24 and counter 2 under id 21. With 3 kills, id 24 has no stored value
// and becomes 3, while id 21 holds 10 and becomes 13. Each counter is read and then stored,
// counter 0 first.
TEST_P(GamerStatsCounterThreaded, KillsAddToCounterZeroAndTheNamedCounter)
{
   mClient.store(21, 10.0f);
   signIn();
   call({"AddToLeaderboardKillCount", "3", GetParam().index});
   call({"SaveLeaderboardScore"});
   GamerStats::shutdown();
   Calls expected = GetParam().calls;
   expected.push_back("shutdown");
   EXPECT_EQ(mClient.callsAfterInit(), expected);
}

// Index 0 must not count the kills twice, and 5 and -1 name no counter, so these three cases add
// to counter 0 alone.
INSTANTIATE_TEST_SUITE_P(
    Indexes, GamerStatsCounterThreaded,
    ::testing::Values(KillCountCase{"Counter2", "2", {"get 24", "set 24 3", "get 21", "set 21 13"}},
                      KillCountCase{"Counter0", "0", {"get 24", "set 24 3"}},
                      KillCountCase{"PastTheLast", "5", {"get 24", "set 24 3"}},
                      KillCountCase{"Negative", "-1", {"get 24", "set 24 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

// addToCounter touches just the counter it is given, so id 24 is not read here. Counter 1 is kept
// under id 20.
TEST_F(GamerStatsThreaded, SaveSkipsEmptyCountersAndClearsThemAll)
{
   signIn();
   GamerStats::addToCounter(1, 4);
   // Wrapping would give 4 + 4294967295 = 3. The counter stays at 4294967295 instead, which
   // becomes 4294967296 as a float and is recorded as 4.29497e+09.
   GamerStats::addToCounter(1, 0xFFFFFFFFu); // saturates instead of wrapping
   call({"SaveLeaderboardScore"});
   // Waits for the start-up, the read and the store, so the next save runs after the first has
   // ended and shows that the counter was cleared.
   settle(3);
   call({"SaveLeaderboardScore"}); // nothing left to save
   // A negative count is refused with a console message and adds nothing, so the save after it
   // makes no client call.
   call({"AddToLeaderboardKillCount", "-5", "0"});
   EXPECT_TRUE(mConsole.containsText("negative"));
   call({"SaveLeaderboardScore"});
   GamerStats::shutdown();
   EXPECT_EQ(mClient.callsAfterInit(), (Calls{"get 20", "set 20 4.29497e+09", "shutdown"}));
}

// The 2 kills for counters 0 and 3 vanish with the reset, so the first save makes no call. The
// kill added afterwards is stored as 1, not 3.
TEST_F(GamerStatsThreaded, ResetClearsTheCounters)
{
   signIn();
   call({"AddToLeaderboardKillCount", "2", "3"});
   call({"ResetLeaderboardScore"});
   call({"SaveLeaderboardScore"});
   call({"AddToLeaderboardKillCount", "1", "0"});
   call({"SaveLeaderboardScore"});
   GamerStats::shutdown();
   EXPECT_EQ(mClient.callsAfterInit(), (Calls{"get 24", "set 24 1", "shutdown"}));
}

struct FailedSaveCase {
   const char* name;
   std::int32_t getCode; // of the first read
   std::int32_t setCode; // of the first store
   Calls calls;          // after initialisation, over two saves of 3 kills with 7 stored
   friend void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }
};

class GamerStatsFailedSaveThreaded : public GamerStatsThreaded, public ::testing::WithParamInterface<FailedSaveCase> {};

// A failed save must neither lose the 3 kills nor count them twice. When the read fails, nothing
// is stored and the next save turns 7 into 10. When the store fails, the value is still 7, so the
// next save writes 10 again and not 13.
TEST_P(GamerStatsFailedSaveThreaded, PutsTheCounterBackForTheNextSave)
{
   mClient.store(24, 7.0f);
   mClient.queueGetCode(GetParam().getCode);
   mClient.queueSetCode(GetParam().setCode);
   signIn();
   call({"AddToLeaderboardKillCount", "3", "0"});
   call({"SaveLeaderboardScore"});
   // One result for the start-up plus those of the first save: 3 / 2 = 1 for the failed read and 4
   // / 2 = 2 for the failed store. In the case without a failure this waits for the read alone,
   // and the second save has nothing to add either way.
   settle(1 + GetParam().calls.size() / 2);
   call({"SaveLeaderboardScore"});
   GamerStats::shutdown();
   Calls expected = GetParam().calls;
   expected.push_back("shutdown");
   EXPECT_EQ(mClient.callsAfterInit(), expected);
}

INSTANTIATE_TEST_SUITE_P(Failures, GamerStatsFailedSaveThreaded,
                         ::testing::Values(
                             // Stored values are never overwritten by the run's count alone.
                             FailedSaveCase{"ReadFailed",
                                            LWFelspark::ErrorNotInitialized,
                                            LWFelspark::SuccessSetValuePairLocalOnly,
                                            {"get 24", "get 24", "set 24 10"}},
                             FailedSaveCase{"StoreFailed",
                                            LWFelspark::SuccessGettingValue,
                                            LWFelspark::ErrorCacheFileWrite,
                                            {"get 24", "set 24 10", "get 24", "set 24 10"}},
                             FailedSaveCase{"AllWell",
                                            LWFelspark::SuccessGettingValue,
                                            LWFelspark::SuccessSetValuePairLocalAndServer,
                                            {"get 24", "set 24 10"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- notices ----------------------------------------------------------------------------

struct NoticeCase {
   const char* name;
   std::int32_t initCode;
   // Each entry is one display call with its arguments joined by spaces.
   Calls notices; // over the passes after achievement 4 was stored
   friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }
};

class GamerStatsNoticeThreaded : public GamerStatsThreaded, public ::testing::WithParamInterface<NoticeCase> {};

// Four passes are more than the two notices of the longest case, so a notice shown twice would
// appear in the list.
TEST_P(GamerStatsNoticeThreaded, InitialisationResultShapesTheNotices)
{
   mClient.setInitCode(GetParam().initCode);
   signIn();
   call({"WriteAchievement", "4"});
   settle(2);
   for (int pass = 0; pass < 4; ++pass)
      GamerStats::displayNextAchievement();
   EXPECT_EQ(gNotices, GetParam().notices);
}

// A refused user adds a second argument to the achievement's notice. An unreachable server gives a
// notice of its own before the achievement's, and another start-up error changes nothing.
INSTANTIATE_TEST_SUITE_P(InitCodes, GamerStatsNoticeThreaded,
                         ::testing::Values(NoticeCase{"Success", LWFelspark::SuccessInitialize, {"4"}},
                                           NoticeCase{"BadUser", LWFelspark::ErrorServerBadUser, {"4 1"}},
                                           NoticeCase{
                                               "NoServer", LWFelspark::ErrorInitCouldNotContactServer, {"0 0 1", "4"}},
                                           NoticeCase{"OtherError", LWFelspark::ErrorCacheFileWrite, {"4"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamerStatsThreaded, AchievementsStoredTogetherAreAnnouncedOnePerPassLowestFirst)
{
   // The worker sits in its start-up call while both achievements are requested, so its next
   // pass takes them together.
   mClient.holdInit(true);
   call({"GamerStatsSignIn"});
   // Makes sure the worker is already inside the start-up call; otherwise it could take the first
   // request in a pass of its own.
   ASSERT_TRUE(mClient.waitForCalls(1));
   call({"WriteAchievement", "9"});
   call({"WriteAchievement", "2"});
   mClient.holdInit(false);
   settle(3);
   // Achievement 9 was asked for first, yet 2 is stored first: requests taken in one pass are
   // served from the lowest number up.
   EXPECT_EQ(mClient.calls(), (Calls{"init 17", "set 2 1", "set 9 1"}));

   GamerStats::displayNextAchievement();
   EXPECT_EQ(gNotices, (Calls{"2"}));
   // A pass with the display busy must keep achievement 9 waiting rather than drop it.
   gDisplayReady = false;
   GamerStats::displayNextAchievement();
   EXPECT_EQ(gNotices, (Calls{"2"}));
   gDisplayReady = true;
   GamerStats::displayNextAchievement();
   EXPECT_EQ(gNotices, (Calls{"2", "9"}));

   // Nothing waits: the scripts are not asked.
   const int checks = gReadyChecks;
   GamerStats::displayNextAchievement();
   EXPECT_EQ(gReadyChecks, checks);
}

// The display script calls back into the stats functions while displayNextAchievement is still
// running, so no lock those functions need may be held across the script call.
TEST_F(GamerStatsThreaded, NoticeScriptMayUseTheStatsFunctions)
{
   signIn();
   call({"WriteAchievement", "6"});
   settle(2);
   std::string read;
   gOnNotice = [&] {
      read = call({"GetAchievement", "6"});
      call({"WriteAchievement", "7"});
   };
   GamerStats::displayNextAchievement();
   EXPECT_EQ(read, "1");
   settle(3);
   // The hook refers to a local variable and would write achievement 7 again, so it is removed
   // before the second notice.
   gOnNotice = nullptr;
   GamerStats::displayNextAchievement();
   EXPECT_EQ(gNotices, (Calls{"6", "7"}));
}

// ---- the switch -------------------------------------------------------------------------

class GamerStatsSwitchThreaded : public GamerStatsThreaded, public ::testing::WithParamInterface<const char*> {};

// While switched off, sign-in, writes and saves do nothing, but the reads go straight to the
// client. Id 24 gives 42, and achievement 4 and id 20, which are not stored, read as 0.
TEST_P(GamerStatsSwitchThreaded, OffMeansNoSignInNoCountsNoNoticesButReadsStillWork)
{
   Con::setVariable("$pref::LanternwayGamerStats", GetParam());
   mClient.store(3, 1.0f);
   mClient.store(24, 42.0f);
   Con::evaluate("GamerStatsSignIn();"
                 "WriteAchievement(1);"
                 "AddToLeaderboardKillCount(5, 1);"
                 "SaveLeaderboardScore();"
                 "FlushSavedAchievements();"
                 "ResetSavedAchievements();"
                 "$stats::got3 = GetAchievement(3);"
                 "$stats::got4 = GetAchievement(4);"
                 "$stats::kills = GetLeaderBoardKillCount(24);"
                 "$stats::none = GetLeaderBoardKillCount(20);");
   // The switch has to hold for direct C++ calls too, not just for the console functions.
   GamerStats::addToCounter(2, 5);
   GamerStats::displayNextAchievement();
   EXPECT_STREQ(Con::getVariable("$stats::got3"), "1");
   EXPECT_STREQ(Con::getVariable("$stats::got4"), "0");
   EXPECT_STREQ(Con::getVariable("$stats::kills"), "42");
   EXPECT_STREQ(Con::getVariable("$stats::none"), "0");
   GamerStats::shutdown();
   // No start-up call was made, so shutdown makes no client call either and the four reads are all
   // that is recorded.
   EXPECT_EQ(mClient.calls(), (Calls{"get 3", "get 4", "get 24", "get 20"}));
   EXPECT_TRUE(gNotices.empty());
   EXPECT_EQ(gReadyChecks, 0);
}

// Zero, a negative number and a word that is not a number each switch the feature off.
INSTANTIATE_TEST_SUITE_P(OffValues, GamerStatsSwitchThreaded, ::testing::Values("0", "-1", "off"));

// ---- quitting and locks -----------------------------------------------------------------

TEST_F(GamerStatsThreaded, AchievementWrittenJustBeforeQuitReachesTheClient)
{
   // Held in its start-up call, the worker takes the write and the quit in one pass.
   mClient.holdInit(true);
   call({"GamerStatsSignIn"});
   ASSERT_TRUE(mClient.waitForCalls(1));
   call({"WriteAchievement", "11"});
   // shutdown blocks the main thread until the worker is done, so another thread has to lift the
   // hold. The delay gives shutdown time to post the quit while the worker is still held.
   std::thread release([this] {
      std::this_thread::sleep_for(100ms);
      mClient.holdInit(false);
   });
   GamerStats::shutdown();
   release.join();
   EXPECT_EQ(mClient.calls(), (Calls{"init 17", "set 11 1", "shutdown"}));
}

// Achievement 1 has a notice waiting while the worker is stuck storing achievement 2. If the
// notice pass needed a lock held during the client call, it would block until the hold timed out,
// and TearDown would fail the test.
TEST_F(GamerStatsThreaded, WorkerCallLeavesTheStateLockFreeForNotices)
{
   signIn();
   call({"WriteAchievement", "1"});
   settle(2);
   mClient.holdSet(2);
   call({"WriteAchievement", "2"});
   ASSERT_TRUE(mClient.waitUntilHeld());
   GamerStats::displayNextAchievement(); // the worker is inside the client now
   EXPECT_EQ(gNotices, (Calls{"1"}));
   mClient.holdSet(0);
}

// Reads run on the main thread and must not enter the client while the worker is inside it. The
// read below therefore blocks until the release thread lifts the hold.
TEST_F(GamerStatsThreaded, MainThreadReadsWaitForTheWorkersCall)
{
   mClient.store(20, 9.5f);
   signIn();
   mClient.holdSet(5);
   call({"WriteAchievement", "5"});
   ASSERT_TRUE(mClient.waitUntilHeld());
   std::thread release([this] {
      std::this_thread::sleep_for(100ms);
      mClient.holdSet(0);
   });
   // The stored 9.5 is cut to a whole number, not rounded up.
   EXPECT_STREQ(call({"GetLeaderBoardKillCount", "20"}), "9");
   EXPECT_STREQ(call({"GetAchievement", "5"}), "1") << "the read came after the store";
   release.join();
   GamerStats::shutdown();
   EXPECT_FALSE(mClient.overlapped());
}

// ---- the real client --------------------------------------------------------------------

TEST_F(GamerStatsThreaded, RealClientKeepsValuesForTheNextRun)
{
   // Stops the worker that SetUp started before the client is exchanged. Passing nullptr then
   // selects the real client.
   GamerStats::shutdown();
   GamerStats::setClient(nullptr);
   LWFelspark::setServer({});
   // Each run adds 6 kills to counter 0 and counter 4. The second run reads back the stored 6 and
   // writes 12, which shows that the first run's values were kept.
   for (int run = 0; run < 2; ++run) {
      GamerStats::startWorker();
      call({"GamerStatsSignIn"});
      call({"WriteAchievement", "8"});
      call({"AddToLeaderboardKillCount", "6", "4"});
      call({"SaveLeaderboardScore"});
      GamerStats::shutdown();
   }
   GamerStats::startWorker();
   call({"GamerStatsSignIn"});
   GamerStats::shutdown(); // the store is open once the worker has served the sign-in
   GamerStats::startWorker();
   EXPECT_STREQ(call({"GetAchievement", "8"}), "0") << "the store was shut at the end of the last run";
   GamerStats::shutdown();
   EXPECT_TRUE(std::filesystem::exists(mFolder.path() / "lwd.lwd"));
   // Opens the cache file directly to look past the stats code; counter 0 is under id 24 and
   // counter 4 under id 23.
   LWFelspark::Initialize((mFolder.path() / "lwd.lwd").c_str(), 17);
   float kills = 0.0f, counter4 = 0.0f, achievement = 0.0f;
   EXPECT_EQ(LWFelspark::GetValuePair(24, kills), LWFelspark::SuccessGettingValue);
   EXPECT_EQ(LWFelspark::GetValuePair(23, counter4), LWFelspark::SuccessGettingValue);
   EXPECT_EQ(LWFelspark::GetValuePair(8, achievement), LWFelspark::SuccessGettingValue);
   LWFelspark::Shutdown();
   EXPECT_EQ(kills, 12.0f);
   EXPECT_EQ(counter4, 12.0f);
   EXPECT_EQ(achievement, 1.0f);
}

} // namespace

namespace {

// The real client with the server preferences (no fake): the sign-in hands them over.
TEST(GamerStatsHttps, ServerPreferencesReachTheClient)
{
   StatsTest::ConsoleLines console;
   StatsTest::TempUserFolder folder;
   StatsTest::TestCertificate certificate;
   ASSERT_TRUE(StatsTest::makeTestCertificate(folder.path(), "server", "IP:127.0.0.1", certificate));
   StatsTest::TlsTestServer server;
   ASSERT_TRUE(server.start(certificate, 200)) << server.error();
   Con::setVariable("$pref::LanternwayGamerStats", "1");
   Con::setVariable("$pref::LanternwayGamerStats::server", server.url().c_str());
   Con::setVariable("$pref::LanternwayGamerStats::caFile", certificate.certFile.c_str());
   Con::setVariable("$pref::LanternwayGamerStats::userToken", "player-7");

   GamerStats::setClient(nullptr);
   GamerStats::startWorker();
   const char* signIn[] = {"GamerStatsSignIn"};
   const char* write[] = {"WriteAchievement", "3"};
   Con::executeArgv(1, signIn);
   Con::executeArgv(2, write);
   // Returns after the worker has made both requests, so stopping the server next cannot cut one
   // off.
   GamerStats::shutdown();
   server.stop();

   // Starting the client posts the hello and storing achievement 3 posts the set, both with the
   // user token from the preferences.
   EXPECT_EQ(server.bodies(),
             (std::vector<std::string>{"user=player-7&action=hello", "user=player-7&action=set&id=3&value=1"}));
   EXPECT_TRUE(console.containsText("LWFelspark::SetValuePair returned: LWFelspark_SuccessSetValuePairLocalAndServer"));
   // Console variables would otherwise carry this server's address and certificate into later
   // tests.
   for (const char* name : {"server", "caFile", "userToken"})
      Con::setVariable((std::string("$pref::LanternwayGamerStats::") + name).c_str(), "");
}

} // namespace
