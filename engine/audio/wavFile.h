#pragma once
// RIFF WAVE reading and writing. Reads uncompressed PCM, 8 or 16 bits, mono or stereo (also
// in the extensible header form); everything else is refused with a reason. Pure functions,
// safe on any thread. Corrupt input never reads out of bounds: every chunk size is checked
// against the bytes present, and a data chunk cut short by a truncated file keeps the whole
// frames that are there.

#include "audio/soundData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Audio {

// Largest sound the reader accepts, in decoded bytes; bigger files are refused.
inline constexpr std::size_t kMaxSoundBytes = 64u << 20;

// Decodes a WAVE image into out. False, with a short reason in error, on anything it cannot play.
bool decodeWav(const std::uint8_t* data, std::size_t size, SoundData& out, std::string& error);
// Reads and decodes a WAVE file. False, with a reason, when the file is missing or bad.
bool loadWavFile(const std::string& path, SoundData& out, std::string& error);
// Encodes 16-bit PCM as a WAVE image; an empty result when the sound has no valid format.
std::vector<std::uint8_t> encodeWav(const SoundData& sound);

} // namespace Audio
