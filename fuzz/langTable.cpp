// Language table files: every line either gives an id and its text or is skipped.
#include "console/console.h"
#include "gui/core/langTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool installed = [] {
      Con::addOutputConsumer(&quiet);
      return true;
   }();
   (void)installed;
   const std::string_view text(reinterpret_cast<const char*>(data), size);
   const LangTable table = LangTable::parse(text, "fuzz.lang");
   std::size_t lines = 1;
   for (char c : text)
      lines += c == '\n';
   if (table.size() > lines)
      __builtin_trap();
   return 0;
}
