// The decal functions of the script library; both act on the client's decal manager.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"

#include <cstdio>

namespace {

// "x y z"; missing numbers are 0.
Point3F readVector(const char* text)
{
   Point3F v(0, 0, 0);
   std::sscanf(text, "%g %g %g", &v.x, &v.y, &v.z);
   return v;
}

} // namespace

// argv[0] is the function's own name, so the six parameters make a count of 7. An absent manager
// or an unknown data block ends the call before a decal is placed.
ConsoleFunction(addDecal, void, 7, 7,
                "(position, direction, normal, scale, DecalData, \"r g b a\") - places a decal on the client.")
{
   if (!gDecalManager)
      return;
   DecalData* data = nullptr;
   if (!Sim::findObject(argv[5], data))
      return;
   float c[4] = {0, 0, 0, 0};
   const int n = std::sscanf(argv[6], "%g %g %g %g", &c[0], &c[1], &c[2], &c[3]);
   float red = 0, green = 0, blue = 0, alpha = 0; // never drawn
   // One number is a grey at full alpha, so "0.5" gives (0.5, 0.5, 0.5, 1); three are a colour at
   // full alpha; four set the alpha too. With two numbers or none, all four values stay 0.
   if (n == 1) {
      red = green = blue = c[0];
      alpha = 1.0f;
   } else if (n == 3) {
      red = c[0], green = c[1], blue = c[2];
      alpha = 1.0f;
   } else if (n == 4) {
      red = c[0], green = c[1], blue = c[2], alpha = c[3];
   }
   gDecalManager->addDecal(readVector(argv[1]), readVector(argv[2]), readVector(argv[3]), readVector(argv[4]), data,
                           red, green, blue, alpha);
}

ConsoleFunction(deleteAllDecals, void, 1, 1, "() - removes every decal of the client.")
{
   if (gDecalManager)
      gDecalManager->clear();
}
