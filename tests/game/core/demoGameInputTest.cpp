// The game object's input dispatch: nothing while input is off, then the global action map,
// then (with a game map pushed) the canvas before the maps.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/sim/simBase.h"
#include "game/core/demoGame.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformInput.h"
#include "services/subsystems.h"
#include "sim/actionMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace InputEventCodes;

namespace {
// The trace that the console functions and the canvas append to. It sits outside the fixture
// because a console function has no fixture object to write to.
std::vector<std::string> gRouted;
constexpr std::uint16_t letter(char c)
{
   // Relies on the key codes running on from KEY_A in alphabetical order: 'c' gives KEY_A + 2. The
   // argument must be a lowercase letter.
   return std::uint16_t(KEY_A + (c - 'a'));
}
constexpr std::uint16_t kKeyC = letter('c');
constexpr std::uint16_t kKeyG = letter('g');
constexpr std::uint16_t kKeyM = letter('m');
} // namespace

ConsoleFunction(demoInputGlobal, void, 1, 0, "")
{
   gRouted.push_back("global");
}
ConsoleFunction(demoInputGame, void, 1, 0, "")
{
   gRouted.push_back("game");
}

namespace {

// A canvas that takes only the C key.
class RoutingCanvas : public NullCanvasSystem {
public:
   bool canvasExists() override { return true; }
   bool processInput(const InputEvent& e) override
   {
      gRouted.push_back("canvas");
      // True claims the key and ends its routing; false lets it go on to the pushed maps.
      return e.objInst == kKeyC;
   }
};

class DemoGameInputTest : public ::testing::Test {
protected:
   // The action map is a simulation object bound to a console function, so both systems come up
   // before it. `game` is a member: it is built before this runs and destroyed after TearDown.
   void SetUp() override
   {
      Con::init();
      Sim::init();
      Platform::initInput();
      Platform::getInputManager()->enable();
      ActionMap* global = ActionMap::createGlobalActionMap();
      ASSERT_NE(global, nullptr);
      const char* bind[] = {"keyboard", "g", "demoInputGlobal"};
      ASSERT_TRUE(global->processBind(3, bind));
      game.subsystems().install(std::make_unique<RoutingCanvas>());
      gRouted.clear();
   }
   void TearDown() override
   {
      Platform::shutdownInput();
      Sim::shutdown();
      Con::shutdown();
   }
   void press(std::uint16_t key)
   {
      InputEvent e;
      e.deviceType = KeyboardDeviceType;
      e.objType = ObjTypeKey;
      e.objInst = key;
      e.action = ActionMake;
      e.fValue = 1.0f;
      game.processInputEvent(&e);
   }
   // Swapping empties the trace, so each expectation sees just what was routed since the last
   // take.
   std::vector<std::string> take()
   {
      std::vector<std::string> out;
      out.swap(gRouted);
      return out;
   }
   DemoGame game;
};

} // namespace

TEST_F(DemoGameInputTest, GlobalMapThenCanvasThenGameMaps)
{
   press(kKeyG);
   EXPECT_EQ(take(), std::vector<std::string>{"global"});
   press(kKeyM); // only the global map is active: the canvas sees nothing yet
   EXPECT_TRUE(take().empty());

   ActionMap* map = new ActionMap;
   ASSERT_TRUE(map->registerObjectWithName("DemoInputMap"));
   Sim::getActionMapGroup()->addObject(map);
   const char* bind[] = {"keyboard", "m", "demoInputGame"};
   ASSERT_TRUE(map->processBind(3, bind));
   map->pushActive();

   // M has no global binding, so it reaches the canvas, which logs it and returns false, and then
   // the pushed map.
   press(kKeyM);
   EXPECT_EQ(take(), (std::vector<std::string>{"canvas", "game"}));
   press(kKeyC); // the canvas takes it
   EXPECT_EQ(take(), std::vector<std::string>{"canvas"});

   Platform::getInputManager()->disable();
   // G is bound globally and M in the pushed map, so an empty trace shows both routes closed and
   // the canvas not asked.
   press(kKeyG);
   press(kKeyM);
   EXPECT_TRUE(take().empty());
}
