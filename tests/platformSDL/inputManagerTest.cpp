/*
 * Feeds hand-made SDL 1.2 events to an SDLInputManager and compares what it posts to the game.
 * CapturingGame collects the posted events, and take() hands them over as text, so a test states
 * its expectation as a list of strings. Each input line begins with device type and instance: 1
 * mouse, 2 keyboard, 4 gamepad, 5 logical; actions 1, 2, 3 and 4 are make, break, move and repeat.
 * feed() calls the handlers directly and needs no SDL queue, while one test goes through process()
 * and the real queue. The script tests drive the platform's own manager through console functions.
 */
#include "platformSDL/sdlInputManager.h"

#include "console/console.h"
#include "inputTestSupport.h"
#include "platformSDL/inputCodes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sdlEvent;
using Texts = std::vector<std::string>;

// nowMs reaches the joystick buttons alone, where it sets the start time for repeats. FAIL()
// returns at once, which works just in a void function, and makes an event without a case here
// fail the test instead of being dropped unseen.
void feed(SDLInputManager& manager, const SDL_Event& e, std::uint32_t nowMs = 1000)
{
   switch (e.type) {
   case SDL_KEYDOWN:
   case SDL_KEYUP:
      manager.processKeyboardEvent(e.key);
      break;
   case SDL_MOUSEBUTTONDOWN:
   case SDL_MOUSEBUTTONUP:
      manager.processMouseButtonEvent(e.button);
      break;
   case SDL_MOUSEMOTION:
      manager.processMouseMotionEvent(e.motion);
      break;
   case SDL_JOYAXISMOTION:
      manager.processJoystickAxisEvent(e.jaxis);
      break;
   case SDL_JOYBUTTONDOWN:
   case SDL_JOYBUTTONUP:
      manager.processJoystickButtonEvent(e.jbutton, nowMs);
      break;
   default:
      FAIL() << "no handler for SDL event " << int(e.type);
   }
}

// game is declared before manager, so it exists before the manager is built and until after it is
// destroyed. The grab state belongs to the platform, not to the manager, so TearDown releases it
// for the next test.
class InputManagerTest : public ::testing::Test {
protected:
   void SetUp() override { manager.enable(); }
   void TearDown() override { Platform::setMouseGrab(false); }

   CapturingGame game;
   SDLInputManager manager;
};

struct EventCase {
   const char* name;
   bool grabbed;
   std::vector<SDL_Event> events;
   Texts expected;
};

// gtest finds this function by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const EventCase& c, std::ostream* os)
{
   *os << c.name;
}

class InputEventTable : public InputManagerTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(InputEventTable, PostsExactlyTheseEvents)
{
   Platform::setMouseGrab(GetParam().grabbed);
   for (const SDL_Event& e : GetParam().events)
      feed(manager, e);
   // The whole list is compared, so an extra event fails as well as a missing one.
   EXPECT_EQ(game.take(), GetParam().expected);
}

// Shift, Ctrl and Alt each set a pair of bits (0x3, 0xc, 0x30), and releasing one Shift clears
// both bits even while the other is held. Axis values are raw / 32767, not rescaled past the dead
// zone: 16384 gives 0.500015, while 6553, just under 0.2, gives 0. Triggers have a smaller zone,
// as 4915 still gives 0.149998. Stick Y axes change sign. Gamepad buttons 0 and 1 post a second,
// logical event, with 0x100 added to the modifiers on press and 0x400 on release.
const EventCase kEventCases[] = {
    {"KeyMakeRepeatBreak",
     false,
     {key(true, SDLK_a, 'a'), key(true, SDLK_a, 'a'), key(true, SDLK_a, 'a'), key(false, SDLK_a)},
     {"2/0 type:0xa obj:0x21 act:1 val:1 mod:0 ch:97", "2/0 type:0xa obj:0x21 act:4 val:1 mod:0 ch:97",
      "2/0 type:0xa obj:0x21 act:4 val:1 mod:0 ch:97", "2/0 type:0xa obj:0x21 act:2 val:0 mod:0"}},
    {"KeypadEnterAndDivideReadAsMainKeys",
     false,
     {key(true, SDLK_KP_ENTER), key(true, SDLK_RETURN, 13), key(true, SDLK_KP_DIVIDE, '/')},
     {"2/0 type:0xa obj:0x3 act:1 val:1 mod:0", "2/0 type:0xa obj:0x3 act:1 val:1 mod:0 ch:13",
      "2/0 type:0xa obj:0x45 act:1 val:1 mod:0 ch:47"}},
    {"EitherShiftClearsBothBits",
     false,
     {key(true, SDLK_LSHIFT), key(true, SDLK_RSHIFT), key(false, SDLK_RSHIFT), key(true, SDLK_b, 'b')},
     {"2/0 type:0xa obj:0x75 act:1 val:1 mod:0x3", "2/0 type:0xa obj:0x76 act:1 val:1 mod:0x3",
      "2/0 type:0xa obj:0x76 act:2 val:0 mod:0", "2/0 type:0xa obj:0x22 act:1 val:1 mod:0 ch:98"}},
    {"CtrlAndAltBits",
     false,
     {key(true, SDLK_RCTRL), key(true, SDLK_LALT), key(true, SDLK_F12), key(false, SDLK_LALT)},
     {"2/0 type:0xa obj:0x72 act:1 val:1 mod:0xc", "2/0 type:0xa obj:0x73 act:1 val:1 mod:0x3c",
      "2/0 type:0xa obj:0x62 act:1 val:1 mod:0x3c", "2/0 type:0xa obj:0x73 act:2 val:0 mod:0xc"}},
    {"UnmappedSymbolsPostNothing",
     false,
     {key(true, SDLK_KP_EQUALS), key(true, SDLK_F13), key(true, SDLK_MENU), key(true, SDLK_LSUPER),
      key(true, SDLKey(400)), key(false, SDLKey(400))},
     {}},
    {"WideCharactersLeaveTheCharacterEmpty",
     false,
     {key(true, SDLK_e, 0xE9), key(true, SDLK_KP5, '5'), key(true, SDLK_BACKQUOTE, '`')},
     {"2/0 type:0xa obj:0x25 act:1 val:1 mod:0", "2/0 type:0xa obj:0x4b act:1 val:1 mod:0 ch:53",
      "2/0 type:0xa obj:0x3b act:1 val:1 mod:0 ch:96"}},
    {"MouseButtonsLeftRightMiddle",
     false,
     {button(true, SDL_BUTTON_LEFT), button(false, SDL_BUTTON_LEFT), button(true, SDL_BUTTON_RIGHT),
      button(true, SDL_BUTTON_MIDDLE), button(true, 6), button(false, 7)},
     {"1/0 type:0x2 obj:0x100 act:1 val:1 mod:0", "1/0 type:0x2 obj:0x100 act:2 val:0 mod:0",
      "1/0 type:0x2 obj:0x101 act:1 val:1 mod:0", "1/0 type:0x2 obj:0x102 act:1 val:1 mod:0"}},
    {"WheelMovesZOnRelease",
     false,
     {button(true, SDL_BUTTON_WHEELUP), button(false, SDL_BUTTON_WHEELUP), button(true, SDL_BUTTON_WHEELDOWN),
      button(false, SDL_BUTTON_WHEELDOWN)},
     {"1/0 type:0x20d obj:0 act:3 val:1 mod:0", "1/0 type:0x20d obj:0 act:3 val:-1 mod:0"}},
    {"MotionWhileFreeIsAMouseMove",
     false,
     {key(true, SDLK_LSHIFT), motion(320, 200, 5, -3)},
     {"2/0 type:0xa obj:0x75 act:1 val:1 mod:0x3", "move 320,200 mod:0x3"}},
    {"MotionWhileGrabbedMovesTheAxes",
     true,
     {motion(320, 200, 5, -3), motion(321, 200, 0, 4), motion(321, 200, 0, 0)},
     {"1/0 type:0x20b obj:0 act:3 val:5 mod:0", "1/0 type:0x20c obj:0 act:3 val:-3 mod:0",
      "1/0 type:0x20c obj:0 act:3 val:4 mod:0"}},
    {"SticksWithDeadZonesAndInvertedY",
     false,
     {axis(0, 0, 6553), axis(0, 0, 16384), axis(1, 1, 16384), axis(2, 3, -32767), axis(3, 2, -8191)},
     {"4/0 type:0 obj:0x301 act:3 val:0 mod:0", "4/0 type:0 obj:0x301 act:3 val:0.500015 mod:0",
      "4/1 type:0 obj:0x302 act:3 val:-0.500015 mod:0", "4/2 type:0 obj:0x304 act:3 val:1 mod:0",
      "4/3 type:0 obj:0x303 act:3 val:0 mod:0"}},
    {"TriggersWithTheSmallerDeadZone",
     false,
     {axis(0, 4, 3000), axis(0, 4, 4915), axis(0, 5, 32767)},
     {"4/0 type:0 obj:0x305 act:3 val:0 mod:0", "4/0 type:0 obj:0x305 act:3 val:0.149998 mod:0",
      "4/0 type:0 obj:0x306 act:3 val:1 mod:0"}},
    {"AxesBeyondTheThresholdPressNoButtons",
     false,
     {axis(0, 0, 32767), axis(0, 0, 0), axis(0, 0, -32767)},
     {"4/0 type:0 obj:0x301 act:3 val:1 mod:0", "4/0 type:0 obj:0x301 act:3 val:0 mod:0",
      "4/0 type:0 obj:0x301 act:3 val:-1 mod:0"}},
    {"OutOfRangeJoysticksAxesAndButtonsPostNothing",
     false,
     {axis(4, 0, 32767), axis(0, 6, 32767), joyButton(true, 4, 0), joyButton(true, 0, 10), joyButton(false, 0, 19),
      joyButton(true, 0, 20)},
     {}},
    {"GamepadButtonsAndTheirLogicalClicks",
     false,
     {joyButton(true, 1, 0), joyButton(false, 1, 0), joyButton(true, 0, 1), joyButton(true, 2, 3),
      joyButton(false, 3, 9)},
     {"4/1 type:0 obj:0x317 act:1 val:1 mod:0", "5/1 type:0 obj:0x404 act:1 val:1 mod:0x100",
      "4/1 type:0 obj:0x317 act:2 val:0 mod:0", "5/1 type:0 obj:0x404 act:2 val:0 mod:0x400",
      "4/0 type:0 obj:0x318 act:1 val:1 mod:0", "5/0 type:0 obj:0x405 act:1 val:1 mod:0x100",
      "4/2 type:0 obj:0x320 act:1 val:1 mod:0", "4/3 type:0 obj:0x314 act:2 val:0 mod:0"}},
    {"GamepadEventsCarryHeldModifiers",
     false,
     {key(true, SDLK_LCTRL), joyButton(true, 0, 1)},
     {"2/0 type:0xa obj:0x71 act:1 val:1 mod:0xc", "4/0 type:0 obj:0x318 act:1 val:1 mod:0xc",
      "5/0 type:0 obj:0x405 act:1 val:1 mod:0x10c"}},
};

// gtest wants unique names made of letters and digits, so the name column has to keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, InputEventTable, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputManagerTest, KeyTableCoversTheNamedSymbols)
{
   using namespace InputEventCodes;
   struct Pair {
      int sym;
      std::uint16_t code;
   };
   // Runs are checked at their ends, such as the digits 0 and 9 at 23 and 32. Symbols without a
   // code give 0. So must -1 and 323, which lie just outside SDL 1.2's symbol range of 0 to 322;
   // an unchecked table index would read past the table there.
   const Pair pairs[] = {
       {SDLK_BACKSPACE, 1},
       {SDLK_TAB, 2},
       {SDLK_PAUSE, 7},
       {SDLK_ESCAPE, 9},
       {SDLK_SPACE, 10},
       {SDLK_0, 23},
       {SDLK_9, 32},
       {SDLK_z, 58},
       {SDLK_QUOTE, 66},
       {SDLK_COMMA, 67},
       {SDLK_MINUS, 60},
       {SDLK_PERIOD, 68},
       {SDLK_SEMICOLON, 65},
       {SDLK_EQUALS, 61},
       {SDLK_LEFTBRACKET, 62},
       {SDLK_BACKSLASH, 64},
       {SDLK_RIGHTBRACKET, 63},
       {SDLK_DELETE, 21},
       {SDLK_KP0, 70},
       {SDLK_KP9, 79},
       {SDLK_KP_PERIOD, 84},
       {SDLK_KP_MULTIPLY, 80},
       {SDLK_KP_MINUS, 83},
       {SDLK_KP_PLUS, 81},
       {SDLK_UP, 16},
       {SDLK_DOWN, 18},
       {SDLK_RIGHT, 17},
       {SDLK_LEFT, 15},
       {SDLK_INSERT, 20},
       {SDLK_HOME, 14},
       {SDLK_END, 13},
       {SDLK_PAGEUP, 12},
       {SDLK_PAGEDOWN, 11},
       {SDLK_F1, 87},
       {SDLK_NUMLOCK, 111},
       {SDLK_CAPSLOCK, 8},
       {SDLK_SCROLLOCK, 112},
       {SDLK_PRINT, 19},
       {SDLK_HELP, 0},
       {SDLK_SYSREQ, 0},
       {SDLK_BREAK, 0},
       {SDLK_POWER, 0},
       {SDLK_EURO, 0},
       {SDLK_UNDO, 0},
       {SDLK_MODE, 0},
       {SDLK_COMPOSE, 0},
       {SDLK_RMETA, 0},
       {-1, 0},
       {323, 0},
   };
   for (const Pair& p : pairs)
      EXPECT_EQ(SDLInputManager::keyCodeForSymbol(p.sym), p.code) << "symbol " << p.sym;
}

TEST_F(InputManagerTest, HeldGamepadButtonRepeatsItsLogicalClick)
{
   // The press at 10000 starts the repeat clock, and its own events are dropped so that the loop
   // sees just what the updates post.
   feed(manager, joyButton(true, 0, 0), 10000);
   game.take();
   std::vector<std::uint32_t> repeatTimes;
   // Steps of 10 ms show when a repeat becomes due: the first after 500 ms, then one each 50 ms,
   // which makes 11 up to 1000.
   for (std::uint32_t now = 10000; now <= 11000; now += 10) {
      manager.updateJoystickRepeats(now);
      for (const InputEvent& e : game.inputs) {
         EXPECT_EQ(e.deviceType, InputEventCodes::LogicalDeviceType);
         if (e.modifier & InputEventCodes::ModLogicalRepeat) {
            EXPECT_EQ(e.objInst, InputEventCodes::LOGICAL_CLICK);
            EXPECT_EQ(e.action, InputEventCodes::ActionMake);
            EXPECT_EQ(e.modifier, InputEventCodes::ModLogicalRepeat);
            repeatTimes.push_back(now - 10000);
         }
      }
      // Emptied at each step, or an event would be counted again with a later time.
      game.inputs.clear();
   }
   const std::vector<std::uint32_t> expected = {500, 550, 600, 650, 700, 750, 800, 850, 900, 950, 1000};
   EXPECT_EQ(repeatTimes, expected);

   feed(manager, joyButton(false, 0, 0), 11000);
   // The logical release is posted after the button's own, so it is the last event.
   EXPECT_EQ(game.take().back(), "5/0 type:0 obj:0x404 act:2 val:0 mod:0x400");
   manager.updateJoystickRepeats(12000);
   EXPECT_TRUE(game.take().empty()) << "a released button stops repeating";

   // A button without a logical code keeps time but posts no repeats.
   feed(manager, joyButton(true, 0, 2), 20000);
   game.take();
   // A full second is well past the 500 ms delay, so a repeat would show by now.
   manager.updateJoystickRepeats(21000);
   EXPECT_TRUE(game.take().empty());
}

TEST_F(InputManagerTest, DisableForgetsHeldKeysButKeepsModifiers)
{
   feed(manager, key(true, SDLK_LSHIFT));
   feed(manager, key(true, SDLK_a));
   feed(manager, joyButton(true, 0, 1), 5000);
   manager.disable();
   EXPECT_FALSE(manager.isEnabled());
   manager.updateJoystickRepeats(9000);
   manager.enable();
   // Drops what was posted so far, so that the next press stands alone.
   game.take();

   feed(manager, key(true, SDLK_a));
   // A key still held would give action 4, the repeat. Action 1 shows that its press was
   // forgotten, while mod 0x3 shows that Shift was not.
   EXPECT_EQ(game.take(), Texts{"2/0 type:0xa obj:0x21 act:1 val:1 mod:0x3"}) << "a fresh make, shift still held";
}

TEST_F(InputManagerTest, ProcessTakesQueuedInputOnlyWhileEnabled)
{
   // SDL's queue exists only with video; without a display there is nothing to pump.
   if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
      GTEST_SKIP() << "no SDL video: " << SDL_GetError();
   SDL_Event e = key(true, SDLK_x, 'x');
   ASSERT_EQ(SDL_PushEvent(&e), 0);
   // SDL_PushEvent copies the event, so e can be filled again for the next one.
   e = button(true, SDL_BUTTON_LEFT);
   ASSERT_EQ(SDL_PushEvent(&e), 0);
   // The key was pushed first, yet the button is posted first: the order follows the device, not
   // the queue.
   manager.process();
   EXPECT_EQ(game.take(),
             (Texts{"1/0 type:0x2 obj:0x100 act:1 val:1 mod:0", "2/0 type:0xa obj:0x38 act:1 val:1 mod:0 ch:120"}))
       << "mouse before keyboard";

   manager.disable();
   ASSERT_EQ(SDL_PushEvent(&e), 0);
   // e still holds the left button press. While disabled, process() leaves the queue as it is, and
   // taking the event out by hand below proves it.
   manager.process();
   EXPECT_TRUE(game.take().empty());
   SDL_Event left;
   EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_GETEVENT, SDL_ALLEVENTS), 1) << "left for the platform pump to discard";
   SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The console is started before the input system and shut down after it, so script functions have
// a console for as long as input exists.
class InputScriptTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Platform::initInput();
   }
   void TearDown() override
   {
      Platform::shutdownInput();
      Con::shutdown();
   }
   static std::string call(std::vector<const char*> args) { return Con::executeArgv(int(args.size()), args.data()); }

   CapturingGame game;
};

TEST_F(InputScriptTest, SwitchesTheManager)
{
   InputManager* manager = Platform::getInputManager();
   ASSERT_NE(manager, nullptr);
   EXPECT_EQ(call({"isInputEnabled"}), "0") << "made disabled";
   call({"enableInput"});
   EXPECT_TRUE(manager->isEnabled());
   // This pair of functions switches the same state as enableInput and disableInput, so the two
   // pairs can be mixed.
   call({"deactivateDirectInput"});
   EXPECT_EQ(call({"isInputEnabled"}), "0");
   call({"activateDirectInput"});
   EXPECT_EQ(call({"isInputEnabled"}), "1");
   call({"disableInput"});
   EXPECT_FALSE(manager->isEnabled());

   // TearDown calls this a second time, so shutting down with no manager left has to be harmless.
   Platform::shutdownInput();
   EXPECT_EQ(Platform::getInputManager(), nullptr);
   EXPECT_EQ(call({"isInputEnabled"}), "0");
   call({"enableInput"}); // no manager: nothing happens
}

TEST_F(InputScriptTest, BuildsLogicalEvents)
{
   call({"BuildLogicalUp", "1"});
   call({"BuildLogicalRight", "1"});
   call({"BuildLogicalDown", "1"});
   // Left posts the same kind of event although its first argument is 0: the values passed to the
   // direction functions do not change the result here.
   call({"BuildLogicalLeft", "0", "1"});
   // For click and cancel the argument chooses press (0x100) or release (0x400), and for click a
   // missing one means press.
   call({"BuildLogicalClick"});
   call({"BuildLogicalClick", "false"});
   call({"BuildLogicalCancel", "1"});
   call({"BuildLogicalCancel", "0"});
   EXPECT_EQ(game.take(), (Texts{
                              "5/0 type:0 obj:0x400 act:0 val:0 mod:0",
                              "5/0 type:0 obj:0x401 act:0 val:0 mod:0",
                              "5/0 type:0 obj:0x402 act:0 val:0 mod:0",
                              "5/0 type:0 obj:0x403 act:0 val:0 mod:0",
                              "5/0 type:0 obj:0x404 act:0 val:0 mod:0x100",
                              "5/0 type:0 obj:0x404 act:0 val:0 mod:0x400",
                              "5/0 type:0 obj:0x405 act:0 val:0 mod:0x100",
                              "5/0 type:0 obj:0x405 act:0 val:0 mod:0x400",
                          }));
}

TEST_F(InputScriptTest, DefaultPlayerName)
{
   // The flag is read as a boolean: 2 and TRUE in capitals both count as true.
   EXPECT_EQ(call({"getDefaultPlayerName", "0"}), "Ruvi");
   EXPECT_EQ(call({"getDefaultPlayerName", "TRUE"}), "Rezuv");
   EXPECT_EQ(call({"getDefaultPlayerName", "2"}), "Rezuv");
   EXPECT_EQ(call({"getDefaultPlayerName"}), "") << "the flag is required";
}

TEST(InputGrabTest, GrabStateChangesOnlyOnRequest)
{
   EXPECT_FALSE(Platform::isMouseGrabbed());
   Platform::setMouseGrab(true);
   // Grabbing twice still needs one release: the state is a flag, not a count.
   Platform::setMouseGrab(true);
   EXPECT_TRUE(Platform::isMouseGrabbed());
   Platform::setMouseGrab(false);
   EXPECT_FALSE(Platform::isMouseGrabbed());
   Platform::warpMouse(10, 10); // no window: nothing to move
   // These two conversions give 0 even for the letter a, which the symbol table does map, to 0x21.
   EXPECT_EQ(Platform::keyCodeFromAscii('a'), 0);
   EXPECT_EQ(Platform::asciiFromKeyCode(InputEventCodes::KEY_A), 0);
}

} // namespace
