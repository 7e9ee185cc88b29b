// Script functions of the pause switch, the camera-path clean-up and the container search.
#include "console/console.h"
#include "game/core/processList.h"
#include "math/mBox.h"
#include "platformSDL/platformStrings.h"
#include "services/subsystems.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// The last search's hits and the read position of containerFindNext.
std::vector<std::uint32_t> gSearchResults;
// Index of the next hit to hand out; equal to the size once all are used.
std::size_t gSearchPosition = 0;

const char* idText(std::uint32_t id)
{
   // Sixteen bytes hold the longest result, "-2147483648", with its terminator.
   char* buf = Con::getReturnBuffer(16);
   std::snprintf(buf, 16, "%d", int(id));
   return buf;
}
} // namespace

ConsoleFunction(ProcessListPause, void, 1, 2, "ProcessListPause([keepSimTime]) - stops the process lists.")
{
   // Without the argument argc is 1 and keepSimTime is false.
   pauseProcessLists(argc > 1 && Con::readBool(argv[1]));
}

ConsoleFunction(ProcessListResume, void, 1, 1, "ProcessListResume() - starts the process lists again.")
{
   resumeProcessLists();
}

ConsoleFunction(cleanupCameraPaths, void, 1, 1, "cleanupCameraPaths() - drops every camera effect and path.")
{
   SceneSystem& scene = Subsystems::current().scene();
   scene.clearCameraEffects();
   scene.clearPaths();
}

ConsoleFunction(containerFindFirst, const char*, 6, 6,
                "containerFindFirst(mask, \"x y z\", xExtent, yExtent, zExtent) - first object in the box.")
{
   // Base 10 only: a mask written as "0x2000" stops at the x and reads as 0.
   const std::uint32_t mask = std::uint32_t(std::strtoul(argv[1], nullptr, 10));
   // Missing centre numbers count as 0.
   float x = 0.0f, y = 0.0f, z = 0.0f;
   scanString(argv[2], "%g %g %g", &x, &y, &z);
   // Extents are half sizes, and fabs keeps the box's minimum below its maximum: centre 10 with
   // extent -4 spans 6 to 14.
   const float ex = std::fabs(float(std::atof(argv[3])));
   const float ey = std::fabs(float(std::atof(argv[4])));
   const float ez = std::fabs(float(std::atof(argv[5])));
   const Box3F box(x - ex, y - ey, z - ez, x + ex, y + ey, z + ez);

   // Drops the previous search, so containerFindNext cannot continue it even when this one finds
   // nothing.
   gSearchResults.clear();
   gSearchPosition = 0;
   Subsystems::current().scene().findInServerContainer(mask, box, gSearchResults);
   if (gSearchResults.empty())
      return "";
   return idText(gSearchResults[gSearchPosition++]);
}

ConsoleFunction(containerFindNext, const char*, 1, 1, "containerFindNext() - the next object of the last search.")
{
   // Also covers a call before any search. The position stays put at the end, so further calls
   // keep returning the empty string.
   if (gSearchPosition >= gSearchResults.size())
      return "";
   return idText(gSearchResults[gSearchPosition++]);
}
