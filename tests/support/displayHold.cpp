// Holds one X connection open for the whole test run of an executable that opens windows.
//
// An X server started without -noreset (xvfb-run's default) resets itself whenever its last
// client leaves, and a connection that arrives during the reset is dropped ("Connection reset
// by peer"). SDL's video start-up opens and closes a probe connection before the real one, and
// the test processes follow each other on the same server, so without a connection held all
// along a window now and then failed to open with "Couldn't open X11 display". The hold
// connects before the first test, retrying through a reset left behind by the previous
// process, and lets go after the last test.

#include "support/displayHold.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

class DisplayHold final : public ::testing::Environment {
public:
   void SetUp() override
   {
      const char* name = std::getenv("DISPLAY");
      if (!name || !*name)
         return;
      // A reset takes milliseconds; the bound only matters for a server that is gone.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!(mDisplay = XOpenDisplay(nullptr))) {
         if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "could not connect to the X display %s\n", name);
            return;
         }
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
   }
   void TearDown() override
   {
      if (mDisplay)
         XCloseDisplay(mDisplay);
      mDisplay = nullptr;
   }

private:
   Display* mDisplay = nullptr;
};

} // namespace

bool TestSupport::holdDisplayForTheRun()
{
   keepWindowDriverLoaded();
   static ::testing::Environment* const hold = ::testing::AddGlobalTestEnvironment(new DisplayHold);
   return hold != nullptr;
}
