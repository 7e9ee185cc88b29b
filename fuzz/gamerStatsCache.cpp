// The gamer-stats cache file: the store opened on a file holding the input, values read, one
// value stored (the whole file written again) and the store opened once more on what it
// wrote, which must read back whole.
#include "console/console.h"
#include "platformSDL/lwFelspark.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

bool gDamaged = false;

void watch(Con::ConsoleLogLevel, const char* text)
{
   if (std::strstr(text, "is damaged"))
      gDamaged = true;
}

const std::string& folder()
{
   static const std::string path = [] {
      char name[] = "/tmp/mw_fuzz_stats_XXXXXX";
      const char* made = mkdtemp(name);
      if (!made)
         std::abort();
      return std::string(made);
   }();
   return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static const bool installed = [] {
      Con::init();
      Con::addOutputConsumer(&watch);
      // Made before the handler is registered, so it still exists when the handler runs.
      folder();
      std::atexit([] {
         std::error_code ec;
         std::filesystem::remove_all(folder(), ec);
      });
      return true;
   }();
   (void)installed;

   const std::string path = folder() + "/stats.cache";
   std::error_code ec;
   std::filesystem::remove(path + ".corrupt", ec);
   if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(data, 1, size, f);
      std::fclose(f);
   }

   const std::uint32_t capacity = 1 + std::uint32_t(size % 64);
   if (LWFelspark::Initialize(path.c_str(), capacity) != LWFelspark::SuccessInitialize)
      __builtin_trap();
   float value = 0.0f;
   for (std::uint32_t id = 0; id < 80; ++id)
      LWFelspark::GetValuePair(id, value);
   const std::uint32_t id = size > 0 ? data[0] : 0;
   const LWFelspark::Result stored = LWFelspark::SetValuePair(id, 2.5f);
   LWFelspark::Shutdown();

   // What the store wrote reads back whole.
   gDamaged = false;
   if (LWFelspark::Initialize(path.c_str(), capacity + 1) != LWFelspark::SuccessInitialize)
      __builtin_trap();
   if (stored == LWFelspark::SuccessSetValuePairLocalOnly) {
      value = 0.0f;
      if (gDamaged || LWFelspark::GetValuePair(id, value) != LWFelspark::SuccessGettingValue || value != 2.5f)
         __builtin_trap();
   }
   LWFelspark::Shutdown();
   std::filesystem::remove(path, ec);
   return 0;
}
