/*
 * Checks the mixer by playing constant-level sounds and reading the interleaved stereo it
 * produces. A constant input makes each expected sample a plain product of level and gain, and the
 * number of frames rendered acts as the clock, so tests need no waiting. The last test mixes on a
 * second thread while the first one starts and stops voices.
 */
#include "audio/audioMixer.h"

#include "audioFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using AudioTest::makeSound;

std::shared_ptr<const Audio::SoundData> constant(float level, float seconds, std::uint32_t rate = 44100,
                                                 std::uint16_t channels = 1)
{
   return std::make_shared<Audio::SoundData>(makeSound(level, seconds, rate, channels));
}

// Each call moves the voices on by the given number of frames. Frame n has its left sample at 2n
// and its right at 2n + 1.
std::vector<std::int16_t> render(Audio::AudioMixer& mixer, std::uint32_t frames)
{
   std::vector<std::int16_t> out(std::size_t(frames) * 2);
   mixer.mixInt16(out.data(), frames, 2);
   return out;
}

TEST(AudioMixer, AppliesGainsPerSideAndSums)
{
   Audio::AudioMixer mixer(44100, 8);
   mixer.play(constant(0.5f, 1.0f), {1.0f, 0.5f, -1, false});
   mixer.play(constant(0.25f, 1.0f), {1.0f, 0.0f, -1, false});
   const auto out = render(mixer, 256);
   // Left is 0.5 * 1 + 0.25 * 1 = 0.75 and right is 0.5 * 0.5 + 0.25 * 0 = 0.25. Indexes 200 and
   // 201 are the two sides of frame 100.
   EXPECT_NEAR(out[200], 0.75 * 32767, 2);
   EXPECT_NEAR(out[201], 0.25 * 32767, 2);
}

TEST(AudioMixer, ClipsInsteadOfWrapping)
{
   Audio::AudioMixer mixer(44100, 8);
   // Three voices at 0.9 sum to 2.7 of full scale, which would wrap in 16 bits if the sum were not
   // clamped.
   for (int i = 0; i < 3; ++i)
      mixer.play(constant(0.9f, 1.0f), {});
   const auto out = render(mixer, 64);
   EXPECT_EQ(out[10], 32767);
}

TEST(AudioMixer, OneShotEndsAndResamplesToOutputRate)
{
   Audio::AudioMixer mixer(44100, 8);
   // 100 ms at 22050 Hz lasts 4410 output frames.
   const Audio::VoiceId id = mixer.play(constant(0.5f, 0.1f, 22050), {});
   auto out = render(mixer, 4000);
   EXPECT_TRUE(mixer.isActive(id));
   EXPECT_GT(std::abs(out[2 * 3999]), 16000);
   // 410 of the 4410 frames are left, so frame 400 of this block still sounds and frame 420 is
   // silent.
   out = render(mixer, 1000);
   EXPECT_FALSE(mixer.isActive(id));
   EXPECT_GT(std::abs(out[2 * 400]), 16000);
   EXPECT_EQ(out[2 * 420], 0);
   EXPECT_EQ(mixer.activeVoices(), 0u);
}

TEST(AudioMixer, LoopCountAddsPasses)
{
   Audio::AudioMixer mixer(44100, 8);
   const Audio::VoiceId once = mixer.play(constant(0.5f, 0.01f), {1, 1, 0, false});  // 441 frames
   const Audio::VoiceId twice = mixer.play(constant(0.5f, 0.01f), {1, 1, 1, false}); // 882 frames
   const Audio::VoiceId forever = mixer.play(constant(0.5f, 0.01f), {1, 1, -1, false});
   // 600 frames lie between one pass (441) and two (882); the next 600 bring the total to 1200,
   // past both.
   render(mixer, 600);
   EXPECT_FALSE(mixer.isActive(once));
   EXPECT_TRUE(mixer.isActive(twice));
   render(mixer, 600);
   EXPECT_FALSE(mixer.isActive(twice));
   EXPECT_TRUE(mixer.isActive(forever));
}

TEST(AudioMixer, PauseHoldsThePosition)
{
   // At 1000 Hz one frame is one millisecond, so positions equal frame counts.
   Audio::AudioMixer mixer(1000, 8);
   const Audio::VoiceId id = mixer.play(constant(0.5f, 1.0f, 1000), {});
   render(mixer, 100);
   mixer.setPaused(id, true);
   const auto silent = render(mixer, 500);
   EXPECT_EQ(AudioTest::peak(silent, 0), 0);
   EXPECT_EQ(mixer.positionMs(id), 100u);
   mixer.setPaused(id, false);
   render(mixer, 100);
   EXPECT_EQ(mixer.positionMs(id), 200u);
}

TEST(AudioMixer, GainChangesRampOverOneMix)
{
   Audio::AudioMixer mixer(44100, 8);
   const Audio::VoiceId id = mixer.play(constant(0.5f, 1.0f), {1, 1, -1, false});
   render(mixer, 100);
   mixer.setGains(id, 0.0f, 0.0f);
   const auto ramp = render(mixer, 100);
   EXPECT_GT(ramp[0], 15000);           // starts near the old gain
   // Index 198 is the left sample of frame 99, the last of the ramp.
   EXPECT_LT(std::abs(ramp[198]), 400); // ends near silence
   EXPECT_EQ(AudioTest::peak(render(mixer, 100), 0), 0);
}

TEST(AudioMixer, StaleAndNullIdsDoNothing)
{
   // A single voice forces the second sound into the slot the first one used.
   Audio::AudioMixer mixer(44100, 1);
   const Audio::VoiceId first = mixer.play(constant(0.5f, 1.0f), {});
   EXPECT_FALSE(mixer.play(constant(0.5f, 1.0f), {})) << "only one voice";
   mixer.stop(first);
   const Audio::VoiceId second = mixer.play(constant(0.5f, 1.0f), {});
   ASSERT_TRUE(second);
   EXPECT_NE(first, second);
   mixer.stop(first); // stale: must not stop the voice now in the slot
   mixer.setGains(first, 0, 0);
   EXPECT_TRUE(mixer.isActive(second));
   EXPECT_FALSE(mixer.isActive(Audio::VoiceId{}));
   EXPECT_FALSE(mixer.play(std::make_shared<Audio::SoundData>(), {})) << "empty sound";
}

TEST(AudioMixerThreaded, ControlWhileMixing)
{
   Audio::AudioMixer mixer(44100, 32);
   const auto sound = constant(0.1f, 0.05f);
   std::atomic<bool> done{false};
   std::thread output([&] {
      std::vector<std::int16_t> out(512 * 2);
      while (!done)
         mixer.mixInt16(out.data(), 512, 2);
   });
   for (int i = 0; i < 2000; ++i) {
      // With the 32 voices busy, play can return a null id, which then goes through the same
      // calls.
      const Audio::VoiceId id = mixer.play(sound, {});
      mixer.setGains(id, 0.5f, 0.5f);
      if (i % 3 == 0)
         mixer.stop(id);
      (void)mixer.isActive(id);
   }
   // The flag must be set before the join, or the output thread would loop on and the join would
   // not return.
   done = true;
   output.join();
   mixer.stopAll();
   EXPECT_EQ(mixer.activeVoices(), 0u);
}

} // namespace
