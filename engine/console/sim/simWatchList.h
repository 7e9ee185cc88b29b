#pragma once
// SimWatchList: the objects that an owner's plain pointers name (data blocks in its fields,
// say), kept watched for deletion, so the owner's onWatchedObjectDeleted hears of each one
// while the object is still whole and can empty its pointers before they dangle. assign
// replaces the whole set (nulls skipped, each object once); the objects given must be live.
//
// Lifetimes: a member of its owner; it stops its watches when it goes. Main thread only.

#include "console/sim/simBase.h"

#include <vector>

class SimWatchList {
public:
   explicit SimWatchList(SimObject* owner) : mOwner(owner) {}
   ~SimWatchList() { clear(); }
   SimWatchList(const SimWatchList&) = delete;
   SimWatchList& operator=(const SimWatchList&) = delete;

   void assign(const std::vector<SimObject*>& objects);
   void clear();
   // Drops an object that is being deleted (from the owner's onWatchedObjectDeleted).
   void forget(const SimObject* object);
   bool isWatching(const SimObject* object) const;

private:
   SimObject* mOwner;
   std::vector<SimObject*> mWatched;
};
