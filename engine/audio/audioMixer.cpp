/*
 * Sums the playing voices into a stereo float buffer, resampling each by linear interpolation, and
 * converts the sum to 16 bits on request. play() claims a free slot in a table whose size is fixed
 * at construction and returns an id built from slot and generation; later calls resolve that id
 * through find(). find() and mixVoice() take no lock themselves and rely on the caller holding
 * mLock, which isn't recursive. Gain changes only set targets, which mixVoice() ramps to, and a
 * voice that runs out frees its own slot during mixing.
 */
#include "audio/audioMixer.h"

#include <algorithm>
#include <cmath>

namespace Audio {
namespace {
constexpr std::uint32_t kSlotMask = 0xFFFF;
// Fifteen bits keep bit 31 of an id clear.
constexpr std::uint16_t kGenerationMask = 0x7FFF;
} // namespace

// A zero rate would divide by zero in play(). The voice limit keeps slot + 1 within the low 16
// bits of an id.
AudioMixer::AudioMixer(std::uint32_t outputRate, std::uint32_t maxVoices)
    : mRate(outputRate ? outputRate : 44100), mVoices(std::clamp<std::uint32_t>(maxVoices, 1, kSlotMask - 1))
{
}

AudioMixer::Voice* AudioMixer::find(VoiceId id)
{
   // If the low bits are zero, the subtraction wraps to 0xFFFFFFFF and fails the size test.
   const std::uint32_t slot = (id.v & kSlotMask) - 1;
   if (!id || slot >= mVoices.size())
      return nullptr;
   Voice& v = mVoices[slot];
   return v.active && v.generation == (id.v >> 16) ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::find(VoiceId id) const
{
   return const_cast<AudioMixer*>(this)->find(id);
}

VoiceId AudioMixer::play(std::shared_ptr<const SoundData> sound, const VoiceParams& params)
{
   // An empty sound would make mixVoice() take a remainder by zero, and a zero sample rate would
   // make positionMs() divide by zero.
   if (!sound || sound->frameCount() == 0 || sound->sampleRate == 0)
      return {};
   std::lock_guard lock(mLock);
   for (std::uint32_t slot = 0; slot < mVoices.size(); ++slot) {
      Voice& v = mVoices[slot];
      if (v.active)
         continue;
      // A new generation makes ids from the slot's earlier sounds stop matching until the count
      // wraps after 32,768 reuses. Slot 2 with generation 5 gives id 0x00050003.
      v.generation = std::uint16_t((v.generation + 1) & kGenerationMask);
      v.sound = std::move(sound);
      v.position = 0;
      // A 22,050 Hz sound on a 44,100 Hz output steps by 0x80000000, half a source frame per
      // output frame.
      v.step = (std::uint64_t(v.sound->sampleRate) << 32) / mRate;
      // Current and target gains start equal, so a new voice begins at full gain without a ramp.
      v.gainLeft = v.targetLeft = params.gainLeft;
      v.gainRight = v.targetRight = params.gainRight;
      v.loopCount = params.loopCount;
      v.paused = params.paused;
      v.active = true;
      return VoiceId{(std::uint32_t(v.generation) << 16) | (slot + 1)};
   }
   return {};
}

void AudioMixer::stop(VoiceId id)
{
   std::lock_guard lock(mLock);
   if (Voice* v = find(id)) {
      v->active = false;
      v->sound.reset();
   }
}

void AudioMixer::stopAll()
{
   std::lock_guard lock(mLock);
   for (Voice& v : mVoices) {
      v.active = false;
      v.sound.reset();
   }
}

void AudioMixer::setGains(VoiceId id, float left, float right)
{
   std::lock_guard lock(mLock);
   if (Voice* v = find(id)) {
      v->targetLeft = left;
      v->targetRight = right;
   }
}

void AudioMixer::setPaused(VoiceId id, bool paused)
{
   std::lock_guard lock(mLock);
   if (Voice* v = find(id))
      v->paused = paused;
}

void AudioMixer::setLoopCount(VoiceId id, std::int32_t loopCount)
{
   std::lock_guard lock(mLock);
   if (Voice* v = find(id))
      v->loopCount = loopCount;
}

bool AudioMixer::isActive(VoiceId id) const
{
   std::lock_guard lock(mLock);
   return find(id) != nullptr;
}

std::uint32_t AudioMixer::positionMs(VoiceId id) const
{
   std::lock_guard lock(mLock);
   const Voice* v = find(id);
   if (!v)
      return 0;
   return std::uint32_t(((v->position >> 32) * 1000) / v->sound->sampleRate);
}

std::uint32_t AudioMixer::activeVoices() const
{
   std::lock_guard lock(mLock);
   return std::uint32_t(std::count_if(mVoices.begin(), mVoices.end(), [](const Voice& v) { return v.active; }));
}

void AudioMixer::mixVoice(Voice& v, float* out, std::uint32_t frames)
{
   const SoundData& s = *v.sound;
   const std::uint64_t length = std::uint64_t(s.frameCount()) << 32;
   const std::int16_t* data = s.samples.data();
   const std::uint32_t lastFrame = s.frameCount() - 1;
   const bool stereo = s.channels == 2;
   constexpr float kScale = 1.0f / 32768.0f;

   // mixFloat() turns away frames == 0, so this can't divide by zero. Going from 0 to 1 over 512
   // frames adds 1/512 per frame.
   const float stepL = (v.targetLeft - v.gainLeft) / float(frames);
   const float stepR = (v.targetRight - v.gainRight) / float(frames);
   float gl = v.gainLeft, gr = v.gainRight;

   for (std::uint32_t i = 0; i < frames; ++i) {
      // The end is tested before a frame is read, so a voice that finishes exactly with the buffer
      // stays active until its next mix. A loopCount of 2 gives three passes, and a negative count
      // is never lowered. The remainder keeps the overshoot past the end, so a loop doesn't slip
      // in time.
      if (v.position >= length) {
         if (v.loopCount == 0) {
            v.active = false;
            v.sound.reset();
            return;
         }
         if (v.loopCount > 0)
            --v.loopCount;
         v.position %= length;
      }
      const std::uint32_t index = std::uint32_t(v.position >> 32);
      const float frac = float(std::uint32_t(v.position)) * (1.0f / 4294967296.0f);
      // The frame after the last is the first on a loop, silence otherwise.
      const bool wraps = index >= lastFrame;
      const std::uint32_t next = wraps ? 0 : index + 1;
      const float nextWeight = wraps && v.loopCount == 0 ? 0.0f : frac;
      float left, right;
      if (stereo) {
         left = data[index * 2] * (1.0f - frac) + data[next * 2] * nextWeight;
         right = data[index * 2 + 1] * (1.0f - frac) + data[next * 2 + 1] * nextWeight;
      }
      else
         left = right = data[index] * (1.0f - frac) + data[next] * nextWeight;
      // The gain moves before it is applied, so the last frame of the buffer is already at the
      // target.
      gl += stepL;
      gr += stepR;
      out[i * 2] += left * kScale * gl;
      out[i * 2 + 1] += right * kScale * gr;
      v.position += v.step;
   }
   // Assigning the targets removes the rounding error that the repeated additions leave.
   v.gainLeft = v.targetLeft;
   v.gainRight = v.targetRight;
}

void AudioMixer::mixFloat(float* out, std::uint32_t frames)
{
   if (frames == 0)
      return;
   std::lock_guard lock(mLock);
   // Paused voices are skipped whole, so position and gain ramp wait until they resume.
   for (Voice& v : mVoices)
      if (v.active && !v.paused)
         mixVoice(v, out, frames);
}

void AudioMixer::mixInt16(std::int16_t* out, std::uint32_t frames, std::uint32_t channels)
{
   // mixFloat() adds onto its buffer, so the scratch must be zeroed each time. It is used outside
   // the lock, so only one thread at a time may call mixInt16().
   mScratch.assign(std::size_t(frames) * 2, 0.0f);
   mixFloat(mScratch.data(), frames);
   auto toInt = [](float x) { return std::int16_t(std::lrintf(std::clamp(x, -1.0f, 1.0f) * 32767.0f)); };
   if (channels == 1) {
      for (std::uint32_t i = 0; i < frames; ++i)
         out[i] = toInt(0.5f * (mScratch[i * 2] + mScratch[i * 2 + 1]));
   }
   else {
      // Any channel count other than 1 is written as stereo, so out then needs room for frames * 2
      // samples.
      for (std::uint32_t i = 0; i < frames * 2; ++i)
         out[i] = toInt(mScratch[i]);
   }
}

} // namespace Audio
