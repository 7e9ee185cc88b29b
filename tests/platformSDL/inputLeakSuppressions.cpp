// The X client library, SDL 1.2 and Mesa keep per-display allocations for the life of the
// process; they are not ours. Weak, so that another suppression list of this test program
// takes its place.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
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

namespace {
// Keeps Mesa's software driver loaded after SDL closes the display, so that its frames stay
// named in leak reports and the list above can match them.
const void* const gKeepInputTestDriver =
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
} // namespace
