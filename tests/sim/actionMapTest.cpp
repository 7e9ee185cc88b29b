#include "sim/actionMap.h"

#include "console/console.h"
#include "console/script/stringEscape.h"
#include "console/sim/simBase.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformInput.h"
#include "support/consoleHookGuard.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace InputEventCodes;

namespace {

std::vector<std::string> gCalls;

// argv[0] is the function's own name and is left out. A press that passes "1" and "0" to amFnA is
// noted as "A(1,0)", its release as "A(0)".
void record(const char* name, int argc, const char** argv)
{
   std::string s = std::string(name) + "(";
   for (int i = 1; i < argc; ++i)
      s += std::string(i > 1 ? "," : "") + argv[i];
   gCalls.push_back(s + ")");
}

// Takes the place of the interpreter: a bindCmd command is noted as text, such as "eval:down();",
// and is not run.
const char* recordEvaluate(const char* text, const char*)
{
   gCalls.push_back(std::string("eval:") + text);
   return "";
}

std::vector<std::string> gLines;
void captureLine(Con::ConsoleLogLevel, const char* text)
{
   gLines.push_back(text);
}

} // namespace

// The maximum of 0 sets no upper limit: the maps call this with two arguments on a press and one
// on a release.
ConsoleFunction(amFnA, void, 1, 0, "")
{
   record("A", argc, argv);
}
ConsoleFunction(amFnB, void, 1, 0, "")
{
   record("B", argc, argv);
}
ConsoleFunction(amFnGlobal, void, 1, 0, "")
{
   record("G", argc, argv);
}
// Deletes the top map while that map is still handling the event that led here, which is the
// situation BoundScriptMayDeleteTheMapItRunsIn needs.
ConsoleFunction(amPopTop, void, 1, 0, "")
{
   record("pop", argc, argv);
   if (SimSet* set = Sim::getActiveActionMapSet())
      static_cast<ActionMap*>(set->last())->deleteObject();
}

namespace {

InputEvent inputEvent(std::uint16_t device, std::uint16_t code, std::uint8_t action, float value = 1.0f,
                      std::uint16_t modifier = 0, std::uint16_t objType = ObjTypeKey)
{
   InputEvent e;
   e.deviceType = device;
   e.objInst = code;
   e.objType = objType;
   e.action = action;
   e.fValue = value;
   e.modifier = modifier;
   return e;
}
// A release carries the value 0 and the other actions carry 1, which is what the bound functions
// then receive.
InputEvent keyEvent(std::uint16_t code, std::uint8_t action, std::uint16_t modifier = 0)
{
   return inputEvent(KeyboardDeviceType, code, action, action == ActionBreak ? 0.0f : 1.0f, modifier);
}

class ActionMapTest : public ::testing::Test {
protected:
   // A member, so it is built before SetUp replaces the interpreter hooks; TearDown restores them
   // before the console shuts down.
   ConsoleHookGuard mHookGuard;

   void SetUp() override
   {
      Con::init();
      Sim::init();
      Con::InterpreterHooks hooks;
      hooks.evaluate = &recordEvaluate;
      Con::setInterpreterHooks(hooks);
      Con::addOutputConsumer(&captureLine);
      Platform::initInput();
      Platform::getInputManager()->enable();
      // Both lists outlive a test, so whatever an earlier test or the start-up above left in them
      // is dropped here.
      gCalls.clear();
      gLines.clear();
      global = ActionMap::createGlobalActionMap();
      ASSERT_NE(global, nullptr);
   }
   void TearDown() override
   {
      Platform::shutdownInput();
      Con::removeOutputConsumer(&captureLine);
      mHookGuard.restore();
      Sim::shutdown();
      Con::shutdown();
   }

   static ActionMap* makeMap(const char* name)
   {
      ActionMap* map = new ActionMap;
      EXPECT_TRUE(map->registerObjectWithName(name));
      Sim::getActionMapGroup()->addObject(map);
      return map;
   }
   static std::string call(SimObject* object, std::vector<const char*> args)
   {
      // Slot 1 is left free for the object, so {"bind", "keyboard"} becomes {"bind", "",
      // "keyboard"}. args must hold at least the method name, or begin() + 1 would lie past the
      // end.
      args.insert(args.begin() + 1, "");
      return Con::execute(object, int(args.size()), args.data());
   }
   // Routes event as the game does, with a canvas that records and takes nothing.
   bool route(const InputEvent& e)
   {
      // Returning false means that the GUI did not take the event, so it goes on to the active
      // maps below the GUI stage.
      return ActionMap::dispatchInputEvent(e, [](const InputEvent& seen) {
         gCalls.push_back("gui:" + std::to_string(seen.objInst) + "/" + std::to_string(seen.action));
         return false;
      });
   }
   static std::vector<std::string> takeCalls()
   {
      std::vector<std::string> out;
      out.swap(gCalls);
      return out;
   }
   static std::vector<std::string> takeLines()
   {
      std::vector<std::string> out;
      out.swap(gLines);
      return out;
   }

   ActionMap* global = nullptr;
};
using Calls = std::vector<std::string>;

// --- names ---------------------------------------------------------------------------------

struct DescriptorCase {
   const char* text;
   bool ok;
   std::uint16_t modifiers;
   std::uint16_t code;
};
void PrintTo(const DescriptorCase& c, std::ostream* os)
{
   *os << '"' << c.text << '"';
}
class KeyDescriptorTable : public ::testing::TestWithParam<DescriptorCase> {};
TEST_P(KeyDescriptorTable, Parses)
{
   ActionMap::EventDescriptor d;
   const DescriptorCase& c = GetParam();
   ASSERT_EQ(ActionMap::parseKeyDescriptor(c.text, d), c.ok) << c.text;
   // The modifiers and the code are compared for accepted texts alone; a refused text promises
   // nothing about d.
   if (c.ok) {
      EXPECT_EQ(d.modifiers, c.modifiers) << c.text;
      EXPECT_EQ(d.code, c.code) << c.text;
   }
}
// Case does not matter, and modifiers are joined by "-" and parted from the key by a space.
// Punctuation goes by its word, so "comma" parses and "," does not. A modifier without a key, as
// in "shift-", is refused. F4 is KEY_F1 + 3 because the codes run on from F1.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, KeyDescriptorTable,
    ::testing::Values(DescriptorCase{"a", true, 0, KEY_A}, DescriptorCase{"Z", true, 0, KEY_Z},
                      DescriptorCase{"7", true, 0, KEY_0 + 7}, DescriptorCase{"comma", true, 0, KEY_COMMA},
                      DescriptorCase{",", false, 0, 0}, DescriptorCase{"/", false, 0, 0},
                      DescriptorCase{"shift a", true, ModShift, KEY_A},
                      DescriptorCase{"CTRL-Shift F4", true, ModShift | ModCtrl, KEY_F1 + 3},
                      DescriptorCase{"cmd x", true, ModAlt, KEY_A + 23},
                      DescriptorCase{"alt-opt escape", true, ModAlt | ModOpt, KEY_ESCAPE},
                      DescriptorCase{"enter", true, 0, KEY_RETURN},
                      DescriptorCase{"numpadenter", true, 0, KEY_NUMPADENTER},
                      DescriptorCase{"button1", true, 0, KEY_BUTTON0 + 1}, DescriptorCase{"xaxis", true, 0, SI_XAXIS},
                      DescriptorCase{"btn_y", true, 0, XI_Y}, DescriptorCase{"f24", true, 0, KEY_F24},
                      DescriptorCase{"super a", false, 0, 0}, DescriptorCase{"shift-", false, 0, 0},
                      DescriptorCase{"shift ", false, 0, 0}, DescriptorCase{"", false, 0, 0},
                      DescriptorCase{"nosuchkey", false, 0, 0}));

TEST_F(ActionMapTest, DeviceNamesAndKeyStrings)
{
   struct Device {
      const char* name;
      bool ok;
      std::uint32_t type, inst;
   };
   // A mouse is instance 0 even when written "mouse-3", while joysticks and gamepads keep their
   // number. A suffix that is no number, as in "gamepadx", makes the whole name unknown.
   for (const Device& d :
        {Device{"keyboard", true, 2, 0}, Device{"mouse", true, 1, 0}, Device{"Mouse0", true, 1, 0},
         Device{"mouse-3", true, 1, 0}, Device{"joystick2", true, 3, 2}, Device{"gamepad1", true, 4, 1},
         Device{"gamepadx", false, 0, 0}, Device{"logical", false, 0, 0}, Device{"", false, 0, 0}}) {
      std::uint32_t type = 0, inst = 0;
      EXPECT_EQ(ActionMap::getDeviceTypeAndInstance(d.name, type, inst), d.ok) << d.name;
      if (d.ok) {
         EXPECT_EQ(type, d.type) << d.name;
         EXPECT_EQ(inst, d.inst) << d.name;
      }
   }
   EXPECT_EQ(ActionMap::getDeviceName(1, 0), "mouse0");
   EXPECT_EQ(ActionMap::getDeviceName(2, 0), "keyboard");
   EXPECT_EQ(ActionMap::getDeviceName(3, 1), "joystick1");
   EXPECT_EQ(ActionMap::getDeviceName(4, 3), "gamepad3");
   EXPECT_EQ(ActionMap::getDeviceName(5, 0), "");
   // The modifiers are written in the fixed order shift, ctrl, alt, opt, so equal bindings give
   // equal text.
   EXPECT_EQ(ActionMap::buildKeyDescriptor(ModShift | ModCtrl | ModAlt | ModOpt, KEY_A), "shift-ctrl-alt-opt a");
   EXPECT_STREQ(ActionMap::getKeyString(KEY_RETURN), "return");
   EXPECT_STREQ(ActionMap::getKeyString(KEY_0 + 5), "5");
   EXPECT_EQ(ActionMap::getKeyString(0x7777), nullptr);
   // The two failed lookups above each print one line; 30583 is 0x7777 in decimal.
   EXPECT_EQ(takeLines(), (Calls{"ActionMap::getDeviceName: unknown device type specified, 5 (inst: 0)",
                                 "ActionMap::getKeyString: no string for action 30583"}));
}

// --- binding errors ------------------------------------------------------------------------

struct BindErrorCase {
   std::vector<const char*> args;
   const char* message;
};
void PrintTo(const BindErrorCase& c, std::ostream* os)
{
   *os << c.message;
}
class BindErrorTable : public ActionMapTest, public ::testing::WithParamInterface<BindErrorCase> {};
// A refused binding prints exactly one line and leaves the map's script at its two opening lines,
// which shows that nothing was stored.
TEST_P(BindErrorTable, PrintsAndBindsNothing)
{
   ActionMap* map = makeMap("ErrMap");
   takeLines();
   call(map, GetParam().args);
   EXPECT_EQ(takeLines(), Calls{GetParam().message});
   EXPECT_EQ(map->toScript(), "if (isObject(ErrMap)) ErrMap.delete();\nnew ActionMap(ErrMap);\n");
}
// 64 characters, one more than the command buffer can take. A namespace-scope string, so the
// pointer from c_str() stays valid while the tests run.
const std::string kLongCommand(64, 'x');
// The flags decide which arguments must follow: "S" needs a scale before the function and "D"
// needs two numbers, so "0.5" alone is refused. "Q" is no flag. An axis has no press or release,
// so bindCmd turns it down.
INSTANTIATE_TEST_SUITE_P(
    Errors, BindErrorTable,
    ::testing::Values(
        BindErrorCase{{"bind", "keyboard2x", "a", "amFnA"}, "processBind: unknown device: keyboard2x"},
        BindErrorCase{{"bind", "keyboard", ",", "amFnA"}, "Could not create a description for binding: ,"},
        BindErrorCase{{"bind", "keyboard", "a", "Q", "amFnA"}, "Improperly specified bind for key: a"},
        BindErrorCase{{"bind", "mouse", "xaxis", "S", "amFnA"}, "Improperly specified bind for key: xaxis"},
        BindErrorCase{{"bind", "mouse", "xaxis", "D", "0.5", "amFnA"}, "Improperly specified bind for key: xaxis"},
        BindErrorCase{{"bind", "keyboard", "a", ""}, "Improperly specified bind for key: a"},
        BindErrorCase{{"bindCmd", "pad", "a", "x();", ""}, "processBindCmd: unknown device: pad"},
        BindErrorCase{{"bindCmd", "mouse", "zaxis", "x();", ""},
                      "ActionMap::processBindCmd - Cannot use 'bindCmd' with a move event type. Use 'bind' instead."},
        BindErrorCase{{"bindCmd", "keyboard", "a", "", kLongCommand.c_str()},
                      "ActionMap::processBindCmd: "
                      "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx' exceeds the command buffer "
                      "length (63)"},
        BindErrorCase{{"unbind", "keyboard", "a"},
                      "The input event specified by keyboard a is not in this action map!"}));

// --- routing -------------------------------------------------------------------------------

TEST_F(ActionMapTest, GlobalMapConsumesBeforeTheGui)
{
   call(global, {"bind", "keyboard", "f1", "amFnGlobal"});
   ActionMap* game = makeMap("GameMap");
   game->pushActive();
   // F1 is bound in the global map and is consumed there, so the GUI does not see it. F2 is bound
   // nowhere: it is offered to the GUI and then to GameMap, and ends unhandled.
   EXPECT_TRUE(route(keyEvent(KEY_F1, ActionMake)));
   EXPECT_FALSE(route(keyEvent(KEY_F1 + 1, ActionMake)));
   EXPECT_EQ(takeCalls(), (Calls{"G(1,0)", "gui:88/1"}));

   game->popActive();
   EXPECT_FALSE(route(keyEvent(KEY_F1 + 1, ActionMake)));
   EXPECT_TRUE(takeCalls().empty()) << "only the global map is active: the GUI gets nothing";

   Platform::getInputManager()->disable();
   EXPECT_FALSE(route(keyEvent(KEY_F1, ActionMake)));
   EXPECT_TRUE(takeCalls().empty()) << "nothing while input is off";
}

TEST_F(ActionMapTest, TopMapBlocksLowerMapsUnlessItAllowsPassing)
{
   ActionMap* a = makeMap("MapA");
   ActionMap* b = makeMap("MapB");
   call(a, {"bind", "keyboard", "j", "amFnA"});
   call(b, {"bind", "keyboard", "k", "amFnB"});
   a->pushActive();
   b->pushActive();

   // KEY_A + 9 is j, which MapB does not bind. MapB is on top and lets nothing pass, so MapA is
   // not asked although it binds the key.
   EXPECT_FALSE(route(keyEvent(KEY_A + 9, ActionMake)));
   EXPECT_EQ(takeCalls(), Calls{"gui:42/1"});

   call(b, {"allowPass", "true"});
   EXPECT_TRUE(route(keyEvent(KEY_A + 9, ActionMake)));
   EXPECT_TRUE(route(keyEvent(KEY_A + 10, ActionMake)));
   EXPECT_EQ(takeCalls(), (Calls{"gui:42/1", "A(1,0)", "gui:43/1", "B(1,0)"}));

   // Each map runs its own release; breaks are never consumed, so the GUI sees them too.
   EXPECT_FALSE(route(keyEvent(KEY_A + 9, ActionBreak)));
   EXPECT_FALSE(route(keyEvent(KEY_A + 10, ActionBreak)));
   EXPECT_EQ(takeCalls(), (Calls{"gui:42/2", "A(0)", "gui:43/2", "B(0)"}));
   // Each press left a release waiting in the map that handled it; running the releases must clear
   // them.
   EXPECT_EQ(a->pendingReleaseCount() + b->pendingReleaseCount(), 0u);
   EXPECT_EQ(call(b, {"isActive"}), "1");
}

TEST_F(ActionMapTest, FrozenTopMapSwallowsItsKeysAndBlocksTheGui)
{
   ActionMap* a = makeMap("MapA");
   ActionMap* b = makeMap("MapB");
   call(a, {"bind", "keyboard", "j", "amFnA"});
   call(b, {"bind", "keyboard", "k", "amFnB"});
   a->pushActive();
   b->pushActive();
   call(b, {"freeze"});

   // The same key is sent twice. route() returns false for it, while handleEvent() called directly
   // returns true, because a frozen map still claims the keys it binds without running them.
   EXPECT_FALSE(route(keyEvent(KEY_A + 10, ActionMake))) << "the GUI stage is skipped, not the frozen map";
   EXPECT_TRUE(ActionMap::handleEvent(keyEvent(KEY_A + 10, ActionMake))) << "bound keys count as handled";
   EXPECT_FALSE(ActionMap::handleEvent(keyEvent(KEY_A + 9, ActionMake)));
   // With passing allowed, j, which the frozen map does not bind, reaches MapA and runs there.
   b->setAllowPass(true);
   EXPECT_TRUE(ActionMap::handleEvent(keyEvent(KEY_A + 9, ActionMake)));
   EXPECT_EQ(takeCalls(), Calls{"A(1,0)"}) << "the frozen map runs nothing; the GUI is never offered input";
   EXPECT_FALSE(ActionMap::guiMayReceiveInput());

   call(b, {"unfreeze"});
   EXPECT_TRUE(ActionMap::guiMayReceiveInput());
}

// A press leaves its release waiting in the map. Popping the map drops the waiting release of j
// and freezing drops that of k, so the later breaks find nothing to run, even though the map is
// active again by then.
TEST_F(ActionMapTest, PoppingOrFreezingDropsPendingReleases)
{
   ActionMap* a = makeMap("MapA");
   call(a, {"bind", "keyboard", "j", "amFnA"});
   call(a, {"bindCmd", "keyboard", "k", "down();", "up();"});
   a->pushActive();
   route(keyEvent(KEY_A + 9, ActionMake));
   call(a, {"pop"});
   a->pushActive();
   route(keyEvent(KEY_A + 9, ActionBreak));
   route(keyEvent(KEY_A + 10, ActionMake));
   call(a, {"freeze"});
   call(a, {"unfreeze"});
   route(keyEvent(KEY_A + 10, ActionBreak));
   EXPECT_EQ(takeCalls(), (Calls{"gui:42/1", "A(1,0)", "gui:42/2", "gui:43/1", "eval:down();", "gui:43/2"}))
       << "no release ran";

   // The same key without an interruption, to show that the release command does run when nothing
   // has dropped it.
   route(keyEvent(KEY_A + 10, ActionMake));
   route(keyEvent(KEY_A + 10, ActionRepeat));
   route(keyEvent(KEY_A + 10, ActionBreak));
   EXPECT_EQ(takeCalls(), (Calls{"gui:43/1", "eval:down();", "gui:43/4", "gui:43/2", "eval:up();"}))
       << "commands run on make and break; repeats are not handled";
}

TEST_F(ActionMapTest, ModifierFallbackAndRepeatFlag)
{
   ActionMap* a = makeMap("MapA");
   call(a, {"bind", "keyboard", "shift a", "amFnA"});
   call(a, {"bind", "keyboard", "b", "amFnB"});
   call(a, {"bind", "gamepad0", "btn_a", "amFnB"});
   a->pushActive();
   EXPECT_TRUE(ActionMap::handleEvent(keyEvent(KEY_A, ActionMake, ModShift))); // right shift sets both bits
   // The fallback goes one way: a key pressed with modifiers may use a binding without them, as b
   // does below, but a plain a does not match "shift a".
   EXPECT_FALSE(ActionMap::handleEvent(keyEvent(KEY_A, ActionMake, 0)));
   EXPECT_TRUE(ActionMap::handleEvent(keyEvent(KEY_A + 1, ActionMake, ModShift | ModCtrl)));
   // Modifiers released before the key: the release still runs.
   ActionMap::handleEvent(keyEvent(KEY_A, ActionBreak, 0));
   EXPECT_TRUE(ActionMap::handleEvent(inputEvent(GamepadDeviceType, XI_A, ActionMake, 1.0f, ModLogicalRepeat, 0)));
   // "A(0)" comes from a break sent without shift, so a waiting release is found by its key and
   // not by its modifiers. The last 1 in "B(1,1)" is the repeat flag.
   EXPECT_EQ(takeCalls(), (Calls{"A(1,0)", "B(1,0)", "A(0)", "B(1,1)"}));
}

TEST_F(ActionMapTest, BoundValuesUseDeadZoneInversionAndScale)
{
   ActionMap* a = makeMap("MapA");
   // The values follow as dead zone, scale, then function, whatever the order of the flags. 0.2 is
   // inside the dead zone and gives 0; 0.5 gives 0.5 * -1 * 2 = -1; -0.31 gives 0.62.
   call(a, {"bind", "gamepad0", "thumblx", "DIS", "-0.3 0.3", "2", "amFnA"});
   call(a, {"bind", "mouse", "xaxis", "DS", "-5 5", "0.5", "amFnB"});
   call(a, {"bind", "mouse", "button1", "I", "amFnB"});
   a->pushActive();
   for (float v : {0.2f, 0.5f, -0.31f})
      ActionMap::handleEvent(inputEvent(GamepadDeviceType, XI_THUMBLX, ActionMove, v, 0, 0));
   // 4 lies inside the dead zone of -5 to 5, yet a mouse move is just scaled: 4 * 0.5 = 2.
   ActionMap::handleEvent(inputEvent(MouseDeviceType, 0, ActionMove, 4.0f, 0, ObjTypeXAxis));
   ActionMap::handleEvent(inputEvent(MouseDeviceType, KEY_BUTTON0 + 1, ActionMake, 1.0f, 0, ObjTypeButton));
   ActionMap::handleEvent(inputEvent(MouseDeviceType, KEY_BUTTON0 + 1, ActionBreak, 0.0f, 0, ObjTypeButton));
   EXPECT_EQ(takeCalls(), (Calls{"A(0,0)", "A(-1,0)", "A(0.62,0)", "B(2,0)", "B(-1,0)", "B(0)"}))
       << "mouse moves ignore the dead zone; a release is never -0";
}

TEST_F(ActionMapTest, BoundScriptMayDeleteTheMapItRunsIn)
{
   ActionMap* a = makeMap("MapA");
   ActionMap* b = makeMap("MapB");
   call(a, {"bind", "keyboard", "j", "amFnA"});
   call(b, {"bind", "keyboard", "j", "amPopTop"});
   a->pushActive();
   b->pushActive();
   EXPECT_TRUE(route(keyEvent(KEY_A + 9, ActionMake)));
   EXPECT_EQ(Sim::findObjectByName(StringTable::insert("MapB")), nullptr);
   // MapB took its waiting release with it, and MapA has none because it did not handle the press,
   // so the break reaches the GUI alone.
   route(keyEvent(KEY_A + 9, ActionBreak));
   EXPECT_EQ(takeCalls(), (Calls{"gui:42/1", "pop(1,0)", "gui:42/2"}));
}

// --- queries and saving --------------------------------------------------------------------

TEST_F(ActionMapTest, Queries)
{
   ActionMap* a = makeMap("MapA");
   call(a, {"bind", "keyboard", "ctrl q", "amFnA"});
   call(a, {"bind", "mouse0", "yaxis", "ID", "-0.25 0.5", "amFnA"});
   call(a, {"bind", "gamepad1", "triggerl", "S", "3.5", "amFnB"});
   call(a, {"bindCmd", "keyboard", "escape", "menu(\"x\");", ""});
   // Bindings come back as pairs of device and key, all parted by tabs.
   EXPECT_EQ(call(a, {"getBinding", "amFnA"}), "keyboard\tctrl q\tmouse0\tyaxis");
   EXPECT_EQ(call(a, {"getBinding", "nothing"}), "");
   EXPECT_EQ(call(a, {"getCommand", "keyboard", "ctrl q"}), "amFnA");
   // A command binding returns its press and release commands parted by a tab; the empty release
   // command leaves the tab at the end.
   EXPECT_EQ(call(a, {"getCommand", "keyboard", "escape"}), "menu(\"x\");\t");
   EXPECT_EQ(call(a, {"isInverted", "mouse", "yaxis"}), "1");
   EXPECT_EQ(call(a, {"isInverted", "gamepad1", "triggerl"}), "0");
   EXPECT_EQ(call(a, {"getScale", "gamepad1", "triggerl"}), "3.5");
   EXPECT_EQ(call(a, {"getScale", "mouse", "yaxis"}), "1");
   EXPECT_EQ(call(a, {"getDeadZone", "mouse", "yaxis"}), "-0.25 0.5");
   EXPECT_EQ(call(a, {"getDeadZone", "keyboard", "escape"}), "0 0");
   takeLines();
   // The query looks for the exact modifiers, so the binding for "ctrl q" does not answer for "q".
   EXPECT_EQ(call(a, {"getCommand", "keyboard", "q"}), "");
   EXPECT_EQ(takeLines(), Calls{"The input event specified by keyboard q is not in this action map!"});

   call(a, {"bind", "keyboard", "ctrl q", "amFnB"});
   EXPECT_EQ(call(a, {"getCommand", "keyboard", "ctrl q"}), "amFnB") << "a second bind replaces the first";
   call(a, {"unbind", "keyboard", "ctrl q"});
   EXPECT_EQ(call(a, {"getBinding", "amFnB"}), "gamepad1\ttriggerl");
   EXPECT_TRUE(takeLines().empty());
}

// Runs the "Name.method(args);" lines of a saved map, as the script engine will.
void runSavedScript(const std::string& text)
{
   std::istringstream lines(text);
   ActionMap* map = nullptr;
   for (std::string line; std::getline(lines, line);) {
      // The guard line deletes an old map of the same name; the test has already deleted it by
      // itself.
      if (line.rfind("if (isObject(", 0) == 0)
         continue;
      if (line.rfind("new ActionMap(", 0) == 0) {
         map = new ActionMap;
         // "new ActionMap(" is 14 characters and the closing ");" is 2, so the name is the line's
         // length less 16.
         ASSERT_TRUE(map->registerObjectWithName(line.substr(14, line.size() - 16).c_str()));
         map->getDefaultParentGroup()->addObject(map);
         continue;
      }
      ASSERT_NE(map, nullptr);
      const std::size_t dot = line.find('.'), open = line.find('(');
      std::vector<std::string> args = {line.substr(dot + 1, open - dot - 1), ""};
      for (std::size_t i = open + 1; i < line.size();) {
         ASSERT_EQ(line[i], '"') << line;
         std::size_t end = i + 1;
         // A backslash skips the character after it as well, so an escaped quote does not end the
         // argument.
         while (line[end] != '"')
            end += line[end] == '\\' ? 2 : 1;
         args.push_back(Con::collapseEscape(line.substr(i + 1, end - i - 1)));
         // After the last argument the same 3 characters are the quote, the bracket and the
         // semicolon, which brings i to the end of the line and stops the loop.
         i = end + 3; // past `", `
      }
      std::vector<const char*> argv;
      // The pointers are taken once args is complete; adding to args afterwards could move the
      // strings and leave them dangling.
      for (const std::string& a : args)
         argv.push_back(a.c_str());
      Con::execute(map, int(argv.size()), argv.data());
   }
}

TEST_F(ActionMapTest, SavedMapRecreatesTheSameBindings)
{
   ActionMap* a = makeMap("MoveMap");
   call(a, {"bind", "keyboard", "shift-alt w", "amFnA"});
   call(a, {"bind", "mouse", "xaxis", "SDI", "-0.1 0.1", "0.003", "amFnB"});
   call(a, {"bindCmd", "keyboard", "escape", "echo(\"bye\\n\");", "x = 1;"});
   call(a, {"bind", "gamepad2", "btn_start", "amFnA"});
   // The saved text is grouped by device, so escape follows the first keyboard binding although
   // the mouse was bound before it. Numbers have nine significant digits, enough for a float to be
   // read back as the same value: 0.1 is saved as 0.100000001.
   const std::string expected = "if (isObject(MoveMap)) MoveMap.delete();\n"
                                "new ActionMap(MoveMap);\n"
                                "MoveMap.bind(\"keyboard\", \"shift-alt w\", \"amFnA\");\n"
                                "MoveMap.bindCmd(\"keyboard\", \"escape\", \"echo(\\\"bye\\\\n\\\");\", \"x = 1;\");\n"
                                "MoveMap.bind(\"mouse0\", \"xaxis\", \"SDI\", \"-0.100000001 0.100000001\", "
                                "\"0.00300000003\", \"amFnB\");\n"
                                "MoveMap.bind(\"gamepad2\", \"btn_start\", \"amFnA\");\n";
   EXPECT_EQ(a->toScript(), expected);

   // Scripts may save only into the user data folder.
   TestSupport::TempFolder folder{"mw_am_save"};
   folder.useAsBaseFolders();
   const std::filesystem::path file = folder.path() / "actionMapSave.cs";
   call(a, {"save", file.c_str()});
   call(a, {"save", file.c_str(), "1"});
   std::ifstream in(file);
   const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   EXPECT_EQ(written, expected + expected) << "written whole, then appended";
   std::filesystem::remove(file);

   // The original has to go first, or the lookup by name below could find it in place of the
   // recreated map.
   a->deleteObject();
   runSavedScript(expected);
   ActionMap* back = dynamic_cast<ActionMap*>(Sim::findObjectByName(StringTable::insert("MoveMap")));
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(back->toScript(), expected);
   EXPECT_TRUE(takeLines().empty());

   takeLines();
   call(back, {"save"});
   EXPECT_EQ(takeLines().size(), 6u) << "no file: printed";
   ActionMap* unnamed = new ActionMap;
   ASSERT_TRUE(unnamed->registerObject());
   Sim::getActionMapGroup()->addObject(unnamed);
   takeLines();
   // A map without a name cannot be written as a script that refers to it by name; the save fails
   // and prints one line.
   EXPECT_FALSE(unnamed->save(nullptr, false));
   EXPECT_EQ(takeLines().size(), 1u);
}

TEST_F(ActionMapTest, StackOrderAndDefaults)
{
   EXPECT_EQ(global->getName(), StringTable::insert("GlobalActionMap"));
   EXPECT_EQ(global->getGroup(), Sim::getActionMapGroup());
   EXPECT_EQ(Sim::getActiveActionMapSet()->first(), global);
   ActionMap* a = makeMap("MapA");
   EXPECT_EQ(a->getDefaultParentGroup(), Sim::getActionMapGroup());
   ActionMap* b = makeMap("MapB");
   a->pushActive();
   b->pushActive();
   a->freeze();
   // Pushing a map that is already in the set moves it to the top and also lifts the freeze set
   // just before.
   call(a, {"push"});
   EXPECT_EQ(Sim::getActiveActionMapSet()->size(), 3u) << "pushing again moves, never duplicates";
   EXPECT_EQ(Sim::getActiveActionMapSet()->last(), a);
   EXPECT_FALSE(a->isFrozen());
   call(a, {"clearAndPop"});
   EXPECT_EQ(call(a, {"isActive"}), "0");
   EXPECT_EQ(Sim::getActiveActionMapSet()->last(), b);
}

} // namespace
