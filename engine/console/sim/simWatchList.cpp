#include "console/sim/simWatchList.h"

#include <algorithm>

void SimWatchList::assign(const std::vector<SimObject*>& objects)
{
   std::vector<SimObject*> next;
   for (SimObject* o : objects)
      if (o && o != mOwner && std::find(next.begin(), next.end(), o) == next.end())
         next.push_back(o);
   // Stopping a watch touches the other object only while the watch still exists, which a
   // deletion ends: so a stale entry here is never read.
   for (SimObject* o : mWatched)
      if (std::find(next.begin(), next.end(), o) == next.end())
         mOwner->stopWatchingForDeletion(o);
   for (SimObject* o : next)
      if (std::find(mWatched.begin(), mWatched.end(), o) == mWatched.end())
         mOwner->watchForDeletion(o);
   mWatched = std::move(next);
}

void SimWatchList::clear()
{
   for (SimObject* o : mWatched)
      mOwner->stopWatchingForDeletion(o);
   mWatched.clear();
}

void SimWatchList::forget(const SimObject* object)
{
   std::erase(mWatched, object);
}

bool SimWatchList::isWatching(const SimObject* object) const
{
   return std::find(mWatched.begin(), mWatched.end(), object) != mWatched.end();
}
