#pragma once
// GameInterface: the game object's base class. It owns the event queue (two buffers of
// copied GameEvent records, one filled while the other is dispatched), the dispatch by event
// kind and the event journal. The program's one game object (DemoGame) derives from it and
// supplies the handlers; the constructor makes the object the global Game.
//
// Threads: postEvent may be called from any thread; everything else is main-thread only.
// The event mutex is held only for a post's copy (and journal write) and for the buffer swap,
// so handlers run without it and may post; what they post waits for the next pass.
//
// Journal: while recording, every posted record is written whole to the journal file as it is
// posted, and journalWrite* values where they are written. While playing, posted events other
// than quit are dropped and processEvents replays the journal one recorded pass at a time
// instead. A journal file that does not open leaves the mode unchanged and reports failure.
// The journal ends with the program's game object (or, when playing, at its last record).
//
// The object installs itself as the platform's event sink (platformSDL/eventSink.h) while it is
// the program's game object, so the layers below the game post and journal without naming it.

#include "platformSDL/eventSink.h"
#include "platformSDL/gameEvent.h"

#include <atomic>
#include <cstdint>
#include <vector>

class Stream;

class GameInterface {
public:
   enum JournalMode { JournalOff = 0, JournalSave = 1, JournalPlay = 2 };

   GameInterface();
   virtual ~GameInterface();
   GameInterface(const GameInterface&) = delete;
   GameInterface& operator=(const GameInterface&) = delete;

   // The program's main routine; 0 by default.
   virtual int main(int argc, const char** argv);
   virtual void textureKill() {}
   virtual void textureResurrect() {}
   virtual void refreshWindow() {}

   // Copies event (event.size bytes, at least the header) into the queue. Any thread.
   virtual void postEvent(const GameEvent& event);
   // Dispatches everything posted before this call, in posting order.
   virtual void processEvents();
   // Dispatches one event by kind; nothing once running has ended or during an assertion.
   virtual void processEvent(const GameEvent* event);

   virtual void processPacketReceiveEvent(const PacketReceiveEvent*) {}
   virtual void processMouseMoveEvent(const MouseMoveEvent*) {}
   virtual void processInputEvent(const InputEvent*) {}
   virtual void processQuitEvent() {}
   virtual void processTimeEvent(const TimeEvent*) {}
   virtual void processConsoleEvent(const ConsoleEvent*) {}
   virtual void processConnectedAcceptEvent(const GameEvent*) {}
   virtual void processConnectedReceiveEvent(const GameEvent*) {}
   virtual void processConnectedNotifyEvent(const GameEvent*) {}
   virtual void processScriptCallEvent(const ScriptCallEvent*) {}

   bool isRunning() const { return mRunning; }
   void setRunning(bool running) { mRunning = running; }

   // Starts recording into file (created or replaced). False, with a console error and the
   // mode unchanged, when the file does not open or a journal is already active.
   bool startJournalSave(const char* file);
   // Starts replaying file; with breakAtEnd set the program ends when the journal runs out,
   // otherwise play goes on live. False, with a console error and the mode unchanged, when
   // the file does not open or a journal is already active.
   bool startJournalPlay(const char* file, bool breakAtEnd);
   JournalMode getJournalMode() const { return JournalMode(sJournalMode.load()); }
   // The open journal; null when none is active.
   static Stream* getJournalStream();
   // Values that callers record and replay (random seeds and the like) at the point where
   // they are used. The reads answer false (value 0) when not playing or at the journal's end.
   static bool journalReadInt(std::uint32_t* value);
   static bool journalWriteInt(std::uint32_t value);
   static bool journalReadBytes(std::size_t count, void* buffer);
   static bool journalWriteBytes(std::size_t count, const void* buffer);

   // While playing: reads the next recorded pass (records up to and including a time event)
   // and dispatches it. At the journal's end play stops: the program ends when the break flag
   // is set, else live play goes on. False when nothing was replayed.
   bool journalProcess();

private:
   // The platform's view of this object: posts and journal calls forwarded.
   class Sink final : public EventSink {
   public:
      explicit Sink(GameInterface& game) : mGame(game) {}
      void postEvent(const GameEvent& event) override { mGame.postEvent(event); }
      bool isJournalPlaying() const override { return mGame.getJournalMode() == JournalPlay; }
      bool journalReadInt(std::uint32_t* value) override { return GameInterface::journalReadInt(value); }
      bool journalWriteInt(std::uint32_t value) override { return GameInterface::journalWriteInt(value); }
      bool journalReadBytes(std::size_t count, void* buffer) override
      {
         return GameInterface::journalReadBytes(count, buffer);
      }
      bool journalWriteBytes(std::size_t count, const void* buffer) override
      {
         return GameInterface::journalWriteBytes(count, buffer);
      }
      std::uint64_t journalBytesLeft() const override;

   private:
      GameInterface& mGame;
   };

   using EventBuffer = std::vector<GameEvent*>;
   void stopJournal(JournalMode endMode);

   static std::atomic<int> sJournalMode;
   std::atomic<bool> mRunning{true};
   bool mJournalBreak = false;
   EventBuffer mEventBuffers[2];
   EventBuffer* mCurrentBuffer = &mEventBuffers[0];
   Sink mSink{*this};
};

// The program's game object: the last constructed GameInterface, null when none exists.
extern GameInterface* Game;
