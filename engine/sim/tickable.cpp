#include "sim/tickable.h"

#include <algorithm>
#include <vector>

namespace {

// The shared lists. Function-local, so that objects built during static start-up find them.
struct TickState {
   std::vector<ITickable*> pendingAdd;
   std::vector<ITickable*> active;
   std::vector<ITickable*> pendingRemoval;
   std::uint32_t lastTime = 0;
   std::uint32_t lastTick = 0;
   std::uint32_t interpolationRemainder = 0;
   // While a walk over the active list runs, removals leave a null slot behind instead of
   // shifting the entries under the walk; the list is compacted when the walk ends.
   int walkDepth = 0;
   bool needsCompaction = false;
};

TickState& state()
{
   static TickState s;
   return s;
}

bool eraseFrom(std::vector<ITickable*>& list, ITickable* object)
{
   auto it = std::find(list.begin(), list.end(), object);
   if (it == list.end())
      return false;
   list.erase(it);
   return true;
}

void removeFromActive(ITickable* object)
{
   TickState& s = state();
   auto it = std::find(s.active.begin(), s.active.end(), object);
   if (it == s.active.end())
      return;
   if (s.walkDepth > 0) {
      *it = nullptr;
      s.needsCompaction = true;
   }
   else {
      s.active.erase(it);
   }
}

template <class Fn> void walkActive(Fn&& fn)
{
   TickState& s = state();
   ++s.walkDepth;
   // The size is read once: nothing joins the active list during a walk.
   const std::size_t count = s.active.size();
   for (std::size_t i = 0; i < count; ++i)
      if (ITickable* object = s.active[i])
         fn(*object);
   if (--s.walkDepth == 0 && s.needsCompaction) {
      std::erase(s.active, nullptr);
      s.needsCompaction = false;
   }
}

} // namespace

ITickable::ITickable()
{
   state().pendingAdd.push_back(this);
}

ITickable::~ITickable()
{
   removeNow();
}

void ITickable::queueForRemoval()
{
   TickState& s = state();
   eraseFrom(s.pendingAdd, this);
   if (std::find(s.pendingRemoval.begin(), s.pendingRemoval.end(), this) == s.pendingRemoval.end())
      s.pendingRemoval.push_back(this);
}

void ITickable::removeNow()
{
   TickState& s = state();
   removeFromActive(this);
   eraseFrom(s.pendingRemoval, this);
   eraseFrom(s.pendingAdd, this);
}

bool ITickable::advanceTime(std::uint32_t ms)
{
   TickState& s = state();

   // Each object leaves the removal list before its hook runs, so a class that does not
   // override it cannot hold the loop. Objects queued by the hooks wait for the next advance.
   for (std::size_t n = s.pendingRemoval.size(); n > 0 && !s.pendingRemoval.empty(); --n) {
      ITickable* object = s.pendingRemoval.front();
      s.pendingRemoval.erase(s.pendingRemoval.begin());
      object->onDeferredRemove();
   }

   s.active.insert(s.active.end(), s.pendingAdd.begin(), s.pendingAdd.end());
   s.pendingAdd.clear();

   const std::uint32_t newTime = s.lastTime + ms;
   const std::uint32_t target = (newTime + (kTickMs - 1)) & ~(kTickMs - 1);
   const std::uint32_t tickCount = (target - s.lastTick) / kTickMs;

   if (s.interpolationRemainder != 0 && tickCount != 0)
      walkActive([](ITickable& t) {
         if (t.isTickProcessing())
            t.interpolateTick(0.0f);
      });

   while (s.lastTick != target) {
      walkActive([](ITickable& t) {
         if (t.isTickProcessing())
            t.processTick();
      });
      s.lastTick += kTickMs;
   }

   s.interpolationRemainder = (0u - newTime) & (kTickMs - 1);
   const float backDelta = float(s.interpolationRemainder) * (1.0f / float(kTickMs));
   walkActive([backDelta](ITickable& t) {
      if (t.isTickProcessing())
         t.interpolateTick(backDelta);
   });

   const float seconds = float(ms) / 1000.0f;
   walkActive([seconds](ITickable& t) { t.advanceTime(seconds); });

   s.lastTime = newTime;
   return tickCount > 0;
}

std::size_t ITickable::getActiveCount()
{
   const auto& a = state().active;
   return std::size_t(std::count_if(a.begin(), a.end(), [](ITickable* t) { return t != nullptr; }));
}

std::size_t ITickable::getPendingAddCount()
{
   return state().pendingAdd.size();
}

std::size_t ITickable::getPendingRemovalCount()
{
   return state().pendingRemoval.size();
}

std::uint32_t ITickable::getLastTime()
{
   return state().lastTime;
}

std::uint32_t ITickable::getLastTick()
{
   return state().lastTick;
}

std::uint32_t ITickable::getInterpolationRemainder()
{
   return state().interpolationRemainder;
}

void ITickable::resetTime()
{
   TickState& s = state();
   s.lastTime = s.lastTick = s.interpolationRemainder = 0;
}
