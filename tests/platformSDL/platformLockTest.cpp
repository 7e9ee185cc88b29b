/*
 * Checks the mutex and semaphore wrappers, using extra threads where ownership or waking matters.
 * The flag passed to lock and wait selects blocking (true) or a single try (false), so refusals on
 * live handles are tested with false and cannot hang. A test that creates a handle destroys it
 * itself, after joining the threads that used it.
 */
#include "platformSDL/platformMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs fn on another thread and returns its answer.
template <typename Fn> bool onOtherThread(Fn fn)
{
   // A plain bool is enough, since join makes the thread's write visible before the read.
   bool result = false;
   std::thread t([&] { result = fn(); });
   t.join();
   return result;
}

TEST(PlatformLockThreaded, MutexIsRecursiveAndTryLockSeesOtherHolders)
{
   MutexHandle m = Mutex::create();
   ASSERT_NE(m, nullptr);
   EXPECT_TRUE(Mutex::lock(m, true));
   EXPECT_TRUE(Mutex::lock(m, false)) << "the holder locks again";
   // The try has to come from another thread, because the holder's own attempt would succeed. Two
   // locks need two unlocks before others get in.
   EXPECT_FALSE(onOtherThread([m] { return Mutex::lock(m, false); })) << "held by this thread";
   Mutex::unlock(m);
   EXPECT_FALSE(onOtherThread([m] { return Mutex::lock(m, false); })) << "still held once";
   Mutex::unlock(m);
   EXPECT_TRUE(onOtherThread([m] {
      const bool got = Mutex::lock(m, false);
      // The thread that took the mutex must release it, or it would still be held when destroyed.
      if (got)
         Mutex::unlock(m);
      return got;
   }));
   Mutex::destroy(m);
}

TEST(PlatformLockThreaded, NullHandlesDoNothing)
{
   EXPECT_FALSE(Mutex::lock(nullptr, true));
   Mutex::unlock(nullptr);
   Mutex::destroy(nullptr);
   EXPECT_FALSE(Semaphore::wait(nullptr, true));
   Semaphore::post(nullptr);
   Semaphore::destroy(nullptr);
}

TEST(PlatformLockThreaded, MutexKeepsCountersWhole)
{
   MutexHandle m = Mutex::create();
   long counter = 0;
   std::vector<std::thread> threads;
   for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
         for (int i = 0; i < 10000; ++i) {
            // Held for one pass of the loop only, so the four threads interleave; unguarded
            // increments could be lost and the sum fall short of 40000.
            MutexLock lock(m);
            ++counter;
         }
      });
   for (auto& t : threads)
      t.join();
   EXPECT_EQ(counter, 40000);
   Mutex::destroy(m);
}

TEST(PlatformLockThreaded, SemaphoreCountsAndWakesWaiters)
{
   SemaphoreHandle s = Semaphore::create(2);
   EXPECT_TRUE(Semaphore::wait(s, false));
   EXPECT_TRUE(Semaphore::wait(s, false));
   EXPECT_FALSE(Semaphore::wait(s, false)) << "count used up";

   std::atomic<int> woken{0};
   std::vector<std::thread> waiters;
   for (int i = 0; i < 3; ++i)
      waiters.emplace_back([&] {
         if (Semaphore::wait(s, true))
            ++woken;
      });
   // The count remembers posts, so a waiter that arrives after its post still gets through. Three
   // posts for three waiters leave it at zero, as the last try shows.
   for (int i = 0; i < 3; ++i)
      Semaphore::post(s);
   for (auto& t : waiters)
      t.join();
   EXPECT_EQ(woken.load(), 3);
   EXPECT_FALSE(Semaphore::wait(s, false));
   Semaphore::destroy(s);
}

TEST(PlatformLockDeathTest, UnlockingAMutexNotHeldIsFatal)
{
   // This style runs the test program afresh for the child instead of only forking, which suits a
   // program that uses threads.
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   MutexHandle m = Mutex::create();
   // The unlock and the death happen in the child, whose error output must match the pattern; the
   // parent's mutex is untouched and can be destroyed.
   EXPECT_DEATH(Mutex::unlock(m), "r == 0");
   Mutex::destroy(m);
}

} // namespace
