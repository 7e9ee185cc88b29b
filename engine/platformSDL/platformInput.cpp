/*
 * Holds the one SDL input manager behind a file-local pointer, keeps the mouse-grab state beside
 * it, and registers the script functions that switch the manager or inject logical input. The
 * script switches fetch the manager through Platform::getInputManager on every call, so they do
 * nothing before initInput and after shutdownInput. The logical functions bypass the manager: they
 * go through postLogical straight to Platform::postEvent, so disabling device input does not stop
 * them.
 */
#include "platformSDL/platformInput.h"

#include "platformSDL/eventSink.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformStrings.h"
#include "platformSDL/sdlInputManager.h"
#include "services/consoleRegistration.h"

#include <SDL/SDL.h>

using namespace InputEventCodes;

namespace {

SDLInputManager* gInputManager = nullptr;

struct MouseGrab {
   bool grabbed = false;
   int savedX = 0;
   int savedY = 0;
};
MouseGrab gGrab;

bool haveWindow()
{
   // A running video part is not enough: SDL has no surface until a video mode is set, so both are
   // tested before the cursor is touched.
   return SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetVideoSurface() != nullptr;
}

void postLogical(std::uint16_t code, std::uint16_t modifier)
{
   InputEvent e;
   e.deviceType = LogicalDeviceType;
   e.objInst = code;
   // The action field stays neutral; a click or cancel tells press from release through the
   // modifier, and directions pass 0 there.
   e.action = ActionNone;
   e.modifier = modifier;
   Platform::postEvent(e);
}

} // namespace

namespace Platform {

void initInput()
{
   if (gInputManager)
      return;
   gInputManager = new SDLInputManager;
   gInputManager->initKeyTable();
}

void shutdownInput()
{
   delete gInputManager;
   // Cleared so that getInputManager answers null from here on and a later initInput builds a new
   // manager instead of returning early.
   gInputManager = nullptr;
}

InputManager* getInputManager()
{
   return gInputManager;
}

void setMouseGrab(bool grab)
{
   if (grab == gGrab.grabbed)
      return;
   // Recorded before the window test, so isMouseGrabbed answers what was last asked for, even when
   // SDL was never told.
   gGrab.grabbed = grab;
   if (!haveWindow())
      return;
   if (grab) {
      SDL_GetMouseState(&gGrab.savedX, &gGrab.savedY);
      SDL_WM_GrabInput(SDL_GRAB_ON);
   }
   else {
      SDL_WM_GrabInput(SDL_GRAB_OFF);
      SDL_WarpMouse(Uint16(gGrab.savedX), Uint16(gGrab.savedY));
   }
}

bool isMouseGrabbed()
{
   return gGrab.grabbed;
}

void warpMouse(std::int32_t x, std::int32_t y)
{
   // SDL takes unsigned 16-bit coordinates, so a negative one is pinned to 0; the cast alone would
   // turn -5 into 65531.
   if (haveWindow())
      SDL_WarpMouse(Uint16(x < 0 ? 0 : x), Uint16(y < 0 ? 0 : y));
}

std::uint16_t keyCodeFromAscii(char)
{
   return 0;
}

char asciiFromKeyCode(std::uint16_t)
{
   return 0;
}

} // namespace Platform

ConsoleFunction(enableInput, void, 1, 1, "enableInput()")
{
   if (InputManager* manager = Platform::getInputManager())
      manager->enable();
}

ConsoleFunction(disableInput, void, 1, 1, "disableInput()")
{
   if (InputManager* manager = Platform::getInputManager())
      manager->disable();
}

ConsoleFunction(isInputEnabled, bool, 1, 1, "isInputEnabled()")
{
   InputManager* manager = Platform::getInputManager();
   return manager && manager->isEnabled();
}

ConsoleFunction(activateDirectInput, void, 1, 1, "activateDirectInput()")
{
   InputManager* manager = Platform::getInputManager();
   if (manager && !manager->isEnabled())
      manager->enable();
}

ConsoleFunction(deactivateDirectInput, void, 1, 1, "deactivateDirectInput()")
{
   InputManager* manager = Platform::getInputManager();
   if (manager && manager->isEnabled())
      manager->disable();
}

// The direction functions ignore their arguments, so they can be bound in action maps as they are.
ConsoleFunction(BuildLogicalUp, void, 1, 3, "BuildLogicalUp([value, [repeat]])")
{
   postLogical(LOGICAL_UP, 0);
}

ConsoleFunction(BuildLogicalDown, void, 1, 3, "BuildLogicalDown([value, [repeat]])")
{
   postLogical(LOGICAL_DOWN, 0);
}

ConsoleFunction(BuildLogicalLeft, void, 1, 3, "BuildLogicalLeft([value, [repeat]])")
{
   postLogical(LOGICAL_LEFT, 0);
}

ConsoleFunction(BuildLogicalRight, void, 1, 3, "BuildLogicalRight([value, [repeat]])")
{
   postLogical(LOGICAL_RIGHT, 0);
}

ConsoleFunction(BuildLogicalClick, void, 1, 2, "BuildLogicalClick([pressed = true])")
{
   // The count includes the function name, so argc 1 means no argument and is taken as a press; a
   // false argument posts ModLogicalRelease.
   const bool pressed = argc < 2 || stringToBool(argv[1]);
   postLogical(LOGICAL_CLICK, pressed ? ModLogicalPress : ModLogicalRelease);
}

ConsoleFunction(BuildLogicalCancel, void, 1, 2, "BuildLogicalCancel([pressed = true])")
{
   const bool pressed = argc < 2 || stringToBool(argv[1]);
   postLogical(LOGICAL_CANCEL, pressed ? ModLogicalPress : ModLogicalRelease);
}

ConsoleFunction(getDefaultPlayerName, const char*, 2, 2, "getDefaultPlayerName(female)")
{
   return stringToBool(argv[1]) ? "Rezuv" : "Ruvi";
}
