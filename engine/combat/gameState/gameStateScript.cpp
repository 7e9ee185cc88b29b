// The script face of GameState and the saved-game functions.
#include "combat/gameState/gameState.h"
#include "combat/gameState/savedGame.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/platformStrings.h"

// Script passes the method name and the object first, so limits of 3 and 3 mean exactly one
// argument, found in argv[2].
ConsoleMethod(GameState, setDirty, void, 3, 3, "(flag) - sets or clears the dirty flag.")
{
   object->setDirty(stringToBool(argv[2]));
}

ConsoleMethod(GameState, isDirty, bool, 2, 2, "() - whether script changed a field since the flag was cleared.")
{
   return object->isDirty();
}

ConsoleMethod(GameState, TranslateEp1ToEp2, void, 2, 2, "() - converts first-episode appearance numbers.")
{
   object->translateEp1ToEp2();
}

ConsoleMethod(GameState, updateCrap, void, 3, 3, "(list) - sets the appearance parts from numbers separated by spaces.")
{
   object->updateCrap(argv[2]);
}

ConsoleMethod(GameState, unlockMap, void, 2, 2, "() - unlocks every mission area.")
{
   object->unlockMap();
}

// A plain function has no object argument, so the file name is argv[1].
ConsoleFunction(saveGame, bool, 2, 2, "(file) - writes the game state; false when it could not be written.")
{
   return SavedGame::save(argv[1]);
}

// Success deletes the old GameState object, so an object id that script kept from before the call
// is no longer valid.
ConsoleFunction(loadGame, bool, 2, 2, "(file) - replaces the game state by a saved one; false when refused.")
{
   return SavedGame::load(argv[1]);
}
