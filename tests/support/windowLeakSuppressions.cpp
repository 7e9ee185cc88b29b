// The X client library, SDL 1.2 and Mesa keep per-display and per-driver allocations for the
// life of the process (some in driver modules unloaded at SDL's shutdown); they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
   return "leak:libX11.so\n"
          "leak:libSDL-1.2.so\n"
          "leak:libGLX_mesa.so\n"
          "leak:swrast_dri.so\n"
          "leak:libLLVM\n"
          "leak:libdrm\n"
          "leak:<unknown module>\n";
}

#include <dlfcn.h>

#include "support/displayHold.h"

// Keeps Mesa's software driver loaded after SDL closes the display, so that its frames stay
// named in leak reports and the suppressions above can match them.
void TestSupport::keepWindowDriverLoaded()
{
   static const void* const driver =
       dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
   (void)driver;
}
