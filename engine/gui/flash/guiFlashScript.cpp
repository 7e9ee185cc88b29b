// The script face of GuiFlash: its methods and the three Flash script functions.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "gui/flash/guiFlash.h"
#include "platformSDL/platformStrings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// argv[0] and argv[1] hold the method name and the object, so script arguments start at argv[2]
// and argc counts both: a path alone gives argc 3. The two optional arguments are applied after
// the load, and leaving one out makes no call to its setter.
ConsoleMethod(GuiFlash, loadMovie, void, 3, 5, "")
{
   object->loadMovie(argv[2]);
   if (argc > 3)
      object->setLooping(stringToBool(argv[3]));
   if (argc > 4)
      object->setBackgroundAlpha(stringToFloat(argv[4]));
}

ConsoleMethod(GuiFlash, playMovie, void, 2, 2, "")
{
   object->playMovie();
}

ConsoleMethod(GuiFlash, stopMovie, void, 2, 2, "")
{
   object->stopMovie();
}

ConsoleMethod(GuiFlash, isPlaying, bool, 2, 2, "")
{
   return object->isPlaying();
}

// Flips only the pause flag; whether the movie is playing is kept separately and is not touched
// here.
ConsoleMethod(GuiFlash, togglePause, void, 2, 2, "")
{
   object->setPaused(!object->isPaused());
}

ConsoleMethod(GuiFlash, pauseMovie, void, 2, 2, "")
{
   object->setPaused(true);
}

ConsoleMethod(GuiFlash, unPauseMovie, void, 2, 2, "")
{
   object->setPaused(false);
}

ConsoleMethod(GuiFlash, restartMovie, void, 2, 2, "")
{
   object->reloadMovie();
}

ConsoleMethod(GuiFlash, dumpMovie, void, 2, 2, "")
{
   object->unloadMovie();
}

ConsoleMethod(GuiFlash, gotoFrame, void, 3, 3, "")
{
   // Text that does not start with a number gives frame 0.
   object->gotoFrame(std::atoi(argv[2]));
}

ConsoleMethod(GuiFlash, gotoLabeledFrame, void, 3, 3, "")
{
   object->gotoLabeledFrame(argv[2]);
}

ConsoleMethod(GuiFlash, setBackgroundAlpha, void, 3, 3, "")
{
   object->setBackgroundAlpha(stringToFloat(argv[2]));
}

ConsoleMethod(GuiFlash, setLooping, void, 3, 3, "")
{
   object->setLooping(stringToBool(argv[2]));
}

ConsoleMethod(GuiFlash, setFlashVariable, void, 4, 4, "")
{
   object->setFlashVariable(argv[2], argv[3]);
}

ConsoleMethod(GuiFlash, getFlashVariable, const char*, 3, 3, "")
{
   // The text is a temporary string that dies with this statement, so it goes through the
   // console's return space instead of being returned as a pointer.
   return Con::returnString(object->getFlashVariable(argv[2]));
}

// Between zero and ten movie arguments: argv[2] is the method, argv[3] the format, and argc 4
// leaves a count of 0.
ConsoleMethod(GuiFlash, callMethod, const char*, 4, 14, "")
{
   return Con::returnString(object->callMethod(argv[2], argv[3], argv + 4, argc - 4));
}

ConsoleMethod(GuiFlash, convertColorFToHexColor, std::int32_t, 3, 3, "")
{
   return std::int32_t(GuiFlash::colorFToHex(argv[2]));
}

ConsoleMethod(GuiFlash, convertColorFToHexColorAsString, const char*, 3, 3, "")
{
   char* buffer = Con::getReturnBuffer(16);
   // Six padded digits keep leading zero channels: "0 0 1" gives 0000ff, not ff.
   std::snprintf(buffer, 16, "%06x", GuiFlash::colorFToHex(argv[2]));
   return buffer;
}

ConsoleMethod(GuiFlash, convertColorIToHexColor, std::int32_t, 3, 3, "")
{
   // For example "255 128 0" packs to 0xff8000, which script sees as 16744448.
   return std::int32_t(GuiFlash::colorIToHex(argv[2]));
}

ConsoleMethod(GuiFlash, convertColorIToHexColorAsString, const char*, 3, 3, "")
{
   char* buffer = Con::getReturnBuffer(16);
   std::snprintf(buffer, 16, "%06x", GuiFlash::colorIToHex(argv[2]));
   return buffer;
}

// One keystroke takes two calls, true for the press and then false for the release.
ConsoleMethod(GuiFlash, SpaceBarPressed, void, 3, 3, "")
{
   object->sendKey(32, stringToBool(argv[2]));
}

ConsoleFunction(setFlashPlaybackSpeed, void, 2, 2, "")
{
   // A plain function has no object argument, so its first argument is argv[1]. The speed is
   // static and shared by all GuiFlash controls.
   GuiFlash::setPlaybackSpeed(stringToFloat(argv[1]));
}

ConsoleFunction(isFlashMouseHidden, bool, 1, 1, "")
{
   return GuiFlash::isMouseHidden();
}

ConsoleFunction(CreateFlashCache, bool, 2, 3, "")
{
   char movie[1024], cache[1024];
   Con::expandScriptPath(movie, sizeof movie, argv[1]);
   // Without a second argument buildCache must get an empty path, not an uninitialised buffer.
   cache[0] = 0;
   if (argc > 2)
      Con::expandScriptPath(cache, sizeof cache, argv[2]);
   // A temporary control, never registered.
   GuiFlash builder;
   builder.buildCache(movie, cache);
   return true;
}
