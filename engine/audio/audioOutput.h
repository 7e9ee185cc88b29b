#pragma once
// AudioOutput: where the mixer's frames go. The event system configures it before start-up
// (driver, speaker mode, buffer, format), then open() hands it the mixer to pull from until
// close(). Two back ends: SdlAudioOutput (SDL 1.2's audio callback, on SDL's audio thread)
// and RecordingOutput (pulled by the caller, for tests and benchmarks; keeps a log of the
// configuration calls). Configuration calls come from the main thread only.

#include <cstdint>
#include <string>

namespace Audio {

class AudioMixer;

enum class SpeakerMode : std::uint8_t { Mono = 1, Stereo = 2 };
enum class SampleFormat : std::uint8_t { Pcm16 = 2, Float32 = 5 };

struct DriverCaps {
   bool hardwareEmulated = false; // the driver mixes through an emulation layer: use big buffers
   SpeakerMode speakerMode = SpeakerMode::Stereo;
};

struct SoftwareFormat {
   std::uint32_t sampleRate = 44100;
   SampleFormat format = SampleFormat::Pcm16;
   int outputChannels = 0; // 0: the speaker mode decides
   int inputChannels = 0;
};

enum class OpenResult : std::uint8_t { Ok, CannotCreateBuffer, Failed };

class AudioOutput {
public:
   virtual ~AudioOutput() = default;
   // Number of output drivers; 0 when none can be counted.
   virtual int driverCount() const = 0;
   // The driver's name; "" for a bad index.
   virtual std::string driverName(int index) const = 0;
   // False when the index is out of range or the driver is refused.
   virtual bool selectDriver(int index) = 0;
   virtual DriverCaps driverCaps(int index) const = 0;
   virtual void setSpeakerMode(SpeakerMode mode) = 0;
   virtual void setBufferSize(std::uint32_t frames, int count) = 0;
   virtual SoftwareFormat softwareFormat() const = 0;
   virtual void setSoftwareFormat(const SoftwareFormat& format) = 0;
   // The rate the mixer must produce for the current format.
   virtual std::uint32_t outputRate() const = 0;
   // Starts pulling from mixer; the mixer outlives the open output.
   virtual OpenResult open(AudioMixer& mixer) = 0;
   virtual void close() = 0;
};

} // namespace Audio
