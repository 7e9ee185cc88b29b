// Lines per second through the console's print path, with logging off and with
// "console.log" kept open, against a plain buffered fwrite of the same lines.
#include "console/console.h"
#include "platformSDL/platformFolders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The folder is made on the first call and shared by the whole process. mkdtemp writes the final
// name into the array it is given, so the pattern has to be a writable local; if it fails, /tmp
// itself is used.
std::string benchFolder()
{
   static std::string sFolder = [] {
      char pattern[] = "/tmp/mw_bench_console_XXXXXX";
      return std::string(mkdtemp(pattern) ? pattern : "/tmp");
   }();
   return sFolder;
}

// Logging goes to 0 and the backlog is emptied first, so that nothing from the benchmark before
// carries over. The wanted mode is set last, when the folder and the buffer flag it works with are
// in place.
void setUpConsole(int logMode, bool backlog)
{
   Con::init();
   Platform::overrideBaseFolders(benchFolder(), benchFolder());
   Con::setLogMode(0);
   Con::clearLogBacklog();
   Con::setBoolVariable("$Con::logBufferEnabled", backlog);
   Con::setLogMode(logMode);
}

void BM_PrintLoggingOff(benchmark::State& state)
{
   setUpConsole(0, false);
   std::int64_t i = 0;
   for (auto _ : state)
      Con::printMessage("benchmark line %lld with some text after it", static_cast<long long>(i++));
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintLoggingOff);

void BM_PrintLogFileOpen(benchmark::State& state)
{
   setUpConsole(2, false);
   std::int64_t i = 0;
   for (auto _ : state)
      Con::printMessage("benchmark line %lld with some text after it", static_cast<long long>(i++));
   state.SetItemsProcessed(state.iterations());
   // Logging is switched off again, so that the log does not stay on after this benchmark.
   Con::setLogMode(0);
}
BENCHMARK(BM_PrintLogFileOpen);

void BM_PrintBacklogAndLogFile(benchmark::State& state)
{
   setUpConsole(2, true);
   std::int64_t i = 0;
   for (auto _ : state) {
      Con::printMessage("benchmark line %lld with some text after it", static_cast<long long>(i++));
      // i has already been counted up by the print, so this is true after every 65,536 lines. It
      // keeps the backlog from growing with the iteration count; the clearing is timed, but its
      // cost is spread over all those lines.
      if ((i & 0xffff) == 0)
         Con::clearLogBacklog();
   }
   state.SetItemsProcessed(state.iterations());
   Con::setLogMode(0);
   Con::clearLogBacklog();
}
BENCHMARK(BM_PrintBacklogAndLogFile);

void BM_PlainBufferedWrite(benchmark::State& state)
{
   const std::string path = benchFolder() + "/plain.log";
   // Binary mode writes the "\r\n" below unchanged on every platform, and "w" empties a file left
   // by an earlier call.
   std::FILE* f = std::fopen(path.c_str(), "wb");
   if (!f) {
      state.SkipWithError("cannot open the comparison file");
      return;
   }
   std::int64_t i = 0;
   char line[4096];
   for (auto _ : state) {
      // n is the length without the closing null, so exactly the text and its line end are
      // written. The line is far shorter than the buffer and is never cut.
      const int n = std::snprintf(line, sizeof line, "benchmark line %lld with some text after it\r\n",
                                  static_cast<long long>(i++));
      std::fwrite(line, 1, std::size_t(n), f);
   }
   // The last partly filled buffer is written here, outside the timed loop.
   std::fclose(f);
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainBufferedWrite);

// The log flushes after every line so that a crash loses nothing; this is that cost alone.
void BM_PlainWriteFlushEachLine(benchmark::State& state)
{
   const std::string path = benchFolder() + "/plainFlushed.log";
   std::FILE* f = std::fopen(path.c_str(), "wb");
   if (!f) {
      state.SkipWithError("cannot open the comparison file");
      return;
   }
   std::int64_t i = 0;
   char line[4096];
   for (auto _ : state) {
      const int n = std::snprintf(line, sizeof line, "benchmark line %lld with some text after it\r\n",
                                  static_cast<long long>(i++));
      std::fwrite(line, 1, std::size_t(n), f);
      // Hands the line to the operating system, which is enough to outlive a crash of the process.
      // It does not force the data onto the disk, so that cost is not part of the figure.
      std::fflush(f);
   }
   std::fclose(f);
   state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainWriteFlushEachLine);

} // namespace

BENCHMARK_MAIN();
