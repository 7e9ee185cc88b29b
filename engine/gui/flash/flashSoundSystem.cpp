/*
 * Carries out the Flash sound calls on the event system owned by an FMODEventManager. Without an
 * event system createSound and playSound answer NotInitialised, while the other calls do nothing
 * and answer Ok. Output handles are written on success only, so callers can test them as well as
 * the result.
 */
#include "gui/flash/flashSoundSystem.h"

#include "audio/fmodEventManager.h"

#include <cstring>
#include <vector>

namespace gameswf {
namespace {

class EventFlashSoundSystem final : public FlashSoundSystem {
public:
   explicit EventFlashSoundSystem(FMODEventManager& manager) : mManager(manager) {}

   // The mode argument is ignored; info.format alone decides whether the data is accepted.
   Audio::Result createSound(const void* data, std::uint32_t, const FlashSoundCreateInfo& info,
                             Audio::SoundHandle* out) override
   {
      Audio::EventSystem* sys = mManager.getSystem();
      if (!sys)
         return Audio::Result::NotInitialised;
      if (info.format != kFlashSoundPCM16 || !data || info.channels < 1 || info.channels > 2 ||
          info.defaultFrequency <= 0)
         return Audio::Result::BadFile;
      // Whole frames only: 10 bytes of stereo give 10 / (2 * 2) = 2 frames and the last 2 bytes
      // are dropped. Less than one frame is refused.
      const std::uint32_t frames = info.length / (2u * std::uint32_t(info.channels));
      if (frames == 0)
         return Audio::Result::BadFile;
      // The kit's bytes need not be aligned for 16-bit reads.
      std::vector<std::int16_t> samples(std::size_t(frames) * std::size_t(info.channels));
      // The size comes from the frame count, so the copy never reads past info.length bytes.
      std::memcpy(samples.data(), data, samples.size() * sizeof(std::int16_t));
      const Audio::SoundHandle sound =
          sys->createSound(samples.data(), frames, std::uint16_t(info.channels), std::uint32_t(info.defaultFrequency));
      if (!sound)
         return Audio::Result::BadFile;
      *out = sound;
      return Audio::Result::Ok;
   }
   Audio::Result playSound(Audio::SoundHandle sound, Audio::ChannelHandle* out) override
   {
      Audio::EventSystem* sys = mManager.getSystem();
      if (!sys)
         return Audio::Result::NotInitialised;
      const Audio::ChannelHandle ch = sys->playSound(sound, 0);
      // An empty channel is reported as IgnoredFull whatever its cause.
      if (!ch)
         return Audio::Result::IgnoredFull;
      *out = ch;
      return Audio::Result::Ok;
   }
   Audio::Result setLoopCount(Audio::ChannelHandle channel, std::int32_t loops) override
   {
      if (Audio::EventSystem* sys = mManager.getSystem())
         sys->setChannelLoopCount(channel, loops);
      return Audio::Result::Ok;
   }
   Audio::Result setEndCallback(Audio::ChannelHandle channel, std::function<void()> callback) override
   {
      // The wrapper drops the channel argument, which the Flash callback does not take, and owns
      // the callback after this call returns.
      if (Audio::EventSystem* sys = mManager.getSystem())
         sys->setChannelCallback(channel, [cb = std::move(callback)](Audio::ChannelHandle) { cb(); });
      return Audio::Result::Ok;
   }
   Audio::Result getPosition(Audio::ChannelHandle channel, std::uint32_t* ms) override
   {
      const Audio::EventSystem* sys = mManager.getSystem();
      *ms = sys ? sys->channelPositionMs(channel) : 0;
      return Audio::Result::Ok;
   }
   Audio::Result stop(Audio::ChannelHandle channel) override
   {
      if (const Audio::EventSystem* sys = mManager.getSystem())
         sys->stopChannel(channel);
      return Audio::Result::Ok;
   }
   Audio::Result releaseSound(Audio::SoundHandle sound) override
   {
      if (Audio::EventSystem* sys = mManager.getSystem())
         sys->releaseSound(sound);
      return Audio::Result::Ok;
   }

private:
   FMODEventManager& mManager;
};

} // namespace

std::unique_ptr<FlashSoundSystem> makeFlashSoundSystem(FMODEventManager& manager)
{
   // Tested only here: a sound handler built while this answers null stays without a system for
   // its whole life.
   if (!manager.getSystem())
      return nullptr;
   return std::make_unique<EventFlashSoundSystem>(manager);
}

} // namespace gameswf
