/*
 * Routes printed lines to the installed sink, or to stderr and a bounded queue while there is
 * none. The message, warning and error functions all go through formatted, which reads the sink
 * without locking and takes the lock only when it finds none. setSink swaps the sink and takes the
 * queue under that same lock, then replays the lines.
 */
#include "services/print.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

constexpr std::size_t kLineSize = 4096;
// Lines kept for a sink that is not installed yet; later ones reach only stderr.
constexpr std::size_t kMaxKeptLines = 1024;

struct KeptLine {
   PrintLevel level;
   std::string text;
};

constinit std::atomic<PrintSink> gSink{nullptr};

// Guards installing and the kept lines.
std::mutex& keptLock()
{
   static std::mutex* sLock = new std::mutex; // printing may happen during static teardown
   return *sLock;
}

std::deque<KeptLine>& keptLines()
{
   static auto* sLines = new std::deque<KeptLine>;
   return *sLines;
}

// Wraps a stored line in the va_list a sink expects. Callers pass the text through "%s", so a
// percent sign in it is not read as a conversion.
void passText(PrintSink sink, PrintLevel level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void passText(PrintSink sink, PrintLevel level, const char* fmt, ...)
{
   va_list args;
   va_start(args, fmt);
   sink(level, fmt, args);
   va_end(args);
}

} // namespace

namespace Print {

void formatted(PrintLevel level, const char* fmt, va_list args)
{
   if (PrintSink sink = gSink.load(std::memory_order_acquire)) {
      sink(level, fmt, args);
      return;
   }
   std::unique_lock lock(keptLock());
   // Looks again under the lock, since setSink may have finished after the first load; otherwise
   // this line would be queued after the replay and wait for another install. The lock is released
   // before the call because the mutex is not recursive and a sink may print.
   if (PrintSink sink = gSink.load(std::memory_order_acquire)) {
      lock.unlock();
      sink(level, fmt, args);
      return;
   }
   // Longer text is cut to 4095 characters plus the terminator; a null format gives an empty line.
   char line[kLineSize] = "";
   if (fmt)
      std::vsnprintf(line, sizeof line, fmt, args);
   std::fputs(line, stderr);
   std::fputc('\n', stderr);
   if (keptLines().size() < kMaxKeptLines)
      keptLines().push_back({level, line});
}

#define MW_PRINT_BODY(level)                                                                                           \
   va_list args;                                                                                                       \
   va_start(args, fmt);                                                                                                \
   formatted(level, fmt, args);                                                                                        \
   va_end(args)

void message(const char* fmt, ...)
{
   MW_PRINT_BODY(PrintLevel::Normal);
}
void warning(const char* fmt, ...)
{
   MW_PRINT_BODY(PrintLevel::Warning);
}
void error(const char* fmt, ...)
{
   MW_PRINT_BODY(PrintLevel::Error);
}

PrintSink setSink(PrintSink sink)
{
   std::deque<KeptLine> kept;
   PrintSink previous;
   {
      std::lock_guard lock(keptLock());
      previous = gSink.exchange(sink, std::memory_order_acq_rel);
      // With a null sink the queue stays put for the next real one.
      if (sink)
         kept.swap(keptLines());
   }
   // Outside the lock: the sink may print again.
   for (const KeptLine& line : kept)
      passText(sink, line.level, "%s", line.text.c_str());
   return previous;
}

PrintSink sink()
{
   return gSink.load(std::memory_order_acquire);
}

} // namespace Print
