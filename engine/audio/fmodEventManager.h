#pragma once
// FMODEventManager: the game's one audio object. It starts the event system with a fixed,
// defensive sequence, keeps the twelve categories the game pauses and mixes as units, plays
// events by name (at a position, or with a script function called when the event ends),
// keeps one ambience event, fades the whole mix and updates the system and the 3-D listener
// once per pass of the main loop.
//
// Audio off: while $korub::noAudio is set, or before a successful init(), every operation
// does nothing and every query answers false or a null handle.
//
// Threads: main thread only. Script callbacks run inside update(), after the event system's
// own update, so a callback may start, stop or even shut down audio.
//
// Failure: a bad driver index calls the script function "SetFMODInitDriverIndexFailed", an
// output that cannot start calls "SetFMODInitFailedFlag"; both switch audio off. A missing
// event name in playEvent prints "FMOD - couldn't find event NAME"; other missing names are
// ignored. Seams (output, clock, listener) are set by tests and later layers.

#include "audio/eventSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FMODEventManager {
public:
   enum CategoryIndex : std::uint8_t {
      CatMaster,
      CatMusic,
      CatPauseMenu,
      CatInGame,
      CatDialogNoPause,
      CatDialogNoPauseProps,
      CatDialogPause,
      CatCombatEntryPause,
      CatCutscenes,
      CatFlashMiniGames,
      CatAgencyScreen,
      CatAmbience,
      CategoryCount
   };
   static const char* const kCategoryNames[CategoryCount];
   static constexpr const char* kMediaPath = "korub/data/sounds/ep_2/";
   static constexpr const char* kProjectFile = "korub_ep2.fev";
   static constexpr std::uint32_t kMinimumVersion = 0x00041803;
   static constexpr std::size_t kMaxNameLength = 127;

   using OutputFactory = std::function<std::unique_ptr<Audio::AudioOutput>()>;
   using Clock = std::function<std::uint32_t()>; // real-time milliseconds; unset: Platform::getRealTimeMs
   // Fills a row-major 4x4 camera transform; false when there is no camera.
   using ListenerSource = std::function<bool(float transform[16])>;

   FMODEventManager();
   ~FMODEventManager();

   // Start-up; does nothing while audio is off or already running. See the header paragraph for failures.
   void init(bool allowHardware, bool sigmaTel, int driverIndex, const char* unused, bool noAudio);
   void shutdown();
   void update();
   bool isRunning() const { return mSystem != nullptr; }

   // The started event; null while ignoring play requests, off, or when the name is unknown.
   Audio::EventHandle playEvent(const char* name, const Point3F* position = nullptr);
   // Plays at the transform's translation even while ignoring play requests; null when unknown.
   Audio::EventHandle playEventAtTransform(const char* name, const float transform[16]);
   // Stops the slot's event and starts the named one in it; the slot is null when nothing started.
   void restartEvent(const char* name, Audio::EventHandle& slot);
   void stopEventByName(const char* name);
   // Ignores null, unknown and finished handles.
   void stopEvent(Audio::EventHandle event);
   // Plays the event and calls the script function (at most 127 characters) when it ends in game.
   Audio::EventHandle playEventWithCallback(const char* name, const char* function);

   void playAmbience(const char* name);
   void startAmbience();
   void stopAmbience();
   void pauseAmbience(bool paused);
   void setAmbienceVolume(float volume);
   // The current ambience event; null when there is none or it has ended.
   Audio::EventHandle ambienceEvent() const { return mAmbience; }

   void pauseInGameCategory(bool paused) { pauseCategory(CatInGame, paused); }
   void pauseDialogPauseCategory(bool paused) { pauseCategory(CatDialogPause, paused); }
   void pauseCombatEntryCategory(bool paused) { pauseCategory(CatCombatEntryPause, paused); }
   void pauseDialogNoPausePropsCategory(bool paused) { pauseCategory(CatDialogNoPauseProps, paused); }
   void pauseCutscenesCategory(bool paused) { pauseCategory(CatCutscenes, paused); }
   void pauseFlashMiniGamesCategory(bool paused) { pauseCategory(CatFlashMiniGames, paused); }
   void pauseAgencyScreenCategory(bool paused) { pauseCategory(CatAgencyScreen, paused); }
   void pauseMusicCategory(bool paused) { pauseCategory(CatMusic, paused); }
   void muteInGameCategory(bool mute);
   void stopMusic() { stopCategory(CatMusic); }
   void stopCutscenes() { stopCategory(CatCutscenes); }
   void stopAgencyScreen() { stopCategory(CatAgencyScreen); }
   void stopFlashMiniGames() { stopCategory(CatFlashMiniGames); }
   void setSFXVolume(float volume);
   void setMusicVolume(float volume);
   void setCutsceneVolume(float volume);
   void setCategoryVolumeByName(const char* name, float volume);
   void pauseCategoryByName(const char* name, bool paused);
   void stopCategoryByName(const char* name);
   // False when the category is unknown or audio is off.
   bool isCategoryPaused(const char* name);
   // A category handle; null when off or missing from the project.
   Audio::EventCategory* category(CategoryIndex index) const;

   void setIgnorePlayRequests(bool ignore);
   void setEventsBlocked(bool blocked) { setIgnorePlayRequests(blocked); }
   bool ignoringPlayRequests() const { return mIgnorePlay; }
   void pauseXMP() {}
   void resumeXMP() {}

   void loadEventGroup(const char* name);
   void freeEventGroup(const char* name);
   void freeAllEventGroups();

   void fadeOutAll(float seconds);
   void dumpPlaying();
   bool hasSigmaTelDriver() const;
   // The event system, for plain sounds; null when off.
   Audio::EventSystem* getSystem() const;
   // Keeps a failing result as the last error.
   void checkResult(Audio::Result result);
   Audio::Result lastError() const { return mLastError; }
   // "FMOD Memory: NK alloc, NK max".
   std::string memoryReport() const;

   bool inGame() const { return mInGame; }
   void setInGame(bool inGame) { mInGame = inGame; }
   static bool audioOff();

   // Seams.
   void setOutputFactory(OutputFactory factory) { mOutputFactory = std::move(factory); }
   void setClock(Clock clock) { mClock = std::move(clock); }
   void setListenerSource(ListenerSource source) { mListenerSource = std::move(source); }
   void setMediaPath(std::string path) { mMediaPath = std::move(path); }

private:
   bool active() const { return mSystem && !audioOff(); }
   void pauseCategory(CategoryIndex index, bool paused);
   void stopCategory(CategoryIndex index);
   std::uint32_t now() const;
   void endFade();

   bool mInGame = false;
   std::unique_ptr<Audio::EventSystem> mSystem;
   Audio::EventHandle mAmbience;
   std::string mAmbienceName;
   float mAmbienceVolume = 1.0f;
   Audio::EventCategory* mCategories[CategoryCount] = {};
   bool mIgnorePlay = false;
   float mFadeDuration = -1.0f;
   std::uint32_t mFadeStart = 0;
   float mFadeStartVolume = 1.0f;
   float mFadeRestoreVolume = 1.0f; // the volume before the first of overlapping fades
   Audio::Result mLastError = Audio::Result::Ok;
   std::vector<std::string> mPendingCallbacks;

   OutputFactory mOutputFactory;
   Clock mClock;
   ListenerSource mListenerSource;
   std::string mMediaPath = kMediaPath;
};

extern FMODEventManager gFMODEventManager;

// Binds the four audio switches ($korub::noAudio, $korub::audioLiveTuning,
// $korub::audioForceSoftware, $korub::sigmaTelAudio) as bool variables, each starting false.
void bindAudioSwitches();
