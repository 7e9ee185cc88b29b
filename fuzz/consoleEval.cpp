// Random text through compile-and-execute on the real console and simulation, with a bounded
// instruction budget so that loops end.
#include "console/bind/scriptConsole.h"
#include "console/console.h"
#include "console/script/codeBlock.h"
#include "console/script/scriptVM.h"
#include "console/sim/simBase.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
void quiet(Con::ConsoleLogLevel, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool ready = [] {
      Con::init();
      Con::setBoolVariable("$Con::logBufferEnabled", false);
      Con::addOutputConsumer(&quiet);
      ScriptConsole::vm().setInstructionBudget(50000);
      return true;
   }();
   (void)ready;
   Sim::init();
   auto* block = new CodeBlock;
   block->incRefCount();
   block->compileExec(nullptr, std::string_view(reinterpret_cast<const char*>(data), size), false,
                      ScriptConsole::vm());
   block->decRefCount();
   Sim::shutdown();
   return 0;
}
