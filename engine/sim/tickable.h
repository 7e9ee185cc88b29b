#pragma once
// ITickable: the fixed-step mix-in for objects that tick outside the networking (combat
// director, initiative timers, particle emitters, state props, GUI effects and the like).
// One shared set of lists for the program: a new object waits in the pending-add list until
// the next static advance makes it active; ticks come every 32 ms of the time handed to
// ITickable::advanceTime, with an interpolation call after each advance.
//
// Lifetimes: the destructor and removeNow take the object off every list at once, also in
// the middle of another object's tick (no neighbour is skipped or ticked twice). An object
// queued for removal keeps ticking until the next advance calls its onDeferredRemove; it has
// left the pending-removal list by then, so an override may delete it or queue it again.
//
// Threads: main thread only; nothing here is locked.

#include <cstddef>
#include <cstdint>

class ITickable {
public:
   static constexpr std::uint32_t kTickMs = 32;

   ITickable();
   virtual ~ITickable();
   ITickable(const ITickable&) = delete;
   ITickable& operator=(const ITickable&) = delete;

   // backDelta 0..1: how far the shown state lies behind the last tick.
   virtual void interpolateTick(float backDelta) = 0;
   virtual void processTick() = 0;
   // Once per advance, processing or not; seconds of the advance.
   virtual void advanceTime(float timeDelta) = 0;
   // Called at the start of the advance after queueForRemoval; the base does nothing.
   virtual void onDeferredRemove() {}

   virtual bool isTickProcessing() const { return mProcessing; }
   virtual void setTickProcessing(bool processing) { mProcessing = processing; }

   // Leaves the pending-add list and waits once on the pending-removal list.
   void queueForRemoval();
   // Leaves every list now.
   void removeNow();

   // Advances every active object by ms of simulation time; true when a tick ran.
   static bool advanceTime(std::uint32_t ms);

   // Inspection for tests and tools.
   static std::size_t getActiveCount();
   static std::size_t getPendingAddCount();
   static std::size_t getPendingRemovalCount();
   static std::uint32_t getLastTime();
   static std::uint32_t getLastTick();
   static std::uint32_t getInterpolationRemainder();
   // Forgets the accumulated time (a fresh start); the lists stay.
   static void resetTime();

private:
   bool mProcessing = true;
};
