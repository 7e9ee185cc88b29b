#pragma once
// The sound handler the Flash player plays movie sounds through: 32 sound slots and the
// channel each last played on, on the audio layer's event system (FlashSoundSystem).
//
// One handler per kit set-up, living for the process; main thread only. While audio is off
// ($korub::noAudio) every operation does nothing (create_sound answers -1; the stream
// position is still read). Audio failures go to FMODEventManager::checkResult and are
// otherwise ignored: a sound that cannot be made answers -1 and stays silent (MPEG sounds
// have no decoder here: one warning while a movie's sounds live). Ids outside 0..31 are
// refused; a stale channel answers nothing.

#include "gui/flash/flashSoundSystem.h"
#include "swf/swfKit.h"

#include <array>
#include <cstdint>
#include <memory>

class FMODEventManager;

namespace gameswf {

class FMOD_sound_handler final : public sound_handler {
public:
   static constexpr int kSlots = 32;
   static constexpr int kArmStream = 0x7FFFFFFF;

   // Plays on system (null: audio never started), reporting results to manager.
   FMOD_sound_handler(std::unique_ptr<FlashSoundSystem> system, FMODEventManager& manager);
   // On the game's FMODEventManager.
   FMOD_sound_handler();
   ~FMOD_sound_handler() override;

   int create_sound(const void* data, int dataBytes, int sampleCount, format_type format, int sampleRate,
                    bool stereo) override;
   void append_sound(int, const void*, int) override {}
   void play_sound(int soundId, int loopCount) override;
   void set_volume(int, int) override {}
   void stop_sound(int soundId) override;
   void delete_sound(int soundId) override;
   int get_stream_position() override;
   void stop_all_sounds() override;
   void delete_all_sounds() override;

   int streamSoundId() const { return mStreamSoundId; }
   bool streamArmed() const { return mStreamArmed; }
   bool streamStopped() const { return mStreamStopped; }

private:
   static bool validId(int id) { return id >= 0 && id < kSlots; }
   bool anySound() const;

   std::unique_ptr<FlashSoundSystem> mSystem;
   FMODEventManager& mManager;
   std::array<Audio::SoundHandle, kSlots> mSounds{};
   std::array<Audio::ChannelHandle, kSlots> mChannels{};
   int mStreamSoundId = -1;
   bool mStreamArmed = false;
   bool mStreamStopped = false;
   bool mMpegWarned = false;
};

} // namespace gameswf
