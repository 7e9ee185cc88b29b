#pragma once
// Script calls carried by the simulation event queue: "schedule"d functions and methods, and
// calls that another thread hands to the main thread. An event copies its argument texts
// when it is made, so the caller's texts may go at once. A cross-thread caller blocks on its
// ThreadExecWaiter until the main thread has run the call during Sim::advanceToTime; the
// waiter receives its own copy of the result, and an event deleted without running (its
// object deleted, the queue shut down) releases the waiter with "". Main thread runs every
// event; any thread may make and post them.

#include "console/sim/simBase.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class SimConsoleEvent : public SimEvent {
public:
   // argv[0] is the function or method name; for a method argv[1] is the object's slot.
   SimConsoleEvent(int argc, const char** argv, bool onObject);
   void process(SimObject* object) override;

protected:
   // Runs the call; the result text lives in the console's return space.
   const char* run(SimObject* object);

private:
   std::vector<std::string> mTexts;
   bool mOnObject;
};

// The blocked caller's side of a cross-thread call.
class ThreadExecWaiter {
public:
   // Stores the result and wakes the caller; later calls are ignored.
   void post(const char* result);
   // Blocks until post, then gives the result.
   std::string wait();

private:
   std::mutex mMutex;
   std::condition_variable mPosted;
   std::string mResult;
   bool mDone = false;
};

class SimConsoleThreadExecEvent final : public SimConsoleEvent {
public:
   SimConsoleThreadExecEvent(int argc, const char** argv, bool onObject, ThreadExecWaiter* waiter);
   // A call that never ran still releases its caller.
   ~SimConsoleThreadExecEvent() override;
   void process(SimObject* object) override;

private:
   ThreadExecWaiter* mWaiter;
};

namespace Sim {
// Installs the Sim layer's hooks into the console (namespaces, ids, object fields, the
// cross-thread call, the class registry). Done before main; safe to repeat.
void installConsoleHooks();
} // namespace Sim
