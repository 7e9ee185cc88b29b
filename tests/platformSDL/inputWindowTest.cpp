// Real X input: a window is opened on the test display, xdotool types a key and clicks into it,
// and the events travel SDL -> input manager -> game event queue -> global action map -> a
// bound console function.

#include "console/console.h"
#include "console/sim/simBase.h"
#include "game/core/gameInterface.h"
#include "inputTestSupport.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformDialogs.h"
#include "platformSDL/platformInit.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/sdlDevice.h"
#include "platformSDL/video.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {
// Filled by the two console functions when a binding fires, and polled by the test's loop to know
// when it may stop.
std::vector<std::string> gBoundCalls;
}

// A binding passes its value as argv[1], "1" for a press and "0" for a release, so one keystroke
// leaves "key 1" and then "key 0". Called without an argument it records "key " alone.
ConsoleFunction(inputWindowKey, void, 1, 0, "")
{
   gBoundCalls.push_back(std::string("key ") + (argc > 1 ? argv[1] : ""));
}
ConsoleFunction(inputWindowClick, void, 1, 0, "")
{
   gBoundCalls.push_back(std::string("click ") + (argc > 1 ? argv[1] : ""));
}

namespace {

class RoutingGame : public CapturingGame {
public:
   // Both calls are needed: the first only records the event, the second lets the base class carry
   // it on to processInputEvent. Without the second no bound function would run.
   void postEvent(const GameEvent& event) override
   {
      CapturingGame::postEvent(event);
      GameInterface::postEvent(event);
   }
   void processInputEvent(const InputEvent* event) override { ActionMap::dispatchInputEvent(*event, nullptr); }
};

TEST(InputWindowTest, RealKeyAndClickRunBoundFunctions)
{
   if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "no X display";
   // std::system goes through a shell, whose non-zero status here means the tool was not found.
   // Both of these skips come before Con::init, so there is nothing to undo.
   if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "xdotool is not installed";
   Con::init();
   // The window comes from the platform's own start-up path; a failure is a skip here, not
   // the end of the test program.
   class SilentDialogs final : public DialogBackend {
   public:
      void alert(const char*) override {}
      int choice(const char*, const char*, const char*) override { return 0; }
      bool chooseFile(const char*, const char*, const char*, std::string&) override { return false; }
   };
   // A local object whose address is handed to Platform, so it has to be replaced before the test
   // returns; closeWindow does that by putting previousDialogs back.
   SilentDialogs silent;
   DialogBackend* const previousDialogs = Platform::setDialogBackend(&silent);
   int failures = 0;
   // The handler counts a start-up exit in a local variable, which initVideo's result is checked
   // together with; closeWindow removes the handler before that variable goes away.
   Video::setStartupExitHandler([&failures](int) { ++failures; });
   SDLDevice::backend() = {};
   SDLDevice::backend().listModes = [] { return std::vector<std::pair<int, int>>{{640, 480}, {800, 600}}; };
   // Clock and random seed make the title distinct, so that the search by name finds this window
   // and not one from another run. At 5120 ms with seed 0 it reads "mw input test 5120-0".
   const std::string title = "mw input test " + std::to_string(Platform::getRealTimeMs()) + "-" +
                             std::to_string(::testing::UnitTest::GetInstance()->random_seed());
   // Shared by the skip path and the normal end. SDL_Quit comes last, after the video code has let
   // go of its window.
   const auto closeWindow = [previousDialogs] {
      Video::shutdown();
      Video::reset();
      SDLDevice::backend() = {};
      Video::setStartupExitHandler(nullptr);
      Platform::setDialogBackend(previousDialogs);
      SDL_Quit();
   };
   if (!Platform::initVideo(640, 480, title.c_str()) || failures) {
      // Copied before closeWindow, whose SDL calls could replace the message.
      const std::string error = SDL_GetError();
      closeWindow();
      Con::shutdown();
      GTEST_SKIP() << "no OpenGL window: " << error;
   }
   Sim::init();
   RoutingGame game;
   Platform::initInput();
   Platform::getInputManager()->enable();
   ActionMap* global = ActionMap::createGlobalActionMap();
   ASSERT_NE(global, nullptr);
   const char* bindKey[] = {"keyboard", "k", "inputWindowKey"};
   const char* bindClick[] = {"mouse", "button0", "inputWindowClick"};
   ASSERT_TRUE(global->processBind(3, bindKey));
   ASSERT_TRUE(global->processBind(3, bindClick));

   // The trailing & puts the whole chain in the background, because the loop below must be pumping
   // events while xdotool works. search --sync waits until the window exists, and && stops the
   // chain at the first step that fails.
   const std::string command = "(id=$(xdotool search --sync --name '" + title +
                               "' | head -n 1) && xdotool windowfocus --sync \"$id\" && xdotool key --delay 50 k && "
                               "xdotool mousemove --window \"$id\" 40 30 click 1) >/dev/null 2>&1 &";
   // For a background command, status 0 only says that the shell launched it; a failing xdotool
   // shows up later as missing calls.
   ASSERT_EQ(std::system(command.c_str()), 0);

   const std::uint32_t start = Platform::getRealTimeMs();
   // Four calls are expected, a press and a release for the key and for the button. The 15 second
   // limit turns a lost event into failed comparisons instead of a hang.
   while (gBoundCalls.size() < 4 && Platform::getRealTimeMs() - start < 15000) {
      // The platform pump comes first so that events it posts can be dispatched by the game in the
      // same turn.
      Platform::processEvents();
      game.processEvents();
      Platform::sleep(5);
   }

   // Keys and clicks each keep their order; one pump may hand the two devices over in either order.
   std::vector<std::string> keys, clicks;
   // rfind with position 0 can match only at the start, so it is a prefix test: "key 1" goes to
   // keys, "click 1" to clicks.
   for (const std::string& call : gBoundCalls)
      (call.rfind("key", 0) == 0 ? keys : clicks).push_back(call);
   EXPECT_EQ(keys, (std::vector<std::string>{"key 1", "key 0"}));
   EXPECT_EQ(clicks, (std::vector<std::string>{"click 1", "click 0"}));
   bool sawKey = false, sawButton = false;
   for (const InputEvent& e : game.inputs) {
      // One matching event is enough, hence the |=. K is the tenth letter after A, so KEY_A + 10
      // is its code as long as the letter codes run in sequence.
      sawKey |= e.deviceType == InputEventCodes::KeyboardDeviceType && e.objInst == InputEventCodes::KEY_A + 10 &&
                e.objType == InputEventCodes::ObjTypeKey && e.ascii == 'k';
      sawButton |= e.deviceType == InputEventCodes::MouseDeviceType && e.objInst == InputEventCodes::KEY_BUTTON0 &&
                   e.objType == InputEventCodes::ObjTypeButton;
   }
   EXPECT_TRUE(sawKey);
   EXPECT_TRUE(sawButton);

   // Shut down in the reverse of the start order: input, sim, video, then the console.
   Platform::shutdownInput();
   Sim::shutdown();
   closeWindow();
   Con::shutdown();
}

} // namespace
