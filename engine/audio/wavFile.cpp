/*
 * Converts between WAVE images and SoundData. decodeWav() walks the chunks, noting the format and
 * the first data chunk, and checks and converts them only after the walk, so their order in the
 * file does not matter. loadWavFile() reads a whole file into memory and passes it on to
 * decodeWav(). encodeWav() writes the plain 44-byte header followed by 16-bit samples.
 */
#include "audio/wavFile.h"

#include <cstring>
#include <fstream>

namespace Audio {
namespace {

std::uint16_t le16(const std::uint8_t* p)
{
   return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t le32(const std::uint8_t* p)
{
   // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would
   // overflow when shifted by 24.
   return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void put16(std::vector<std::uint8_t>& v, std::uint16_t x)
{
   v.push_back(std::uint8_t(x));
   v.push_back(std::uint8_t(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
   put16(v, std::uint16_t(x));
   put16(v, std::uint16_t(x >> 16));
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

bool decodeWav(const std::uint8_t* data, std::size_t size, SoundData& out, std::string& error)
{
   // Cleared first, so a failed decode leaves an empty sound and not the caller's old one.
   out = SoundData{};
   if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
      error = "not a RIFF WAVE file";
      return false;
   }
   bool haveFormat = false;
   std::uint16_t channels = 0, bits = 0;
   std::uint32_t rate = 0;
   const std::uint8_t* samples = nullptr;
   std::size_t sampleBytes = 0;

   std::size_t pos = 12;
   while (pos + 8 <= size) {
      const std::uint8_t* chunk = data + pos;
      const std::uint32_t declared = le32(chunk + 4);
      // Cannot wrap below zero, because the loop condition guarantees the 8 header bytes.
      const std::size_t avail = size - pos - 8;
      const std::size_t length = declared < avail ? declared : avail;
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
         // The fields read below end 24 bytes into the chunk: 8 of header and 16 of body.
         if (length < 16) {
            error = "format chunk too short";
            return false;
         }
         std::uint16_t tag = le16(chunk + 8);
         channels = le16(chunk + 10);
         rate = le32(chunk + 12);
         bits = le16(chunk + 22);
         if (tag == kFormatExtensible && length >= 40)
            tag = le16(chunk + 8 + 24); // first two bytes of the sub-format GUID
         if (tag != kFormatPcm) {
            error = "unsupported encoding " + std::to_string(tag) + " (only PCM)";
            return false;
         }
         haveFormat = true;
      }
      else if (std::memcmp(chunk, "data", 4) == 0 && !samples) {
         // Later data chunks are ignored. The length is already cut to the bytes present.
         samples = chunk + 8;
         sampleBytes = length;
      }
      // Chunks are padded to an even length; a size past the end stops the walk.
      if (declared > avail)
         break;
      // An odd size skips one pad byte: a declared 5 advances by 8 + 5 + 1 = 14.
      pos += 8 + std::size_t(declared) + (declared & 1);
   }
   if (!haveFormat) {
      error = "no format chunk";
      return false;
   }
   if (channels != 1 && channels != 2) {
      error = "unsupported channel count " + std::to_string(channels);
      return false;
   }
   if (bits != 8 && bits != 16) {
      error = "unsupported sample size " + std::to_string(bits) + " bits";
      return false;
   }
   if (rate < 1000 || rate > 192000) {
      error = "unsupported sample rate " + std::to_string(rate);
      return false;
   }
   if (!samples) {
      error = "no data chunk";
      return false;
   }
   const std::size_t frameBytes = std::size_t(channels) * (bits / 8);
   // The division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a frame,
   // give 2 frames.
   const std::size_t frames = sampleBytes / frameBytes;
   // The limit counts decoded bytes, so 8-bit data reaches it at half the file size.
   if (frames * channels * sizeof(std::int16_t) > kMaxSoundBytes) {
      error = "sound too long";
      return false;
   }
   out.sampleRate = rate;
   out.channels = channels;
   out.samples.resize(frames * channels);
   if (bits == 16) {
      for (std::size_t i = 0; i < out.samples.size(); ++i)
         out.samples[i] = std::int16_t(le16(samples + i * 2));
   }
   else {
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      for (std::size_t i = 0; i < out.samples.size(); ++i)
         out.samples[i] = std::int16_t((int(samples[i]) - 128) * 256);
   }
   return true;
}

bool loadWavFile(const std::string& path, SoundData& out, std::string& error)
{
   std::ifstream in(path, std::ios::binary);
   if (!in) {
      error = "cannot open file";
      return false;
   }
   in.seekg(0, std::ios::end);
   const std::streamoff length = in.tellg();
   // The extra 4096 bytes leave room for headers around a sound of the largest size. A failed
   // tellg() gives -1 and ends here too.
   if (length < 0 || std::uint64_t(length) > kMaxSoundBytes + 4096) {
      error = "file too large";
      return false;
   }
   in.seekg(0);
   std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
   if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
      error = "read failed";
      return false;
   }
   return decodeWav(bytes.data(), bytes.size(), out, error);
}

std::vector<std::uint8_t> encodeWav(const SoundData& sound)
{
   std::vector<std::uint8_t> v;
   if ((sound.channels != 1 && sound.channels != 2) || sound.sampleRate == 0)
      return v;
   const std::uint32_t dataBytes = std::uint32_t(sound.frameCount()) * sound.channels * 2;
   v.reserve(44 + dataBytes);
   v.insert(v.end(), {'R', 'I', 'F', 'F'});
   // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
   // data header make 36.
   put32(v, 36 + dataBytes);
   v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
   put32(v, 16);
   put16(v, kFormatPcm);
   put16(v, sound.channels);
   put32(v, sound.sampleRate);
   // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
   put32(v, sound.sampleRate * sound.channels * 2);
   put16(v, std::uint16_t(sound.channels * 2));
   put16(v, 16);
   v.insert(v.end(), {'d', 'a', 't', 'a'});
   put32(v, dataBytes);
   for (std::size_t i = 0; i < std::size_t(sound.frameCount()) * sound.channels; ++i)
      put16(v, std::uint16_t(sound.samples[i]));
   return v;
}

} // namespace Audio
