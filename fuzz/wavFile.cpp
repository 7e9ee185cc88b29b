/*
 * Decodes raw bytes as a WAV file and traps if an accepted sound ends in a partial frame.
 */
#include "audio/wavFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   Audio::SoundData sound;
   std::string error;
   // Testing channels against 0 first keeps the remainder from dividing by zero.
   if (Audio::decodeWav(data, size, sound, error) && sound.channels != 0 && sound.samples.size() % sound.channels != 0)
      __builtin_trap();
   return 0;
}
