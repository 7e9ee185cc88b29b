/*
 * Queues posted events, hands them to the handlers when processEvents runs, and can record them to
 * a journal or replay one. postEvent copies an event into the current buffer and, while recording,
 * into the journal. processEvents swaps the two buffers under the mutex and dispatches the taken
 * one without holding it. During playback journalProcess reads records from the file and sends
 * them through the same processEvent. The journal mode and streams are shared by all instances,
 * and one journal can be active at a time.
 */
#include "game/core/gameInterface.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/fileStream.h"
#include "core/safeFileWriter.h"
#include "game/core/gamerStats.h"
#include "platformSDL/platformAssert.h"
#include "platformSDL/platformMemory.h"
#include "platformSDL/platformMutex.h"
#include "platformSDL/platformStrings.h"
#include "platformSDL/scriptFileGate.h"

#include <algorithm>
#include <cstring>
#include <memory>

GameInterface* Game = nullptr;

std::atomic<int> GameInterface::sJournalMode{GameInterface::JournalOff};

namespace {

// Guards the buffer being filled, the current-buffer pointer and journal writes. Made once,
// never destroyed: posts may come from other threads until the very end.
MutexHandle eventMutex()
{
   static const MutexHandle mutex = Mutex::create();
   return mutex;
}

// Never destroyed either: the game object that closes it is a global that may go after the
// function-level statics.
FileStream& journal()
{
   static FileStream* const stream = new FileStream;
   return *stream;
}

// A recording goes to a new file that replaces the old journal only when the recording ends,
// so a run killed while recording leaves the old journal whole.
SafeFileWriter& journalOut()
{
   static SafeFileWriter* const writer = new SafeFileWriter;
   return *writer;
}

// A replayed pass longer than this is dispatched in pieces.
constexpr std::size_t kMaxRecordsPerPass = 4096;

// The sizes a record of each kind may have; a journal record outside them is corrupt.
bool recordSizeFits(std::uint16_t type, std::uint16_t size)
{
   // Kinds with a fixed layout must match exactly, while packets and console texts vary in length
   // between a minimum and the full struct. A console record needs at least 5 bytes: the 4 of the
   // header and one for the terminating zero.
   switch (type) {
   case InputEventType:
      return size == sizeof(InputEvent);
   case MouseMoveEventType:
      return size == sizeof(MouseMoveEvent);
   case PacketReceiveEventType:
      return size >= PacketReceiveEvent::kHeaderSize && size <= sizeof(PacketReceiveEvent);
   case TimeEventType:
      return size == sizeof(TimeEvent);
   case QuitEventType:
      return size == sizeof(QuitEvent);
   case ConsoleEventType:
      return size > 4 && size <= sizeof(ConsoleEvent);
   case ScriptCallEventType:
      return size == sizeof(ScriptCallEvent);
   case ConnectedReceiveEventType:
   case ConnectedAcceptEventType:
   case ConnectedNotifyEventType:
      return size >= sizeof(GameEvent);
   default:
      return false;
   }
}

struct BlockDeleter {
   void operator()(GameEvent* e) const { freeMemory(e); }
};
using EventBlock = std::unique_ptr<GameEvent, BlockDeleter>;

enum class ReadResult { Ok, End, Corrupt };

// Reads one whole record from the journal into a heap block of its size.
ReadResult readRecord(Stream& in, EventBlock& out)
{
   GameEvent header{};
   // Running out of data here is the normal end of a journal, even if only part of the four header
   // bytes is left. Running out after the header counts as corrupt.
   if (!in.read(&header.type) || !in.read(&header.size))
      return ReadResult::End;
   // Checked before allocating, because the size from the file decides both the block's length and
   // how many bytes are read into it.
   if (!recordSizeFits(header.type, header.size)) {
      Con::printError("Journal: corrupt record (kind %u, size %u) at byte %u.", header.type, header.size,
                      in.getPosition() - 4);
      return ReadResult::Corrupt;
   }
   out.reset(static_cast<GameEvent*>(allocateMemory(header.size)));
   if (!out)
      return ReadResult::Corrupt;
   *out = header;
   if (!in.read(header.size - sizeof(GameEvent), reinterpret_cast<unsigned char*>(out.get()) + sizeof(GameEvent))) {
      Con::printError("Journal: the last record is cut short.");
      return ReadResult::Corrupt;
   }
   // Texts are handed on as C strings: they must end inside their record.
   char* bytes = reinterpret_cast<char*>(out.get());
   if ((header.type == ConsoleEventType || header.type == ScriptCallEventType) && bytes[header.size - 1] != '\0') {
      Con::printError("Journal: unterminated text in a record of kind %u.", header.type);
      return ReadResult::Corrupt;
   }
   return ReadResult::Ok;
}

} // namespace

GameInterface::GameInterface()
{
   // Creates the mutex before the sink is registered, since posts can arrive from then on.
   eventMutex();
   Game = this;
   Platform::setEventSink(&mSink);
}

GameInterface::~GameInterface()
{
   for (EventBuffer& buffer : mEventBuffers) {
      // Events still queued were never dispatched, and the buffers hold plain pointers, so the
      // blocks have to be freed by hand.
      for (GameEvent* e : buffer)
         freeMemory(e);
      buffer.clear();
   }
   // A later instance may have taken over Game. Then the journal and the pointer belong to that
   // one and are left alone; the sink below is guarded in the same way.
   if (Game == this) {
      // The journal lives as long as the program's game object.
      if (getJournalMode() != JournalOff)
         stopJournal(JournalOff);
      Game = nullptr;
   }
   if (Platform::getEventSink() == &mSink)
      Platform::setEventSink(nullptr);
}

int GameInterface::main(int, const char**)
{
   return 0;
}

void GameInterface::postEvent(const GameEvent& event)
{
   // During playback the journal supplies the events, so live ones are dropped. Quit still gets
   // through, which lets the user end a replay.
   if (getJournalMode() == JournalPlay && event.type != QuitEventType)
      return;
   AssertFatal(event.size >= sizeof(GameEvent), "GameInterface::postEvent: event smaller than its header");
   auto* block = static_cast<GameEvent*>(allocateMemory(event.size));
   if (!block) {
      Con::printError("GameInterface: out of memory; an event of kind %u is lost.", event.type);
      return;
   }
   // Copies size bytes, the derived part included, so the caller's event may live on the stack.
   // The block is freed after dispatch in processEvents or by the destructor.
   copyMemory(block, &event, event.size);

   // Held over both the journal write and the push, so the journal has the events in the same
   // order as the queue, whichever threads post them.
   MutexLock lock(eventMutex());
   if (getJournalMode() == JournalSave) {
      SafeFileWriter& out = journalOut();
      if (!out.write(event.size, &event)) {
         Con::printError("Journal: writing \"%s\" failed; recording stopped.", out.getTargetPath().c_str());
         // Abandoned before stopJournal, which would commit a writer that is still open and
         // replace the old journal with a broken one. The event itself is still queued below.
         out.abandon();
         stopJournal(JournalOff);
      }
   }
   mCurrentBuffer->push_back(block);
}

void GameInterface::processEvents()
{
   EventBuffer* taken;
   {
      MutexLock lock(eventMutex());
      taken = mCurrentBuffer;
      // From here on posts go to the other buffer, so the taken one can be walked without the
      // lock. An event posted by a handler waits for the next call.
      mCurrentBuffer = taken == &mEventBuffers[0] ? &mEventBuffers[1] : &mEventBuffers[0];
   }
   GamerStats::displayNextAchievement();
   if (getJournalMode() == JournalPlay)
      journalProcess();
   for (GameEvent* e : *taken) {
      processEvent(e);
      // Freed even when processEvent skipped the event, as it does once mRunning is false.
      freeMemory(e);
   }
   taken->clear();
}

void GameInterface::processEvent(const GameEvent* event)
{
   if (!mRunning || PlatformAssert::processingAssert())
      return;
   // The casts rely on type matching the real struct. For replayed records recordSizeFits has
   // already compared the size with the kind.
   switch (event->type) {
   case InputEventType:
      processInputEvent(static_cast<const InputEvent*>(event));
      break;
   case MouseMoveEventType:
      processMouseMoveEvent(static_cast<const MouseMoveEvent*>(event));
      break;
   case PacketReceiveEventType:
      processPacketReceiveEvent(static_cast<const PacketReceiveEvent*>(event));
      break;
   case TimeEventType:
      processTimeEvent(static_cast<const TimeEvent*>(event));
      break;
   case QuitEventType:
      processQuitEvent();
      break;
   case ConsoleEventType:
      processConsoleEvent(static_cast<const ConsoleEvent*>(event));
      break;
   case ScriptCallEventType:
      processScriptCallEvent(static_cast<const ScriptCallEvent*>(event));
      break;
   case ConnectedReceiveEventType:
      processConnectedReceiveEvent(event);
      break;
   case ConnectedAcceptEventType:
      processConnectedAcceptEvent(event);
      break;
   case ConnectedNotifyEventType:
      processConnectedNotifyEvent(event);
      break;
   default:
      break;
   }
}

bool GameInterface::startJournalSave(const char* file)
{
   MutexLock lock(eventMutex());
   if (getJournalMode() != JournalOff) {
      Con::printError("saveJournal: a journal is already active; \"%s\" not started.", file ? file : "");
      return false;
   }
   if (!file || !*file || !journalOut().open(file)) {
      Con::printError("saveJournal: cannot open \"%s\" for writing.", file ? file : "");
      return false;
   }
   // Set only after the file is open, and under the lock, so a posting thread does not see save
   // mode without a writer.
   sJournalMode = JournalSave;
   return true;
}

bool GameInterface::startJournalPlay(const char* file, bool breakAtEnd)
{
   MutexLock lock(eventMutex());
   if (getJournalMode() != JournalOff) {
      Con::printError("playJournal: a journal is already active; \"%s\" not started.", file ? file : "");
      return false;
   }
   if (!file || !*file || !journal().open(file, File::Read)) {
      Con::printError("playJournal: cannot open \"%s\" for reading.", file ? file : "");
      return false;
   }
   mJournalBreak = breakAtEnd;
   sJournalMode = JournalPlay;
   return true;
}

void GameInterface::stopJournal(JournalMode endMode)
{
   // postEvent calls this with the lock already held, so the mutex has to allow a second lock by
   // the same thread.
   MutexLock lock(eventMutex());
   journal().close();
   if (journalOut().isOpen())
      journalOut().commit(); // prints its own error when the file cannot be replaced
   sJournalMode = endMode;
}

Stream* GameInterface::getJournalStream()
{
   if (journalOut().isOpen())
      return &journalOut();
   return journal().isOpen() ? &journal() : nullptr;
}

std::uint64_t GameInterface::Sink::journalBytesLeft() const
{
   Stream* journal = getJournalStream();
   if (!journal)
      return 0;
   // The position is capped at the size to keep the unsigned subtraction from wrapping: size 100
   // and position 120 give 0.
   const std::uint64_t size = journal->getStreamSize();
   return size - std::min<std::uint64_t>(journal->getPosition(), size);
}

// Outside playback this returns false and leaves value at 0. The journal stores no tags for such
// values, so replay has to read them in the order and sizes in which they were written.
bool GameInterface::journalReadInt(std::uint32_t* value)
{
   *value = 0;
   return sJournalMode == JournalPlay && journal().read(value);
}

bool GameInterface::journalWriteInt(std::uint32_t value)
{
   // Keeps the value from landing inside a record that another thread is posting.
   MutexLock lock(eventMutex());
   return sJournalMode == JournalSave && journalOut().write(value);
}

bool GameInterface::journalReadBytes(std::size_t count, void* buffer)
{
   return sJournalMode == JournalPlay && journal().read(count, buffer);
}

bool GameInterface::journalWriteBytes(std::size_t count, const void* buffer)
{
   MutexLock lock(eventMutex());
   return sJournalMode == JournalSave && journalOut().write(count, buffer);
}

bool GameInterface::journalProcess()
{
   if (getJournalMode() != JournalPlay)
      return false;
   // Values written by handlers follow the records of their pass, so the whole pass is read
   // before any of it is dispatched.
   std::vector<EventBlock> pass;
   ReadResult result = ReadResult::Ok;
   while (pass.size() < kMaxRecordsPerPass) {
      EventBlock record;
      result = readRecord(journal(), record);
      if (result != ReadResult::Ok)
         break;
      // A time event closes a pass. With input, mouse and time records followed by two handler
      // values, the loop stops after the time record, and the stream stands at the first value
      // when the handlers ask for it.
      const bool endsPass = record->type == TimeEventType;
      pass.push_back(std::move(record));
      if (endsPass)
         break;
   }
   // Records read before the end or a corrupt one are still dispatched, and playback is stopped
   // only afterwards, so their handlers can still read journal values.
   for (const EventBlock& e : pass)
      processEvent(e.get());
   if (result != ReadResult::Ok) {
      if (result == ReadResult::End)
         Con::printMessage("Journal: playback of \"%s\" finished.", journal().getOpenPath().c_str());
      stopJournal(JournalOff);
      // With mRunning false, processEvent ignores whatever comes later, including the events still
      // waiting in processEvents.
      if (mJournalBreak)
         mRunning = false;
   }
   return !pass.empty();
}

ConsoleFunction(saveJournal, void, 2, 2, "saveJournal(file) - records every event into file.")
{
   if (Game && Platform::allowScriptFileChange("saveJournal", argv[1]))
      Game->startJournalSave(argv[1]);
}

ConsoleFunction(playJournal, void, 2, 3, "playJournal(file, [quitAtEnd]) - replays a recorded journal.")
{
   // argc counts the function name, so a call with just a file has argc 2, argv[2] is not touched
   // and the game keeps running at the end.
   if (Game)
      Game->startJournalPlay(argv[1], argc > 2 && stringToBool(argv[2]));
}
