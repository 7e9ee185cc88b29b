#pragma once
// Decoded sound samples as the mixer plays them: interleaved signed 16-bit frames, mono or
// stereo, at the sound's own rate. Shared read-only between the event layer and the mixer
// (through std::shared_ptr), so a sound freed by its group lives until its last voice ends.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Audio {

struct SoundData {
   std::uint32_t sampleRate = 0;      // frames per second
   std::uint16_t channels = 0;        // 1 or 2
   std::vector<std::int16_t> samples; // interleaved, channels values per frame

   std::uint32_t frameCount() const { return channels ? std::uint32_t(samples.size() / channels) : 0; }
   std::size_t byteSize() const { return samples.size() * sizeof(std::int16_t); }
};

} // namespace Audio
