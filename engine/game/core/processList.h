#pragma once
// Process lists: the fixed 32 ms ticks of the networked game objects. serverProcessList holds
// the server-side objects, ghostProcessList the client ghosts; both are advanced from the time
// event with the scaled delta. The server list rounds the target time down (a tick runs only
// once 32 ms have passed) and hands the ticks run to every client connection as move credit;
// the ghost list rounds up, collects one move per tick from the connection to the server and
// interpolates between ticks.
//
// ProcessObject is the part of a game object the lists need (GameBase derives from it): the
// tick hooks, the processing and control-object flags, the connection that controls it and
// one process-after link. MoveConnection is the part of a game connection they need.
//
// Lifetimes: an object leaves its list in its destructor, also while a list walks (no
// neighbour is skipped or ticked twice). A process-after link clears itself when its target
// goes. Connections are looked up through the installed ConnectionSource on every advance and
// are not kept.
//
// Threads: main thread only; nothing here is locked.

#include <cstdint>
#include <vector>

struct Move; // a connection's 64-byte move record; only passed through here
class ProcessList;
class ProcessObject;

class MoveConnection {
public:
   virtual ~MoveConnection() = default;
   // The object this connection controls; null when none.
   virtual ProcessObject* getControlObject() const = 0;
   // The moves queued for processing (index 0 oldest); null past the end.
   virtual std::uint32_t getMoveCount() const = 0;
   virtual const Move* getMove(std::uint32_t index) const = 0;
   // Drops the count oldest moves (they have been used).
   virtual void clearMoves(std::uint32_t count) = 0;
   // Server side: the ticks run since the last advance.
   virtual void addMoveCredit(std::uint32_t ticks) = 0;
   // Client side: no room for another move.
   virtual bool isMoveQueueFull() const = 0;
   // Client side: builds this tick's move and records it (for demos and the server).
   virtual void collectAndRecordMove() = 0;
   // Demo playback: true while a recorded demo plays.
   virtual bool isPlayingBack() const { return false; }
   // Reads and handles the next demo block; its type (2 a move), or -1 when the read failed.
   virtual int readNextDemoBlock() { return -1; }
};

// Where the lists find the connections; the network layer installs one.
class ConnectionSource {
public:
   virtual ~ConnectionSource() = default;
   // The client's connection to the server; null when there is none.
   virtual MoveConnection* getServerConnection() = 0;
   // The server's connections to its clients (game connections only).
   virtual void getClientConnections(std::vector<MoveConnection*>& out) = 0;
};

class ProcessObject {
public:
   ProcessObject();
   virtual ~ProcessObject();
   ProcessObject(const ProcessObject&) = delete;
   ProcessObject& operator=(const ProcessObject&) = delete;

   // move is null when the object ticks without one.
   virtual void processTick(const Move* move) {}
   // backDelta 0..1: how far the shown state lies behind the last tick.
   virtual void interpolateTick(float backDelta) {}
   // Once per advance, seconds of the advance.
   virtual void advanceTime(float timeDelta) {}
   // The connection that controls this object; null when none.
   virtual MoveConnection* getControllingConnection() const { return nullptr; }

   bool isProcessing() const { return mProcessing; }
   void setProcessing(bool processing) { mProcessing = processing; }
   bool isControlFlagSet() const { return mControlFlag; }
   void setControlFlag(bool on) { mControlFlag = on; }

   // Ticks this object after obj in the same list (null clears); the list is reordered
   // before its next advance.
   void processAfter(ProcessObject* obj);
   void clearProcessAfter() { processAfter(nullptr); }
   ProcessObject* getProcessAfter() const { return mAfterObject; }

   // The list this object is on; null when none.
   ProcessList* getProcessList() const { return mList; }
   // Leaves its list (nothing when on none).
   void removeFromProcessList();

private:
   friend class ProcessList;
   void linkAfter(ProcessObject* node);
   void unlink();

   ProcessObject* mPrev = this;
   ProcessObject* mNext = this;
   ProcessList* mList = nullptr;
   ProcessObject* mAfterObject = nullptr;
   std::vector<ProcessObject*> mDependents; // objects whose process-after link names this one
   std::uint32_t mOrderKey = 0;
   std::uint32_t mPlacedKey = 0;
   bool mProcessing = true;
   bool mControlFlag = false;
};

class ProcessList {
public:
   static constexpr std::uint32_t kTickMs = 32;

   explicit ProcessList(bool isServer);
   ~ProcessList();
   ProcessList(const ProcessList&) = delete;
   ProcessList& operator=(const ProcessList&) = delete;

   // Appends obj (taking it off any other list) and marks the order dirty.
   void addObject(ProcessObject* obj);
   void removeObject(ProcessObject* obj);
   bool isEmpty() const { return mHead.mNext == &mHead; }
   std::uint32_t getCount() const;
   // The listed objects in processing order.
   std::vector<ProcessObject*> getObjects() const;

   // Server list: rounds down; false when paused or no tick ran.
   bool advanceServerTime(std::uint32_t ms);
   // Ghost list: rounds up; false when paused, no tick ran or the move queue was full.
   bool advanceClientTime(std::uint32_t ms);
   // One tick for every listed object.
   void advanceObjects();
   // Rebuilds the order so that every object follows its process-after target.
   void orderList();
   void markDirty() { mDirty = true; }
   bool isDirty() const { return mDirty; }

   std::uint32_t getLastTick() const { return mLastTick; }
   std::uint32_t getLastTime() const { return mLastTime; }
   std::uint32_t getInterpolationRemainder() const { return mInterpolationRemainder; }
   bool isServer() const { return mIsServer; }
   // A fresh start: times back to 0 (the objects stay).
   void resetTime() { mLastTick = mLastTime = mInterpolationRemainder = 0; }

   // The connection lookup shared by both lists; null: no connections.
   static void setConnectionSource(ConnectionSource* source);
   static ConnectionSource* getConnectionSource();

private:
   friend class ProcessObject;
   void tickObject(ProcessObject* obj);
   template <class Fn> void forEach(Fn&& fn);

   ProcessObject mHead;
   ProcessObject* mCurrent = nullptr; // the object being ticked; cleared when it is deleted
   std::uint32_t mTraversalKey = 0;
   std::uint32_t mLastTick = 0;
   std::uint32_t mLastTime = 0;
   std::uint32_t mInterpolationRemainder = 0;
   bool mIsServer;
   bool mDirty = false;
};

extern ProcessList serverProcessList;
extern ProcessList ghostProcessList;

// The pause switch for presentations: stops both process lists and, unless keepSimTime is
// set, the simulation's clock. Tickables keep ticking.
void pauseProcessLists(bool keepSimTime);
void resumeProcessLists();
bool areProcessListsPaused();
// True when paused with the simulation's clock running on.
bool isSimTimeKeptWhilePaused();
