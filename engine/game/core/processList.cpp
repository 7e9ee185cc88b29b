/*
 * Drives fixed ticks over intrusive circular lists, each closed by a ProcessObject that serves as
 * its head. The two advance functions turn elapsed milliseconds into whole ticks, reorder the list
 * first when it is dirty, and run advanceObjects once per tick. That goes through forEach, which
 * keeps the walk valid while objects come and go, and tickObject, which picks between queued moves
 * and a plain tick. Destructors and link changes feed back through markDirty and mCurrent. Both
 * lists share the pause flags and the connection source.
 */
#include "game/core/processList.h"

#include "console/console.h"

#include <algorithm>

ProcessList serverProcessList(true);
ProcessList ghostProcessList(false);

namespace {
// Both advance functions return on this before touching their times, so paused milliseconds are
// dropped and not caught up after resuming.
bool gPaused = false;
bool gKeepSimTime = false;
ConnectionSource* gConnectionSource = nullptr;
constexpr int kMoveBlockType = 2;
} // namespace

//------------------------------------------------------------------------------ ProcessObject

ProcessObject::ProcessObject() = default;

ProcessObject::~ProcessObject()
{
   // Links that name this object clear themselves; so does this object's own.
   for (ProcessObject* dependent : mDependents) {
      // Written directly because processAfter(nullptr) on the dependent would erase it from
      // mDependents, the very vector being walked here.
      dependent->mAfterObject = nullptr;
      if (dependent->mList)
         dependent->mList->markDirty();
   }
   mDependents.clear();
   // Takes this object out of its target's mDependents, which would otherwise keep a dangling
   // pointer.
   processAfter(nullptr);
   removeFromProcessList();
}

void ProcessObject::linkAfter(ProcessObject* node)
{
   // Overwrites both links without looking at them, so the object must be unlinked first. Passing
   // the head's mPrev as node appends at the tail.
   mPrev = node;
   mNext = node->mNext;
   node->mNext->mPrev = this;
   node->mNext = this;
}

void ProcessObject::unlink()
{
   mPrev->mNext = mNext;
   mNext->mPrev = mPrev;
   // Linked to itself again, a second unlink changes nothing.
   mPrev = mNext = this;
}

void ProcessObject::processAfter(ProcessObject* obj)
{
   // An object that names itself would be a cycle of one, so this counts as clearing the link.
   if (obj == this)
      obj = nullptr;
   if (mAfterObject == obj)
      return;
   if (mAfterObject)
      std::erase(mAfterObject->mDependents, this);
   mAfterObject = obj;
   if (obj)
      obj->mDependents.push_back(this);
   if (mList)
      mList->markDirty();
}

void ProcessObject::removeFromProcessList()
{
   if (!mList)
      return;
   // A null mCurrent tells the move loop in tickObject that the object has left its list, perhaps
   // by deletion, and must not be called again.
   if (mList->mCurrent == this)
      mList->mCurrent = nullptr;
   unlink();
   mList = nullptr;
}

//------------------------------------------------------------------------------ ProcessList

ProcessList::ProcessList(bool isServer) : mIsServer(isServer) {}

ProcessList::~ProcessList()
{
   // The list does not own its objects: they are only taken off and live on without a list.
   while (!isEmpty())
      mHead.mNext->removeFromProcessList();
}

void ProcessList::addObject(ProcessObject* obj)
{
   if (!obj)
      return;
   // Adding an object already on this list therefore moves it to the end.
   obj->removeFromProcessList();
   obj->linkAfter(mHead.mPrev);
   obj->mList = this;
   // Keys are per list: one left from another list must not pass for this one's.
   obj->mOrderKey = obj->mPlacedKey = 0;
   mDirty = true;
}

void ProcessList::removeObject(ProcessObject* obj)
{
   if (obj && obj->mList == this)
      obj->removeFromProcessList();
}

std::uint32_t ProcessList::getCount() const
{
   std::uint32_t n = 0;
   for (const ProcessObject* o = mHead.mNext; o != &mHead; o = o->mNext)
      ++n;
   return n;
}

std::vector<ProcessObject*> ProcessList::getObjects() const
{
   std::vector<ProcessObject*> out;
   for (ProcessObject* o = mHead.mNext; o != &mHead; o = o->mNext)
      out.push_back(o);
   return out;
}

// Each object moves to a side list before it is called and the side list is put back at the
// end: an object deleted meanwhile simply unlinks from whichever list holds it, so the walk
// never loses its place.
template <class Fn> void ProcessList::forEach(Fn&& fn)
{
   // A temporary head for the visited objects. They keep their mList while they are here, so
   // removal works as usual. An object added during the walk joins the tail of the main list and
   // is still visited in this walk.
   ProcessObject done;
   while (mHead.mNext != &mHead) {
      ProcessObject* obj = mHead.mNext;
      obj->unlink();
      obj->linkAfter(done.mPrev);
      fn(obj);
   }
   if (done.mNext != &done) {
      ProcessObject* first = done.mNext;
      ProcessObject* last = done.mPrev;
      // The side list goes in front of anything added during the walk.
      first->mPrev = &mHead;
      last->mNext = mHead.mNext;
      mHead.mNext->mPrev = last;
      mHead.mNext = first;
      done.mPrev = done.mNext = &done;
   }
}

void ProcessList::tickObject(ProcessObject* obj)
{
   mCurrent = obj;
   // A controlled object ticks once per queued move, whatever mProcessing says: three moves give
   // three ticks in one pass, an empty queue gives none. If the connection is missing or controls
   // another object, it falls through to the plain tick.
   if (obj->mControlFlag) {
      MoveConnection* conn = obj->getControllingConnection();
      if (conn && conn->getControlObject() == obj) {
         const std::uint32_t count = conn->getMoveCount();
         std::uint32_t used = 0;
         // A tick may delete the object or hand control elsewhere, so both are checked again
         // before each further move.
         while (used < count && mCurrent && conn->getControlObject() == obj)
            obj->processTick(conn->getMove(used++));
         // Only the moves used are dropped. If control changes during the second of three moves,
         // used is 2 and the third stays queued.
         conn->clearMoves(used);
         mCurrent = nullptr;
         return;
      }
   }
   if (obj->mProcessing)
      obj->processTick(nullptr);
   mCurrent = nullptr;
}

void ProcessList::advanceObjects()
{
   forEach([this](ProcessObject* obj) { tickObject(obj); });
}

void ProcessList::orderList()
{
   // Zero is skipped on wrap because addObject resets keys to 0, and such objects would look
   // already visited.
   if (++mTraversalKey == 0)
      mTraversalKey = 1;
   const std::uint32_t key = mTraversalKey;

   // Take everything off, then put each object back after the chain of objects it depends on.
   ProcessObject pending;
   if (!isEmpty()) {
      // The whole ring is hung onto pending by changing its end links; the objects keep mList,
      // which the chain test below relies on.
      pending.mNext = mHead.mNext;
      pending.mPrev = mHead.mPrev;
      pending.mNext->mPrev = &pending;
      pending.mPrev->mNext = &pending;
      mHead.mNext = mHead.mPrev = &mHead;
   }

   bool cycle = false;
   std::vector<ProcessObject*> chain;
   while (pending.mNext != &pending) {
      chain.clear();
      // Follows the links until they end, leave this list or reach an object already seen in this
      // pass. If A runs after B and B after C, starting at A collects A, B, C.
      for (ProcessObject* o = pending.mNext; o && o->mList == this && o->mOrderKey != key; o = o->mAfterObject) {
         o->mOrderKey = key;
         chain.push_back(o);
         ProcessObject* after = o->mAfterObject;
         if (after && after->mList == this && after->mOrderKey == key && after->mPlacedKey != key)
            cycle = true; // the chain came back to itself: place it as far as it got
      }
      if (chain.empty()) // cannot happen with fresh keys; never spin on it
         chain.push_back(pending.mNext);
      // Placing the chain backwards puts targets first: A, B, C is appended as C, B, A. In a cycle
      // of A and B entered at A, B goes first, so only A's link is honoured.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
         ProcessObject* o = *it;
         o->unlink();
         o->linkAfter(mHead.mPrev);
         o->mPlacedKey = key;
      }
   }
   if (cycle)
      Con::printWarning("ProcessList::orderList: process-after links form a cycle; it is broken arbitrarily.");
   mDirty = false;
}

bool ProcessList::advanceServerTime(std::uint32_t ms)
{
   if (gPaused)
      return false;
   if (mDirty)
      orderList();

   // The mask works because kTickMs is a power of two. With mLastTime 40, mLastTick 32 and ms 30,
   // the target is 70 rounded down to 64, so one tick runs and the other 6 ms stay in mLastTime.
   const std::uint32_t target = (mLastTime + ms) & ~(kTickMs - 1);
   const std::uint32_t tickCount = (target - mLastTick) / kTickMs;
   // Both values are multiples of 32, so the inequality is met exactly, also across the wrap of
   // the counter.
   while (mLastTick != target) {
      advanceObjects();
      mLastTick += kTickMs;
   }

   // Credit follows the ticks and is handed out even when tickCount is 0.
   if (gConnectionSource) {
      std::vector<MoveConnection*> clients;
      gConnectionSource->getClientConnections(clients);
      for (MoveConnection* c : clients)
         if (c)
            c->addMoveCredit(tickCount);
   }

   mLastTime += ms;
   return tickCount > 0;
}

bool ProcessList::advanceClientTime(std::uint32_t ms)
{
   if (gPaused)
      return false;
   if (mDirty)
      orderList();

   const std::uint32_t targetTime = mLastTime + ms;
   const std::uint32_t targetTick = (targetTime + (kTickMs - 1)) & ~(kTickMs - 1);
   const std::uint32_t tickCount = (targetTick - mLastTick) / kTickMs;

   MoveConnection* conn = gConnectionSource ? gConnectionSource->getServerConnection() : nullptr;
   // With no room for moves, time moves on without ticking, so these ticks are skipped for good
   // and do not pile up.
   if (conn && conn->isMoveQueueFull()) {
      mLastTick = targetTick;
      mLastTime = targetTime;
      return false;
   }
   ProcessObject* control = conn ? conn->getControlObject() : nullptr;

   if (mInterpolationRemainder == 0 || tickCount != 0 || control) {
      // Puts the shown state back on the last tick before the objects tick on from it.
      if (mInterpolationRemainder != 0)
         forEach([](ProcessObject* o) {
            if (o->mProcessing)
               o->interpolateTick(0.0f);
         });

      if (tickCount != 0) {
         while (mLastTick != targetTick) {
            // The connection is looked up per tick: a demo block may end it.
            conn = gConnectionSource ? gConnectionSource->getServerConnection() : nullptr;
            if (conn) {
               if (conn->isPlayingBack()) {
                  // Other block types are consumed on the way to the next move block, so playback
                  // advances by one move per tick.
                  for (;;) {
                     const int type = conn->readNextDemoBlock();
                     if (type < 0)
                        return true;
                     if (type == kMoveBlockType)
                        break;
                  }
               }
               // Must come before advanceObjects, so that the control object finds this tick's
               // move in the queue.
               conn->collectAndRecordMove();
            }
            advanceObjects();
            mLastTick += kTickMs;
         }
      }
      else if (control) {
         // No tick is due, but moves still queued are applied now and cleared, so the next tick
         // does not run them again.
         const std::uint32_t count = conn->getMoveCount();
         for (std::uint32_t i = 0; i < count; ++i)
            control->processTick(conn->getMove(i));
         conn->clearMoves(count);
      }
   }

   // The distance from the target time up to the next tick boundary. At time 10 the tick for 32
   // has already run, the remainder is 22 and backDelta is 0.6875; at time 20 they are 12 and
   // 0.375.
   mInterpolationRemainder = (0u - targetTime) & (kTickMs - 1);
   const float backDelta = float(mInterpolationRemainder) * (1.0f / float(kTickMs));
   forEach([backDelta](ProcessObject* o) {
      if (o->mProcessing)
         o->interpolateTick(backDelta);
   });

   const float seconds = float(ms) / 1000.0f;
   // Unlike interpolation, this also reaches objects whose mProcessing is off.
   forEach([seconds](ProcessObject* o) { o->advanceTime(seconds); });

   mLastTime = targetTime;
   return tickCount > 0;
}

void ProcessList::setConnectionSource(ConnectionSource* source)
{
   gConnectionSource = source;
}

ConnectionSource* ProcessList::getConnectionSource()
{
   return gConnectionSource;
}

//------------------------------------------------------------------------------ pause switch

void pauseProcessLists(bool keepSimTime)
{
   gPaused = true;
   gKeepSimTime = keepSimTime;
}

void resumeProcessLists()
{
   gPaused = false;
   gKeepSimTime = false;
}

bool areProcessListsPaused()
{
   return gPaused;
}

bool isSimTimeKeptWhilePaused()
{
   // The keep flag counts only during a pause.
   return gPaused && gKeepSimTime;
}
