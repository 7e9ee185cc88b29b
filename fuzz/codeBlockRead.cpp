// Random bytes through the compiled-file reader; whatever it accepts runs on a budget.
#include "console/script/byteStream.h"
#include "console/script/codeBlock.h"
#include "console/script/memoryHost.h"
#include "console/script/scriptVM.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   Script::ByteStream s(std::vector<std::uint8_t>(data, data + size));
   auto* block = new CodeBlock;
   block->incRefCount();
   if (block->read("fuzz.cs", s)) {
      Script::MemoryHost host;
      Script::ScriptVM vm(host);
      vm.setInstructionBudget(5000);
      vm.execute(*block);
   }
   block->decRefCount();
   return 0;
}
