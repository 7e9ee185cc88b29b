#pragma once
// AudioMixer: the software mixer under the event layer. Voices play shared SoundData at their
// own rate, resampled (linear) to the output rate, with a gain per output side; the mix is
// float, clipped once when converted to 16-bit.
//
// Threads: mix() runs on the output's thread (SDL's audio callback) while the main thread
// starts, stops and adjusts voices; one mutex guards the voice table, held for one mix call.
// Gain changes ramp over the next mix call so volume steps do not click.
// Failure: play() answers a null VoiceId when every voice is busy or the sound is empty;
// every call on a null or finished VoiceId does nothing.

#include "audio/soundData.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Audio {

// Low 16 bits: slot + 1; bits 16..30: generation. Zero means none.
struct VoiceId {
   std::uint32_t v = 0;
   explicit operator bool() const { return v != 0; }
   bool operator==(const VoiceId&) const = default;
};

struct VoiceParams {
   float gainLeft = 1.0f;
   float gainRight = 1.0f;
   std::int32_t loopCount = 0; // extra passes after the first; -1 loops until stopped
   bool paused = false;
};

class AudioMixer {
public:
   // Output channels are always two (left, right); mixInt16 folds to mono when asked.
   AudioMixer(std::uint32_t outputRate, std::uint32_t maxVoices);

   std::uint32_t outputRate() const { return mRate; }
   std::uint32_t maxVoices() const { return std::uint32_t(mVoices.size()); }

   // Starts a voice; null when the sound is empty or no voice is free.
   VoiceId play(std::shared_ptr<const SoundData> sound, const VoiceParams& params);
   void stop(VoiceId id);
   void stopAll();
   void setGains(VoiceId id, float left, float right);
   void setPaused(VoiceId id, bool paused);
   void setLoopCount(VoiceId id, std::int32_t loopCount);
   // False for null, stopped and finished voices.
   bool isActive(VoiceId id) const;
   // Playback position in milliseconds within the sound; 0 when not active.
   std::uint32_t positionMs(VoiceId id) const;
   std::uint32_t activeVoices() const;

   // Mixes frames stereo frames, adding onto out (2 × frames floats, full scale ±1).
   void mixFloat(float* out, std::uint32_t frames);
   // Writes frames frames of 16-bit output, channels 1 or 2, silence when nothing plays.
   void mixInt16(std::int16_t* out, std::uint32_t frames, std::uint32_t channels);

private:
   struct Voice {
      std::shared_ptr<const SoundData> sound;
      std::uint64_t position = 0;            // 32.32 fixed-point frames
      std::uint64_t step = 0;                // 32.32 fixed-point frames per output frame
      float gainLeft = 0, gainRight = 0;     // applied now
      float targetLeft = 0, targetRight = 0; // reached by the end of the next mix
      std::int32_t loopCount = 0;
      std::uint16_t generation = 0;
      bool active = false;
      bool paused = false;
   };

   Voice* find(VoiceId id);
   const Voice* find(VoiceId id) const;
   void mixVoice(Voice& v, float* out, std::uint32_t frames);

   mutable std::mutex mLock;
   std::uint32_t mRate;
   std::vector<Voice> mVoices;
   std::vector<float> mScratch;
};

} // namespace Audio
