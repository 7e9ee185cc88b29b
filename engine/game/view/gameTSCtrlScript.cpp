// Script methods of the game view and the cursor-hit dump.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/player/player.h"
#include "game/view/gameTSCtrl.h"
#include "game/screens/guiPresentationManager.h"
#include "gui/core/guiCanvas.h"
#include "sim/sceneObject.h"

#include <cstdint>

namespace {

// The pointer starts null, so a lookup that leaves it untouched answers null; setPopupContext then
// stores null and empties the popup context.
SceneObject* findSceneObject(const char* text)
{
   SceneObject* object = nullptr;
   Sim::findObject(text, object);
   return object;
}

// The Player pointer is what narrows the lookup to characters. The result widens to SceneObject,
// the type the view stores and compares.
SceneObject* findPlayer(const char* text)
{
   Player* player = nullptr;
   Sim::findObject(text, player);
   return player;
}

// Scripts receive a plain number, so null becomes 0 here, before getId is called.
std::int32_t idOf(SceneObject* object)
{
   return object ? std::int32_t(object->getId()) : 0;
}

} // namespace

ConsoleMethod(GameTSCtrl, suspendMoveToClick, void, 2, 2,
              "() - no move-to requests until the button is released over the ground.")
{
   object->suspendMoveToClick();
}

ConsoleMethod(GameTSCtrl, setPopupContext, void, 3, 3, "(object) - the object whose context popup is open.")
{
   object->setPopupContext(findSceneObject(argv[2]));
}

ConsoleMethod(GameTSCtrl, setSelectedPlayer, void, 3, 3, "(player) - selects the character (none for any other name).")
{
   object->setSelectedPlayer(findPlayer(argv[2]));
}

ConsoleMethod(GameTSCtrl, clearSelectedPlayer, void, 3, 3, "(player) - clears the selection when it is that character.")
{
   SceneObject* player = findPlayer(argv[2]);
   // The selection is cleared only while the named character still holds it, so a late call for an
   // earlier character cannot drop a newer selection. The null test matters too: with nothing
   // selected, an unknown name would otherwise compare equal as null against null.
   if (player && player == object->getSelectedPlayer())
      object->setSelectedPlayer(nullptr);
}

ConsoleMethod(GameTSCtrl, clickSelectedPlayer, void, 2, 2,
              "() - reports a click on the selected character at the cursor.")
{
   Point2F gui(0.0f, 0.0f);
   // Without a canvas the cursor counts as screen position (0, 0), which is still converted like
   // any other.
   screenToGlobalPoint(gui, gCanvas ? gCanvas->getCursorPos() : Point2F(0.0f, 0.0f));
   // Each coordinate is cut toward zero, not rounded: 12.9 is reported as 12 and -3.7 as -3.
   object->reportPlayerClick(GameTSCtrl::wholeGuiUnit(gui.x), GameTSCtrl::wholeGuiUnit(gui.y));
}

ConsoleMethod(GameTSCtrl, getSelectedPlayer, std::int32_t, 2, 2, "() - the selected character's id, 0 for none.")
{
   return idOf(object->getSelectedPlayer());
}

ConsoleMethod(GameTSCtrl, getSelectedProp, std::int32_t, 2, 2, "() - the selected combat prop's id, 0 for none.")
{
   return idOf(object->getSelectedProp());
}

ConsoleMethod(GameTSCtrl, altContextClick, void, 2, 2, "() - opens the context popup from the keyboard.")
{
   object->altContextClick();
}

ConsoleMethod(GameTSCtrl, enableCharacterInteraction, void, 2, 2, "() - popups and clicking on again.")
{
   object->setAllowContextPopup(true);
   // This second switch is held by the presentation manager, not by the view, so it has to be set
   // together with the view's own popup flag.
   getPresentationManager().setClickingDisabled(false);
}

ConsoleMethod(GameTSCtrl, disableCharacterInteraction, void, 2, 2, "() - no popups and no clicking.")
{
   object->setAllowContextPopup(false);
   getPresentationManager().setClickingDisabled(true);
}

ConsoleMethod(GameTSCtrl, toggleCurrentContextSceneObjectForward, void, 2, 2, "() - does nothing.") {}

ConsoleMethod(GameTSCtrl, toggleCurrentContextSceneObjectBackward, void, 2, 2, "() - does nothing.") {}

ConsoleFunction(dumpCursorIntersectionInfo, void, 1, 0, "dumpCursorIntersectionInfo() - prints the next cursor hit.")
{
   GameTSCtrl::armIntersectionDump();
}
