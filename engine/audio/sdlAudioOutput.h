#pragma once
// SdlAudioOutput: plays the mix through SDL 1.2's audio device (SDL_OpenAudio). SDL offers
// one driver, the one it picks (or that SDL_AUDIODRIVER names); its name is only known once
// the audio part of SDL is up, which open() starts when nobody else has. SDL pulls 16-bit
// frames from the mixer on its own audio thread; SDL converts to the device's format.
// Failure: open() answers CannotCreateBuffer when SDL cannot open the device.

#include "audio/audioOutput.h"

namespace Audio {

class SdlAudioOutput final : public AudioOutput {
public:
   SdlAudioOutput() = default;
   ~SdlAudioOutput() override;
   SdlAudioOutput(const SdlAudioOutput&) = delete;
   SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

   int driverCount() const override { return 1; }
   std::string driverName(int index) const override;
   bool selectDriver(int index) override { return index == 0; }
   DriverCaps driverCaps(int index) const override { return {}; }
   void setSpeakerMode(SpeakerMode mode) override { mSpeakerMode = mode; }
   void setBufferSize(std::uint32_t frames, int count) override;
   SoftwareFormat softwareFormat() const override { return mFormat; }
   void setSoftwareFormat(const SoftwareFormat& format) override;
   std::uint32_t outputRate() const override { return mFormat.sampleRate; }
   OpenResult open(AudioMixer& mixer) override;
   void close() override;

private:
   static void fill(void* userData, std::uint8_t* stream, int length);

   SpeakerMode mSpeakerMode = SpeakerMode::Stereo;
   SoftwareFormat mFormat{};
   std::uint32_t mBufferFrames = 1024;
   AudioMixer* mMixer = nullptr;
   int mChannels = 2;
   bool mStartedSubsystem = false;
};

} // namespace Audio
