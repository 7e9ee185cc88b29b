// Script functions of the camera view: the field of view and its zoom, the control object's
// readouts, screenshots and the cleaned player name.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/camera/cameraFov.h"
#include "game/core/gameConnection.h"
#include "game/player/playerName.h"
#include "game/view/screenShot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The name is a local string, so its text, terminator included, is copied into a console return
// buffer that outlives the call.
ConsoleFunction(strToPlayerName, const char*, 2, 2, "strToPlayerName(text) - the text as a player name.")
{
   const std::string name = cleanPlayerName(argv[1]);
   char* out = Con::getReturnBuffer(name.size() + 1);
   std::memcpy(out, name.c_str(), name.size() + 1);
   return out;
}

ConsoleFunction(setDefaultFov, void, 2, 2, "setDefaultFov(degrees) - the default field of view (1 to 179).")
{
   // Text that does not start with a number reads as 0.
   setDefaultCameraFov(float(std::atof(argv[1])));
}

ConsoleFunction(setZoomSpeed, void, 2, 2, "setZoomSpeed(ms) - milliseconds per 90 degrees of zoom (0 to 2000).")
{
   // Only the leading whole number is read, so "250.9" gives 250.
   setCameraZoomSpeed(std::int32_t(std::atoi(argv[1])));
}

ConsoleFunction(setFov, void, 2, 2, "setFov(degrees) - the field of view to zoom to (1 to 179).")
{
   setCameraTargetFov(float(std::atof(argv[1])));
}

ConsoleFunction(getControlObjectAltitude, const char*, 1, 1, "getControlObjectAltitude() - always 0.")
{
   return "0";
}

ConsoleFunction(getControlObjectSpeed, const char*, 1, 1, "getControlObjectSpeed() - the control object's speed.")
{
   const GameConnection* connection = GameConnection::getConnectionToServer();
   const NetObject* control = connection ? connection->getControlObject() : nullptr;
   // Only a ghost, the client's copy of a server object, reports a speed; anything else answers
   // "0".
   if (!control || !control->isGhost())
      return "0";
   const float speed = control->getVelocity().len();
   const float whole = std::floor(speed);
   // The speed is cut to one decimal, never rounded up: 7.86 splits into 7 and floor(8.6) = 8,
   // giving "7.8". Keeping the tenth as a separate digit from 0 to 9 is what the "%g.%g" format
   // relies on.
   const float tenths = std::floor((speed - whole) * 10.0f);
   char* out = Con::getReturnBuffer(64);
   std::snprintf(out, 64, "%g.%g", double(whole), double(tenths));
   return out;
}

ConsoleFunction(screenShot, void, 3, 3, "screenShot(file, format) - the GUI area as a \"JPEG\" or a PNG.")
{
   // The success result is dropped, so a script learns of a failure only from the console.
   takeScreenShot(argv[1], argv[2]);
}

ConsoleFunction(panoramaScreenShot, void, 3, 3, "panoramaScreenShot(file, count) - count turned views as FILE-N.png.")
{
   // A count that is not a number reads as 0, and then no image is made.
   takePanoramaScreenShot(argv[1], std::int32_t(std::atoi(argv[2])));
}
