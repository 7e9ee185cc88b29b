/*
 * Keeps the one installed sink in an atomic pointer and forwards events and journal calls to it.
 * Each forwarding call loads the pointer once, so its null test and its use see the same sink. The
 * pointer does not own the sink, which must outlive calls already under way.
 */
#include "platformSDL/eventSink.h"

#include <atomic>

namespace {
std::atomic<EventSink*> gSink{nullptr};
} // namespace

namespace Platform {

void setEventSink(EventSink* sink)
{
   gSink.store(sink);
}

EventSink* getEventSink()
{
   return gSink.load();
}

bool postEvent(const GameEvent& event)
{
   EventSink* sink = gSink.load();
   if (!sink)
      return false;
   sink->postEvent(event);
   return true;
}

} // namespace Platform

namespace Journal {

bool isPlaying()
{
   EventSink* sink = gSink.load();
   return sink && sink->isJournalPlaying();
}

bool readInt(std::uint32_t* value)
{
   EventSink* sink = gSink.load();
   if (!sink) {
      *value = 0;
      return false;
   }
   return sink->journalReadInt(value);
}

bool writeInt(std::uint32_t value)
{
   EventSink* sink = gSink.load();
   return sink && sink->journalWriteInt(value);
}

// Without a sink the buffer is left untouched, so callers must check the answer before using it.
bool readBytes(std::size_t count, void* buffer)
{
   EventSink* sink = gSink.load();
   return sink && sink->journalReadBytes(count, buffer);
}

bool writeBytes(std::size_t count, const void* buffer)
{
   EventSink* sink = gSink.load();
   return sink && sink->journalWriteBytes(count, buffer);
}

std::uint64_t bytesLeft()
{
   EventSink* sink = gSink.load();
   return sink ? sink->journalBytesLeft() : 0;
}

} // namespace Journal
