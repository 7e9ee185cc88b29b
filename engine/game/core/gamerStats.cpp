/*
 * Carries achievement and counter requests from the main thread to one worker thread and brings
 * the outcomes back as script notices. Main-thread functions set flags or add counts in a shared
 * request block under the state mutex, and those that need service then post the semaphore. The
 * worker copies the block, clears what it is about to serve and calls the client under a separate
 * lock. Its results go back into the shared block, where displayNextAchievement finds them.
 * startWorker must run first, because it creates the locks and the semaphore, and shutdown
 * destroys them.
 */
#include "game/core/gamerStats.h"

#include "console/console.h"
#include "platformSDL/lwFelspark.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformMutex.h"
#include "platformSDL/platformStrings.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace GamerStats {
namespace {

// Equals kAchievementCount + kCounterCount (12 + 5) but is written out, so a change to either
// count must be made here too.
constexpr std::uint32_t kValueCount = 17;
// Value-pair ids of the counters 0-4; achievement n is stored under id n.
constexpr std::array<std::uint32_t, kCounterCount> kCounterIds = {24, 20, 21, 22, 23};

// Result codes the glue acts on.
constexpr std::int32_t kBadUser = LWFelspark::ErrorServerBadUser;
constexpr std::int32_t kCouldNotContactServer = LWFelspark::ErrorInitCouldNotContactServer;
constexpr std::int32_t kNothingStored = LWFelspark::ErrorValuePairNotFound;
// This code and the local-only one both count as stored; any other result of a store is a failure.
constexpr std::int32_t kSetLocalAndServer = LWFelspark::SuccessSetValuePairLocalAndServer;
constexpr std::int32_t kSetLocalOnly = LWFelspark::SuccessSetValuePairLocalOnly;
constexpr std::int32_t kGotValue = LWFelspark::SuccessGettingValue;

class LWFelsparkClient final : public StatsClient {
public:
   void setServer(const char* url, const char* caFile, const char* userToken) override
   {
      LWFelspark::ServerSettings settings;
      settings.url = url;
      settings.caFile = caFile;
      settings.userToken = userToken;
      LWFelspark::setServer(settings);
   }
   std::int32_t initialize(const char* cachePath, std::uint32_t valueCount) override
   {
      return LWFelspark::Initialize(cachePath, valueCount);
   }
   std::int32_t getValuePair(std::uint32_t id, float& value) override { return LWFelspark::GetValuePair(id, value); }
   std::int32_t setValuePair(std::uint32_t id, float value) override { return LWFelspark::SetValuePair(id, value); }
   void shutdown() override { LWFelspark::Shutdown(); }
   const char* resultName(std::int32_t code) const override { return LWFelspark::getResultName(code); }
};

// What the main thread asks of the worker; copied and cleared by the worker in one step.
struct Requests {
   // Never cleared by the worker; startWorker resets it along with the rest of Shared.
   bool quit = false;
   bool initialise = false;
   bool saveLeaderboard = false;
   std::array<bool, kAchievementCount> writes{};
   // Counts gather here across worker passes and are cleared only when a save is taken or the
   // script resets them.
   std::array<std::uint32_t, kCounterCount> counters{};
};

struct Shared { // guarded by stateMutex
   Requests requests;
   std::array<bool, kAchievementCount> displayQueue{};
   // Number of true entries in displayQueue; both change together under the mutex, so a zero here
   // saves the scan.
   int displayCount = 0;
   // Stays valid after initResultPending is cleared, because each later achievement notice still
   // compares it with kBadUser.
   std::int32_t initResult = 0;
   bool initResultPending = false;
};

struct Stats {
   MutexHandle stateMutex = nullptr;
   MutexHandle clientMutex = nullptr;
   SemaphoreHandle wake = nullptr;
   std::thread worker;
   std::string cachePath; // written before the worker starts, then read only
   // Not owned; null selects the built-in library client.
   StatsClient* client = nullptr;
   Shared shared;
   // Main thread only.
   std::array<bool, kAchievementCount> writtenThisRun{};
   // Set when sign-in is requested, not when the client reports success.
   bool signedIn = false;
};

Stats& stats()
{
   static Stats sStats;
   return sStats;
}

StatsClient& client()
{
   static LWFelsparkClient sLibrary;
   StatsClient* c = stats().client;
   return c ? *c : sLibrary;
}

// Runs one client call under the client lock. The state mutex must not be held here by the
// worker; the main thread may hold it (a notice script reading a value), which cannot
// deadlock because the worker never waits for the state mutex while holding this lock.
template <class Call> auto callClient(Call call)
{
   MutexLock lock(stats().clientMutex);
   return call(client());
}

// Compares against the room left, so the test itself cannot wrap: with a = 4294967290 there is
// room for 5, and b = 10 gives 4294967295.
std::uint32_t addSaturating(std::uint32_t a, std::uint32_t b)
{
   return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

// Results are handed back before they are printed, so a printed line means the main thread
// can see its outcome.
void printResult(const char* call, std::int32_t code)
{
   // Fetch the name under the client lock, print after it: printing takes the console lock.
   const char* name = callClient([code](StatsClient& c) { return c.resultName(code); });
   Con::printMessage("\n\n****** LWFelspark::%s returned: %s", call, name ? name : "");
}

// Adds instead of assigning, because the main thread may have counted more during the client call:
// 5 taken and 2 counted since gives 7.
void putCounterBack(int index, std::uint32_t amount)
{
   Stats& s = stats();
   MutexLock lock(s.stateMutex);
   std::uint32_t& counter = s.shared.requests.counters[std::size_t(index)];
   counter = addSaturating(counter, amount);
}

void serveInitialise()
{
   Stats& s = stats();
   const std::int32_t code = callClient([&](StatsClient& c) { return c.initialize(s.cachePath.c_str(), kValueCount); });
   {
      // Code and pending flag change under one lock, so the main thread cannot see the flag with
      // an old code.
      MutexLock lock(s.stateMutex);
      s.shared.initResult = code;
      s.shared.initResultPending = true;
   }
   printResult("Initialize", code);
}

// Works on the worker's private copy, reading, adding and storing one counter at a time, so a
// failure puts back that counter alone and the others still go through.
void serveLeaderboardSave(const std::array<std::uint32_t, kCounterCount>& counters)
{
   for (int i = 0; i < kCounterCount; ++i) {
      const std::uint32_t amount = counters[std::size_t(i)];
      if (amount == 0)
         continue;
      const std::uint32_t id = kCounterIds[std::size_t(i)];
      float stored = 0.0f;
      const std::int32_t got = callClient([&](StatsClient& c) { return c.getValuePair(id, stored); });
      const bool readable = got == kGotValue || got == kNothingStored;
      // Storing the run's count alone would overwrite the player's real total.
      if (!readable)
         putCounterBack(i, amount);
      printResult("GetValuePair", got);
      if (!readable)
         continue;
      // Sets the base again, whatever the failed lookup may have left in the variable.
      if (got == kNothingStored)
         stored = 0.0f;
      // With 10 stored and 3 taken the new total is 13.
      const float total = float(double(stored) + double(amount));
      const std::int32_t set = callClient([&](StatsClient& c) { return c.setValuePair(id, total); });
      // A local-only store is a success: putting the amount back would add it a second time at the
      // next save.
      if (set != kSetLocalAndServer && set != kSetLocalOnly)
         putCounterBack(i, amount);
      printResult("SetValuePair", set);
   }
}

void serveAchievementWrites(const std::array<bool, kAchievementCount>& writes)
{
   Stats& s = stats();
   for (int n = 1; n <= kAchievementCount; ++n) {
      if (!writes[std::size_t(n - 1)])
         continue;
      // Any value above 0 reads back as achieved in readAchievement.
      const std::int32_t set = callClient([n](StatsClient& c) { return c.setValuePair(std::uint32_t(n), 1.0f); });
      if (set == kSetLocalAndServer || set == kSetLocalOnly) {
         MutexLock lock(s.stateMutex);
         bool& queued = s.shared.displayQueue[std::size_t(n - 1)];
         // Counting only when the flag flips keeps displayCount equal to the number of queued
         // notices.
         if (!queued) {
            queued = true;
            ++s.shared.displayCount;
         }
      }
      printResult("SetValuePair", set);
   }
}

void workerMain()
{
   Stats& s = stats();
   for (;;) {
      // Blocks until a post. Several posts may be served by one pass; the passes left over find no
      // flags set and do nothing.
      Semaphore::wait(s.wake, true);
      Requests taken;
      {
         MutexLock lock(s.stateMutex);
         Requests& pending = s.shared.requests;
         taken = pending;
         pending.initialise = false;
         pending.saveLeaderboard = false;
         pending.writes.fill(false);
         // Without a save request the counts stay pending; the copy in taken is then ignored.
         if (taken.saveLeaderboard)
            pending.counters.fill(0);
      }
      // Whatever was taken is served even at quit: an achievement written just before the
      // player quits must still reach the store.
      if (taken.initialise)
         serveInitialise();
      // Runs after initialisation, so a sign-in and a save taken in the same pass reach the client
      // in that order.
      if (taken.saveLeaderboard)
         serveLeaderboardSave(taken.counters);
      serveAchievementWrites(taken.writes);
      if (taken.quit)
         return;
   }
}

// The notice functions are called by name, with their arguments as texts, so that scripts
// see the same call as the text "LWAchievementDisplayNotify( 4 );" and the ready check's own
// return value comes back (an evaluated statement would give no value).
bool scriptSaysReady()
{
   const char* argv[] = {"LWAchievementDisplayIsReady"};
   return stringToBool(Con::executeArgv(1, argv));
}

// Takes at most three values, the size of texts. For {4, 1} the call gets three arguments: the
// function name, "4" and "1".
void notify(std::initializer_list<int> values)
{
   std::array<std::string, 3> texts;
   std::array<const char*, 4> argv{"LWAchievementDisplayNotify"};
   int argc = 1;
   for (int v : values) {
      texts[std::size_t(argc - 1)] = std::to_string(v);
      // The pointer stays valid until the call because texts is a fixed array whose filled strings
      // are not touched again.
      argv[std::size_t(argc)] = texts[std::size_t(argc - 1)].c_str();
      ++argc;
   }
   Con::executeArgv(argc, argv.data());
}

// Call after the request flag is set, or the worker may wake, find nothing and sleep again.
void wakeWorker()
{
   Semaphore::post(stats().wake);
}

} // namespace

void setClient(StatsClient* c)
{
   stats().client = c;
}

bool startWorker()
{
   Stats& s = stats();
   if (s.worker.joinable())
      shutdown();
   // Needs no lock, since no worker exists at this point.
   s.shared = Shared{};
   s.writtenThisRun.fill(false);
   s.signedIn = false;
   s.cachePath = std::string(Platform::getUserDataDirectory()) + "/lwd.lwd";
   s.stateMutex = Mutex::create();
   s.clientMutex = Mutex::create();
   // Starts at zero so the worker sleeps until the first request.
   s.wake = Semaphore::create(0);
   // Started last, because the worker uses the path, both mutexes and the semaphore at once.
   s.worker = std::thread(&workerMain);
   return true;
}

void shutdown()
{
   Stats& s = stats();
   if (!s.worker.joinable())
      return;
   {
      MutexLock lock(s.stateMutex);
      s.shared.requests.quit = true;
   }
   wakeWorker();
   // Waits for the worker's current pass, including any client call in progress. After this no
   // other thread uses the client or the locks, so they can be taken down.
   s.worker.join();
   if (s.signedIn)
      callClient([](StatsClient& c) {
         c.shutdown();
         return 0;
      });
   Mutex::destroy(s.stateMutex);
   Mutex::destroy(s.clientMutex);
   Semaphore::destroy(s.wake);
   s.stateMutex = nullptr;
   s.clientMutex = nullptr;
   s.wake = nullptr;
   s.signedIn = false;
}

void displayNextAchievement()
{
   Stats& s = stats();
   // The lock attempt comes last, so an early return never leaves the mutex held; a busy mutex
   // just delays the notice to a later call.
   if (!s.signedIn || !isEnabled() || !Mutex::lock(s.stateMutex, false))
      return;
   Shared& shared = s.shared;
   // The result stays pending until the scripts are ready. Every result but kCouldNotContactServer
   // is then dropped without a notice.
   if (shared.initResultPending && scriptSaysReady()) {
      shared.initResultPending = false;
      if (shared.initResult == kCouldNotContactServer)
         notify({0, 0, 1});
   }
   // Readiness is asked again because the notice above may have changed it.
   if (shared.displayCount > 0 && scriptSaysReady()) {
      for (int n = 1; n <= kAchievementCount; ++n) {
         bool& queued = shared.displayQueue[std::size_t(n - 1)];
         if (!queued)
            continue;
         queued = false;
         --shared.displayCount;
         // The extra 1 goes with every achievement notice for as long as the initialise result is
         // kBadUser.
         if (shared.initResult == kBadUser)
            notify({n, 1});
         else
            notify({n});
         // One achievement per call, lowest number first; the rest stay queued.
         break;
      }
   }
   Mutex::unlock(s.stateMutex);
}

// Reads the preference on every call, so a change takes effect at once. An empty text means 1,
// which is on; 0 and negative numbers are off.
bool isEnabled()
{
   const char* text = Con::getVariable("$pref::LanternwayGamerStats");
   const int value = (text && *text) ? stringToInt(text) : 1;
   return value > 0;
}

void signIn()
{
   Stats& s = stats();
   if (!isEnabled() || s.signedIn)
      return;
   s.signedIn = true;
   const std::string url = Con::getVariable("$pref::LanternwayGamerStats::server");
   const std::string caFile = Con::getVariable("$pref::LanternwayGamerStats::caFile");
   const std::string token = Con::getVariable("$pref::LanternwayGamerStats::userToken");
   // Must come before the initialise request below, so the settings are in place when the worker
   // starts the client.
   callClient([&](StatsClient& c) {
      c.setServer(url.c_str(), caFile.c_str(), token.c_str());
      return 0;
   });
   {
      MutexLock lock(s.stateMutex);
      s.shared.requests.initialise = true;
   }
   wakeWorker();
}

void writeAchievement(int number)
{
   Stats& s = stats();
   if (!isEnabled() || !s.signedIn || number < 1 || number > kAchievementCount)
      return;
   // Touched by the main thread alone, so repeats are turned away without taking the lock.
   bool& written = s.writtenThisRun[std::size_t(number - 1)];
   if (written)
      return;
   written = true;
   {
      MutexLock lock(s.stateMutex);
      s.shared.requests.writes[std::size_t(number - 1)] = true;
   }
   wakeWorker();
}

// Does not wake the worker: amounts wait in the request block until requestLeaderboardSave.
void addToCounter(int index, std::uint32_t amount)
{
   Stats& s = stats();
   if (!isEnabled() || !s.signedIn || index < 0 || index >= kCounterCount)
      return;
   MutexLock lock(s.stateMutex);
   std::uint32_t& counter = s.shared.requests.counters[std::size_t(index)];
   counter = addSaturating(counter, amount);
}

// Needs no sign-in test: counts are accepted only after sign-in, so an earlier save finds zeros
// and makes no client call.
void requestLeaderboardSave()
{
   Stats& s = stats();
   if (!isEnabled())
      return;
   {
      MutexLock lock(s.stateMutex);
      s.shared.requests.saveLeaderboard = true;
   }
   wakeWorker();
}

// Clears the waiting counts only; a batch the worker has already taken is still stored.
void resetCounters()
{
   Stats& s = stats();
   MutexLock lock(s.stateMutex);
   s.shared.requests.counters.fill(0);
}

// Takes the client lock, so it can wait while the worker is inside a client call.
std::int32_t readLeaderboardValue(std::uint32_t id)
{
   float value = 0.0f;
   const std::int32_t code = callClient([&](StatsClient& c) { return c.getValuePair(id, value); });
   if (code != kGotValue || !std::isfinite(value))
      return 0;
   // Truncated toward zero, kept inside the integer range.
   const double t = std::trunc(double(value));
   // Limits are tested before the cast, since converting an out-of-range double is undefined. 12.9
   // gives 12, -12.9 gives -12 and 3e9 gives 2147483647.
   if (t >= double(std::numeric_limits<std::int32_t>::max()))
      return std::numeric_limits<std::int32_t>::max();
   if (t <= double(std::numeric_limits<std::int32_t>::min()))
      return std::numeric_limits<std::int32_t>::min();
   return std::int32_t(t);
}

bool readAchievement(std::uint32_t id)
{
   float value = 0.0f;
   const std::int32_t code = callClient([&](StatsClient& c) { return c.getValuePair(id, value); });
   return code == kGotValue && value > 0.0f;
}

} // namespace GamerStats
