// The presentation manager's script face: one global function per entry point and query.
#include "game/screens/guiPresentationManager.h"

#include "console/console.h"
#include "game/shapeBase/shapeBase.h"
#include "platformSDL/platformStrings.h"
#include "services/consoleRegistration.h"
#include "sim/marker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns console calls into calls on the single manager that getPresentationManager returns, and
// keeps no state of its own. Each function converts its text arguments on the way in: names become
// objects, numbers go through atoi or sscanf, and flags go through stringToBool. The functions
// that start a presentation return to script at once; the frame steps do the rest, so script
// follows progress through the query functions or the script callbacks. The argument limits in
// each registration count the function name itself, so argv[1] is the first real argument.
template <class T> T* findAs(const char* name)
{
   // A name that finds nothing and an object of another class both come back as null, so the
   // callee has one case to handle and script cannot pass a wrongly typed object.
   return dynamic_cast<T*>(Sim::findObjectByPath(name));
}

} // namespace

ConsoleFunction(SetConversationCamera, void, 2, 3, "(marker[, ignored]) - glides the camera to the marker.")
{
   // The result is dropped here, so script learns of the arrival only by asking
   // ConversationCamInPosition.
   getPresentationManager().setConversationCamera(findAs<Marker>(argv[1]));
}

ConsoleFunction(ConversationCamInPosition, bool, 1, 1, "() - true once the conversation camera has arrived.")
{
   return getPresentationManager().isConversationCamInPosition();
}

ConsoleFunction(ConversationDoneRestoreCamera, void, 1, 1, "() - glides the camera back to the party.")
{
   // While $dialogEditor holds exactly "1" the camera stays where the conversation left it; any
   // other text, including an unset variable, lets it glide back.
   if (std::strcmp(Con::getVariable("$dialogEditor"), "1") != 0)
      getPresentationManager().restoreConversationCamera();
}

ConsoleFunction(inConversationDoneRestoreCamera, bool, 1, 1, "() - true while the camera glides back.")
{
   // The return glide has a state of its own, so comparing with that one number is enough; it
   // turns false as soon as the state moves on.
   return getPresentationManager().getState() == GuiPresentationManager::CameraReturn;
}

ConsoleFunction(MoveCharactersIntoDialogPosition, void, 3, 7,
                "(player, marker[, player, marker[, player, marker]]) - walks each to a dialog marker.")
{
   // Skips the function name, so the count is that of the names alone: two pairs arrive as argc 5
   // and are passed on as 4 names.
   getPresentationManager().moveCharactersIntoDialogPosition(argv + 1, argc - 1);
}

ConsoleFunction(PresentationManager_Reset, void, 1, 1, "() - stops any presentation.")
{
   getPresentationManager().reset();
}

ConsoleFunction(PresentationManager_SkipFlashCutScene, void, 1, 1, "() - skips the running Flash movie.")
{
   getPresentationManager().skipFlashCutScene();
}

ConsoleFunction(PresentationManager_BeginYourHoodIntro, void, 4, 4, "(ignored, pathId, endObject) - home-area intro.")
{
   // The first argument is accepted but not read. A path id that is not a number becomes 0 through
   // atoi.
   getPresentationManager().beginHoodIntro(std::atoi(argv[2]), findAs<ShapeBase>(argv[3]));
}

ConsoleFunction(PresentationManager_BeginLevelIntro, void, 1, 3, "([marker, endObject]) - fades the level in.")
{
   // Without arguments both pointers are null, which selects the intro that fades in but has no
   // camera glide.
   if (argc == 1)
      getPresentationManager().beginLevelIntro(nullptr, nullptr);
   else if (argc == 3)
      getPresentationManager().beginLevelIntro(findAs<Marker>(argv[1]), findAs<ShapeBase>(argv[2]));
}

ConsoleFunction(PresentationManager_BeginFirstTimeLevelIntro, void, 5, 5,
                "(text, event, marker, endObject) - the level's first intro.")
{
   getPresentationManager().beginFirstTimeLevelIntro(argv[1], argv[2], findAs<Marker>(argv[3]),
                                                     findAs<ShapeBase>(argv[4]));
}

ConsoleFunction(PresentationManager_SetEndOfCombatEncounterNIS, void, 2, 3,
                "(movie[, command]) - queues a movie after the fight.")
{
   // A missing command is passed as empty text, so the manager never sees a null pointer from
   // here.
   getPresentationManager().setEndOfCombatNis(argv[1], argc > 2 ? argv[2] : "");
}

ConsoleFunction(PresentationManager_InGameItemPresentationClick, void, 1, 1, "() - closes the item presentation.")
{
   getPresentationManager().itemPresentationClick();
}

ConsoleFunction(PresentationManager_DisableClicking, void, 2, 2, "(disabled) - switches clicking off or on.")
{
   getPresentationManager().setClickingDisabled(stringToBool(argv[1]));
}

ConsoleFunction(PresentationManager_TriggerInGameItemPresentation, void, 2, 3,
                "(itemData[, hideMaxBitmap]) - shows a found item.")
{
   // Leaving out the second argument hides the max bitmap; script must pass a false value to show
   // it.
   getPresentationManager().triggerItemPresentation(argv[1], argc > 2 ? stringToBool(argv[2]) : true);
}

ConsoleFunction(PresentationManager_AdventureItemPopupClicked, void, 1, 1, "() - the item popup was clicked.")
{
   getPresentationManager().adventureItemPopupClicked();
}

ConsoleFunction(PresentationManager_BeginFlashSlideTransition, void, 3, 5,
                "(movie, command[, miniGame[, endCommand]]) - plays a movie between two slides.")
{
   // The count is tested before argv is read, so the short forms never touch an absent argument:
   // three arguments in argv mean no mini-game and an empty end command.
   getPresentationManager().beginFlashSlideTransition(argv[1], argv[2], argc > 3 && stringToBool(argv[3]),
                                                      argc > 4 ? argv[4] : "");
}

ConsoleFunction(PresentationManager_MapTransition, void, 4, 4, "(a, b, c) - does nothing.") {}

ConsoleFunction(PresentationManager_RestoreMap, void, 1, 1, "() - does nothing.") {}

ConsoleFunction(PresentationManager_ControllerUnpluggedDuringLoading, void, 1, 1, "() - does nothing.") {}

ConsoleFunction(PresentationManager_UponLevelEntryInitObjects, void, 1, 1, "() - binds the level's named objects.")
{
   // The steps work on the references bound here, so this has to run after the level's GUI and
   // world objects exist and before a presentation that needs them.
   getPresentationManager().bindLevelObjects();
}

ConsoleFunction(PresentationManager_isMiniGame, bool, 1, 1, "() - true while a mini-game plays.")
{
   return getPresentationManager().isMiniGame();
}

ConsoleFunction(PresentationManager_PauseByPauseMenu, void, 1, 1, "() - freezes the presentations.")
{
   getPresentationManager().setPausedByPauseMenu(true);
}

ConsoleFunction(PresentationManager_UnpauseByPauseMenu, void, 1, 1, "() - lets them run again.")
{
   getPresentationManager().setPausedByPauseMenu(false);
}

ConsoleFunction(TriggerCellTransition, void, 4, 5,
                "(\"x y z ax ay az angle\", direction, event[, ignored]) - moves the party with a slide.")
{
   // The order is position, axis, angle: "0 0 5 0 0 1 1.5" is the point (0, 0, 5) turned by 1.5
   // about the z axis.
   float v[7] = {};
   // sscanf stops at the first piece it cannot read, so "1 2 3" yields 3 and is refused before any
   // state changes. Text after the seventh number is not looked at.
   if (std::sscanf(argv[1], "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 7) {
      Con::printWarning("TriggerCellTransition: \"%s\" is not seven numbers; nothing happens", argv[1]);
      return;
   }
   // The manager refuses while another presentation runs; that answer is not handed to script.
   getPresentationManager().triggerCellTransition(GuiPresentationManager::cellTransform(v), argv[2], argv[3]);
}

ConsoleFunction(DoingSplashScreens, void, 1, 1, "() - runs the two splash screens.")
{
   getPresentationManager().beginSplashScreens();
}

ConsoleFunction(SkipSplashScreens, void, 1, 1, "() - ends the splash screens at once.")
{
   getPresentationManager().skipSplashScreens();
}

ConsoleFunction(SetRenderWorld, void, 2, 2, "(enabled) - draws the 3-D world or not.")
{
   getPresentationManager().setRenderWorld(stringToBool(argv[1]));
}

ConsoleFunction(PresentationManager_DoingPresentation, bool, 1, 1, "() - true while a presentation runs.")
{
   // The hover border (states 1 and 2) does not count, so this stays false while it grows or
   // shrinks.
   return getPresentationManager().isDoingPresentation();
}

ConsoleFunction(PresentationManager_BeginCombatEncounterTransition, void, 4, 4,
                "(object, group, target) - frames the start of a fight.")
{
   // Any object may serve as the first and third argument, but the second must be a SimGroup;
   // otherwise it arrives as null.
   getPresentationManager().beginCombatEncounterTransition(
      Sim::findObjectByPath(argv[1]), dynamic_cast<SimGroup*>(Sim::findObjectByPath(argv[2])),
      Sim::findObjectByPath(argv[3]));
}

ConsoleFunction(PresentationManager_EndOfCombatEncounterTransition, void, 2, 2,
                "(flag) - frames the end of a fight; the flag goes to combatEndPresentationDone.")
{
   // The flag is narrowed to one byte, so only 0 to 255 survive unchanged; 256 would arrive as 0.
   getPresentationManager().endOfCombatEncounterTransition(std::uint8_t(std::atoi(argv[1])));
}

ConsoleFunction(PresentationManager_CombatVictory, void, 3, 3, "(experience, items) - shows the victory screen.")
{
   getPresentationManager().beginCombatVictory(std::int32_t(std::atoi(argv[1])), argv[2]);
}

ConsoleFunction(PresentationManager_CombatVictoryGuiClick, void, 1, 1, "() - a click on the victory screen.")
{
   getPresentationManager().combatVictoryClick();
}

ConsoleFunction(InterruptAndHideCombatVictoryPresentation, void, 1, 1, "() - hides the victory screen at once.")
{
   getPresentationManager().interruptCombatVictory();
}
