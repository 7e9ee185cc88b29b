// The console core: start-up, the print path with its backlog and log file, variables,
// calls into namespaces, path expansion and tab completion.
#include "console/console.h"

#include "console/consoleLogFile.h"
#include "console/consoleNamespace.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/consoleVariables.h"
#include "console/stringTable.h"
#include "platformSDL/platformServices.h"
#include "platformSDL/platformStrings.h"
#include "services/print.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Size of a printed line including trace indent and terminator, so at most 4095 characters reach
// the receivers. Formatted script text and object paths in getVariable use the same limit.
constexpr std::size_t kLineSize = 4096;
constexpr std::size_t kChunkSize = 4096;
// Limit for lines from other threads that wait for the main thread. When it is reached, the oldest
// gives way to the newest and is counted.
constexpr std::size_t kMaxPendingLines = 8192;
// Counts the name slot, and for methods the object slot too: callFunction takes up to 127
// arguments, callMethod up to 126.
constexpr int kMaxCallArgs = 128;

struct Consumer {
   Con::ConsumerCallback cb;
   Con::ConsumerThreads threads;
};

// Owns its text, since the line it was made from is a buffer on the printing thread's stack.
struct PendingLine {
   Con::ConsoleLogLevel level;
   std::string text;
};

// Backlog texts live in 4096-byte chunks that never move. The newest kBacklogLineLimit lines
// are kept: older lines are dropped from the front, and a chunk goes once none of its lines
// is left.
class Backlog {
public:
   // Copies the text into the current chunk and records a pointer to it. The pointer stays good
   // until the line's chunk is dropped or the backlog is cleared.
   void append(Con::ConsoleLogLevel level, int category, const char* text, std::size_t len)
   {
      len = std::min(len, kChunkSize - 1);
      // A text is kept within one chunk, terminator included. With 4000 bytes used, 95 characters
      // fill the chunk exactly (4096), while 96 would need 4097 and start a new one.
      if (mChunks.empty() || mUsed + len + 1 > kChunkSize) {
         mChunks.push_back(std::make_unique<char[]>(kChunkSize));
         mUsed = 0;
      }
      char* dst = mChunks.back().get() + mUsed;
      std::memcpy(dst, text, len);
      dst[len] = '\0';
      mUsed += len + 1;
      mLines.push_back({level, category, dst});
      // One line was added, so dropping one is enough to return to the limit.
      if (mLines.size() - mFirst > Con::kBacklogLineLimit)
         dropOldest();
   }
   void clear()
   {
      mLines.clear();
      mFirst = 0;
      mChunks.clear();
      mUsed = 0;
   }
   const ConsoleLogLine* data() const { return mLines.data() + mFirst; }
   std::size_t size() const { return mLines.size() - mFirst; }

private:
   // Expects at least one line to remain after the drop, which holds because append calls it just
   // after adding a line.
   void dropOldest()
   {
      ++mFirst;
      const char* oldest = mLines[mFirst].mString;
      // Chunks leave from the front until the first one holds the oldest kept line. The last chunk
      // always stays, because append is still writing into it.
      while (mChunks.size() > 1 && !(oldest >= mChunks.front().get() && oldest < mChunks.front().get() + kChunkSize))
         mChunks.pop_front();
      // Dropped entries are erased in one go once they are as many as the kept ones.
      if (mFirst >= Con::kBacklogLineLimit) {
         // Erasing only now spares a move of the whole array for each new line, at the price of up
         // to twice the limit of entries. It shifts the entries, so a pointer from data() is stale
         // afterwards.
         mLines.erase(mLines.begin(), mLines.begin() + std::ptrdiff_t(mFirst));
         mFirst = 0;
      }
   }

   std::vector<ConsoleLogLine> mLines;
   std::size_t mFirst = 0; // entries before it are dropped
   std::deque<std::unique_ptr<char[]>> mChunks;
   // Bytes taken in the last chunk; the earlier chunks are full as far as append is concerned.
   std::size_t mUsed = 0;
};

// Everything the print path touches; guarded by lock.
struct PrintState {
   // Recursive because consumers are called with the lock held and may print or remove themselves
   // on the same thread.
   std::recursive_mutex lock;
   std::vector<Consumer> consumers;
   std::deque<PendingLine> pending;
   std::uint32_t droppedPending = 0;
   // The low two bits choose the way of writing: 0 is off, 1 opens and closes the file for each
   // piece, 2 keeps it open. Bit 4 asks once for the existing backlog to be written at the head of
   // the log.
   int logMode = 0;
   // True until the dated header has been written for this logging session.
   bool newLog = true;
   ConsoleLogFile logFile;
   std::string logPath; // resolved on the main thread when a mode is set
   Backlog backlog;
   // Set while someone holds the pointer given out by lockLogBacklog. Lines printed in that time
   // are not added to the backlog.
   bool backlogLocked = false;
   bool logBufferEnabled = true;
   bool logTimestamps = false;
};

PrintState& printState()
{
   static PrintState* sState = new PrintState; // printing may happen during static teardown
   return *sState;
}

// First the thread that runs static initialisation, so printing before main works; init stores its
// own caller. Atomic because other threads compare against it.
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};
bool gActive = false;

// Console variables bound by init.
std::int32_t gPrintLevel = 10;
bool gWarnUndefinedVariables = false;
StringTableEntry gConFile = nullptr;
StringTableEntry gConRoot = nullptr;
bool gShipping = true;

Con::InterpreterHooks gInterpreter;
Con::ObjectHooks gObjects;

void localTime(std::tm& out)
{
   const std::time_t now = std::time(nullptr);
   localtime_r(&now, &out);
}

void writeLogText(PrintState& s, const char* text, std::size_t len)
{
   s.logFile.write(text, len);
}

// One piece of a printed line into "console.log" (called under the print lock).
void writeLogLine(PrintState& s, const char* piece, std::size_t len)
{
   // Drops bit 4, so mode 5 writes in the same way as mode 1.
   const int mode = s.logMode & 3;
   if (s.logMode == 0)
      return;
   if (mode == 1)
      s.logFile.openAppend(s.logPath); // creates the file on a fresh user folder
   // When the file cannot be opened the piece is skipped. newLog stays set, so the header still
   // comes first once an open succeeds.
   if (!s.logFile.isOpen())
      return;
   std::tm t{};
   // The C library counts months from 0 and years from 1900, hence the two additions in the
   // header.
   if (s.newLog) {
      localTime(t);
      char header[128];
      const int n =
          std::snprintf(header, sizeof header, "//-------------------------- %d/%d/%d -- %02d:%02d:%02d -----\r\n",
                        t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
      writeLogText(s, header, std::size_t(n));
      s.newLog = false;
      if (s.logMode & 4) {
         // Cleared so that the backlog is dumped once. The piece being printed is not in it yet,
         // because printLineLocked appends after writing to the log, and so it does not appear
         // twice.
         s.logMode &= ~4;
         // We hold the print lock, so the backlog cannot change; its user lock is left alone.
         for (std::size_t i = 0; i < s.backlog.size(); ++i) {
            const ConsoleLogLine& line = s.backlog.data()[i];
            writeLogText(s, line.mString, std::strlen(line.mString));
            writeLogText(s, "\r\n", 2);
         }
      }
   }
   if (s.logTimestamps) {
      localTime(t);
      char stamp[32];
      const int n = std::snprintf(stamp, sizeof stamp, "%02d.%02d.%02d  ", t.tm_hour, t.tm_min, t.tm_sec);
      writeLogText(s, stamp, std::size_t(n));
   }
   writeLogText(s, piece, len);
   writeLogText(s, "\r\n", 2);
   // In mode 2 the file may stay open for the rest of the session, so each piece is flushed
   // instead of waiting for the close.
   s.logFile.flush();
   if (mode == 1)
      s.logFile.close();
}

// Main thread, under the lock: hands queued lines to the main-thread-only consumers.
void deliverPendingLocked(PrintState& s)
{
   if (s.pending.empty() && !s.droppedPending)
      return;
   std::deque<PendingLine> lines;
   // The queue is emptied before any consumer runs. A consumer that prints comes back here through
   // the recursive lock, and would otherwise be given the same lines again.
   lines.swap(s.pending);
   const std::uint32_t dropped = s.droppedPending;
   s.droppedPending = 0;
   // Consumers that accept any thread had these lines when they were printed, so only the
   // main-thread ones are served.
   auto deliver = [&](Con::ConsoleLogLevel level, const char* text) {
      for (std::size_t i = 0; i < s.consumers.size(); ++i)
         if (s.consumers[i].threads == Con::ConsumerThreads::MainOnly)
            s.consumers[i].cb(level, text);
   };
   // The note goes first because the dropped lines were older than all those still queued.
   if (dropped) {
      char note[96];
      std::snprintf(note, sizeof note, "(%u console lines from other threads were dropped)", unsigned(dropped));
      deliver(Con::Warning, note);
   }
   for (const PendingLine& line : lines)
      deliver(line.level, line.text.c_str());
}

// True when a line printed now reaches someone: a consumer (now or queued for the main
// thread), "console.log" or the backlog. Called under the print lock.
bool lineHasReceiver(const PrintState& s)
{
   // A locked backlog takes no lines, so it does not count as a receiver. One main-only consumer
   // is enough, since its lines can be queued.
   return !s.consumers.empty() || s.logMode != 0 || (s.logBufferEnabled && !s.backlogLocked);
}

// Called under the print lock, after deliverPendingLocked on the main thread.
// Hands a line to the receivers; the line is the caller's own buffer of len characters,
// which is changed for the log and the backlog (tabs become "^") after the consumers had it.
void printLineLocked(PrintState& s, bool mainThread, Con::ConsoleLogLevel level, int category, char* line,
                     std::size_t len)
{
   // Remembers that some consumer must wait for the main thread. The line is queued once, however
   // many such consumers there are.
   bool queued = false;
   // Indexed: a consumer may remove itself while being called.
   for (std::size_t i = 0; i < s.consumers.size(); ++i) {
      if (mainThread || s.consumers[i].threads == Con::ConsumerThreads::Any)
         s.consumers[i].cb(level, line);
      else
         queued = true;
   }
   if (queued) {
      // At 8192 waiting lines the oldest goes before the new one is added, so the queue does not
      // grow when the main thread stalls.
      if (s.pending.size() >= kMaxPendingLines) {
         s.pending.pop_front();
         ++s.droppedPending;
      }
      // Copied here, before the tabs are replaced below, so main-thread consumers get the same
      // text as the others.
      s.pending.push_back({level, line});
   }

   // With no log file and no backlog there is nothing to split. A backlog that is merely locked
   // does not stop the log file from being written.
   if (!s.logBufferEnabled && s.logMode == 0)
      return;
   std::replace(line, line + len, '\t', '^');
   const char* piece = line;
   const char* end = line + len;
   // Each line feed starts a new log line: "a\nb" gives "a" and "b", and "a\n" gives "a" and an
   // empty one. An empty text still gives one empty line.
   for (;;) {
      const char* lf = static_cast<const char*>(std::memchr(piece, '\n', std::size_t(end - piece)));
      const std::size_t pieceLen = std::size_t((lf ? lf : end) - piece);
      writeLogLine(s, piece, pieceLen);
      if (s.logBufferEnabled && !s.backlogLocked)
         s.backlog.append(level, category, piece, pieceLen);
      if (!lf)
         break;
      piece = lf + 1;
   }
}

Namespace::Entry* findGlobalFunction(const char* name)
{
   // Only looks the name up: a text that was never interned cannot be a function's name, and
   // asking does not add it to the string table.
   const StringTableEntry interned = StringTable::find(name);
   return interned ? Namespace::global()->lookup(interned) : nullptr;
}

void dropArgumentFrame()
{
   // Called when a call ends without any entry having been run. The hook may be unset, for
   // instance before an interpreter is installed.
   if (gInterpreter.dropArgumentFrame)
      gInterpreter.dropArgumentFrame();
}

// Copies a text into dest when it fits; false (dest "") otherwise.
bool copyPath(char* dest, std::size_t size, std::string_view a, std::string_view b = {})
{
   if (!dest || size == 0)
      return false;
   // The sum includes the terminator: parts of 3 and 4 characters need a size of at least 8. A
   // text that does not fit is refused instead of being cut, since a shortened path could name
   // another file.
   if (a.size() + b.size() + 1 > size) {
      dest[0] = '\0';
      return false;
   }
   if (!a.empty())
      std::memmove(dest, a.data(), a.size());
   if (!b.empty())
      std::memmove(dest + a.size(), b.data(), b.size());
   dest[a.size() + b.size()] = '\0';
   return true;
}

} // namespace

namespace Con {

void setInterpreterHooks(const InterpreterHooks& hooks)
{
   gInterpreter = hooks;
}

const InterpreterHooks& interpreterHooks()
{
   return gInterpreter;
}

void setObjectHooks(const ObjectHooks& hooks)
{
   gObjects = hooks;
}

const ObjectHooks& objectHooks()
{
   return gObjects;
}

//------------------------------------------------------------------------------ start-up

void init()
{
   // A second call while active changes nothing. After shutdown, init runs in full again.
   if (gActive)
      return;
   PrintState& s = printState();
   {
      // Other threads may already be printing, so the log settings are reset under the print lock.
      std::lock_guard lock(s.lock);
      gActive = true;
      s.logMode = 0;
      s.newLog = true;
   }
   gWarnUndefinedVariables = false;
   // From here on the calling thread counts as the main one: it serves main-only consumers and
   // runs script calls directly.
   gMainThread.store(std::this_thread::get_id());
   Namespace::global();
   registerAll();
   // The interpreter registers its parsers ("cs", "bas") when it installs its hooks.
   setVariable("$Con::prompt", "% ");
   VariableDictionary& vars = globalVariables();
   // This setting and the next are read by the print path on any thread, so their bindings also
   // carry the print lock. The other bound variables have no lock.
   vars.bind(globalVariableName("$Con::logBufferEnabled"), TypeBool, &s.logBufferEnabled, &s.lock);
   vars.bind(globalVariableName("$Con::logTimestamps"), TypeBool, &s.logTimestamps, &s.lock);
   vars.bind(globalVariableName("$Con::printLevel"), TypeS32, &gPrintLevel);
   vars.bind(globalVariableName("$Con::warnUndefinedVariables"), TypeBool, &gWarnUndefinedVariables);
   vars.bind(globalVariableName("$Con::File"), TypeString, &gConFile);
   vars.bind(globalVariableName("$Con::Root"), TypeString, &gConRoot);
   vars.bind(globalVariableName("$Con::shipping"), TypeBool, &gShipping);
   ConsoleBaseType::initialize();
   // Set by the simulation layer, and skipped when that layer has installed nothing.
   if (gObjects.initClassRegistry)
      gObjects.initClassRegistry();
}

void shutdown()
{
   PrintState& s = printState();
   {
      // Closes the log and turns logging off under the lock. Consumers and backlog stay, so lines
      // printed after this still reach them.
      std::lock_guard lock(s.lock);
      gActive = false;
      s.logFile.close();
      s.logMode = 0;
   }
   Namespace::clearAllEntries();
   // Bindings point into subsystems that are going away; init binds the console's own again.
   globalVariables().clear();
}

bool isActive()
{
   return gActive;
}

bool isMainThread()
{
   // Relaxed order is enough, as only the id is compared and no other data is read on the strength
   // of it.
   return std::this_thread::get_id() == gMainThread.load(std::memory_order_relaxed);
}

//------------------------------------------------------------------------------ printing

void printFormatted(const char* fmt, va_list args, ConsoleLogLevel level, int category)
{
   // Builds one line in a stack buffer, trace indent first, and passes it to printLineLocked. Any
   // thread may call it.
   PrintState& s = printState();
   const bool mainThread = isMainThread();
   // Held from the decision to the delivery, so no receiver can come or go in between.
   std::lock_guard lock(s.lock);
   // Lines queued by other threads go out before the new one, so main-only consumers see them in
   // the order they were printed. This happens even if the new line itself has no receiver.
   if (mainThread)
      deliverPendingLocked(s);
   // Many lines (anonymous objects joining the root group, for one) are printed with nobody
   // listening: those are not even formatted.
   if (!lineHasReceiver(s))
      return;
   char line[kLineSize];
   std::size_t indent = 0;
   // Only the main thread runs scripts, so other threads neither ask for the depth nor get an
   // indent.
   if (mainThread && gInterpreter.traceDepth) {
      const int depth = gInterpreter.traceDepth();
      if (depth > 0)
         indent = std::min<std::size_t>(std::size_t(depth) * 3, kLineSize / 2);
      std::memset(line, ' ', indent);
   }
   std::size_t len = indent;
   // The format must be exactly "%s". The text is then read as the single argument, and a null one
   // prints as an empty line.
   if (fmt && std::strcmp(fmt, "%s") == 0) {
      // A finished line (the interpreter's, say) is copied, not formatted again.
      const char* text = va_arg(args, const char*);
      const std::size_t n = text ? std::min(std::strlen(text), kLineSize - 1 - indent) : 0;
      std::memcpy(line + indent, text, n);
      len += n;
   } else if (fmt) {
      const int n = std::vsnprintf(line + indent, kLineSize - indent, fmt, args);
      // vsnprintf returns the length the full text would have had, so it is limited to what fits:
      // without indent, 5000 becomes 4095. A negative result means failure and adds nothing.
      len += n < 0 ? 0 : std::min<std::size_t>(std::size_t(n), kLineSize - 1 - indent);
   }
   // Needed for a null format and for the copied text, which bring no terminator of their own.
   line[len] = '\0';
   printLineLocked(s, mainThread, level, category, line, len);
}

// Usable only in a variadic function whose last named parameter is fmt. The format goes on
// unexpanded, so nothing is formatted when no one is listening.
#define MW_PRINT_BODY(level, category)                                                                                 \
   va_list args;                                                                                                       \
   va_start(args, fmt);                                                                                                \
   printFormatted(fmt, args, level, category);                                                                         \
   va_end(args)

void printMessage(const char* fmt, ...)
{
   MW_PRINT_BODY(Normal, General);
}
void printWarning(const char* fmt, ...)
{
   MW_PRINT_BODY(Warning, General);
}
void printError(const char* fmt, ...)
{
   MW_PRINT_BODY(Error, General);
}
void printTypedWarning(int category, const char* fmt, ...)
{
   MW_PRINT_BODY(Warning, category);
}
void printTypedError(int category, const char* fmt, ...)
{
   MW_PRINT_BODY(Error, category);
}

void addOutputConsumer(ConsumerCallback cb, ConsumerThreads threads)
{
   // A null callback is ignored. Adding the same one twice makes it receive each line twice.
   if (!cb)
      return;
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   s.consumers.push_back({cb, threads});
}

void removeOutputConsumer(ConsumerCallback cb)
{
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   // Takes out every entry with this callback, however often and with whichever thread setting it
   // was added.
   std::erase_if(s.consumers, [cb](const Consumer& c) { return c.cb == cb; });
}

} // namespace Con

namespace {

// printFromBelow converts the level by its number alone, so the two enumerations must keep
// matching values.
static_assert(int(PrintLevel::Normal) == Con::Normal && int(PrintLevel::Warning) == Con::Warning &&
              int(PrintLevel::Error) == Con::Error);

// Lines printed below the console (core, the platform, the script language) take the same
// path as the console's own, from before main on (defined after gMainThread, which it reads).
void printFromBelow(PrintLevel level, const char* fmt, va_list args)
{
   Con::printFormatted(fmt, args, Con::ConsoleLogLevel(level), Con::General);
}

const PrintSinkRegistration kPrintSink{&printFromBelow};

} // namespace

namespace Con {

void flushPending()
{
   // Queued lines otherwise wait until the main thread prints something itself. On other threads
   // the call does nothing, because main-only consumers must not run there.
   if (!isMainThread())
      return;
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   deliverPendingLocked(s);
}

void setLogMode(int mode)
{
   PrintState& s = printState();
   // The path is worked out before the lock is taken, so printing threads do not wait for it.
   std::string path = (mode & 3) ? ConsoleLogFile::logPath() : std::string();
   std::lock_guard lock(s.lock);
   // Only a change in the low two bits counts. Going from 1 to 5 leaves everything as it is, so
   // bit 4 has to come with the mode that starts the log.
   if ((mode & 3) == (s.logMode & 3))
      return;
   if (!path.empty())
      s.logPath = std::move(path);
   // The header, and with it the optional backlog dump, belongs to logging that starts from off.
   // Switching between 1 and 2 does not ask for a new one.
   if (mode != 0 && s.logMode == 0)
      s.newLog = true;
   // Mode 2 owns an open file: leaving it closes the file and entering it starts an empty one.
   // Mode 1 needs nothing here, because writeLogLine opens the file itself.
   if ((s.logMode & 3) == 2)
      s.logFile.close();
   else if ((mode & 3) == 2)
      s.logFile.openTruncate(s.logPath);
   s.logMode = mode;
}

int getLogMode()
{
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   return s.logMode;
}

void lockLogBacklog(const ConsoleLogLine*& lines, std::uint32_t& count)
{
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   // Stops append and clear, either of which could move or free what the returned pointer refers
   // to. It is a flag and not a count, so the first unlock ends it for every holder.
   s.backlogLocked = true;
   lines = s.backlog.data();
   count = std::uint32_t(s.backlog.size());
}

void unlockLogBacklog()
{
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   s.backlogLocked = false;
}

void clearLogBacklog()
{
   PrintState& s = printState();
   std::lock_guard lock(s.lock);
   // Ignored while locked, since the holder may still be reading the lines.
   if (!s.backlogLocked)
      s.backlog.clear();
}

//------------------------------------------------------------------------------ script text and calls

const char* evaluate(const char* text, bool echo, const char* fileName)
{
   // Null text gives "" with no echo and no call to the interpreter.
   if (!text)
      return "";
   if (echo)
      printMessage("%s%s", getVariable("$Con::Prompt"), text);
   // The interpreter is reached only through its hook, so a program without one gets an error line
   // and "".
   if (!gInterpreter.evaluate) {
      printError("Con::evaluate - no script interpreter is installed.");
      return "";
   }
   // The interned name does not depend on the caller's buffer. Null stays null and marks text that
   // comes from no file.
   const char* name = fileName ? StringTable::insert(fileName) : nullptr;
   const char* result = gInterpreter.evaluate(text, name);
   return result ? result : "";
}

const char* evaluateFormatted(const char* fmt, ...)
{
   char text[kLineSize];
   va_list args;
   va_start(args, fmt);
   // Text beyond 4095 characters is cut before it is evaluated, so longer scripts should go to
   // evaluate directly.
   std::vsnprintf(text, sizeof text, fmt, args);
   va_end(args);
   return evaluate(text, false, nullptr);
}

const char* executeArgv(int argc, const char** argv)
{
   // argv[0] is the function's name and must be there, so argc is at least 1.
   if (argc < 1 || !argv || !argv[0])
      return "";
   // Other threads do not run scripts themselves. The hook hands the call to the main thread and
   // blocks until the result is back; a hook that is not set gives an error line and "".
   if (!isMainThread()) {
      if (gObjects.crossThreadCall) {
         const char* r = gObjects.crossThreadCall(nullptr, argc, argv);
         return r ? r : "";
      }
      printError("Con::executeArgv - %s called from another thread before the simulation can take it.", argv[0]);
      return "";
   }
   if (Namespace::Entry* entry = findGlobalFunction(argv[0]))
      return entry->execute(argc, argv, nullptr);
   printTypedWarning(Script, "%s: Unknown command.", argv[0]);
   dropArgumentFrame();
   return "";
}

const char* callFunction(const char* name, std::initializer_list<const char*> args)
{
   // One slot is for the name, so 127 arguments pass and 128 are refused before anything is
   // written to the array.
   if (args.size() + 1 > std::size_t(kMaxCallArgs)) {
      printError("Con::callFunction - %s: more than %d arguments.", name ? name : "", kMaxCallArgs - 1);
      return "";
   }
   const char* argv[kMaxCallArgs];
   argv[0] = name;
   std::copy(args.begin(), args.end(), argv + 1);
   return executeArgv(int(args.size() + 1), argv);
}

const char* execute(SimObject* obj, int argc, const char** argv)
{
   // argv[1] is the object's slot, so a method call has an argc of at least 2 even without
   // arguments.
   if (argc < 2 || !argv || !argv[0] || !obj)
      return "";
   if (!isMainThread()) {
      if (gObjects.crossThreadCall) {
         const char* r = gObjects.crossThreadCall(obj, argc, argv);
         return r ? r : "";
      }
      printError("Con::execute - %s called from another thread before the simulation can take it.", argv[0]);
      return "";
   }
   // Both hooks come from the simulation layer, and without them an object has neither namespace
   // nor id here.
   if (!gObjects.getNamespace || !gObjects.getId)
      return "";
   const std::uint32_t id = gObjects.getId(obj);
   Namespace* ns = gObjects.getNamespace(obj);
   if (!ns) {
      printTypedWarning(Script, "Con::execute - %d has no namespace: %s", int(id), argv[0]);
      return "";
   }
   // Interned rather than looked up: a callback name no namespace defines (onAdd, onRemove
   // on most objects) is then answered from the string table's recent cache, not its lock.
   const StringTableEntry name = StringTable::insert(argv[0]);
   Namespace::Entry* entry = ns->lookup(name);
   // A missing method is normal for callbacks, so it gives "" without the warning that executeArgv
   // prints for an unknown function.
   if (!entry) {
      dropArgumentFrame();
      return "";
   }
   // The id text belongs to this call: a nested call must not overwrite it.
   char idText[16];
   std::snprintf(idText, sizeof idText, "%d", int(id));
   constexpr int kSmallArgs = 16;
   const char* smallArgs[kSmallArgs];
   std::vector<const char*> bigArgs;
   const char** args = smallArgs;
   // Up to 16 slots, name and object included, stay on the stack. Only longer calls allocate.
   if (argc > kSmallArgs) {
      bigArgs.resize(std::size_t(argc));
      args = bigArgs.data();
   }
   // The id is written into a copy, so the caller's array keeps its own argv[1].
   std::copy(argv, argv + argc, args);
   args[1] = idText;
   // Makes obj current for native code during the call. The previous object is put back
   // afterwards, so a method that calls a method of another object finds its own again.
   SimObject* previous = gInterpreter.swapThisObject ? gInterpreter.swapThisObject(obj) : nullptr;
   const char* result = entry->execute(argc, args, obj);
   if (gInterpreter.swapThisObject)
      gInterpreter.swapThisObject(previous);
   return result;
}

const char* callMethod(SimObject* obj, const char* method, std::initializer_list<const char*> args)
{
   // Name and object take two slots, so 126 arguments are the most that fit.
   if (args.size() + 2 > std::size_t(kMaxCallArgs)) {
      printError("Con::callMethod - %s: more than %d arguments.", method ? method : "", kMaxCallArgs - 2);
      return "";
   }
   const char* argv[kMaxCallArgs]; // only the used slots are filled: this runs for every onAdd
   argv[0] = method;
   // A placeholder: execute puts the object's id here in its own copy.
   argv[1] = "";
   std::copy(args.begin(), args.end(), argv + 2);
   return execute(obj, int(args.size() + 2), argv);
}

//------------------------------------------------------------------------------ variables

void setVariable(const char* name, const char* value)
{
   // Creates the variable if it does not exist yet. A null value is stored as "".
   globalVariables().add(globalVariableName(name))->setStringValue(value ? value : "");
}

void setBoolVariable(const char* name, bool value)
{
   setVariable(name, value ? "1" : "0");
}

void setIntVariable(const char* name, std::int32_t value)
{
   char buf[16];
   std::snprintf(buf, sizeof buf, "%d", int(value));
   setVariable(name, buf);
}

void setFloatVariable(const char* name, float value)
{
   char buf[32];
   // Keeps six significant digits: 1234567 is stored as "1.23457e+06", so large or very precise
   // values do not come back unchanged.
   std::snprintf(buf, sizeof buf, "%g", double(value));
   setVariable(name, buf);
}

const char* getVariable(const char* name)
{
   if (!name)
      return "";
   // A name with a dot is read as an object path unless it starts with "$" or a global function
   // has that very name. "player.name" is a path, "$player.name" a variable.
   const bool global = name[0] == '$' || !std::strchr(name, '.') || findGlobalFunction(name);
   if (global) {
      const StringTableEntry key = globalVariableName(name);
      VariableDictionary::Entry* e = globalVariables().lookup(key);
      // A variable that does not exist reads as "" and is not created.
      return e ? e->getStringValue() : "";
   }
   if (!gObjects.getObjectField || std::strlen(name) >= kLineSize)
      return "";
   // "obj.field.field...": each field's text names the object the next field is read from.
   std::string path(name);
   // For "a.b.c" the first round reads field "b" of object "a". If that text is "12", the second
   // round reads field "c" of object "12", and its text is the result.
   std::size_t dot = path.find('.');
   std::string object = path.substr(0, dot);
   const char* value = "";
   while (dot != std::string::npos) {
      const std::size_t next = path.find('.', dot + 1);
      // In "a.b.c" the dots are at 1 and 3, so the first field has length 3 - 1 - 1 = 1. The last
      // field runs to the end of the name.
      const std::string field = path.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
      const char* text = gObjects.getObjectField(object.c_str(), field.c_str());
      // One unknown object or field ends the walk with "", whatever was read before it.
      if (!text)
         return "";
      value = text;
      // Assigning to the string copies the text, so the next lookup does not depend on the buffer
      // it came from.
      object = text;
      dot = next;
   }
   return returnString(value);
}

bool getBoolVariable(const char* name, bool def)
{
   const char* v = getVariable(name);
   // The default stands in for an empty text, so a variable that exists but holds "" also gives
   // def, while "0" is read as a value.
   return *v ? readBool(v) : def;
}

std::int32_t getIntVariable(const char* name, std::int32_t def)
{
   const char* v = getVariable(name);
   // Text that does not start with a number gives 0 and not def, since only an empty text counts
   // as unset.
   return *v ? std::int32_t(std::atoi(v)) : def;
}

float getFloatVariable(const char* name, float def)
{
   const char* v = getVariable(name);
   return *v ? float(std::atof(v)) : def;
}

void setLocalVariable(const char* name, const char* value)
{
   // A null name is ignored and a null value becomes "", so the hook can build its text views
   // without checking.
   if (gInterpreter.setLocalVariable && name)
      gInterpreter.setLocalVariable(name, value ? value : "");
}

const char* getLocalVariable(const char* name)
{
   if (!gInterpreter.getLocalVariable || !name)
      return "";
   const char* v = gInterpreter.getLocalVariable(name);
   return v ? v : "";
}

bool inScriptFunction()
{
   return gInterpreter.inFunction && gInterpreter.inFunction();
}

bool setFunctionLocalVariable(const char* name, const char* value)
{
   // False tells the caller that no script function is running, or that no interpreter can take
   // the value, and that nothing was stored.
   if (!name || !gInterpreter.setFunctionLocal || !inScriptFunction())
      return false;
   gInterpreter.setFunctionLocal(name, value ? value : "");
   return true;
}

bool bindVariable(const char* name, std::int32_t typeId, void* address)
{
   // Keeps the address, not a copy, so what it points to must outlive the binding. Removing the
   // variable or shutting the console down ends it.
   if (!globalVariables().bind(globalVariableName(name), typeId, address)) {
      printError("Con::bindVariable - cannot bind %s (type %d).", name ? name : "", int(typeId));
      return false;
   }
   return true;
}

bool removeVariable(const char* name)
{
   const StringTableEntry key =
       StringTable::find(name && *name == '$' ? std::string(name) : std::string("$") + (name ? name : ""));
   return key && globalVariables().remove(key);
}

//------------------------------------------------------------------------------ registration and namespaces

#define MW_CON_ADD_COMMAND(CallbackType)                                                                               \
   void addCommand(const char* nsName, const char* name, CallbackType cb, const char* usage, int minArgs, int maxArgs) \
   {                                                                                                                   \
      lookupNamespace(nsName)->addCommand(StringTable::insert(name), cb, usage, minArgs, maxArgs);                     \
   }

// One overload for each callback type, all with the same body. The namespace name may be null or
// empty, which adds the command to the global namespace.
MW_CON_ADD_COMMAND(StringCallback)
MW_CON_ADD_COMMAND(IntCallback)
MW_CON_ADD_COMMAND(FloatCallback)
MW_CON_ADD_COMMAND(VoidCallback)
MW_CON_ADD_COMMAND(BoolCallback)

void markCommandGroup(const char* nsName, const char* name, const char* usage)
{
   lookupNamespace(nsName)->markGroup(StringTable::insert(name), usage);
}

void addOverload(const char* nsName, const char* name, const char* usage)
{
   lookupNamespace(nsName)->addOverload(StringTable::insert(name), usage);
}

Namespace* lookupNamespace(const char* name)
{
   // Null and "" both stand for the global namespace, so functions and methods can share the
   // registration calls.
   if (!name || !*name)
      return Namespace::global();
   return Namespace::find(StringTable::insert(name));
}

bool linkNamespaces(Namespace* parent, Namespace* child)
{
   // A null child gives false. The link is made on the child, which is why the call goes to it and
   // the parent is the argument.
   return child && child->classLinkTo(parent);
}

bool unlinkNamespaces(Namespace* parent, Namespace* child)
{
   return child && child->unlinkClass(parent);
}

bool linkNamespacesByName(const char* parent, const char* child)
{
   return linkNamespaces(lookupNamespace(parent), lookupNamespace(child));
}

bool unlinkNamespacesByName(const char* parent, const char* child)
{
   return unlinkNamespaces(lookupNamespace(parent), lookupNamespace(child));
}

void setTypedData(std::int32_t typeId, void* base, std::uint32_t index, int argc, const char** argv,
                  const EnumTable* tbl, std::uint32_t flag)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   // The type supplies the element size, so without it no address can be worked out, and the data
   // is left untouched.
   if (!type || !base) {
      printError("Con::setTypedData - unknown console type %d.", int(typeId));
      return;
   }
   // base is the start of an array and index counts elements: with a type size of 4, index 3 is 12
   // bytes in. The index is not checked against the array's length.
   type->setData(static_cast<char*>(base) + std::size_t(index) * type->getTypeSize(), argc, argv, tbl, flag);
}

const char* getTypedData(std::int32_t typeId, const void* base, std::uint32_t index, const EnumTable* tbl,
                         std::uint32_t flag)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(typeId);
   if (!type || !base) {
      printError("Con::getTypedData - unknown console type %d.", int(typeId));
      return "";
   }
   const char* r = type->getData(static_cast<const char*>(base) + std::size_t(index) * type->getTypeSize(), tbl, flag);
   return r ? r : "";
}

//------------------------------------------------------------------------------ paths and text

bool expandScriptPath(char* dest, std::size_t size, const char* src)
{
   if (!src)
      src = "";
   // The first characters select the rule: ":" starts from ".", "~" from the running script's top
   // folder, ".." from the parent of its folder and "." from its folder. Anything else is copied
   // unchanged.
   const std::string_view source(src);
   // Needs no running script, so it comes before the script's name is asked for: ":/a.cs" gives
   // "./a.cs".
   if (src[0] == ':')
      return copyPath(dest, size, ".", source.substr(1));
   const char* script = gInterpreter.currentScriptName ? gInterpreter.currentScriptName() : nullptr;
   // Outside a script there is nothing to be relative to, so the path is copied with its prefix
   // still in place.
   if (!script || !*script)
      return copyPath(dest, size, source);
   const std::string_view name(script);
   if (src[0] == '~') {
      // From "game/ui/main.cs", "~/data/a.cs" gives "game/data/a.cs". A script without a folder
      // uses "." instead.
      const std::size_t slash = name.find('/');
      if (slash == std::string_view::npos)
         return copyPath(dest, size, ".", source.substr(1));
      return copyPath(dest, size, name.substr(0, slash), source.substr(1));
   }
   // Must be tested before the single dot, which would match these paths as well.
   if (src[0] == '.' && src[1] == '.') {
      const std::size_t slashes = std::size_t(std::count(name.begin(), name.end(), '/'));
      // A script without a folder has no parent folder, so the path is refused and dest is left as
      // it was.
      if (slashes == 0)
         return false;
      // The parent of a single folder is the root: from "game/main.cs", "../a.cs" loses its first
      // dot and becomes "./a.cs".
      if (slashes == 1)
         return copyPath(dest, size, source.substr(1));
      // Cuts the script's name at its second-last slash: from "game/scripts/ui/main.cs", "../a.cs"
      // gives "game/scripts/a.cs".
      const std::size_t last = name.rfind('/');
      const std::size_t secondLast = name.rfind('/', last - 1);
      return copyPath(dest, size, name.substr(0, secondLast), source.substr(2));
   }
   if (src[0] == '.') {
      // From "game/ui/main.cs", "./a.cs" gives "game/ui/a.cs". If the script has no folder, the
      // path is already right as it stands.
      const std::size_t last = name.rfind('/');
      if (last == std::string_view::npos)
         return copyPath(dest, size, source);
      return copyPath(dest, size, name.substr(0, last), source.substr(1));
   }
   return copyPath(dest, size, source);
}

void stripColorChars(char* text)
{
   if (!text)
      return;
   // Works in place: out does not get ahead of in, so no character is overwritten before it is
   // read.
   char* out = text;
   for (const char* in = text; *in; ++in) {
      const unsigned char c = static_cast<unsigned char>(*in);
      // Keeps codes 18 to 127 as well as backspace, tab, line feed and carriage return. Bytes
      // above 127 are removed too, so an accented letter in UTF-8 disappears completely.
      const bool keep = c <= 127 && (c >= 18 || c == 8 || c == 9 || c == 10 || c == 13);
      if (keep)
         *out++ = char(c);
   }
   *out = '\0';
}

bool readBool(const char* text)
{
   return stringToBool(text);
}

} // namespace Con

//------------------------------------------------------------------------------ script functions

ConsoleFunction(cls, void, 1, 1, "")
{
   // Has no effect while the backlog is locked by a reader.
   Con::clearLogBacklog();
}

ConsoleFunction(getClipboard, const char*, 1, 1, "")
{
   return Platform::getClipboard();
}

ConsoleFunction(setClipboard, bool, 2, 2, "")
{
   return Platform::setClipboard(argv[1]);
}

ConsoleFunction(consoleLinkNamespaces, bool, 3, 3, "")
{
   // The parent comes first and the child second, as in the C++ function.
   return Con::linkNamespacesByName(argv[1], argv[2]);
}

ConsoleFunction(consoleUnlinkNamespaces, bool, 3, 3, "")
{
   return Con::unlinkNamespacesByName(argv[1], argv[2]);
}

ConsoleFunction(setLogMode, void, 2, 2, "")
{
   // Text that is not a number reads as 0 and so turns logging off.
   Con::setLogMode(std::atoi(argv[1]));
}
