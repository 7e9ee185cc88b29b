#pragma once
// DataBlockFieldWatch: keeps watch on the data blocks that an object's data-block fields name
// (every persistent field of a data-block reference type, arrays included), so that deleting
// one while the object still names it empties those fields, with one console warning each,
// instead of leaving them pointing at freed memory. The owner calls refresh whenever its
// fields may have changed (onAdd, a script write, preload, a native setter) and hands its
// onWatchedObjectDeleted to onDeleted.
//
// Lifetimes: a member of its owner; it stops its watches when it goes. Main thread only.

#include "console/sim/simWatchList.h"

#include <initializer_list>
#include <vector>

class DataBlockFieldWatch {
public:
   // skipFields: fields left to the owner (a game object's own data block, whose deletion is
   // refused or takes the object with it; context slots, which watch for themselves).
   explicit DataBlockFieldWatch(SimObject* owner, std::initializer_list<const char*> skipFields = {});

   // Watches exactly the data blocks the fields name now.
   void refresh();
   // Empties every field naming gone, one warning each; true when gone was watched.
   bool onDeleted(SimObject* gone);

private:
   template <typename Fn> void forEachSlot(Fn&& fn) const;

   SimObject* mOwner;
   std::vector<const char*> mSkipFields;
   SimWatchList mWatched;
};
