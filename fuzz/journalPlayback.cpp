// Journal playback: a journal file holding the input replayed pass by pass through a game
// object whose handlers read their records as the real ones do (texts as C strings, packets
// to their recorded size, values read back where a handler uses them).
#include "console/console.h"
#include "game/core/gameInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

volatile std::uint32_t gSink = 0;

// What a handler read, kept where the optimiser cannot drop it.
void use(std::uint32_t value)
{
   gSink = gSink + value;
}

class ReplayGame final : public GameInterface {
public:
   void processInputEvent(const InputEvent* e) override { use(e->deviceInst + e->objInst + e->action); }
   void processMouseMoveEvent(const MouseMoveEvent* e) override { use(std::uint32_t(e->xPos) + std::uint32_t(e->yPos)); }
   void processPacketReceiveEvent(const PacketReceiveEvent* e) override
   {
      const std::size_t bytes = e->size - PacketReceiveEvent::kHeaderSize;
      for (std::size_t i = 0; i < bytes; ++i)
         use(e->data[i]);
   }
   void processTimeEvent(const TimeEvent* e) override
   {
      // A handler reading a recorded value, as the random seed of a pass does.
      std::uint32_t value = 0;
      journalReadInt(&value);
      use(e->elapsedTime + value);
   }
   void processConsoleEvent(const ConsoleEvent* e) override { use(std::uint32_t(std::strlen(e->data))); }
   void processScriptCallEvent(const ScriptCallEvent* e) override { use(std::uint32_t(std::strlen(e->data))); }
   void processConnectedReceiveEvent(const GameEvent* e) override { use(e->size); }
   void processQuitEvent() override { setRunning(false); }
};

const std::string& journalPath()
{
   static const std::string path = [] {
      char name[] = "/tmp/mw_fuzz_journal_XXXXXX";
      const char* made = mkdtemp(name);
      if (!made)
         std::abort();
      return std::string(made) + "/replay.jrn";
   }();
   return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool installed = [] {
      Con::init();
      Con::addOutputConsumer(&quiet);
      // Made before the handler is registered, so it still exists when the handler runs.
      journalPath();
      std::atexit([] {
         std::error_code ec;
         std::filesystem::remove_all(std::filesystem::path(journalPath()).parent_path(), ec);
      });
      return true;
   }();
   (void)installed;

   if (FILE* f = std::fopen(journalPath().c_str(), "wb")) {
      std::fwrite(data, 1, size, f);
      std::fclose(f);
   }
   ReplayGame game;
   game.setRunning(true);
   if (!game.startJournalPlay(journalPath().c_str(), true))
      __builtin_trap();
   // Every pass reads at least one record or ends play, so the input bounds the passes.
   for (std::size_t pass = 0; pass <= size + 1 && game.getJournalMode() == GameInterface::JournalPlay; ++pass)
      game.journalProcess();
   if (game.getJournalMode() != GameInterface::JournalOff)
      __builtin_trap();
   return 0;
}
