/*
 * Prints a failed check to stderr and aborts, first raising an atomic flag so that
 * processingAssert answers true while the message goes out.
 */
#include "platformSDL/platformAssert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<bool> gProcessing{false};
}

namespace PlatformAssert {

void fail(const char* file, int line, const char* message)
{
   gProcessing = true;
   std::fprintf(stderr, "Fatal: (%s @ %d) %s\n", file, line, message ? message : "");
   std::fflush(stderr);
   std::abort();
}

bool processingAssert()
{
   return gProcessing;
}

} // namespace PlatformAssert
