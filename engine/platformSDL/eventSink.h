#pragma once
// EventSink: the game object as the layers below the game see it. The platform's pump,
// input, network and timers, and the script library's quit, deferred calls and journal, post
// and record through the one sink the program's game object installs; nothing in those
// layers names the game object itself.
//
// Lifetime: the sink is installed while the game object lives (it takes itself out when it
// goes). Threads: postEvent may be called from any thread, and the sink pointer may be read
// from any thread; the journal calls are main-thread only.
// Failure: with no sink installed, posts are dropped (postEvent answers false) and journal
// calls answer false / 0, as with a journal that is off.

#include "platformSDL/gameEvent.h"

#include <cstddef>
#include <cstdint>

class EventSink {
public:
   virtual ~EventSink() = default;
   // Copies event (event.size bytes) into the game's queue.
   virtual void postEvent(const GameEvent& event) = 0;

   // The event journal: true while a recorded journal plays back.
   virtual bool isJournalPlaying() const = 0;
   // Values recorded and replayed where they are used; reads answer false (value 0) when not
   // playing or at the journal's end, writes false when not recording.
   virtual bool journalReadInt(std::uint32_t* value) = 0;
   virtual bool journalWriteInt(std::uint32_t value) = 0;
   virtual bool journalReadBytes(std::size_t count, void* buffer) = 0;
   virtual bool journalWriteBytes(std::size_t count, const void* buffer) = 0;
   // Bytes between the read position and the journal's end; 0 without an open journal.
   virtual std::uint64_t journalBytesLeft() const = 0;
};

namespace Platform {
// The game object installs itself (null takes the sink out).
void setEventSink(EventSink* sink);
// Null when none is installed.
EventSink* getEventSink();
// Posts through the sink; false, dropped, without one.
bool postEvent(const GameEvent& event);
} // namespace Platform

// The sink's journal, answering as a switched-off journal while no sink is installed.
namespace Journal {
bool isPlaying();
bool readInt(std::uint32_t* value);
bool writeInt(std::uint32_t value);
bool readBytes(std::size_t count, void* buffer);
bool writeBytes(std::size_t count, const void* buffer);
std::uint64_t bytesLeft();
} // namespace Journal
