/*
 * Hands the mixer's 16-bit frames to SDL's audio device, which asks for them through fill() on its
 * own thread. The setters only store values, so a new format, speaker mode or buffer size is heard
 * after the next open(). open() always closes first, and close() undoes just what open() did, so
 * either can be called repeatedly.
 */
#include "audio/sdlAudioOutput.h"

#include "audio/audioMixer.h"

#include <SDL/SDL.h>

namespace Audio {

SdlAudioOutput::~SdlAudioOutput()
{
   close();
}

std::string SdlAudioOutput::driverName(int index) const
{
   if (index != 0)
      return {};
   char name[64] = {};
   if (SDL_WasInit(SDL_INIT_AUDIO) && SDL_AudioDriverName(name, sizeof name))
      return std::string("SDL ") + name;
   return "SDL audio";
}

void SdlAudioOutput::setBufferSize(std::uint32_t frames, int)
{
   // SDL wants a power of two.
   std::uint32_t p = 256;
   // Rounds up between 256 and 16384: 1000 gives 1024, 20000 gives 16384, which still fits SDL's
   // 16-bit samples field.
   while (p < frames && p < 16384)
      p <<= 1;
   mBufferFrames = p;
}

void SdlAudioOutput::setSoftwareFormat(const SoftwareFormat& format)
{
   mFormat = format;
   if (mFormat.sampleRate < 8000 || mFormat.sampleRate > 192000)
      mFormat.sampleRate = 44100;
}

void SdlAudioOutput::fill(void* userData, std::uint8_t* stream, int length)
{
   auto* self = static_cast<SdlAudioOutput*>(userData);
   // length is in bytes: 4096 bytes of stereo are 1024 frames.
   const std::uint32_t frames = std::uint32_t(length) / (2u * std::uint32_t(self->mChannels));
   self->mMixer->mixInt16(reinterpret_cast<std::int16_t*>(stream), frames, std::uint32_t(self->mChannels));
}

OpenResult SdlAudioOutput::open(AudioMixer& mixer)
{
   close();
   if (!SDL_WasInit(SDL_INIT_AUDIO)) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
         return OpenResult::CannotCreateBuffer;
      mStartedSubsystem = true;
   }
   mChannels =
       mFormat.outputChannels == 1 || (mFormat.outputChannels == 0 && mSpeakerMode == SpeakerMode::Mono) ? 1 : 2;
   SDL_AudioSpec desired{};
   desired.freq = int(mixer.outputRate());
   desired.format = AUDIO_S16SYS;
   desired.channels = std::uint8_t(mChannels);
   desired.samples = std::uint16_t(mBufferFrames);
   desired.callback = &SdlAudioOutput::fill;
   desired.userdata = this;
   // Set before the device opens, so fill() has a mixer from its first call.
   mMixer = &mixer;
   // Without an obtained format SDL converts to the device's format for us.
   if (SDL_OpenAudio(&desired, nullptr) != 0) {
      mMixer = nullptr;
      if (mStartedSubsystem) {
         SDL_QuitSubSystem(SDL_INIT_AUDIO);
         mStartedSubsystem = false;
      }
      return OpenResult::CannotCreateBuffer;
   }
   SDL_PauseAudio(0);
   return OpenResult::Ok;
}

void SdlAudioOutput::close()
{
   // SDL_CloseAudio ends the callbacks, so the mixer pointer may be cleared only afterwards.
   if (mMixer)
      SDL_CloseAudio();
   mMixer = nullptr;
   if (mStartedSubsystem) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      mStartedSubsystem = false;
   }
}

} // namespace Audio
