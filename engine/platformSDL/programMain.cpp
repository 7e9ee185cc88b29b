// Program entry. The game object and its loop arrive with the start-up work; until then the
// program says so and exits cleanly.
#include "console/console.h"

int main(int, char**)
{
   Con::printMessage("Mirewatch: nothing to run yet.");
   return 0;
}
