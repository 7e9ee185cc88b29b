/*
 * Parses the input as an event project and traps when a parsed event has no sounds or a
 * maxDistance below its minDistance.
 */
#include "audio/eventProject.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   Audio::EventProjectDesc project;
   Audio::parseEventProject(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.fev", project);
   for (const Audio::EventDesc& e : project.events)
      if (e.sounds.empty() || e.maxDistance < e.minDistance)
         __builtin_trap();
   return 0;
}
