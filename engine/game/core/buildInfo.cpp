// Build information and the local-time text for scripts.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformStrings.h"

namespace {
constexpr const char* kBuildTag = "MWR";
constexpr const char* kUnknown = "UNKNOWN";
} // namespace

ConsoleFunction(getLinkedString, const char*, 1, 1, "getLinkedString() - the build tag.")
{
   // A string literal lives for the whole program, so the pointer stays valid after the return.
   return kBuildTag;
}

ConsoleFunction(echoBuildInfo, void, 1, 1, "echoBuildInfo() - prints the change list and build date.")
{
   Con::printMessage("%s %s", kUnknown, kUnknown);
}

ConsoleFunction(getBuildChangeList, const char*, 1, 1, "getBuildChangeList()")
{
   return kUnknown;
}

ConsoleFunction(PlatformGetLocalTimeString, const char*, 1, 1,
                "PlatformGetLocalTimeString() - \"month/day/year -- hh:mm:ss\" and a line feed.")
{
   Platform::LocalTime t;
   Platform::getLocalTime(t);
   char* out = Con::getReturnBuffer(64);
   // Month counts from 0 and year from 1900, so month 0, monthday 5, year 124 at 9:03:07 gives
   // "1/5/2024 -- 09:03:07". The 64 passed here must match the size asked of getReturnBuffer.
   formatString(out, 64, "%d/%d/%d -- %02d:%02d:%02d\n", t.month + 1, t.monthday, t.year + 1900, t.hour, t.min, t.sec);
   return out;
}
