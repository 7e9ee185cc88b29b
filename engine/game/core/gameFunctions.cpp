// Script functions of the game object: mouse grab, the (loopback) network port, the shape
// texture folder, the device context cycle and the two clocks.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/core/gameInterface.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/platformNet.h"
#include "services/subsystems.h"

#include <cstdlib>

// argv[0] is the function's own name, so the registered counts 2, 2 mean exactly one script
// argument, found in argv[1].
ConsoleFunction(lockMouse, void, 2, 2, "lockMouse(flag) - grabs or releases the mouse.")
{
   Platform::setMouseGrab(Con::readBool(argv[1]));
}

ConsoleFunction(setNetPort, bool, 2, 2, "setNetPort(port) - always true: the loopback device takes any port.")
{
   // atoi gives 0 for text that does not start with a number, so such input asks for port 0.
   return Net::openPort(std::atoi(argv[1]));
}

ConsoleFunction(setShapeTexturePath, void, 2, 2, "setShapeTexturePath(folder) - where shape textures load from.")
{
   Subsystems::current().rendering().setShapeTexturePath(argv[1]);
}

ConsoleFunction(doContextCycle, void, 1, 1, "doContextCycle() - drops and rebuilds the device's textures.")
{
   // Does nothing while no game object exists.
   if (Game) {
      Game->textureKill();
      Game->textureResurrect();
   }
}

ConsoleFunction(getSimTime, std::int32_t, 1, 1, "getSimTime() - simulation time in ms.")
{
   // The script value is a signed 32-bit number, so its range ends at 2147483647 ms, about 24.8
   // days.
   return std::int32_t(Sim::getCurrentTime());
}

ConsoleFunction(getRealTime, std::int32_t, 1, 1, "getRealTime() - real time in ms since start.")
{
   return std::int32_t(Platform::getRealTimeMs());
}
