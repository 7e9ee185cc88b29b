/*
 * Tests the audio manager mostly through the script functions that the game calls, and looks at
 * the results through the event system below it. The manager is one global object, so the fixture
 * shuts it down and resets its switches around each test. It also replaces the output, the clock
 * and the media folder, which lets a test choose how start-up fails, step time by hand and read
 * the samples. FMODInit must run before a test uses sys() or mOut, since both exist only while
 * audio runs.
 */
#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"

#include "audioFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace AudioTest;

constexpr const char* kWood = "korub_ep2/permanent/Global/footfall_wood";
constexpr const char* kSkyRain = "korub_ep2/permanent/Global/fe_flash/fe_flash_skyrain";
constexpr const char* kSwamp = "korub_ep2/permanent/Ambience/swamp_night";
constexpr const char* kCity = "korub_ep2/permanent/Ambience/city_day";
constexpr const char* kTheme = "korub_ep2/permanent/Music_Score/theme";
constexpr const char* kLine = "korub_ep2/permanent/Global/dialog_line";
constexpr const char* kClick = "korub_ep2/permanent/Global/click";

// Builds the project from the manager's own category names, so that the start-up test finds each
// of them. The category master is left out because it exists without being declared.
std::string projectText()
{
   std::string text = "fev 1\nproject korub_ep2\n";
   for (const char* c : FMODEventManager::kCategoryNames)
      if (std::string(c) != "master")
         text += std::string("category ") + c + "\n";
   // These three categories are added by hand. The wood footstep is the only event with a
   // position, and the dialog line is the only one that ends by itself; the others loop until
   // something stops them.
   text += "category music_slider\ncategory cutscene_slider\ncategory agency_screen\n"
           "event korub_ep2/permanent/Global/footfall_wood sound=dc.wav category=ingame loop=1 mode=3d min=1 max=50\n"
           "event korub_ep2/permanent/Global/fe_flash/fe_flash_skyrain sound=dc.wav category=flash_minigames loop=1\n"
           "event korub_ep2/permanent/Global/click sound=dc.wav category=pause_menu loop=1\n"
           "event korub_ep2/permanent/Global/dialog_line sound=short.wav category=ingame/dialog_pause\n"
           "event korub_ep2/permanent/Ambience/swamp_night sound=dc.wav category=ambience loop=1\n"
           "event korub_ep2/permanent/Ambience/city_day sound=dc.wav category=ambience loop=1\n"
           "event korub_ep2/permanent/Music_Score/theme sound=dc.wav category=music loop=1\n"
           "event korub_ep2/permanent/cutscenes/intro sound=dc.wav category=cutscenes loop=1\n"
           "event korub_ep2/agency/desk sound=dc.wav category=agency_screen loop=1\n";
   return text;
}

class FMODEventManagerTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      writeText(mDir.path() / "korub_ep2.fev", projectText());
      writeWav(mDir.path() / "dc.wav", makeSound(0.5f, 0.5f));
      writeWav(mDir.path() / "short.wav", makeSound(0.5f, 0.01f));
      bindAudioSwitches();
      // An earlier test may have left the global manager running, so it is shut down before its
      // folder, output and clock are replaced.
      mgr().shutdown();
      mgr().setInGame(false);
      mgr().setMediaPath(mDir.str());
      // Runs when the manager starts its output, so a test has to fill mSetup before it calls
      // FMODInit. Each start makes a new output and points mOut at it.
      mgr().setOutputFactory([this] {
         ++mOutputsMade;
         auto out = std::make_unique<Audio::RecordingOutput>(mSetup);
         mOut = out.get();
         return out;
      });
      // Time moves only when a test changes mNow, which makes fades exact.
      mgr().setClock([this] { return mNow; });
   }
   void TearDown() override
   {
      // The output is destroyed before the hooks are taken away. The factory and the clock capture
      // this fixture, so leaving them in the global manager would leave them pointing at a dead
      // object.
      mgr().shutdown();
      mgr().setInGame(false);
      mgr().setOutputFactory(nullptr);
      mgr().setClock(nullptr);
      mgr().setListenerSource(nullptr);
      mgr().setMediaPath(FMODEventManager::kMediaPath);
      // Failed start-ups switch audio off through a script variable; resetting it here keeps that
      // from reaching the next test.
      bindAudioSwitches();
   }

   static FMODEventManager& mgr() { return gFMODEventManager; }
   // Dereferences the manager's system, so it may be called only while audio is running.
   Audio::EventSystem& sys() { return *mgr().getSystem(); }
   // Script handles are decimal text; the number is the handle value itself.
   bool playing(const std::string& id) { return sys().isPlaying(Audio::EventHandle{std::uint32_t(std::stoul(id))}); }
   float volume(const char* category) { return sys().category(category)->volume(); }

   // One update, a block for the gain ramp, then the peak of the next block per side.
   std::pair<int, int> level()
   {
      // The manager passes changed settings on in this update, the first block carries the gain
      // ramp, and the second is the one measured.
      mgr().update();
      mOut->render(256);
      mOut->clearSamples();
      mOut->render(256);
      return {peak(mOut->samples(), 0), peak(mOut->samples(), 1)};
   }

   TempFolder mDir;
   Audio::RecordingOutput::Setup mSetup;
   // Belongs to the manager's output and dangles after a shutdown until the next start replaces
   // it.
   Audio::RecordingOutput* mOut = nullptr;
   int mOutputsMade = 0;
   // A script function must be registered to be seen. The last name is as long as the manager
   // allows, so that an overlong callback name still lands on it after being cut.
   ScriptCallRecorder mScripts{{"SetFMODInitDriverIndexFailed", "SetFMODInitFailedFlag", "onLineA", "onLineB", "onLine",
                                "onA", "onB", "never", std::string(FMODEventManager::kMaxNameLength, 'f')}};
   std::uint32_t mNow = 1000;
};

// One start-up run: args is the script call, opens holds the results of successive opens of the
// output, and log is the exact list of calls expected on it.
struct StartUp {
   const char* name;
   bool emulated;
   std::vector<const char*> args;
   std::deque<Audio::OpenResult> opens;
   std::vector<std::string> log;
};

void PrintTo(const StartUp& c, std::ostream* os)
{
   *os << c.name;
}

class FMODStartUp : public FMODEventManagerTest, public ::testing::WithParamInterface<StartUp> {};

TEST_P(FMODStartUp, RunsTheSequenceInOrder)
{
   // These must be set before the script call, because the output is created inside it.
   mSetup.caps.hardwareEmulated = GetParam().emulated;
   mSetup.caps.speakerMode = Audio::SpeakerMode::Mono;
   mSetup.openResults = GetParam().opens;
   callScript(GetParam().args);
   ASSERT_TRUE(mgr().isRunning());
   // The whole log is compared, so an extra, lost or reordered step fails too.
   EXPECT_EQ(mOut->log(), GetParam().log);
   for (int i = 0; i < FMODEventManager::CategoryCount; ++i)
      EXPECT_NE(mgr().category(FMODEventManager::CategoryIndex(i)), nullptr) << FMODEventManager::kCategoryNames[i];
   // The recorder knows both failure functions, so an empty list means that neither was called.
   EXPECT_TRUE(mScripts.calls.empty());
   EXPECT_EQ(sys().hardwareChannelLimit(), 0);
}

// An empty opens list means that opening succeeds. The emulated case adds a buffer size before the
// format query and a fixed format after it, both ahead of open. In the retry case the first open
// cannot create its buffer, so the speaker mode changes to 2 and open runs once more without
// repeating the earlier steps.
INSTANTIATE_TEST_SUITE_P(
    Cases, FMODStartUp,
    ::testing::Values(StartUp{"Defaults",
                              false,
                              {"FMODInit"},
                              {},
                              {"selectDriver 0", "driverCaps 0", "setSpeakerMode 1", "softwareFormat", "open"}},
                      StartUp{"EmulatedSigmaTel",
                              true,
                              {"FMODInit", "1", "true", "-1"},
                              {},
                              {"selectDriver 0", "driverCaps 0", "setSpeakerMode 1", "setBufferSize 1024 10",
                               "softwareFormat", "setSoftwareFormat 44100 5 0 0", "open"}},
                      StartUp{"StereoRetry",
                              false,
                              {"FMODInit", "0", "0", "0"},
                              {Audio::OpenResult::CannotCreateBuffer},
                              {"selectDriver 0", "driverCaps 0", "setSpeakerMode 1", "softwareFormat", "open",
                               "setSpeakerMode 2", "open"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One start-up with two drivers present; refuse makes the output turn down driver choices.
struct StartFailure {
   const char* name;
   std::vector<const char*> args;
   bool refuse;
   std::deque<Audio::OpenResult> opens;
   const char* callback; // null: start-up succeeds
};

void PrintTo(const StartFailure& c, std::ostream* os)
{
   *os << c.name;
}

class FMODStartFailure : public FMODEventManagerTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(FMODStartFailure, CallsScriptAndSwitchesAudioOff)
{
   mSetup.drivers = {"Speakers", "Headphones"};
   mSetup.refuseDrivers = GetParam().refuse;
   mSetup.openResults = GetParam().opens;
   callScript(GetParam().args);
   // The cases that should succeed end here, after checking that no failure function was called.
   if (!GetParam().callback) {
      EXPECT_TRUE(mgr().isRunning());
      EXPECT_TRUE(mScripts.calls.empty());
      return;
   }
   // Exactly one failure function runs, and it tells a driver problem from an output problem.
   EXPECT_EQ(mScripts.calls, std::vector<std::string>{GetParam().callback});
   EXPECT_FALSE(mgr().isRunning());
   EXPECT_TRUE(Con::getBoolVariable("$korub::noAudio"));
   // With audio off the answer is -1, which differs from the 0 given for an unknown event while
   // audio runs.
   EXPECT_EQ(callScript({"FMODPlayEvent", kWood}), "-1");
   callScript({"FMODReInit"});
   EXPECT_FALSE(mgr().isRunning()) << "re-init does nothing while audio is off";
}

// With two drivers, 0 and 1 are valid and -1 means the default, so 5 and -2 fail before anything
// is opened. A refusal counts only for a driver chosen by index. CannotCreateBuffer is retried
// once, so it takes two of them to fail, while a single Failed ends start-up at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, FMODStartFailure,
    ::testing::Values(
        StartFailure{"IndexPastCount", {"FMODInit", "0", "0", "5"}, false, {}, "SetFMODInitDriverIndexFailed"},
        StartFailure{"IndexNegative", {"FMODInit", "0", "0", "-2"}, false, {}, "SetFMODInitDriverIndexFailed"},
        StartFailure{"DriverRefused", {"FMODInit", "0", "0", "1"}, true, {}, "SetFMODInitDriverIndexFailed"},
        StartFailure{"DefaultDriverNeverRefused", {"FMODInit", "0", "0", "-1"}, true, {}, nullptr},
        StartFailure{"SecondDriver", {"FMODInit", "0", "0", "1"}, false, {}, nullptr},
        StartFailure{"OutputRefusedTwice",
                     {"FMODInit"},
                     false,
                     {Audio::OpenResult::CannotCreateBuffer, Audio::OpenResult::CannotCreateBuffer},
                     "SetFMODInitFailedFlag"},
        StartFailure{"OutputBroken", {"FMODInit"}, false, {Audio::OpenResult::Failed}, "SetFMODInitFailedFlag"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FMODEventManagerTest, NoAudioSwitchKeepsEverythingOff)
{
   ConsoleCapture console;
   Con::setBoolVariable("$korub::noAudio", true);
   callScript({"FMODInit"});
   // The switch is read before any output is created, so the factory must not have run.
   EXPECT_EQ(mOutputsMade, 0);
   EXPECT_FALSE(mgr().isRunning());
   EXPECT_EQ(callScript({"FMODPlayEvent", kWood}), "-1");
   EXPECT_EQ(callScript({"FMODISCategoryPaused", "ingame"}), "0");
   EXPECT_EQ(callScript({"FMODIsAudioSigmatel"}), "0");
   // The next calls have no event system to work on and must return quietly, without even
   // announcing a group load.
   callScript({"FMODPauseInGame", "1"});
   callScript({"FMODLoadEventGroup", "korub_ep2/permanent/Global"});
   callScript({"FMODFadeOutAll", "2"});
   callScript({"FMODMemoryStats"});
   callScript({"FMODSetInGame", "1"});
   // Scripts can set the flag in any order with start-up, so it is stored in the manager and not
   // in the event system.
   EXPECT_TRUE(mgr().inGame()) << "the in-game flag is kept while off";
   EXPECT_FALSE(console.contains("about to load"));
   EXPECT_TRUE(console.contains("FMOD Memory: 0K alloc, 0K max"));
   mgr().update();

   // The fifth argument switches audio off too.
   Con::setBoolVariable("$korub::noAudio", false);
   // The switch was cleared just before, so only the last argument can be what turns audio off
   // here.
   callScript({"FMODInit", "0", "0", "-1", "", "1"});
   EXPECT_EQ(mOutputsMade, 0);
   EXPECT_TRUE(Con::getBoolVariable("$korub::noAudio"));
}

TEST_F(FMODEventManagerTest, PlayEventReturnsSmallHandlesAndPositions)
{
   ConsoleCapture console;
   callScript({"FMODInit"});
   // An unknown event gives 0 and a console line, not the -1 that means audio is off.
   EXPECT_EQ(callScript({"FMODPlayEvent", "korub_ep2/none"}), "0");
   EXPECT_TRUE(console.contains("FMOD - couldn't find event korub_ep2/none"));

   // Two numbers are enough for a position; the missing z becomes 0.
   const std::string id = callScript({"FMODPlayEvent", kWood, "1 2"});
   const long value = std::stol(id);
   EXPECT_GT(value, 0);
   EXPECT_LT(value, 0x10000) << "a table index, not an address";
   EXPECT_TRUE(playing(id));
   // At (1, 2, 0) from a listener at the origin facing +y: distance sqrt 5, to the right.
   auto [l, r] = level();
   // The event's minimum distance is 1, so the gain is 1 / 2.236 = 0.447 and the right side peaks
   // near 7327.
   EXPECT_NEAR(r, 16384 / std::sqrt(5.0), 10);
   EXPECT_LT(l, r);

   // The listener follows the camera transform (row-major, translation in the last column).
   mgr().setListenerSource([](float m[16]) {
      // Elements 3, 7 and 11 hold the position (1, 2, 0), the same spot as the event, so distance
      // and pan drop out.
      const float t[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1};
      std::copy(t, t + 16, m);
      return true;
   });
   mgr().update(); // the listener moves in this pass and is heard from the next
   std::tie(l, r) = level();
   EXPECT_NEAR(l, 16384, 4);
   EXPECT_NEAR(r, 16384, 4);
}

TEST_F(FMODEventManagerTest, IgnorePlayRefusesScriptsButNotFootsteps)
{
   callScript({"FMODInit"});
   callScript({"FMODIgnorePlayRequests", "1"});
   // A refused request gives 0, just like an unknown event.
   EXPECT_EQ(callScript({"FMODPlayEvent", kWood}), "0");
   const float at[16] = {1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
   // This entry point does not look at the ignore flag, so it still plays.
   EXPECT_TRUE(sys().isPlaying(mgr().playEventAtTransform(kWood, at)));
   Audio::EventHandle slot;
   mgr().restartEvent(kWood, slot);
   // The handle stays null, so the caller is not left with one for an event that did not start.
   EXPECT_FALSE(slot);
   callScript({"FMODShutdown"});
   callScript({"FMODInit"});
   EXPECT_FALSE(mgr().ignoringPlayRequests()) << "shutdown clears the flag";
}

TEST_F(FMODEventManagerTest, StopsByNameExceptSkyRain)
{
   callScript({"FMODInit"});
   const std::string rain = callScript({"FMODPlayEvent", kSkyRain});
   const std::string wood = callScript({"FMODPlayEvent", kWood});
   callScript({"FMODStopEvent", kSkyRain});
   // Event names are matched with case, unlike ambience names, so this one is not found.
   callScript({"FMODStopEvent", "korub_ep2/permanent/Global/FE_FLASH/fe_flash_skyrain"}); // unknown: ignored
   callScript({"FMODStopEvent", kWood});
   // The sky rain ignores a stop by name, but a stop of its whole category does end it.
   EXPECT_TRUE(playing(rain));
   EXPECT_FALSE(playing(wood));
}

TEST_F(FMODEventManagerTest, StopByIdIgnoresUnknownAndFinishedHandles)
{
   callScript({"FMODInit"});
   const std::string first = callScript({"FMODPlayEvent", kWood});
   callScript({"FMODStopEventByID", first.c_str()});
   EXPECT_FALSE(playing(first));
   mgr().update(); // the slot is free again
   const std::string second = callScript({"FMODPlayEvent", kWood});
   // The list has a stale handle, zero, a negative, an unused value and plain text. 4294967297 is
   // 2^32 + 1 and would turn into handle 1 if it were cut to 32 bits.
   for (const char* id : {first.c_str(), "0", "-5", "999999", "abc", "4294967297"})
      callScript({"FMODStopEventByID", id});
   EXPECT_TRUE(playing(second));
   callScript({"FMODStopEventByID", second.c_str()});
   EXPECT_FALSE(playing(second));
}

TEST_F(FMODEventManagerTest, AmbienceByName)
{
   callScript({"FMODInit"});
   callScript({"FMODPlayAmbienceEvent", kSwamp});
   const Audio::EventHandle swamp = mgr().ambienceEvent();
   ASSERT_TRUE(sys().isPlaying(swamp));
   // Ambience is compared by the last part of the path, without regard to case. A match leaves the
   // running event alone, so the handle must not change.
   for (const char* same : {kSwamp, "SWAMP_NIGHT", "another/folder/Swamp_Night"}) {
      callScript({"FMODPlayAmbienceEvent", same});
      EXPECT_EQ(mgr().ambienceEvent(), swamp) << same;
   }
   callScript({"FMODAmbienceVolumeAdjust", "2"});
   // The volume is clamped to 1, so 2 acts as full volume.
   EXPECT_FLOAT_EQ(sys().volume(swamp), 1.0f);
   callScript({"FMODAmbienceVolumeAdjust", "0.25"});
   EXPECT_FLOAT_EQ(sys().volume(swamp), 0.25f);

   callScript({"FMODPauseAmbience", "1"});
   EXPECT_TRUE(sys().paused(swamp));
   // Pausing reaches both the event itself and its category.
   EXPECT_EQ(callScript({"FMODISCategoryPaused", "ambience"}), "1");
   callScript({"FMODPauseAmbience", "0"});

   callScript({"FMODPlayAmbienceEvent", kCity});
   // A different name stops the old ambience before the new one plays.
   EXPECT_FALSE(sys().isPlaying(swamp));
   const Audio::EventHandle city = mgr().ambienceEvent();
   EXPECT_TRUE(sys().isPlaying(city));

   callScript({"FMODStopAmbience"});
   EXPECT_FALSE(sys().isPlaying(city));
   // The manager remembers the last name after a stop, so this needs no argument.
   mgr().startAmbience();
   EXPECT_TRUE(sys().isPlaying(mgr().ambienceEvent())) << "stopped ambience can start again";
   callScript({"FMODStopAmbience"});
   callScript({"FMODPlayAmbienceEvent", kCity});
   EXPECT_TRUE(sys().isPlaying(mgr().ambienceEvent())) << "the same name starts a stopped ambience";

   callScript({"FMODPlayAmbienceEvent", "korub_ep2/permanent/Ambience/none"});
   // An unknown name still replaces the old ambience: that one stops, and nothing plays in its
   // place.
   EXPECT_FALSE(mgr().ambienceEvent());
   // Index 1 is city_day, the second ambience event in the project text.
   EXPECT_EQ(sys().eventsInCategory(sys().category("ambience"))[1].instancesActive, 0u);
}

// Ties a pause function to the category path it is expected to act on.
struct PauseCase {
   const char* function;
   const char* category;
};

void PrintTo(const PauseCase& c, std::ostream* os)
{
   *os << c.function;
}

class FMODPause : public FMODEventManagerTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(FMODPause, PausesAndResumesItsCategory)
{
   callScript({"FMODInit"});
   // Flags may be written as words or digits: true pauses here and 0 resumes below.
   callScript({GetParam().function, "true"});
   EXPECT_EQ(callScript({"FMODISCategoryPaused", GetParam().category}), "1");
   callScript({GetParam().function, "0"});
   EXPECT_EQ(callScript({"FMODISCategoryPaused", GetParam().category}), "0");
}

// Several categories are nested, so a function that paused the parent instead of its own category
// would fail here. The last argument names each case after its function, which is a valid test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FMODPause,
    ::testing::Values(PauseCase{"FMODPauseInGame", "ingame"},
                      PauseCase{"FMODPauseInGameForDialog", "ingame/dialog_pause"},
                      PauseCase{"FMODPauseInGameCombatEntry", "ingame/dialog_pause/combatentry_pause"},
                      PauseCase{"FMODPauseInGameDialogNoPauseProps", "ingame/dialog_nopause/props"},
                      PauseCase{"FMODPauseCutscenes", "cutscenes"},
                      PauseCase{"FMODPauseFlashMiniGames", "flash_minigames"},
                      PauseCase{"FMODPauseAgencyScreen", "agency_screen"}, PauseCase{"FMODPauseAmbience", "ambience"},
                      PauseCase{"FMODPauseMusic", "music"}),
    [](const auto& info) { return std::string(info.param.function); });

TEST_F(FMODEventManagerTest, CategoryPauseSilencesOnlyThatCategory)
{
   callScript({"FMODInit"});
   callScript({"FMODPlayEvent", kWood});
   EXPECT_NEAR(level().first, 16384, 4);
   callScript({"FMODPauseCategory", "ingame", "1"});
   EXPECT_EQ(level().first, 0);
   callScript({"FMODPlayEvent", kClick});
   // The footstep is still paused, so a single 16384 comes from the click alone.
   EXPECT_NEAR(level().first, 16384, 4) << "pause_menu plays on";
   EXPECT_EQ(callScript({"FMODISCategoryPaused", "nope"}), "0");
   // Mute and pause are separate states: resuming the category below must not lift the mute.
   mgr().muteInGameCategory(true);
   callScript({"FMODPauseCategory", "ingame", "0"});
   // The click has to go, or its level would hide whether the footstep is silent.
   callScript({"FMODStopEvent", kClick});
   EXPECT_EQ(level().first, 0) << "muted";
}

TEST_F(FMODEventManagerTest, VolumesAreClampedAndReachTheirCategories)
{
   callScript({"FMODInit"});
   // Starting from 0.3 makes it visible which categories the next call changes and which it
   // leaves.
   for (const char* c : {"ingame", "ambience", "pause_menu", "agency_screen", "flash_minigames", "music"})
      mgr().setCategoryVolumeByName(c, 0.3f);
   callScript({"FMODSFXVolumeAdjust", "1.5"});
   for (const char* c : {"ingame", "ambience", "pause_menu", "agency_screen", "flash_minigames"})
      EXPECT_FLOAT_EQ(volume(c), 1.0f) << c;
   // Music is not part of the effects group and keeps its 0.3.
   EXPECT_FLOAT_EQ(volume("music"), 0.3f);
   callScript({"FMODMusicVolumeAdjust", "0.5"});
   EXPECT_FLOAT_EQ(volume("music"), 0.5f);
   // Music and cutscenes each have a second slider category that must receive the same value.
   EXPECT_FLOAT_EQ(volume("music_slider"), 0.5f);
   callScript({"FMODCutsceneVolumeAdjust", "-1"});
   EXPECT_FLOAT_EQ(volume("cutscenes"), 0.0f);
   EXPECT_FLOAT_EQ(volume("cutscene_slider"), 0.0f);
   callScript({"FMODSFXVolumeAdjust", "nan"});
   // A value that is not a number is taken as 0, so it cannot spread into the mix.
   EXPECT_FLOAT_EQ(volume("ingame"), 0.0f);
}

TEST_F(FMODEventManagerTest, StopFunctionsStopTheirCategory)
{
   callScript({"FMODInit"});
   const std::vector<std::pair<const char*, const char*>> cases = {
       {"FMODStopMusic", kTheme},
       {"FMODStopCutscenes", "korub_ep2/permanent/cutscenes/intro"},
       {"FMODStopAgencyScreen", "korub_ep2/agency/desk"},
       {"FMODStopFlashMiniGames", kSkyRain},
   };
   for (auto [function, event] : cases) {
      const std::string id = callScript({"FMODPlayEvent", event});
      // The footstep is started again in each round as a control: its category is none of those
      // being stopped.
      const std::string other = callScript({"FMODPlayEvent", kWood});
      callScript({function});
      EXPECT_FALSE(playing(id)) << function;
      EXPECT_TRUE(playing(other)) << function;
   }
   const std::string line = callScript({"FMODPlayEvent", kLine});
   callScript({"FMODStopCategory", "ingame"});
   EXPECT_FALSE(playing(line)) << "sub-categories stop with their parent";
}

TEST_F(FMODEventManagerTest, FadeFromPointEight)
{
   callScript({"FMODInit"});
   mgr().setCategoryVolumeByName("master", 0.8f);
   const std::string id = callScript({"FMODPlayEvent", kTheme});
   callScript({"FMODFadeOutAll", "2"});
   mNow += 1000;
   mgr().update();
   // The fade is linear: after 1000 of 2000 ms half is left, 0.8 * 0.5 = 0.4.
   EXPECT_NEAR(volume("master"), 0.4f, 1e-5f);
   EXPECT_TRUE(playing(id));
   // 2001 ms have now passed, just over the length. The fade then stops the events and puts the
   // volume back, so later sounds are not silent.
   mNow += 1001;
   mgr().update();
   EXPECT_FALSE(playing(id));
   EXPECT_FLOAT_EQ(volume("master"), 0.8f);
}

TEST_F(FMODEventManagerTest, OverlappingFadesGiveBackTheFirstVolume)
{
   callScript({"FMODInit"});
   mgr().setCategoryVolumeByName("master", 0.8f);
   callScript({"FMODFadeOutAll", "2"});
   mNow += 1000;
   mgr().update();
   callScript({"FMODFadeOutAll", "1"});
   mNow += 500;
   mgr().update();
   // Halfway through its one second, the second fade stands at 0.4 * 0.5 = 0.2.
   EXPECT_NEAR(volume("master"), 0.2f, 1e-5f) << "the second fade starts from 0.4";
   mNow += 600;
   mgr().update();
   // The volume from before the first fade comes back. Restoring the 0.4 at which the second began
   // would make each overlap quieter for good.
   EXPECT_FLOAT_EQ(volume("master"), 0.8f);
}

TEST_F(FMODEventManagerTest, FadeOfZeroOrLessEndsAtOnce)
{
   callScript({"FMODInit"});
   mgr().setCategoryVolumeByName("master", 0.8f);
   for (const char* seconds : {"0", "-3", "nan"}) {
      const std::string id = callScript({"FMODPlayEvent", kTheme});
      callScript({"FMODFadeOutAll", seconds});
      // The event is gone before any update, so the stop happens inside the script call. A length
      // that is not a number is treated like zero.
      EXPECT_FALSE(playing(id)) << seconds;
      mgr().update();
      EXPECT_FLOAT_EQ(volume("master"), 0.8f) << seconds;
   }
}

TEST_F(FMODEventManagerTest, EachCallbackEventCallsItsOwnFunctionOnceInGame)
{
   callScript({"FMODInit"});
   callScript({"FMODSetInGame", "1"});
   // Longer than the limit, so the manager has to cut it to 127 characters, the name checked at
   // the end.
   const std::string longName(200, 'f');
   callScript({"FMODPlayEventWithCallback", kLine, "onLineA"});
   callScript({"FMODPlayEventWithCallback", kLine, "onLineB"}); // steals the first: it finishes too
   callScript({"FMODPlayEventWithCallback", kClick, longName.c_str()});
   callScript({"FMODPlayEventWithCallback", "korub_ep2/none", "never"});
   callScript({"FMODPlayEventWithCallback", kLine}); // needs both arguments
   mOut->render(2000);                               // the dialog line ends
   // One update reports both dialog lines in the order they were started; the second update must
   // add nothing.
   mgr().update();
   mgr().update();
   EXPECT_EQ(mScripts.calls, (std::vector<std::string>{"onLineA", "onLineB"}));
   mScripts.calls.clear();
   callScript({"FMODStopEvent", kClick});
   mgr().update();
   // The click loops, so its callback comes only after the stop and the next update.
   EXPECT_EQ(mScripts.calls, std::vector<std::string>{longName.substr(0, 127)});
}

TEST_F(FMODEventManagerTest, CallbacksOutOfGameAreDropped)
{
   callScript({"FMODInit"});
   callScript({"FMODPlayEventWithCallback", kLine, "onLine"});
   mOut->render(2000);
   // The line ends while the in-game flag is off, so its callback is thrown away here. Setting the
   // flag afterwards must not bring it back.
   mgr().update();
   callScript({"FMODSetInGame", "1"});
   mgr().update();
   EXPECT_TRUE(mScripts.calls.empty());
}

TEST_F(FMODEventManagerTest, CallbackMayShutAudioDown)
{
   callScript({"FMODInit"});
   callScript({"FMODSetInGame", "1"});
   // The shutdown happens inside the manager's update, while a second finished event still waits
   // for its callback.
   mScripts.onCall = [](const char*) { callScript({"FMODShutdown"}); };
   callScript({"FMODPlayEventWithCallback", kLine, "onA"});
   callScript({"FMODPlayEventWithCallback", kClick, "onB"});
   // Stopping the click and rendering past the line leave two finished events for a single update.
   callScript({"FMODStopEvent", kClick});
   mOut->render(2000);
   mgr().update();
   EXPECT_FALSE(mgr().isRunning());
   EXPECT_EQ(mScripts.calls.size(), 1u) << "the rest are dropped with the event system";
}

TEST_F(FMODEventManagerTest, GroupsDumpAndMemoryReports)
{
   ConsoleCapture console;
   callScript({"FMODInit"});
   callScript({"FMODDebugCallIntoCode"});
   EXPECT_TRUE(console.contains("before loading the first group: FMOD Memory: 0K alloc, 0K max"));
   EXPECT_TRUE(console.contains("about to load event group korub_ep2/permanent/Global"));
   // The group holds 44100 bytes of dc.wav and 882 of short.wav; 44982 / 1024 is 43.9, shown as
   // 43K.
   EXPECT_TRUE(console.contains("korub_ep2/permanent/Global: FMOD Memory: 43K alloc, 43K max"));
   // The music event uses dc.wav too, which is already loaded, so the figure does not grow.
   EXPECT_TRUE(console.contains("korub_ep2/permanent/Music_Score FMOD Memory: 43K"));

   callScript({"FMODPlayAmbienceEvent", kSwamp});
   callScript({"FMODPlayEvent", kWood});
   console.clear();
   callScript({"FMODDumpCurrentlyPlayingInfoToConsole"});
   EXPECT_TRUE(console.contains("footfall_wood   channelsplaying: 1   instances active: 1"));
   EXPECT_TRUE(console.contains("swamp_night   channelsplaying: 1   instances active: 1"));
   // Only events with active instances are printed, one line for each of the two.
   EXPECT_EQ(console.lines().size(), 2u);

   callScript({"FMODFreeAllAndReload", "korub_ep2/permanent/Global"});
   // Freeing the sounds stops their events, so the manager must forget its ambience handle as
   // well.
   EXPECT_FALSE(mgr().ambienceEvent());
   EXPECT_EQ(sys().eventsInCategory(sys().category("ingame"))[0].instancesActive, 0u);
   callScript({"FMODMemoryStats"});
   EXPECT_TRUE(console.contains("FMOD Memory: 43K alloc, 43K max"));
   callScript({"FMODFreeEventGroup", "korub_ep2/permanent"});
   callScript({"FMODMemoryStats"});
   // Freeing a parent path covers the groups below it. The current figure falls to zero but the
   // maximum stays.
   EXPECT_TRUE(console.contains("FMOD Memory: 0K alloc, 43K max"));
}

TEST_F(FMODEventManagerTest, SigmaTelDriverIsFoundByName)
{
   // The match is on the second driver while FMODInit uses the default one, so the whole driver
   // list is searched.
   mSetup.drivers = {"Speakers", "SigmaTel High Definition Audio"};
   callScript({"FMODInit"});
   EXPECT_EQ(callScript({"FMODIsAudioSigmatel"}), "1");
   callScript({"FMODShutdown"});
   mSetup.drivers = {"Speakers"};
   callScript({"FMODInit"});
   EXPECT_EQ(callScript({"FMODIsAudioSigmatel"}), "0");
}

TEST_F(FMODEventManagerTest, MissingProjectLeavesAudioRunningAndSilent)
{
   ConsoleCapture console;
   std::filesystem::remove(mDir.path() / "korub_ep2.fev");
   callScript({"FMODInit"});
   // A missing project is not a start-up failure: the system runs with master as its only
   // category.
   EXPECT_TRUE(mgr().isRunning());
   EXPECT_TRUE(console.contains("korub_ep2.fev"));
   EXPECT_NE(mgr().category(FMODEventManager::CatMaster), nullptr);
   EXPECT_EQ(mgr().category(FMODEventManager::CatInGame), nullptr);
   EXPECT_EQ(callScript({"FMODPlayEvent", kWood}), "0");
   // These calls work on categories that do not exist here, and the fade runs to its end on master
   // alone.
   callScript({"FMODPauseInGame", "1"});
   callScript({"FMODSFXVolumeAdjust", "0.5"});
   callScript({"FMODFadeOutAll", "1"});
   mNow += 2000;
   mgr().update();
}

TEST_F(FMODEventManagerTest, BindAudioSwitchesDefinesThemFalse)
{
   // Setting one switch to 1 first shows that binding overwrites an old value, not only a missing
   // one.
   Con::setVariable("$korub::sigmaTelAudio", "1");
   bindAudioSwitches();
   for (const char* name :
        {"$korub::noAudio", "$korub::audioLiveTuning", "$korub::audioForceSoftware", "$korub::sigmaTelAudio"})
      EXPECT_STREQ(Con::getVariable(name), "0") << name;
   Con::setBoolVariable("$korub::audioLiveTuning", true);
   callScript({"FMODInit"});
   EXPECT_TRUE(mgr().isRunning()) << "live tuning changes nothing";
}

} // namespace
