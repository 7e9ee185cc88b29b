#pragma once
// RecordingOutput: a back end without a device. The owner pulls frames with render() and
// reads them back; every configuration call is logged as one line ("selectDriver 0"), so a
// test can check the start-up sequence. Drivers, capabilities and open failures are set up
// front. Main thread only.

#include "audio/audioOutput.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Audio {

class RecordingOutput final : public AudioOutput {
public:
   struct Setup {
      std::vector<std::string> drivers{"Recording"};
      DriverCaps caps{};
      SoftwareFormat format{};
      std::deque<OpenResult> openResults; // answers of the next open() calls, then Ok
      bool refuseDrivers = false;         // selectDriver answers false
   };

   RecordingOutput() = default;
   explicit RecordingOutput(Setup setup) : mSetup(std::move(setup)) {}

   int driverCount() const override { return int(mSetup.drivers.size()); }
   std::string driverName(int index) const override;
   bool selectDriver(int index) override;
   DriverCaps driverCaps(int index) const override;
   void setSpeakerMode(SpeakerMode mode) override;
   void setBufferSize(std::uint32_t frames, int count) override;
   SoftwareFormat softwareFormat() const override;
   void setSoftwareFormat(const SoftwareFormat& format) override;
   std::uint32_t outputRate() const override { return mSetup.format.sampleRate; }
   OpenResult open(AudioMixer& mixer) override;
   void close() override;

   // Mixes frames stereo frames and appends them; nothing while not open.
   void render(std::uint32_t frames);
   const std::vector<std::int16_t>& samples() const { return mSamples; }
   void clearSamples() { mSamples.clear(); }
   const std::vector<std::string>& log() const { return mLog; }
   bool isOpen() const { return mMixer != nullptr; }
   SpeakerMode speakerMode() const { return mSpeakerMode; }

private:
   Setup mSetup;
   SpeakerMode mSpeakerMode = SpeakerMode::Stereo;
   AudioMixer* mMixer = nullptr;
   std::vector<std::int16_t> mSamples;
   mutable std::vector<std::string> mLog;
};

} // namespace Audio
