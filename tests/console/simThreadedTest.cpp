// Script calls made from a second thread run on the main thread during the simulation step.
#include "simFixture.h"

#include "console/consoleRegistration.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<int> gMainThreadCalls{0};
} // namespace

ConsoleFunction(simThreadedEcho, const char*, 2, 2, "")
{
   if (Con::isMainThread())
      ++gMainThreadCalls;
   return Con::returnString(std::string("echo ") + argv[1]);
}

namespace {

class SimThreadedTest : public SimTest {
protected:
   // Steps the simulation until done is set.
   static void pumpUntil(const std::atomic<bool>& done)
   {
      while (!done.load()) {
         Sim::advanceTime(1);
         std::this_thread::yield();
      }
   }
};

TEST_F(SimThreadedTest, CallerWaitsForItsOwnResult)
{
   gMainThreadCalls = 0;
   std::atomic<bool> done{false};
   std::string result;
   std::thread caller([&] {
      const char* argv[] = {"simThreadedEcho", "from worker"};
      result = Con::executeArgv(2, argv);
      done = true;
   });
   pumpUntil(done);
   caller.join();
   EXPECT_EQ(result, "echo from worker");
   EXPECT_EQ(gMainThreadCalls.load(), 1);
}

TEST_F(SimThreadedTest, PendingCallOnADeletedObjectReleasesItsCaller)
{
   SimObject* target = make();
   std::atomic<bool> done{false};
   std::string result = "unset";
   std::thread caller([&] {
      const char* argv[] = {"getId", "", nullptr};
      result = Con::execute(target, 2, argv);
      done = true;
   });
   // Wait for the call to reach the queue (the first event since Sim::init), then delete its
   // object before it can run. Deleting it releases the caller even when the wait gave up.
   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   while (!Sim::isEventPending(1)) {
      if (std::chrono::steady_clock::now() > deadline) {
         ADD_FAILURE() << "the call never reached the queue";
         break;
      }
      std::this_thread::yield();
   }
   target->deleteObject();
   pumpUntil(done);
   caller.join();
   EXPECT_EQ(result, "");
}

TEST_F(SimThreadedTest, MethodCallFromAnotherThreadRunsOnTheObject)
{
   SimObject* target = make("ThreadTarget");
   std::atomic<bool> done{false};
   std::string result;
   std::thread caller([&] {
      const char* argv[] = {"getName", "", nullptr};
      result = Con::execute(target, 2, argv);
      done = true;
   });
   pumpUntil(done);
   caller.join();
   EXPECT_EQ(result, "ThreadTarget");
   target->deleteObject();
}

} // namespace
