/*
 * Acts as an audio output without a device: calls are logged as text in mLog, answers come from
 * mSetup, and sound is produced only when render asks the mixer for it. open must succeed before
 * render adds samples, and close ends that.
 */
#include "audio/recordingOutput.h"

#include "audio/audioMixer.h"

namespace Audio {

std::string RecordingOutput::driverName(int index) const
{
   return index >= 0 && index < driverCount() ? mSetup.drivers[std::size_t(index)] : std::string();
}

bool RecordingOutput::selectDriver(int index)
{
   // Logged before the check, so refused choices appear too.
   mLog.push_back("selectDriver " + std::to_string(index));
   return !mSetup.refuseDrivers && index >= 0 && index < driverCount();
}

DriverCaps RecordingOutput::driverCaps(int index) const
{
   mLog.push_back("driverCaps " + std::to_string(index));
   return mSetup.caps;
}

void RecordingOutput::setSpeakerMode(SpeakerMode mode)
{
   mLog.push_back("setSpeakerMode " + std::to_string(int(mode)));
   mSpeakerMode = mode;
}

void RecordingOutput::setBufferSize(std::uint32_t frames, int count)
{
   mLog.push_back("setBufferSize " + std::to_string(frames) + " " + std::to_string(count));
}

SoftwareFormat RecordingOutput::softwareFormat() const
{
   mLog.push_back("softwareFormat");
   return mSetup.format;
}

void RecordingOutput::setSoftwareFormat(const SoftwareFormat& format)
{
   mLog.push_back("setSoftwareFormat " + std::to_string(format.sampleRate) + " " + std::to_string(int(format.format)) +
                  " " + std::to_string(format.outputChannels) + " " + std::to_string(format.inputChannels));
   // Later softwareFormat calls return this format.
   mSetup.format = format;
}

OpenResult RecordingOutput::open(AudioMixer& mixer)
{
   mLog.push_back("open");
   OpenResult result = OpenResult::Ok;
   // Prepared results are used up in order, then Ok follows: one queued failure makes the first
   // open fail and the second succeed.
   if (!mSetup.openResults.empty()) {
      result = mSetup.openResults.front();
      mSetup.openResults.pop_front();
   }
   if (result == OpenResult::Ok)
      mMixer = &mixer;
   return result;
}

void RecordingOutput::close()
{
   // Closing again adds no second entry.
   if (mMixer)
      mLog.push_back("close");
   mMixer = nullptr;
}

void RecordingOutput::render(std::uint32_t frames)
{
   if (!mMixer)
      return;
   const std::size_t start = mSamples.size();
   // Two channels per frame: 256 frames add 512 samples. The pointer is taken after resize, which
   // may move the buffer.
   mSamples.resize(start + std::size_t(frames) * 2);
   mMixer->mixInt16(mSamples.data() + start, frames, 2);
}

} // namespace Audio
