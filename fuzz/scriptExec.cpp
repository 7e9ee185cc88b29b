// Random text through compile-and-execute with the in-memory host and an instruction budget.
#include "console/script/codeBlock.h"
#include "console/script/memoryHost.h"
#include "console/script/scriptVM.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Compiles and runs the input as one script block, with a new host and virtual machine for each
// input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   Script::MemoryHost host;
   host.addClass("Thing", "ScriptObject");
   Script::ScriptVM vm(host);
   vm.setInstructionBudget(50000);
   auto* block = new CodeBlock;
   // This reference covers the whole compileExec call; decRefCount then gives it up.
   block->incRefCount();
   block->compileExec(nullptr, std::string_view(reinterpret_cast<const char*>(data), size), false, vm);
   block->decRefCount();
   return 0;
}
