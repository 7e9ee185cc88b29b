#pragma once
// Audio::EventSystem: named sound events on a software mixer. It loads one event project
// (see eventProject.h), keeps its category tree (volume, pause, mute per category, applied
// down the tree), loads and frees event groups' sound data, starts event instances (2-D or
// positioned against one listener) and plain sounds on channels, and reports finished
// instances through callbacks.
//
// Lifetime: configure the output (driver, format...), init(), load(); release() or the
// destructor closes the output. Categories live as long as the loaded project. Event and
// channel handles carry a generation: once the instance has ended and update() has run, the
// handle is stale and every call with it does nothing (queries answer false or 0).
//
// Threads: main thread only; the mixer runs on the output's thread behind its own lock.
// Callbacks run inside update(), never inside the call that ends an instance, so a callback
// may start or stop events freely.
//
// Failure: bad project lines and unreadable sound files print a console error naming the
// file (once per sound file); an event whose sounds cannot be read still starts and ends at
// once, so scripts waiting on its callback go on.

#include "audio/audioMixer.h"
#include "audio/audioOutput.h"
#include "audio/eventProject.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Audio {

enum class Result : std::uint8_t {
   Ok,
   NotInitialised,
   AlreadyInitialised,
   BadDriver,
   OutputCreateFailed, // the output could not open its buffer (try stereo)
   OutputFailed,
   FileNotFound,
   BadFile,
   EventNotFound,
   GroupNotFound,
   IgnoredFull, // no free instance slot
};
// A short text for a result, for console lines.
const char* resultText(Result r);

// Low 16 bits: slot + 1, bits 16..30: generation; 0 is none. Always a positive int32.
struct EventHandle {
   std::uint32_t v = 0;
   explicit operator bool() const { return v != 0; }
   bool operator==(const EventHandle&) const = default;
};
struct SoundHandle {
   std::uint32_t v = 0;
   explicit operator bool() const { return v != 0; }
};
struct ChannelHandle {
   VoiceId voice;
   explicit operator bool() const { return bool(voice); }
};

enum class EventCallbackType : std::uint8_t { Finished = 4 };
using EventCallback = std::function<void(EventHandle, EventCallbackType)>;

class EventSystem;

class EventCategory {
public:
   const std::string& name() const { return mName; } // last part of the path; "master" for the root
   const std::string& path() const { return mPath; } // "" for the root
   EventCategory* parent() const { return mParent; }
   const std::vector<EventCategory*>& children() const { return mChildren; }
   float volume() const { return mVolume; }
   // Clamped to 0..1; takes effect at the next update.
   void setVolume(float volume);
   bool paused() const { return mPaused; }
   void setPaused(bool paused) { mPaused = paused; }
   bool muted() const { return mMuted; }
   void setMute(bool mute) { mMuted = mute; }
   // True when this is ancestor or ancestor's descendant.
   bool isWithin(const EventCategory* ancestor) const;

private:
   friend class EventSystem;
   std::string mName, mPath;
   EventCategory* mParent = nullptr;
   std::vector<EventCategory*> mChildren;
   float mVolume = 1.0f;
   bool mPaused = false;
   bool mMuted = false;
};

struct EventInfo {
   std::string name; // last part of the path
   std::string path;
   std::uint32_t instancesActive = 0;
   std::uint32_t channelsPlaying = 0;
};

struct MemoryStats {
   std::size_t currentBytes = 0;
   std::size_t peakBytes = 0;
};

class EventSystem {
public:
   static constexpr std::uint32_t kVersion = 0x00050000;
   static constexpr std::uint32_t kMaxInstances = 1024;

   explicit EventSystem(std::unique_ptr<AudioOutput> output);
   ~EventSystem();
   EventSystem(const EventSystem&) = delete;
   EventSystem& operator=(const EventSystem&) = delete;

   std::uint32_t version() const { return kVersion; }

   // Output set-up, before init().
   int driverCount() const { return mOutput->driverCount(); }
   std::string driverName(int index) const { return mOutput->driverName(index); }
   // BadDriver when the output refuses the index.
   Result setDriver(int index);
   DriverCaps driverCaps(int index) const { return mOutput->driverCaps(index); }
   void setSpeakerMode(SpeakerMode mode) { mOutput->setSpeakerMode(mode); }
   void setBufferSize(std::uint32_t frames, int count) { mOutput->setBufferSize(frames, count); }
   SoftwareFormat softwareFormat() const { return mOutput->softwareFormat(); }
   void setSoftwareFormat(const SoftwareFormat& format) { mOutput->setSoftwareFormat(format); }
   // Every voice is mixed in software; the limits are kept only to be read back.
   void setHardwareChannels(int min2d, int max2d, int min3d, int max3d);
   int hardwareChannelLimit() const { return mHardwareMax; }

   // Opens the output with a mixer of maxChannels voices. OutputCreateFailed when the output
   // cannot open (the caller may retry in stereo).
   Result init(std::uint32_t maxChannels);
   bool isInitialised() const { return mMixer != nullptr; }
   // Stops everything, closes the output and forgets the project.
   void release();

   // Folder (with a trailing "/") in front of the project and sound file names.
   void setMediaPath(std::string path) { mMediaPath = std::move(path); }
   // Reads and parses the project; FileNotFound or BadFile when nothing could be used.
   Result load(const std::string& fileName);
   // Loads a project from text (the media path still applies to its sound files).
   Result loadFromText(std::string_view text, std::string_view fileName);
   const std::string& projectName() const { return mProjectName; }

   // "master" or a path below it ("ingame/dialog_pause"); null when unknown.
   EventCategory* category(std::string_view path);
   EventCategory* masterCategory() { return mCategories.empty() ? nullptr : mCategories.front().get(); }

   // Groups: a path prefix of events ("korub_ep2/permanent/Global"). GroupNotFound when no event lies in it.
   Result loadGroup(std::string_view path);
   // Stops the group's events and drops their sound data.
   Result freeGroup(std::string_view path);
   // Top-level groups of the project ("korub_ep2/permanent").
   std::vector<std::string> topLevelGroups() const;

   // Starts an instance of the named event, positioned when position is given. Null handle
   // (and why in result) when the event does not exist or no instance slot is free.
   EventHandle play(std::string_view path, const Point3F* position = nullptr, Result* result = nullptr);
   bool eventExists(std::string_view path) const;
   // Stops immediately; false for a stale or ended handle.
   bool stop(EventHandle h);
   // Stops every playing instance of the named event; false when none played.
   bool stopByName(std::string_view path);
   void stopCategory(const EventCategory* category);
   bool isPlaying(EventHandle h) const;
   void setPaused(EventHandle h, bool paused);
   bool paused(EventHandle h) const;
   // Clamped to 0..1.
   void setVolume(EventHandle h, float volume);
   float volume(EventHandle h) const;
   void setPosition(EventHandle h, const Point3F& position);
   // Replaces the instance's callback; called once with Finished when it ends.
   void setCallback(EventHandle h, EventCallback callback);
   // Last part of the instance's event path; "" for a stale handle.
   std::string eventName(EventHandle h) const;
   // Events whose category is exactly this one, in project order.
   std::vector<EventInfo> eventsInCategory(const EventCategory* category) const;

   // Listener: right-handed, forward and up need not be normalised.
   void setListener(const Point3F& position, const Point3F& velocity, const Point3F& forward, const Point3F& up);

   // Once per frame: applies volumes, pauses and positions to the voices, ends finished
   // instances and runs their callbacks.
   void update();

   // Plain sounds for the movie player: 16-bit PCM copied from memory.
   SoundHandle createSound(const std::int16_t* samples, std::uint32_t frames, std::uint16_t channels,
                           std::uint32_t sampleRate);
   void releaseSound(SoundHandle sound);
   // loopCount: extra passes, -1 forever. Null when the sound is unknown or no voice is free.
   ChannelHandle playSound(SoundHandle sound, std::int32_t loopCount = 0);
   void stopChannel(ChannelHandle channel) const;
   bool isChannelPlaying(ChannelHandle channel) const;
   std::uint32_t channelPositionMs(ChannelHandle channel) const;
   void setChannelLoopCount(ChannelHandle channel, std::int32_t loopCount) const;
   // Called once from update() when the channel ends by itself or is stopped.
   void setChannelCallback(ChannelHandle channel, std::function<void(ChannelHandle)> callback);

   MemoryStats memoryStats() const { return mMemory; }
   AudioMixer* mixer() { return mMixer.get(); }

private:
   struct EventDef {
      EventDesc desc;
      EventCategory* category = nullptr;
      std::vector<std::shared_ptr<const SoundData>> sounds; // per desc.sounds entry, null until loaded
      std::uint32_t nextSound = 0;
   };
   enum class InstanceState : std::uint8_t { Free, Playing, Ended };
   struct Instance {
      InstanceState state = InstanceState::Free;
      std::uint16_t generation = 0;
      std::uint32_t def = 0;
      std::uint64_t serial = 0; // start order, for stealing the oldest
      VoiceId voice;
      float volume = 1.0f;
      bool paused = false;
      bool positioned = false;
      Point3F position;
      EventCallback callback;
   };
   struct ChannelWatch {
      ChannelHandle channel;
      std::function<void(ChannelHandle)> callback;
   };

   const EventDef* findDef(std::string_view path) const;
   Instance* findInstance(EventHandle h);
   const Instance* findInstance(EventHandle h) const;
   EventHandle handleOf(std::uint32_t slot) const;
   void endInstance(Instance& inst);
   std::shared_ptr<const SoundData> loadSound(const std::string& file);
   void loadDefSounds(EventDef& def);
   void dropUnusedSounds();
   void computeGains(const Instance& inst, float& left, float& right, bool& paused) const;
   void buildCategories(const EventProjectDesc& desc);

   std::unique_ptr<AudioOutput> mOutput;
   std::unique_ptr<AudioMixer> mMixer;
   std::string mMediaPath;
   std::string mProjectName;
   std::vector<std::unique_ptr<EventCategory>> mCategories; // [0] is master
   std::vector<EventDef> mDefs;
   std::map<std::string, std::uint32_t, std::less<>> mDefIndex;
   std::map<std::string, std::shared_ptr<const SoundData>, std::less<>> mSoundCache;
   std::map<std::string, bool, std::less<>> mBadSounds; // reported once each
   std::vector<Instance> mInstances;
   std::uint64_t mSerial = 0;
   std::map<std::uint32_t, std::shared_ptr<const SoundData>> mPlainSounds;
   std::uint32_t mNextPlainSound = 1;
   std::vector<ChannelWatch> mChannelWatches;
   Point3F mListenerPos, mListenerForward{0, 1, 0}, mListenerUp{0, 0, 1};
   int mHardwareMax = 0;
   MemoryStats mMemory;
};

} // namespace Audio
