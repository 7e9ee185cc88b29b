/*
 * Checks the WAV decoder against images held in memory. Good 16-bit stereo bytes come from
 * encodeWav and are decoded intact, cut short or with a header damaged in place, while the
 * eight-bit image is assembled by hand from separate chunks. The damage offsets depend on
 * encodeWav writing a 44-byte header, with the format chunk at 12 and the data chunk at 36.
 */
#include "audio/wavFile.h"

#include "audioFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first, as RIFF requires, and overwrites in place: at + 1 must already lie
// inside the vector.
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
   b[at] = std::uint8_t(v);
   b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
   put16(b, at, std::uint16_t(v));
   put16(b, at + 2, std::uint16_t(v >> 16));
}

// A 16-bit stereo image with frames (left = i, right = -i).
Bytes stereoImage(int frames)
{
   Audio::SoundData s;
   s.sampleRate = 22050;
   s.channels = 2;
   for (int i = 0; i < frames; ++i) {
      // Opposite signs expose swapped channels. The values fit 16 bits up to 328 frames, whose
      // last pair is 32700 and -32700.
      s.samples.push_back(std::int16_t(i * 100));
      s.samples.push_back(std::int16_t(-i * 100));
   }
   return Audio::encodeWav(s);
}

TEST(WavFile, RoundTripsSixteenBitStereo)
{
   const Bytes image = stereoImage(10);
   Audio::SoundData out;
   std::string error;
   ASSERT_TRUE(Audio::decodeWav(image.data(), image.size(), out, error)) << error;
   EXPECT_EQ(out.sampleRate, 22050u);
   EXPECT_EQ(out.channels, 2);
   ASSERT_EQ(out.frameCount(), 10u);
   // Samples are interleaved, so frame 9 sits at indices 18 and 19.
   EXPECT_EQ(out.samples[18], 900);
   EXPECT_EQ(out.samples[19], -900);
}

TEST(WavFile, ReadsEightBitMonoAndSkipsUnknownChunks)
{
   // RIFF, an odd-sized "LIST" chunk (padded), fmt, data with 0, 128 and 255.
   Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
   const std::size_t fmt = b.size();
   // Eight bytes of chunk header plus a 16-byte body. The chunk starts at 24, after the 12-byte
   // RIFF header and 8 + 3 + 1 bytes of LIST; ignoring the pad byte would misplace it.
   b.resize(fmt + 24);
   std::memcpy(&b[fmt], "fmt ", 4);
   put32(b, fmt + 4, 16);
   put16(b, fmt + 8, 1);
   put16(b, fmt + 10, 1);
   put32(b, fmt + 12, 8000);
   put32(b, fmt + 16, 8000);
   put16(b, fmt + 20, 1);
   put16(b, fmt + 22, 8);
   b.insert(b.end(), {'d', 'a', 't', 'a', 3, 0, 0, 0, 0, 128, 255});
   Audio::SoundData out;
   std::string error;
   ASSERT_TRUE(Audio::decodeWav(b.data(), b.size(), out, error)) << error;
   ASSERT_EQ(out.samples.size(), 3u);
   // Eight-bit samples are unsigned around 128 and widen as (v - 128) * 256, so 255 gives 127 *
   // 256 = 32512.
   EXPECT_EQ(out.samples[0], -32768);
   EXPECT_EQ(out.samples[1], 0);
   EXPECT_EQ(out.samples[2], 32512);
}

TEST(WavFile, TruncatedDataKeepsWholeFrames)
{
   Bytes image = stereoImage(10);
   // The 40 data bytes become 37: nine 4-byte frames and one stray byte, although the header still
   // announces 40.
   image.resize(image.size() - 3); // cuts into the last frame
   Audio::SoundData out;
   std::string error;
   ASSERT_TRUE(Audio::decodeWav(image.data(), image.size(), out, error)) << error;
   EXPECT_EQ(out.frameCount(), 9u);
}

// The reason is a fragment looked for in the error text. The name becomes part of the test name,
// so it must be unique and use only characters valid there.
struct Corruption {
   const char* name;
   void (*damage)(Bytes&);
   const char* reason;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Corruption.
void PrintTo(const Corruption& c, std::ostream* os)
{
   *os << c.name;
}

class WavCorrupt : public ::testing::TestWithParam<Corruption> {};

TEST_P(WavCorrupt, IsRefusedWithAReason)
{
   Bytes image = stereoImage(4);
   GetParam().damage(image);
   Audio::SoundData out;
   std::string error;
   EXPECT_FALSE(Audio::decodeWav(image.data(), image.size(), out, error));
   EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
   EXPECT_TRUE(out.samples.empty());
}

// HugeFormatSize guards the chunk walk against wrapping: in 32 bits, 20 + 0xFFFFFFF0 comes to 4,
// back inside the header.
INSTANTIATE_TEST_SUITE_P(
    Cases, WavCorrupt,
    ::testing::Values(Corruption{"Empty", [](Bytes& b) { b.clear(); }, "not a RIFF"},
                      Corruption{"NotWave", [](Bytes& b) { b[8] = 'X'; }, "not a RIFF"},
                      Corruption{"Adpcm", [](Bytes& b) { put16(b, 20, 2); }, "encoding"},
                      Corruption{"ThreeChannels", [](Bytes& b) { put16(b, 22, 3); }, "channel"},
                      Corruption{"TwentyFourBit", [](Bytes& b) { put16(b, 34, 24); }, "sample size"},
                      Corruption{"ZeroRate", [](Bytes& b) { put32(b, 24, 0); }, "sample rate"},
                      Corruption{"ShortFormat", [](Bytes& b) { put32(b, 16, 8); }, "format chunk"},
                      Corruption{"NoData", [](Bytes& b) { b.resize(44 - 8); }, "no data"},
                      Corruption{"HugeFormatSize", [](Bytes& b) { put32(b, 16, 0xFFFFFFF0u); }, "no data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WavFile, MissingFileIsAnError)
{
   Audio::SoundData out;
   std::string error;
   EXPECT_FALSE(Audio::loadWavFile("/nonexistent/x.wav", out, error));
   EXPECT_EQ(error, "cannot open file");
}

} // namespace
