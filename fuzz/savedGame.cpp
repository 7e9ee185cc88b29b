// Cut and mutated saved games fed to the save reader; an accepted one replaces the running
// state, and the new state's own save must read back: no crash, no abort, one current state.
#include "combat/gameState/gameState.h"
#include "combat/gameState/savedGame.h"
#include "console/console.h"
#include "console/sim/simBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      AbstractClassRep::initialize();
      Con::evaluate("new GameState(Story);");
      started = true;
   }
   SavedGame::Contents contents;
   if (!SavedGame::parseText(std::string_view(reinterpret_cast<const char*>(data), size), contents))
      return 0;
   GameState* before = GameState::current();
   GameState* loaded = SavedGame::apply(contents);
   if (!loaded) {
      if (GameState::current() != before)
         std::abort();
      return 0;
   }
   if (GameState::current() != loaded || loaded->isDirty())
      std::abort();
   SavedGame::Contents again;
   if (!SavedGame::parseText(SavedGame::buildText(*loaded), again))
      std::abort();
   return 0;
}
