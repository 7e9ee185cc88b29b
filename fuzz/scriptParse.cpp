// Random text through the script parser and compiler.
#include "console/script/codeBlock.h"
#include "console/script/compiler.h"
#include "console/script/parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   const std::string_view text(reinterpret_cast<const char*>(data), size);
   Script::ParseResult r = Script::parseScript(text, "fuzz.cs");
   if (r.ok) {
      CodeBlock::Image img;
      std::string error;
      if (Script::compileProgram(r.statements, "fuzz.cs", img, error)) {
         CodeBlock block;
         if (!block.load(std::move(img), error))
            __builtin_trap(); // the compiler's own output must always validate
      }
   }
   return 0;
}
