// Script functions of the platform layer. The console-platform services (sign-in, save-game
// devices) have nothing to do here: their completion script runs at once.
#include "console/console.h"
#include "platformSDL/platform.h"
#include "services/consoleRegistration.h"

namespace {

// Hands the whole script text to the console function eval as its one argument, so the same path
// serves sign-in and save-device selection.
void evaluateNow(const char* script)
{
   Con::callFunction("eval", {script});
}

} // namespace

ConsoleFunction(mathInit, void, 1, 10, "mathInit([word...]) - runs the math start-up again; the words are ignored.")
{
   Math::init();
}

// The bounds 2 and 3 count the function name, so argv[1] is the required script; the optional
// argv[2] is accepted but not read.
ConsoleFunction(PlatformSignInUser, void, 2, 3, "PlatformSignInUser(script, [arg]) - runs script (no sign-in here).")
{
   evaluateNow(argv[1]);
}

ConsoleFunction(PlatformIsSignInUserSuccess, bool, 1, 1, "PlatformIsSignInUserSuccess()")
{
   // Constant, so a completion script that asks for the sign-in result takes its success branch.
   return true;
}

ConsoleFunction(PlatformSelectSaveGameDevice, void, 2, 3,
                "PlatformSelectSaveGameDevice(script, [arg]) - runs script (one save device here).")
{
   evaluateNow(argv[1]);
}

// Answers true even before PlatformSelectSaveGameDevice has run, because no state records a
// selection.
ConsoleFunction(PlatformIsSelectSaveGameDeviceSuccess, bool, 1, 1, "PlatformIsSelectSaveGameDeviceSuccess()")
{
   return true;
}

ConsoleFunction(PlatformShowAchievements, void, 1, 1, "PlatformShowAchievements() - nothing on this platform.") {}
ConsoleFunction(DumpPhaseInfo, void, 1, 1, "DumpPhaseInfo() - nothing on this platform.") {}
ConsoleFunction(UnpauseGameplay, void, 1, 1, "UnpauseGameplay() - nothing on this platform.") {}
ConsoleFunction(EnableControllerDetection, void, 1, 1, "EnableControllerDetection() - nothing on this platform.") {}
ConsoleFunction(ReadCachedXenonUserSettings, void, 1, 1, "ReadCachedXenonUserSettings() - nothing on this platform.") {}
ConsoleFunction(DumpOSMemoryUsage, void, 1, 1, "DumpOSMemoryUsage() - nothing on this platform.") {}
