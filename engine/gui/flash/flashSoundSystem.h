#pragma once
// What the Flash sound handler asks of the audio layer: FMOD-style sound creation from
// memory with a creation-info record, channels with a loop count, an end callback, a position
// and a stop. The real one (makeFlashSoundSystem) plays on the event system of the game's
// FMODEventManager; tests put a recording one in its place.
//
// Main thread only. Every call answers an Audio::Result; a stale sound or channel handle
// answers Ok and does nothing. The real system reads the event system at each call, so it
// never holds one that audio shutdown has deleted. It has no MPEG decoder: such sounds are
// refused (BadFile).

#include "audio/eventSystem.h"

#include <cstdint>
#include <functional>
#include <memory>

class FMODEventManager;

namespace gameswf {

// The sound formats and types of the creation info, and the creation modes.
enum FlashSoundFormat : std::int32_t { kFlashSoundPCM16 = 2, kFlashSoundMPEG = 10 };
inline constexpr std::int32_t kFlashSoundTypeMPEG = 13;
inline constexpr std::uint32_t kFlashModeMemoryRaw = 0x1800;        // open from memory, raw
inline constexpr std::uint32_t kFlashModeMemoryCompressed = 0xA00;  // open from memory, keep compressed

struct FlashSoundCreateInfo {
   std::int32_t size = 108;
   std::uint32_t length = 0;        // bytes of data
   std::int32_t channels = 1;
   std::int32_t defaultFrequency = 0; // Hz
   std::int32_t format = 0;         // FlashSoundFormat
   std::int32_t suggestedSoundType = 0;
};

class FlashSoundSystem {
public:
   virtual ~FlashSoundSystem() = default;
   // A sound from info.length bytes at data; *out stays null on failure.
   virtual Audio::Result createSound(const void* data, std::uint32_t mode, const FlashSoundCreateInfo& info,
                                     Audio::SoundHandle* out) = 0;
   // Plays on any free channel, not paused; *out stays null on failure.
   virtual Audio::Result playSound(Audio::SoundHandle sound, Audio::ChannelHandle* out) = 0;
   virtual Audio::Result setLoopCount(Audio::ChannelHandle channel, std::int32_t loops) = 0;
   // Runs once when the channel ends (from the audio update, on the main thread).
   virtual Audio::Result setEndCallback(Audio::ChannelHandle channel, std::function<void()> callback) = 0;
   virtual Audio::Result getPosition(Audio::ChannelHandle channel, std::uint32_t* ms) = 0;
   virtual Audio::Result stop(Audio::ChannelHandle channel) = 0;
   virtual Audio::Result releaseSound(Audio::SoundHandle sound) = 0;
};

// The system on manager's event system; null when audio never started.
std::unique_ptr<FlashSoundSystem> makeFlashSoundSystem(FMODEventManager& manager);

} // namespace gameswf
