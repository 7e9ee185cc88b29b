/*
 * Starts the event system once and then passes play, stop, mix and group requests to it; most
 * operations first test active(), so they do nothing before a successful init or while audio is
 * switched off. init builds the system in a local pointer and publishes it in mSystem only after
 * the output has started, along with category pointers that shutdown clears again. update drives
 * what happens over time: it runs the system, hands the names of finished events' script functions
 * to the console, moves the listener and advances a fade.
 */
#include "audio/fmodEventManager.h"

#include "audio/sdlAudioOutput.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "platformSDL/platform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

FMODEventManager gFMODEventManager;

namespace {

constexpr const char* kNoAudio = "$korub::noAudio";
constexpr const char* kLiveTuning = "$korub::audioLiveTuning";
constexpr const char* kForceSoftware = "$korub::audioForceSoftware";
constexpr const char* kSigmaTel = "$korub::sigmaTelAudio";
constexpr const char* kSkyRain = "korub_ep2/permanent/Global/fe_flash/fe_flash_skyrain";

// The audio switches; scripts reach them once bindAudioSwitches has run.
bool gNoAudio = false;
bool gLiveTuning = false;
bool gForceSoftware = false;
bool gSigmaTel = false;

float clamp01(float v)
{
   return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// "a/b/wind" gives "wind"; a path without a slash comes back whole, and one ending in a slash
// gives an empty string.
std::string lastPathPart(std::string_view path)
{
   const std::size_t slash = path.rfind('/');
   return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
   // The sizes are compared first because std::equal reads as many characters from b as a has. The
   // lambda takes unsigned char since std::tolower is undefined for most negative values, which a
   // plain char may hold.
   return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
             return std::tolower(x) == std::tolower(y);
          });
}

} // namespace

// The order must match CategoryIndex: init stores the category found under name i in
// mCategories[i], so moving an entry in one list only would make calls act on the wrong category.
const char* const FMODEventManager::kCategoryNames[CategoryCount] = {
    "master",
    "music",
    "pause_menu",
    "ingame",
    "ingame/dialog_nopause",
    "ingame/dialog_nopause/props",
    "ingame/dialog_pause",
    "ingame/dialog_pause/combatentry_pause",
    "cutscenes",
    "flash_minigames",
    "agency_screen",
    "ambience",
};

FMODEventManager::FMODEventManager() = default;
FMODEventManager::~FMODEventManager() = default;

// Reads the switch alone, not whether a system exists. A failed driver choice or output start sets
// the same switch, so later init calls return at once until it is cleared.
bool FMODEventManager::audioOff()
{
   return gNoAudio;
}

void bindAudioSwitches()
{
   const std::pair<const char*, bool*> switches[] = {
       {kNoAudio, &gNoAudio}, {kLiveTuning, &gLiveTuning}, {kForceSoftware, &gForceSoftware}, {kSigmaTel, &gSigmaTel}};
   // Clearing each flag also undoes a switch-off made by an earlier init, so binding belongs
   // before start-up.
   for (auto [name, flag] : switches) {
      *flag = false;
      Con::bindVariable(name, TypeBool, flag);
   }
}

std::uint32_t FMODEventManager::now() const
{
   if (mClock)
      return mClock();
   return Platform::getRealTimeMs();
}

void FMODEventManager::init(bool allowHardware, bool sigmaTel, int driverIndex, const char*, bool noAudio)
{
   using namespace Audio;
   // The argument can only switch audio off; false leaves an earlier switch-off in force.
   if (noAudio)
      gNoAudio = true;
   if (audioOff() || mSystem)
      return;

   // Held locally until start-up succeeds: each early return below destroys it and leaves mSystem
   // null, which keeps active() false.
   auto system = std::make_unique<EventSystem>(mOutputFactory ? mOutputFactory() : std::make_unique<SdlAudioOutput>());
   // Too old a version ends start-up without a script call and without setting gNoAudio.
   if (system->version() < kMinimumVersion)
      return;

   const int drivers = system->driverCount();
   int driver = 0;
   // An index of -1 asks for the default and takes the else branch to driver 0. With two drivers,
   // 0 and 1 are tried while 2 or -5 fails; with no drivers the index is ignored.
   if (drivers > 0 && driverIndex != -1) {
      if (driverIndex < 0 || driverIndex >= drivers || system->setDriver(driverIndex) != Result::Ok) {
         Con::callFunction("SetFMODInitDriverIndexFailed");
         gNoAudio = true;
         return;
      }
      driver = driverIndex;
   }
   else
      system->setDriver(0);

   // The capabilities belong to the driver chosen above, and the settings derived from them must
   // be in place before system->init opens the output.
   const DriverCaps caps = system->driverCaps(driver);
   system->setSpeakerMode(caps.speakerMode);
   // Ten buffers of 1024 frames hold 10240 frames, about 213 ms at 48 kHz, trading latency for
   // protection against dropouts.
   if (caps.hardwareEmulated)
      system->setBufferSize(1024, 10);
   const SoftwareFormat format = system->softwareFormat();
   if (gForceSoftware || !allowHardware)
      system->setHardwareChannels(0, 0, 0, 0);
   if (gSigmaTel || sigmaTel) {
      system->setHardwareChannels(0, 0, 0, 0);
      // Working on a copy of the current format keeps its sample rate; just the sample type and
      // the two channel counts change.
      SoftwareFormat floatFormat = format;
      floatFormat.format = SampleFormat::Float32;
      floatFormat.outputChannels = 0;
      floatFormat.inputChannels = 0;
      system->setSoftwareFormat(floatFormat);
   }

   Result result = system->init(256);
   // This error alone earns a second attempt, in stereo, for outputs that cannot open in the
   // driver's speaker mode. Other errors, and a failed retry, go on to the failure branch.
   if (result == Result::OutputCreateFailed) {
      system->setSpeakerMode(SpeakerMode::Stereo);
      result = system->init(256);
   }
   if (result != Result::Ok) {
      Con::callFunction("SetFMODInitFailedFlag");
      gNoAudio = true;
      return;
   }

   // The path is set before load because kProjectFile is a bare file name. Categories are looked
   // up after load, and a name the project lacks leaves a null entry, which is why users of
   // mCategories test for null.
   system->setMediaPath(mMediaPath);
   system->load(kProjectFile);
   for (int i = 0; i < CategoryCount; ++i)
      mCategories[i] = system->category(kCategoryNames[i]);
   mSystem = std::move(system);
   // Live tuning ($korub::audioLiveTuning) needs the sound designers' network tool, which
   // this layer does not have: the switch has no effect.
}

void FMODEventManager::shutdown()
{
   // Category pointers and the ambience handle refer to this system, so they are cleared along
   // with it. mInGame, the media path and the output, clock and listener hooks survive for the
   // next init.
   mSystem.reset();
   std::fill(std::begin(mCategories), std::end(mCategories), nullptr);
   mAmbience = {};
   mAmbienceName.clear();
   mIgnorePlay = false;
   mFadeDuration = -1.0f;
   mPendingCallbacks.clear();
}

void FMODEventManager::update()
{
   if (!active())
      return;
   mSystem->update();
   if (!mPendingCallbacks.empty()) {
      // A script function may start events or shut audio down, and both can change
      // mPendingCallbacks. Swapping into a local list keeps the loop's iterators valid; names
      // queued meanwhile wait for the next pass.
      std::vector<std::string> calls;
      calls.swap(mPendingCallbacks);
      for (const std::string& fn : calls) {
         if (!active())
            break; // a callback shut audio down: the other events went with it
         // Outside the game the name is dropped, not kept for later.
         if (mInGame)
            Con::callFunction(fn.c_str());
      }
      if (!active())
         return;
   }
   float m[16];
   // Without a source, or when it reports no camera, the listener stays where it was last put.
   if (mListenerSource && mListenerSource(m)) {
      // Row-major: the translation is the last column, the axes the columns.
      mSystem->setListener({m[3], m[7], m[11]}, {}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]});
   }
   if (mFadeDuration >= 0.0f && mCategories[CatMaster]) {
      // Unsigned subtraction survives the wrap of the millisecond counter: a start of 0xFFFFFF00
      // and a present time of 0x100 give 512 ms.
      const float elapsed = float(std::uint32_t(now() - mFadeStart)) / 1000.0f;
      if (elapsed > mFadeDuration)
         endFade();
      else
         mCategories[CatMaster]->setVolume(mFadeStartVolume * (1.0f - elapsed / mFadeDuration));
   }
}

// The caller must have checked the system and the master category. Events are stopped before the
// volume returns, otherwise they would be heard again at full level.
void FMODEventManager::endFade()
{
   mFadeDuration = -1.0f;
   mSystem->stopCategory(mCategories[CatMaster]);
   mCategories[CatMaster]->setVolume(mFadeRestoreVolume);
}

void FMODEventManager::fadeOutAll(float seconds)
{
   if (!active() || !mCategories[CatMaster])
      return;
   // Example: one second into a 4 second fade from 1.0, a second call reads 0.75 and ramps down
   // from there, yet still restores 1.0 at the end.
   const float current = mCategories[CatMaster]->volume();
   // Overlapping fades ramp from where the mix is now but give back the volume from before the first.
   mFadeRestoreVolume = mFadeDuration >= 0.0f ? mFadeRestoreVolume : current;
   mFadeStartVolume = current;
   mFadeStart = now();
   // The negated test also catches NaN, so NaN, zero and negative times all stop the mix at once.
   if (!(seconds > 0.0f)) {
      endFade();
      return;
   }
   mFadeDuration = seconds;
}

Audio::EventHandle FMODEventManager::playEvent(const char* name, const Point3F* position)
{
   if (!active() || mIgnorePlay || !name)
      return {};
   Audio::Result result = Audio::Result::Ok;
   const Audio::EventHandle h = mSystem->play(name, position, &result);
   if (result == Audio::Result::EventNotFound)
      Con::printError("FMOD - couldn't find event %s", name);
   return h;
}

Audio::EventHandle FMODEventManager::playEventAtTransform(const char* name, const float transform[16])
{
   if (!active() || !name || !transform)
      return {};
   // Elements 3, 7 and 11 are the translation of a row-major matrix. Unlike playEvent, an unknown
   // name prints no message here.
   const Point3F position{transform[3], transform[7], transform[11]};
   return mSystem->play(name, &position);
}

// While play requests are ignored the slot's old event plays on; otherwise it is stopped even if
// the new name proves unknown.
void FMODEventManager::restartEvent(const char* name, Audio::EventHandle& slot)
{
   if (!active() || mIgnorePlay || !name)
      return;
   mSystem->stop(slot);
   slot = mSystem->play(name);
}

void FMODEventManager::stopEventByName(const char* name)
{
   // The sky rain event is exempt from stopping by name. The match is on the exact full path, and
   // stopping it by handle or by category is not prevented here.
   if (!active() || !name || std::strcmp(name, kSkyRain) == 0)
      return;
   mSystem->stopByName(name);
}

void FMODEventManager::stopEvent(Audio::EventHandle event)
{
   if (active())
      mSystem->stop(event);
}

Audio::EventHandle FMODEventManager::playEventWithCallback(const char* name, const char* function)
{
   const Audio::EventHandle h = playEvent(name);
   if (!h || !function)
      return h;
   // The name is copied because the caller's text may be gone by the time the event ends. The
   // lambda merely queues it, so script runs from update and not inside the event system's own
   // callback.
   std::string callback(function, std::min(std::strlen(function), kMaxNameLength));
   mSystem->setCallback(h, [this, callback](Audio::EventHandle, Audio::EventCallbackType type) {
      if (type == Audio::EventCallbackType::Finished)
         mPendingCallbacks.push_back(callback);
   });
   return h;
}

void FMODEventManager::playAmbience(const char* name)
{
   if (!active() || !name)
      return;
   const std::string requested(name, std::min(std::strlen(name), kMaxNameLength));
   // The same ambience (any case, any folder) goes on; a stopped one starts again.
   if (mSystem->isPlaying(mAmbience) && equalsNoCase(mSystem->eventName(mAmbience), lastPathPart(requested)))
      return;
   // Reached for a different ambience or one that has ended. An unknown name empties
   // mAmbienceName, so startAmbience then does nothing, and the volume returns to 1 instead of
   // carrying over an earlier adjustment. Ignored play requests do not block ambience.
   mSystem->stop(mAmbience);
   mAmbience = mSystem->play(name);
   mAmbienceName = mAmbience ? name : "";
   mAmbienceVolume = 1.0f;
}

// Restarts the remembered ambience from a new event, even if the old one still plays, so the saved
// volume has to be applied again. stopAmbience keeps the name for this purpose.
void FMODEventManager::startAmbience()
{
   if (!active() || mAmbienceName.empty())
      return;
   mSystem->stop(mAmbience);
   mAmbience = mSystem->play(mAmbienceName);
   mSystem->setVolume(mAmbience, mAmbienceVolume);
}

void FMODEventManager::stopAmbience()
{
   if (active())
      mSystem->stop(mAmbience);
}

void FMODEventManager::pauseAmbience(bool paused)
{
   if (!active())
      return;
   // The remembered event is paused directly; the category call extends the pause to other events
   // in the ambience category.
   mSystem->setPaused(mAmbience, paused);
   pauseCategory(CatAmbience, paused);
}

void FMODEventManager::setAmbienceVolume(float volume)
{
   if (!active())
      return;
   // Saved even when no ambience is playing, so startAmbience can apply it later.
   mAmbienceVolume = clamp01(volume);
   mSystem->setVolume(mAmbience, mAmbienceVolume);
}

Audio::EventCategory* FMODEventManager::category(CategoryIndex index) const
{
   // The range test also turns CategoryCount itself into null.
   return active() && index < CategoryCount ? mCategories[index] : nullptr;
}

void FMODEventManager::pauseCategory(CategoryIndex index, bool paused)
{
   if (Audio::EventCategory* c = category(index))
      c->setPaused(paused);
}

void FMODEventManager::stopCategory(CategoryIndex index)
{
   if (Audio::EventCategory* c = category(index))
      mSystem->stopCategory(c);
}

void FMODEventManager::muteInGameCategory(bool mute)
{
   if (Audio::EventCategory* c = category(CatInGame))
      c->setMute(mute);
}

void FMODEventManager::setSFXVolume(float volume)
{
   if (!active())
      return;
   volume = clamp01(volume);
   // Master, music and cutscenes are left alone. The dialog categories are not listed either;
   // their names place them under "ingame".
   for (CategoryIndex i : {CatInGame, CatAmbience, CatPauseMenu, CatAgencyScreen, CatFlashMiniGames})
      if (mCategories[i])
         mCategories[i]->setVolume(volume);
}

void FMODEventManager::setMusicVolume(float volume)
{
   if (!active())
      return;
   volume = clamp01(volume);
   if (mCategories[CatMusic])
      mCategories[CatMusic]->setVolume(volume);
   // The slider category has no CategoryIndex, so it is looked up by name on each call and given
   // the same level.
   if (Audio::EventCategory* slider = mSystem->category("music_slider"))
      slider->setVolume(volume);
}

void FMODEventManager::setCutsceneVolume(float volume)
{
   if (!active())
      return;
   volume = clamp01(volume);
   if (mCategories[CatCutscenes])
      mCategories[CatCutscenes]->setVolume(volume);
   if (Audio::EventCategory* slider = mSystem->category("cutscene_slider"))
      slider->setVolume(volume);
}

void FMODEventManager::setCategoryVolumeByName(const char* name, float volume)
{
   if (!active() || !name)
      return;
   if (Audio::EventCategory* c = mSystem->category(name))
      c->setVolume(clamp01(volume));
}

void FMODEventManager::pauseCategoryByName(const char* name, bool paused)
{
   if (!active() || !name)
      return;
   if (Audio::EventCategory* c = mSystem->category(name))
      c->setPaused(paused);
}

void FMODEventManager::stopCategoryByName(const char* name)
{
   if (!active() || !name)
      return;
   mSystem->stopCategory(mSystem->category(name));
}

bool FMODEventManager::isCategoryPaused(const char* name)
{
   if (!active() || !name)
      return false;
   const Audio::EventCategory* c = mSystem->category(name);
   return c && c->paused();
}

void FMODEventManager::setIgnorePlayRequests(bool ignore)
{
   // A request made before init is dropped, and shutdown resets the flag, so it must be set again
   // after a restart.
   if (active())
      mIgnorePlay = ignore;
}

void FMODEventManager::loadEventGroup(const char* name)
{
   if (!active() || !name)
      return;
   Con::printMessage("about to load event group %s", name);
   mSystem->loadGroup(name);
}

void FMODEventManager::freeEventGroup(const char* name)
{
   if (active() && name)
      mSystem->freeGroup(name);
}

void FMODEventManager::freeAllEventGroups()
{
   if (!active())
      return;
   // Playing events are stopped before the groups they belong to are freed. The ambience name is
   // forgotten too, so startAmbience cannot ask for an event from a freed group.
   mSystem->stopCategory(mCategories[CatMaster]);
   for (const std::string& group : mSystem->topLevelGroups())
      mSystem->freeGroup(group);
   mAmbience = {};
   mAmbienceName.clear();
}

namespace {
// Walks the category tree depth first, printing a parent's events before its children's. Either
// count is enough for a line, since an event instance can be active with no channel playing.
void dumpCategory(const Audio::EventSystem& system, const Audio::EventCategory* category)
{
   for (const Audio::EventInfo& info : system.eventsInCategory(category))
      if (info.channelsPlaying || info.instancesActive)
         Con::printMessage("%s   channelsplaying: %d   instances active: %d", info.name.c_str(),
                           int(info.channelsPlaying), int(info.instancesActive));
   for (const Audio::EventCategory* child : category->children())
      dumpCategory(system, child);
}
} // namespace

void FMODEventManager::dumpPlaying()
{
   if (active() && mCategories[CatMaster])
      dumpCategory(*mSystem, mCategories[CatMaster]);
}

bool FMODEventManager::hasSigmaTelDriver() const
{
   if (!active())
      return false;
   for (int i = 0; i < mSystem->driverCount(); ++i) {
      std::string name = mSystem->driverName(i).substr(0, 255);
      // An empty driver name ends the search, even if more drivers follow.
      if (name.empty())
         break;
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      if (name.find("SIGMATEL") != std::string::npos)
         return true;
   }
   return false;
}

Audio::EventSystem* FMODEventManager::getSystem() const
{
   return active() ? mSystem.get() : nullptr;
}

// A later Ok does not clear the stored error; it stays until another failure replaces it.
void FMODEventManager::checkResult(Audio::Result result)
{
   if (active() && result != Audio::Result::Ok)
      mLastError = result;
}

std::string FMODEventManager::memoryReport() const
{
   // Tests mSystem and not active(), so figures are still given while the switch is off but the
   // system exists; without a system both are 0. Division rounds down: 1535 bytes show as 1K.
   const Audio::MemoryStats stats = mSystem ? mSystem->memoryStats() : Audio::MemoryStats{};
   char text[128];
   std::snprintf(text, sizeof text, "FMOD Memory: %dK alloc, %dK max", int(stats.currentBytes / 1024),
                 int(stats.peakBytes / 1024));
   return text;
}
