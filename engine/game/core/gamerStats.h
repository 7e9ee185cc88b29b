#pragma once
// GamerStats: the game's twelve achievements and five leaderboard counters, kept with the
// distribution service through its stats client on a worker thread so that the frame loop
// never waits on the network.
//
// Lifetime: startWorker (start-up) creates the locks and starts the worker; shutdown (exit)
// asks it to end, lets it finish every request it has already taken, joins it and, when the
// player signed in, shuts the client down. Both may run again for a fresh run.
//
// Threads: everything here is main-thread only. Requests are flags in shared state guarded
// by the state mutex; a semaphore wakes the worker, which copies and clears them, calls the
// client without holding the state mutex and hands results back under it. Every client
// call, from the worker or from the main thread (the two reading functions), is made under
// one client lock, so the client is never entered twice. The worker prints through the
// console's locked print path.
//
// Switch: "$pref::LanternwayGamerStats" (an integer, 1 when empty) turns the feature on when
// above 0. While off, sign-in, achievement writes, counting, leaderboard saves and notices do
// nothing; the reading functions, the resets, start and shutdown ignore it.
//
// Failures: client results are printed by name; nothing is retried on its own. A leaderboard
// value that cannot be read (other than "nothing stored yet") or a failed store puts the
// counter back, so the next save tries again.

#include <cstdint>

namespace GamerStats {

constexpr int kAchievementCount = 12;
constexpr int kCounterCount = 5;

// The calls the glue makes into the stats client; tests put a fake in the real one's place.
// Calls come from one thread at a time (under the client lock), mostly the worker.
class StatsClient {
public:
   virtual ~StatsClient() = default;
   // Server settings, read from the preferences at sign-in (main thread, under the lock).
   virtual void setServer(const char* url, const char* caFile, const char* userToken) {}
   virtual std::int32_t initialize(const char* cachePath, std::uint32_t valueCount) = 0;
   virtual std::int32_t getValuePair(std::uint32_t id, float& value) = 0;
   virtual std::int32_t setValuePair(std::uint32_t id, float value) = 0;
   virtual void shutdown() = 0;
   virtual const char* resultName(std::int32_t code) const = 0;
};

// Puts client in place of the LWFelspark library (null puts the library back). Only while
// the worker is stopped; the client must outlive the next shutdown.
void setClient(StatsClient* client);

// Clears every request, counter and notice, builds the cache file path in the user data
// folder, creates the locks and starts the worker. Always true.
bool startWorker();
// Ends the worker after it has served what it already took, joins it, releases the locks
// and, when signed in, shuts the client down. Nothing when the worker is not running.
void shutdown();
// Once per main-loop pass: shows at most one queued notice through the scripts'
// "LWAchievementDisplayIsReady" and "LWAchievementDisplayNotify". Never waits for the lock.
void displayNextAchievement();

// True when "$pref::LanternwayGamerStats" switches the feature on.
bool isEnabled();
// When on and not yet signed in: signs in and asks the worker to start the client.
void signIn();
// When on and signed in, the first time this run for number 1-12: asks the worker to store
// the achievement. Other numbers are ignored.
void writeAchievement(int number);
// When on and signed in: adds amount to counter index (0-4; others ignored), saturating.
void addToCounter(int index, std::uint32_t amount);
// When on: asks the worker to add the counters to the stored leaderboard values.
void requestLeaderboardSave();
// Clears the five counters.
void resetCounters();
// The stored value of a value pair, truncated; 0 when it cannot be read.
std::int32_t readLeaderboardValue(std::uint32_t id);
// True when the value pair is stored and above 0.
bool readAchievement(std::uint32_t id);

} // namespace GamerStats
