// Process control, thread identity and the processor and math start-up lines.
#include "platformSDL/platform.h"

#include "services/print.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Empty until Processor::init has run; it points at string literals, so nobody frees it.
const char* gProcessorName = "";
}

namespace Platform {

void forceShutdown(int code)
{
   // _Exit runs no atexit handlers or static destructors and need not flush stdio, so buffered
   // output must be written first.
   std::fflush(nullptr);
   std::_Exit(code);
}

void outputDebugString(const char*) {}

bool initWindow(const char*)
{
   return true;
}

bool postQuitRequest()
{
   SDL_Event event{};
   event.type = SDL_QUIT;
   // SDL copies the event, so a local is enough. A full queue makes this false.
   return SDL_PushEvent(&event) == 0;
}

std::uint32_t getThreadId()
{
   return SDL_ThreadID();
}

} // namespace Platform

namespace Processor {

void init()
{
   Print::message("Processor Init:");
   gProcessorName = "X86 Compatible";
   Print::message("   %s", gProcessorName);
   Print::message(" ");
}

const char* getName()
{
   return gProcessorName;
}

} // namespace Processor

namespace Math {

void init()
{
   Print::message("Math Init:");
   Print::message("   Installing Standard C extensions");
   Print::message(" ");
}

} // namespace Math
