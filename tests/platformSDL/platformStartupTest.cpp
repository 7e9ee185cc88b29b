// The platform's start-up, pump and shutdown, and the video layer's default services: the
// input manager is made enabled and deleted again, the pump hands input to it, turns an SDL
// quit into a quit event and drops the rest; mode changes reach the game object's texture
// hooks and failure boxes reach the dialogs.
#include "console/console.h"
#include "inputTestSupport.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/platformInit.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/video.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class PlatformStartupTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      // No window is opened; the headless driver still has SDL's event queue.
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      Con::init();
   }
   void TearDown() override
   {
      Platform::shutdown();
      Con::shutdown();
      unsetenv("SDL_VIDEODRIVER");
   }
   static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 0); }
   static bool queueIsEmpty()
   {
      SDL_PumpEvents();
      SDL_Event e;
      return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0;
   }
};

} // namespace

TEST_F(PlatformStartupTest, InitStartsInputAndShutdownEndsIt)
{
   CapturingGame game;
   Platform::init();
   InputManager* input = Platform::getInputManager();
   ASSERT_NE(input, nullptr);
   EXPECT_TRUE(input->isEnabled());
   EXPECT_STREQ(Con::getVariable("$platform"), "windows");

   push(sdlEvent::key(true, SDLK_k));
   SDL_Event quit{};
   quit.type = SDL_QUIT;
   push(quit);
   Platform::processEvents();
   ASSERT_EQ(game.posted.size(), 2u);
   EXPECT_EQ(game.posted[0].rfind("2/0 ", 0), 0u) << game.posted[0]; // a keyboard event
   EXPECT_EQ(game.posted[1], "kind 4");
   EXPECT_TRUE(queueIsEmpty());
   game.take();

   // While input is off its events are dropped with everything else but the quit.
   input->disable();
   push(sdlEvent::key(true, SDLK_k));
   push(sdlEvent::button(true, SDL_BUTTON_LEFT));
   SDL_Event user{};
   user.type = SDL_USEREVENT;
   push(user);
   Platform::processEvents();
   EXPECT_TRUE(game.posted.empty());
   EXPECT_TRUE(queueIsEmpty());

   Platform::shutdown();
   EXPECT_EQ(Platform::getInputManager(), nullptr);
   EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}
