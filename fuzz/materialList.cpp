// Material name lists in both forms: the binary record and the text lines.
#include "dgl/texture/materialList.h"
#include "console/console.h"
#include "core/memStream.h"

#include <cstddef>
#include <cstdint>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   // The lambda runs on the first input alone, so one consumer serves the whole process instead of
   // another being added per input.
   static const bool installed = [] {
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)installed;

   MaterialList list;
   MemStream in(data, std::uint32_t(size));
   list.read(in);
   MaterialList text;
   // The text reader needs its own stream over the same bytes, as the binary read has already
   // moved the first one along.
   MemStream textIn(data, std::uint32_t(size));
   text.readText(textIn);

   for (const MaterialList* l : {&list, &text}) {
      bool named = true;
      for (std::uint32_t i = 0; i < l->size(); ++i) {
         const std::string& name = l->getName(i);
         if (name.find_first_of("/\\") != std::string::npos || name.size() > MaterialList::kMaxTextLine)
            __builtin_trap();
         named = named && !name.empty();
      }
      // A list of names survives its own binary record.
      MemStream out;
      if (!l->write(out))
         __builtin_trap();
      MaterialList back;
      MemStream again(out.data(), out.getStreamSize());
      // One empty name clears named and waives the read-back, though the write must still succeed.
      // A list of size 0 keeps named true and must come back as size 0.
      if (named && (!back.read(again) || back.size() != l->size()))
         __builtin_trap();
   }
   return 0;
}
