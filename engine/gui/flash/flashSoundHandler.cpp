/*
 * Maps the movie player's sound calls onto a FlashSoundSystem. A sound id is an index shared by
 * mSounds and mChannels: create_sound fills a free slot, play_sound stores the channel it got at
 * the same index, and the stop, delete and position calls look it up there. One id at a time can
 * be the stream, whose position is reported and whose end is noted in mStreamStopped. Results go
 * through FMODEventManager::checkResult, which sees failures before this code acts on them.
 */
#include "gui/flash/flashSoundHandler.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"

namespace gameswf {

FMOD_sound_handler::FMOD_sound_handler(std::unique_ptr<FlashSoundSystem> system, FMODEventManager& manager)
    : mSystem(std::move(system)), mManager(manager)
{
}

FMOD_sound_handler::FMOD_sound_handler() : FMOD_sound_handler(makeFlashSoundSystem(gFMODEventManager), gFMODEventManager)
{
}

FMOD_sound_handler::~FMOD_sound_handler()
{
   if (!mSystem)
      return;
   for (Audio::SoundHandle& s : mSounds)
      if (s)
         mManager.checkResult(mSystem->releaseSound(s));
}

bool FMOD_sound_handler::anySound() const
{
   for (const Audio::SoundHandle& s : mSounds)
      if (s)
         return true;
   return false;
}

int FMOD_sound_handler::create_sound(const void* data, int dataBytes, int, format_type format, int sampleRate,
                                     bool stereo)
{
   if (FMODEventManager::audioOff() || !mSystem || !data || dataBytes <= 0)
      return -1;
   FlashSoundCreateInfo info;
   info.length = std::uint32_t(dataBytes);
   info.channels = stereo ? 2 : 1;
   info.defaultFrequency = sampleRate;
   std::uint32_t mode = 0;
   if (format == FORMAT_NATIVE16) {
      info.format = kFlashSoundPCM16;
      mode = kFlashModeMemoryRaw;
   } else if (format == FORMAT_MP3) {
      info.format = kFlashSoundMPEG;
      info.suggestedSoundType = kFlashSoundTypeMPEG;
      mode = kFlashModeMemoryCompressed;
   } else
      return -1;
   // The lowest free slot wins: with 0 and 2 taken the new sound gets id 1, so ids come back into
   // use after delete_sound.
   int slot = 0;
   while (slot < kSlots && mSounds[std::size_t(slot)])
      ++slot;
   if (slot == kSlots)
      return -1;
   // Once no slot holds a sound, the MP3 warning may be printed again.
   if (!anySound())
      mMpegWarned = false;
   Audio::SoundHandle sound;
   const Audio::Result r = mSystem->createSound(data, mode, info, &sound);
   mManager.checkResult(r);
   if (r != Audio::Result::Ok || !sound) {
      if (format == FORMAT_MP3 && !mMpegWarned)
         Con::printWarning("Flash: MP3 sounds cannot be played here; the movie's MP3 sounds stay silent");
      mMpegWarned = mMpegWarned || format == FORMAT_MP3;
      // The slot stays free: a failed sound must not share its id with the next one.
      return -1;
   }
   mSounds[std::size_t(slot)] = sound;
   return slot;
}

void FMOD_sound_handler::play_sound(int soundId, int loopCount)
{
   if (FMODEventManager::audioOff())
      return;
   // kArmStream is a command, not an id, and lies outside 0..31, so it must be caught before the
   // validId test. Playing kArmStream and then 5 makes 5 the stream.
   if (soundId == kArmStream) {
      mStreamArmed = true;
      return;
   }
   if (mStreamArmed) {
      mStreamSoundId = soundId;
      mStreamArmed = false;
   }
   if (!validId(soundId) || !mSystem || !mSounds[std::size_t(soundId)])
      return;
   Audio::ChannelHandle channel;
   const Audio::Result r = mSystem->playSound(mSounds[std::size_t(soundId)], &channel);
   mManager.checkResult(r);
   // Stored before the result is tested, so a failed play leaves an empty handle in the slot.
   mChannels[std::size_t(soundId)] = channel;
   if (r != Audio::Result::Ok || !channel)
      return;
   mManager.checkResult(mSystem->setLoopCount(channel, loopCount));
   // The callback captures this, so the handler must outlive the channel.
   if (soundId == mStreamSoundId) {
      mStreamStopped = false;
      mManager.checkResult(mSystem->setEndCallback(channel, [this] { mStreamStopped = true; }));
   }
}

void FMOD_sound_handler::stop_sound(int soundId)
{
   if (FMODEventManager::audioOff() || !validId(soundId) || !mSystem)
      return;
   const Audio::ChannelHandle channel = mChannels[std::size_t(soundId)];
   if (channel)
      mManager.checkResult(mSystem->stop(channel));
}

void FMOD_sound_handler::delete_sound(int soundId)
{
   if (FMODEventManager::audioOff() || !validId(soundId) || !mSystem || !mSounds[std::size_t(soundId)])
      return;
   // The channel is stopped before its sound is released. Clearing both handles frees the slot and
   // keeps the next sound with this id from inheriting the old channel.
   Audio::ChannelHandle& channel = mChannels[std::size_t(soundId)];
   if (channel)
      mManager.checkResult(mSystem->stop(channel));
   channel = {};
   mManager.checkResult(mSystem->releaseSound(mSounds[std::size_t(soundId)]));
   mSounds[std::size_t(soundId)] = {};
}

int FMOD_sound_handler::get_stream_position()
{
   if (!validId(mStreamSoundId) || !mSystem)
      return 0;
   const Audio::ChannelHandle channel = mChannels[std::size_t(mStreamSoundId)];
   if (!channel)
      return 0;
   std::uint32_t ms = 0;
   mManager.checkResult(mSystem->getPosition(channel, &ms));
   return int(ms);
}

// Slots are not kept per movie, so this silences every movie playing through the handler.
void FMOD_sound_handler::stop_all_sounds()
{
   for (int id = 0; id < kSlots; ++id)
      stop_sound(id);
}

void FMOD_sound_handler::delete_all_sounds()
{
   for (int id = 0; id < kSlots; ++id)
      delete_sound(id);
}

} // namespace gameswf
