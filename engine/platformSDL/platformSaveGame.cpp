// Script functions of the file layer: the characters a save-file name may not hold, and the
// save-game device calls of console builds, which always succeed on this platform.
#include "services/consoleRegistration.h"

ConsoleFunction(InvalidFilenameCharacters, const char*, 1, 1, "() - characters a save-file name may not contain")
{
   return "\\/:*?\"<>|";
}

ConsoleFunction(SaveGameIsError, bool, 2, 2, "(device) - always false here")
{
   return false;
}

ConsoleFunction(SaveGameMount, bool, 2, 2, "(device) - always true here")
{
   return true;
}

ConsoleFunction(SaveGameUnMount, bool, 2, 2, "(device) - always true here")
{
   return true;
}

ConsoleFunction(SaveGameIsPresent, bool, 2, 3, "(device, [name]) - always true here")
{
   return true;
}

ConsoleFunction(SaveGameGetCount, std::int32_t, 2, 2, "(device) - always 1 here")
{
   return 1;
}
