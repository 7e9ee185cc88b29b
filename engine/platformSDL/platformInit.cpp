#include "platformSDL/platformInit.h"

#include "console/console.h"
#include "console/script/scriptVM.h"
#include "platformSDL/eventSink.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/loadingAdjunct.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/platformServices.h"
#include "platformSDL/video.h"
#include "services/print.h"

#include <SDL/SDL.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/time.h>

namespace {

// Set by an interrupt or termination signal; the next pump turns it into a quit event, since
// a signal handler may not post events itself. A script that never ends would keep the pump
// from running, so the signal also ends the script running now. A second signal ends the
// program at once, so a shutdown that hangs can still be interrupted.
std::atomic<bool> gSignalQuit{false};
std::atomic<int> gQuitSignals{0};
std::atomic<bool> gQuitRequested{false}; // stays set: a modal box closes on it
// Set when the video part fell back to the headless driver for want of a display.
bool gNoDisplay = false;

extern "C" void onQuitSignal(int sig)
{
   if (gQuitSignals.fetch_add(1) > 0) {
      std::signal(sig, SIG_DFL);
      std::raise(sig);
      return;
   }
   gSignalQuit.store(true);
   gQuitRequested.store(true);
   Script::ScriptVM::requestInterrupt();
}

// "-quitafter": the same way out as an interrupt, so a stuck script ends too.
extern "C" void onQuitTimer(int)
{
   gSignalQuit.store(true);
   gQuitRequested.store(true);
   Script::ScriptVM::requestInterrupt();
}

void installQuitSignals()
{
   struct sigaction action{};
   action.sa_handler = &onQuitSignal;
   sigemptyset(&action.sa_mask);
   sigaction(SIGINT, &action, nullptr);
   sigaction(SIGTERM, &action, nullptr);
}

void startSdlPart(std::uint32_t flag, const char* name)
{
   if (SDL_InitSubSystem(flag) != 0)
      Print::error("Platform::init - SDL %s could not start: %s", name, SDL_GetError());
}

} // namespace

namespace Platform {

void init()
{
   Print::message("Platform Init:");
   // A name with no value sets nothing; the centring request does the work.
   unsetenv("SDL_VIDEO_WINDOW_POS");
   setenv("SDL_VIDEO_CENTERED", "1", 1);

   if (!SDL_WasInit(SDL_INIT_TIMER))
      startSdlPart(SDL_INIT_TIMER, "timer");
   // The window needs X11 with GLX; without a display SDL would otherwise take over the
   // terminal with a text-mode driver, so go headless instead.
   setenv("SDL_VIDEODRIVER", "x11", 0);
   if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      Print::error("Platform::init - SDL video could not start (%s); running without a display.", SDL_GetError());
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      gNoDisplay = true;
      startSdlPart(SDL_INIT_VIDEO, "video");
   }
   if (!SDL_WasInit(SDL_INIT_JOYSTICK))
      startSdlPart(SDL_INIT_JOYSTICK, "joystick");
   // After SDL, whose own handlers these replace.
   installQuitSignals();

   Con::setVariable("$platform", "windows");
   Con::setBoolVariable("$isConsolePlatform", false);
   Platform::initInput();
   if (InputManager* input = Platform::getInputManager())
      input->enable();
   Video::reset();
   Print::message(" ");
}

bool hasDisplay()
{
   return !gNoDisplay;
}

bool quitSignalled()
{
   return gQuitRequested.load();
}

void quitAfter(std::int32_t ms)
{
   struct sigaction action{};
   action.sa_handler = &onQuitTimer;
   action.sa_flags = SA_RESTART;
   sigemptyset(&action.sa_mask);
   sigaction(SIGALRM, &action, nullptr);
   itimerval timer{};
   timer.it_value.tv_sec = ms / 1000;
   timer.it_value.tv_usec = (ms % 1000) * 1000;
   setitimer(ITIMER_REAL, &timer, nullptr);
}

void processEvents()
{
   if (!SDL_WasInit(SDL_INIT_VIDEO))
      return;
   SDL_PumpEvents();
   if (InputManager* input = Platform::getInputManager())
      input->process();
   // Take only what is queued now: polling would pump again, and input arriving in that gap
   // would be thrown away (a lost key release is a stuck key).
   SDL_Event event;
   while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
      if (event.type == SDL_QUIT)
         Platform::postEvent(QuitEvent());
   }
   if (gSignalQuit.exchange(false))
      Platform::postEvent(QuitEvent());
   processClipboardEvents();
}

void shutdown()
{
   // The loading thread draws with the window's context: it ends before the devices go.
   LoadingAdjunct::endIfRunning();
   Video::shutdown();
   Platform::shutdownInput();
   SDL_Quit();
}

} // namespace Platform
