/*
 * Drives the simulation's event queue through the console: calls are posted with the script
 * function schedule, time moves only when a test calls Sim::advanceTime, and the scheduled
 * functions leave their trace in gCalls. That list is a global shared by the tests, so SetUp
 * empties it after the base fixture has started the console and simulation. The tests compare the
 * trace with the expected run order, query and cancel events by the id schedule returns, and
 * delete objects that pending calls refer to.
 */
#include "simFixture.h"

#include "console/bind/simConsoleEvents.h"
#include "console/consoleRegistration.h"

namespace {
std::vector<std::string> gCalls;
} // namespace

// Records "name:arg1,arg2" for every call it receives.
ConsoleFunction(simTestRecord, void, 1, 0, "")
{
   std::string line = argv[0];
   line += ":";
   for (int i = 1; i < argc; ++i)
      line += std::string(i > 1 ? "," : "") + argv[i];
   gCalls.push_back(line);
   // A call that schedules another one for the current time: it runs in the same advance.
   if (argc > 1 && std::string(argv[1]) == "chain")
      Con::executeArgv(5, std::vector<const char*>{"schedule", "0", "0", "simTestRecord", "chained"}.data());
}

ConsoleMethod(SimObject, simTestPoke, void, 2, 0, "")
{
   // For a method argv[1] is the object's id and script arguments start at argv[2], hence
   // "poke:<id>,a".
   gCalls.push_back(std::string("poke:") + argv[1] + (argc > 2 ? std::string(",") + argv[2] : ""));
}

class SimEventTest : public SimTest {
protected:
   void SetUp() override
   {
      SimTest::SetUp();
      gCalls.clear();
   }
   static std::string schedule(const char* delay, const char* ref, const char* arg)
   {
      return callFunction({"schedule", delay, ref, "simTestRecord", arg});
   }
};

TEST_F(SimEventTest, ScheduledCallsRunInDueTimeThenPostingOrder)
{
   schedule("30", "0", "late");
   schedule("10", "RootGroup", "first");
   schedule("10", "0", "second");
   schedule("20", "0", "chain");
   Sim::advanceTime(15);
   EXPECT_EQ(gCalls, (std::vector<std::string>{"simTestRecord:first", "simTestRecord:second"}));
   Sim::advanceTime(100);
   // "chain" is due at 20 and posts "chained" with no delay, so it still runs ahead of "late", due
   // at 30.
   EXPECT_EQ(gCalls, (std::vector<std::string>{"simTestRecord:first", "simTestRecord:second", "simTestRecord:chain",
                                               "simTestRecord:chained", "simTestRecord:late"}));
   EXPECT_EQ(Sim::getCurrentTime(), 115u);
}

TEST_F(SimEventTest, QueueQueriesAndCancel)
{
   Sim::advanceTime(100);
   const std::string id = schedule("50", "0", "x");
   ASSERT_NE(id, "0");
   Sim::advanceTime(20);
   EXPECT_EQ(callFunction({"isEventPending", id.c_str()}), "1");
   // Posted at 100 with a delay of 50, the event is due at 150; at 120 that leaves 30, with 20
   // gone.
   EXPECT_EQ(callFunction({"getEventTimeLeft", id.c_str()}), "30");
   EXPECT_EQ(callFunction({"getScheduleDuration", id.c_str()}), "50");
   EXPECT_EQ(callFunction({"getTimeSinceStart", id.c_str()}), "20");
   callFunction({"cancel", id.c_str()});
   EXPECT_EQ(callFunction({"isEventPending", id.c_str()}), "0");
   EXPECT_EQ(callFunction({"getScheduleDuration", id.c_str()}), "0");
   Sim::advanceTime(100);
   EXPECT_TRUE(gCalls.empty());

   // An unknown reference object posts nothing, and id 0 reports that.
   EXPECT_EQ(schedule("10", "NoObjectOfThisName", "y"), "0");
   EXPECT_EQ(Sim::postEvent(static_cast<SimObject*>(nullptr), std::make_unique<SimConsoleEvent>(0, nullptr, false), 0), 0u);
}

TEST_F(SimEventTest, MethodSchedulesDieWithTheirObject)
{
   SimObject* kept = make();
   SimObject* doomed = make();
   call(kept, {"schedule", "10", "simTestPoke", "a"});
   call(doomed, {"schedule", "10", "simTestPoke", "b"});
   // The deleted object is only the reference here, not the callee, yet this call is dropped too.
   callFunction({"schedule", "10", doomed->getIdString(), "simTestRecord", "c"});
   doomed->deleteObject();
   Sim::advanceTime(10);
   EXPECT_EQ(gCalls, std::vector<std::string>{"poke:" + std::string(kept->getIdString()) + ",a"});
   kept->deleteObject();
}
