// Script functions of the audio manager. Booleans follow the engine's rule ("true" in any
// case, or a non-zero number); numbers are decimal text.
#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/platformStrings.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// argv[0] is the function name, so argc 1 means no arguments: hardware not allowed, no SigmaTel
// mode, driver -1 for the default, audio not switched off. Text that is not a number makes atoi
// return 0, which asks for driver 0 explicitly.
void runInit(int argc, const char** argv)
{
   const bool allowHardware = argc > 1 && stringToBool(argv[1]);
   const bool sigmaTel = argc > 2 && stringToBool(argv[2]);
   const int driverIndex = argc > 3 ? std::atoi(argv[3]) : -1;
   const char* unused = argc > 4 ? argv[4] : "";
   const bool noAudio = argc > 5 && stringToBool(argv[5]);
   gFMODEventManager.init(allowHardware, sigmaTel, driverIndex, unused, noAudio);
}

const char* const kPermanentGroups[] = {
    "korub_ep2/permanent/Animation",   "korub_ep2/permanent/Flash",       "korub_ep2/permanent/Global",
    "korub_ep2/permanent/Music_Score", "korub_ep2/permanent/Unlockables", "korub_ep2/permanent/cutscenes",
};
// Entry i reports on group i above. Each text is used as a printf format, so it must hold exactly
// one %s, filled with the memory report.
const char* const kPermanentReports[] = {
    "korub_ep2/permanent/Animation: %s",  "korub_ep2/permanent/Flash: %s",       "korub_ep2/permanent/Global: %s",
    "korub_ep2/permanent/Music_Score %s", "korub_ep2/permanent/Unlockables: %s", "korub_ep2/permanent/cutscenes: %s",
};
// Guards the counts alone; keeping both lists in the same order is up to whoever edits them.
static_assert(std::size(kPermanentGroups) == std::size(kPermanentReports));

} // namespace

ConsoleFunction(FMODInit, void, 1, 6, "([allowHardware, sigmaTel, driverIndex, unused, noAudio])")
{
   runInit(argc, argv);
}

ConsoleFunction(FMODReInit, void, 1, 6, "([allowHardware, sigmaTel, driverIndex, unused, noAudio])")
{
   // Tested before shutdown, so a restart cannot bring audio back after a failed start has
   // switched it off. Omitted arguments take runInit's defaults, not the values of the previous
   // start.
   if (FMODEventManager::audioOff())
      return;
   gFMODEventManager.shutdown();
   runInit(argc, argv);
}

ConsoleFunction(FMODShutdown, void, 1, 1, "()")
{
   gFMODEventManager.shutdown();
}

// Also false while no system is running, so it is meaningful only after a successful FMODInit.
ConsoleFunction(FMODIsAudioSigmatel, bool, 1, 1, "()")
{
   return gFMODEventManager.hasSigmaTelDriver();
}

// Decides whether functions given to FMODPlayEventWithCallback are called; those whose events end
// while this is false are lost.
ConsoleFunction(FMODSetInGame, void, 2, 2, "(bool inGame)")
{
   gFMODEventManager.setInGame(stringToBool(argv[1]));
}

ConsoleFunction(FMODLoadEventGroup, void, 2, 2, "(groupName)")
{
   gFMODEventManager.loadEventGroup(argv[1]);
}

ConsoleFunction(FMODFreeEventGroup, void, 2, 2, "(groupName)")
{
   gFMODEventManager.freeEventGroup(argv[1]);
}

ConsoleFunction(FMODFreeAllAndReload, void, 2, 2, "(groupName)")
{
   // Everything is stopped and freed first, so afterwards only the named group has been asked for
   // again, and the ambience must be requested anew.
   gFMODEventManager.freeAllEventGroups();
   gFMODEventManager.loadEventGroup(argv[1]);
}

ConsoleFunction(FMODPlayEvent, std::int32_t, 2, 3, "(eventName[, \"x y z\"])")
{
   // -1 marks audio switched off. An unknown event or an ignored request returns the null handle's
   // value instead.
   if (FMODEventManager::audioOff())
      return -1;
   Point3F position;
   bool positioned = false;
   if (argc > 2) {
      // The three numbers are separated by white space, and %g writes through float pointers, so
      // the Point3F members must stay floats.
      std::sscanf(argv[2], "%g %g %g", &position.x, &position.y, &position.z);
      positioned = true;
   }
   // The handle is a table index with a generation, always a positive int32.
   return std::int32_t(gFMODEventManager.playEvent(argv[1], positioned ? &position : nullptr).v);
}

// Returns no id, so script cannot stop this event through FMODStopEventByID; stopping by name or
// category remains.
ConsoleFunction(FMODPlayEventWithCallback, void, 3, 3, "(eventName, functionName)")
{
   gFMODEventManager.playEventWithCallback(argv[1], argv[2]);
}

ConsoleFunction(FMODStopEventByID, void, 2, 2, "(eventId)")
{
   // The range is checked before narrowing to 32 bits: where long has 64 bits, 4294967297 would
   // otherwise turn into id 1 and stop an unrelated event. Text that is not a number gives 0 and
   // is ignored.
   const long id = std::atol(argv[1]);
   if (id > 0 && id <= 0x7FFFFFFF)
      gFMODEventManager.stopEvent(Audio::EventHandle{std::uint32_t(id)});
}

ConsoleFunction(FMODStopEvent, void, 2, 2, "(eventName)")
{
   gFMODEventManager.stopEventByName(argv[1]);
}

// Asking for the ambience already playing changes nothing, its adjusted volume included.
ConsoleFunction(FMODPlayAmbienceEvent, void, 2, 2, "(eventName)")
{
   gFMODEventManager.playAmbience(argv[1]);
}

// Limited to 0 to 1, and lasts until a new ambience starts at full volume.
ConsoleFunction(FMODAmbienceVolumeAdjust, void, 2, 2, "(volume)")
{
   gFMODEventManager.setAmbienceVolume(stringToFloat(argv[1]));
}

ConsoleFunction(FMODStopMusic, void, 1, 1, "()")
{
   gFMODEventManager.stopMusic();
}

ConsoleFunction(FMODMusicVolumeAdjust, void, 2, 2, "(volume)")
{
   gFMODEventManager.setMusicVolume(stringToFloat(argv[1]));
}

ConsoleFunction(FMODCutsceneVolumeAdjust, void, 2, 2, "(volume)")
{
   gFMODEventManager.setCutsceneVolume(stringToFloat(argv[1]));
}

// One level for the in-game, ambience, pause menu, agency screen and mini-game categories; music
// and cutscenes have their own functions.
ConsoleFunction(FMODSFXVolumeAdjust, void, 2, 2, "(volume)")
{
   gFMODEventManager.setSFXVolume(stringToFloat(argv[1]));
}

// Ends with every event under master stopped and the old master volume restored, so later events
// are audible. Zero seconds does this at once.
ConsoleFunction(FMODFadeOutAll, void, 2, 2, "(seconds)")
{
   gFMODEventManager.fadeOutAll(stringToFloat(argv[1]));
}

// Holds back FMODPlayEvent and FMODPlayEventWithCallback, but not ambience; events already playing
// continue.
ConsoleFunction(FMODIgnorePlayRequests, void, 2, 2, "(bool ignore)")
{
   gFMODEventManager.setIgnorePlayRequests(stringToBool(argv[1]));
}

ConsoleFunction(FMODISCategoryPaused, bool, 2, 2, "(categoryName)")
{
   return gFMODEventManager.isCategoryPaused(argv[1]);
}

// Takes the project's category path, such as "ingame/dialog_pause", so it also reaches categories
// that have no function of their own.
ConsoleFunction(FMODPauseCategory, void, 3, 3, "(categoryName, bool paused)")
{
   gFMODEventManager.pauseCategoryByName(argv[1], stringToBool(argv[2]));
}

ConsoleFunction(FMODStopCategory, void, 2, 2, "(categoryName)")
{
   gFMODEventManager.stopCategoryByName(argv[1]);
}

ConsoleFunction(FMODMemoryStats, void, 1, 1, "()")
{
   Con::printMessage("%s", gFMODEventManager.memoryReport().c_str());
}

ConsoleFunction(FMODDumpCurrentlyPlayingInfoToConsole, void, 1, 1, "()")
{
   gFMODEventManager.dumpPlaying();
}

ConsoleFunction(FMODPauseXMP, void, 1, 1, "()")
{
   gFMODEventManager.pauseXMP();
}

ConsoleFunction(FMODResumeXMP, void, 1, 1, "()")
{
   gFMODEventManager.resumeXMP();
}

ConsoleFunction(FMODDebugCallIntoCode, void, 1, 1, "()")
{
   Con::printMessage("before loading the first group: %s", gFMODEventManager.memoryReport().c_str());
   // Groups are loaded one at a time with a report after each, so the difference between two
   // neighbouring lines shows what one group added.
   for (std::size_t i = 0; i < std::size(kPermanentGroups); ++i) {
      gFMODEventManager.loadEventGroup(kPermanentGroups[i]);
      char line[256];
      // snprintf cuts a line at 255 characters. The finished text then goes through "%s", so a
      // percent sign in it is not read as a format.
      std::snprintf(line, sizeof line, kPermanentReports[i], gFMODEventManager.memoryReport().c_str());
      Con::printMessage("%s", line);
   }
}

// The name is remembered, so the manager's startAmbience can play it again.
ConsoleFunction(FMODStopAmbience, void, 1, 1, "()")
{
   gFMODEventManager.stopAmbience();
}

ConsoleFunction(FMODPauseInGame, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseInGameCategory(stringToBool(argv[1]));
}

// Acts on "ingame/dialog_pause"; "ingame/dialog_nopause" is a separate category that this leaves
// untouched.
ConsoleFunction(FMODPauseInGameForDialog, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseDialogPauseCategory(stringToBool(argv[1]));
}

ConsoleFunction(FMODPauseInGameCombatEntry, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseCombatEntryCategory(stringToBool(argv[1]));
}

ConsoleFunction(FMODPauseInGameDialogNoPauseProps, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseDialogNoPausePropsCategory(stringToBool(argv[1]));
}

ConsoleFunction(FMODPauseCutscenes, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseCutscenesCategory(stringToBool(argv[1]));
}

ConsoleFunction(FMODPauseFlashMiniGames, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseFlashMiniGamesCategory(stringToBool(argv[1]));
}

ConsoleFunction(FMODPauseAgencyScreen, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseAgencyScreenCategory(stringToBool(argv[1]));
}

// Pauses both the current ambience event and its category, unlike FMODPauseCategory with
// "ambience", which sets the category alone.
ConsoleFunction(FMODPauseAmbience, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseAmbience(stringToBool(argv[1]));
}

ConsoleFunction(FMODPauseMusic, void, 2, 2, "(bool paused)")
{
   gFMODEventManager.pauseMusicCategory(stringToBool(argv[1]));
}

// Stopping ends the events, so unpausing the category afterwards does not bring them back.
ConsoleFunction(FMODStopAgencyScreen, void, 1, 1, "()")
{
   gFMODEventManager.stopAgencyScreen();
}

ConsoleFunction(FMODStopCutscenes, void, 1, 1, "()")
{
   gFMODEventManager.stopCutscenes();
}

ConsoleFunction(FMODStopFlashMiniGames, void, 1, 1, "()")
{
   gFMODEventManager.stopFlashMiniGames();
}
